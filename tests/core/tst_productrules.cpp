/*
 * Exercises the product rules and the picture store against a fresh test database that init builds
 * before every test function. That database holds two types, A01 and A02, a complete product
 * A01001, and a product coded exactly A01. Datasets come from openProducts over the product-list
 * query. Rules are checked in two ways: through a validator on fCode, which vets each setValue, or
 * through checkSave before posting. ProductPictureStore is checked for byte-exact round trips,
 * replacement, removal and export to files.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "masterdata/productpicturestore.h"
#include "masterdata/productquery.h"
#include "masterdata/productrules.h"
#include "testdatabase.h"

#include <QBuffer>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::ProductPictureStore;
using shd::ProductRules;
using shd::RuleVerdict;

class TestProductRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newProductUnderA01();
    void saveChecks_data();
    void saveChecks();
    void codeOnEntry_data();
    void codeOnEntry();
    void copyTakesValuesButNotCode();
    void pictureBytes_data();
    void pictureBytes();
    void pictureReplaceRemoveAndSaveAs();

private:
    std::unique_ptr<Dataset> openProducts(const QString &typeCode);
    static QByteArray encoded(const char *format);

    // Recreated by init and closed by cleanup, so no test sees another test's rows or pictures.
    shd::TestDatabase m_testDb;
    // Row ids taken from lastInsertId in init: A01's and A02's in tProductType, and A01001's
    // (m_p1) in tproduct.
    qint64 m_a01 = 0;
    qint64 m_a02 = 0;
    qint64 m_p1 = 0;
};

void TestProductRules::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (0, 'A01', '五金', '')"_s));
    m_a01 = q.lastInsertId().toLongLong();
    QVERIFY(q.exec(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (0, 'A02', '电料', '')"_s));
    m_a02 = q.lastInsertId().toLongLong();
    // A complete product, and one whose code is exactly its type's code.
    q.prepare(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fEnglishName, fSpec, fColor, fLevel, fUnitsName,"
              " fRetailPrice, fPrePrice, fWholePrice, fRefPrice, fMinNum, fMaxNum, fMinSum, fMaxSum, fStatus, fIsPackage,"
              " fNotes, fbarcode, fmodel, fxs, fdcf)"
              " values (?, 'A01', 'A01001', '螺丝', 'Screw', 'M4', '银', '一级', '个', 1.5, 0.8, 1.2, 1.4, 1, 100, 10, 1000,"
              " 0, -1, '常用', '6901234567892', '温州', 12, 3)"_s);
    q.addBindValue(m_a01);
    QVERIFY(q.exec());
    m_p1 = q.lastInsertId().toLongLong();
    // Its code equals A01's type code, so the code appendNew proposes for a new A01 product is
    // already taken.
    q.prepare(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fUnitsName) values (?, 'A01', 'A01', '样品', '个')"_s);
    q.addBindValue(m_a01);
    QVERIFY(q.exec());
}

void TestProductRules::cleanup()
{
    m_testDb.close();
}

std::unique_ptr<Dataset> TestProductRules::openProducts(const QString &typeCode)
{
    auto ds = std::make_unique<Dataset>(&m_testDb.db());
    shd::ProductQuery::productList(typeCode).applyTo(*ds);
    // Returns nullptr when open fails; the callers' QVERIFY(ds) then fails the test instead of
    // dereferencing null.
    if (!ds->open())
        return nullptr;
    return ds;
}

QByteArray TestProductRules::encoded(const char *format)
{
    // Encodes a small 8 by 6 solid red picture in memory. With a format the writer cannot handle,
    // nothing is written and the result is empty.
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

void TestProductRules::newProductUnderA01()
{
    const ProductRules rules(m_testDb.db());
    auto ds = openProducts(u"A01"_s);
    QVERIFY(ds);
    // With the validator set, every later setValue on fCode is checked against the existing
    // product codes.
    ds->setValidator(u"fCode"_s, rules.codeValidator(*ds));

    // The proposed code equals an existing product's code: proposed without a word ...
    QVERIFY(ProductRules::appendNew(*ds, m_a01, u"A01"_s));
    QCOMPARE(ds->state(), Dataset::Insert);
    QCOMPARE(ds->text(u"fCode"_s), u"A01"_s);
    QCOMPARE(ds->text(u"fTypeCode"_s), u"A01"_s);
    QCOMPARE(ds->value(u"fTypeID"_s).toLongLong(), m_a01);
    // appendNew's defaults are status -1 and assembled flag -1. Both are checked again in the
    // table after post.
    QCOMPARE(ds->value(u"fStatus"_s).toInt(), -1);
    QCOMPARE(ds->value(u"fIsPackage"_s).toInt(), -1);

    // ... but not saved unchanged.
    QVERIFY(ds->setValue(u"fName"_s, u"垫片"_s));
    QVERIFY(ds->setValue(u"fUnitsName"_s, u"个"_s));
    // Name and unit are filled first, so the duplicate code is the only failing rule and its
    // message is the one reported.
    QCOMPARE(rules.checkSave(*ds).message, u"产品编码重复，请重新输入"_s);
    QVERIFY(ds->setValue(u"fCode"_s, u"A01002"_s));
    QVERIFY(rules.checkSave(*ds).accepted);
    QVERIFY(ds->post());

    QSqlQuery q(m_testDb.db().connection());
    // Read back with plain SQL to prove that the type and the -1 flags reached the table, not just
    // the dataset's buffer.
    QVERIFY(q.exec(u"select fTypeID, fTypeCode, fStatus, fIsPackage from tproduct where fCode = 'A01002'"_s) && q.next());
    QCOMPARE(q.value(0).toLongLong(), m_a01);
    QCOMPARE(q.value(1).toString(), u"A01"_s);
    QCOMPARE(q.value(2).toInt(), -1);
    QCOMPARE(q.value(3).toInt(), -1);
}

void TestProductRules::saveChecks_data()
{
    QTest::addColumn<bool>("editExisting");
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QString>("message");

    const QVariantHash complete = {{u"fCode"_s, u"A01009"_s}, {u"fName"_s, u"铆钉"_s}, {u"fUnitsName"_s, u"个"_s}};
    // Copies the complete values and overrides one field, so each row breaks exactly one rule. For
    // example, with(fUnitsName, "") keeps A01009 and the name but empties the unit.
    auto with = [&](const QString &field, const QVariant &v) {
        QVariantHash h = complete;
        h.insert(field, v);
        return h;
    };
    QTest::newRow("complete") << false << complete << QString();
    // These two rows show the order of the checks: with everything empty only the code's message
    // comes back, and once the code is filled the name's message comes next.
    QTest::newRow("everything empty: the code only")
        << false << QVariantHash{{u"fCode"_s, QVariant()}} << u"产品编号不能为空，请重新输入！"_s;
    QTest::newRow("empty name after a filled code: the name only")
        << false << QVariantHash{{u"fCode"_s, u"A01009"_s}} << u"产品名称不能为空，请重新输入！"_s;
    // A single space counts as a filled name; the check does not trim.
    QTest::newRow("blank name is filled") << false << with(u"fName"_s, u" "_s) << QString();
    QTest::newRow("no type") << false << with(u"fTypeID"_s, QVariant()) << u"产品类别编号不能为空，请重新输入！"_s;
    QTest::newRow("no unit") << false << with(u"fUnitsName"_s, u""_s) << u"计量单位不能为空，请重新输入！"_s;
    QTest::newRow("no status") << false << with(u"fStatus"_s, QVariant()) << u"状态不能为空，请重新输入！"_s;
    QTest::newRow("no assembled flag") << false << with(u"fIsPackage"_s, QVariant()) << u"是否组装不能为空，请重新输入！"_s;
    QTest::newRow("another product's code") << false << with(u"fCode"_s, u"A01001"_s) << u"产品编码重复，请重新输入"_s;
    // Editing A01001 without touching its code: the product's own code must not count as a
    // duplicate.
    QTest::newRow("own code while editing") << true << QVariantHash{{u"fName"_s, u"螺钉"_s}} << QString();
}

void TestProductRules::saveChecks()
{
    QFETCH(bool, editExisting);
    QFETCH(QVariantHash, values);
    QFETCH(QString, message);

    const ProductRules rules(m_testDb.db());
    auto ds = openProducts(u"A01"_s);
    QVERIFY(ds);
    if (editExisting) {
        QVERIFY(ds->locate(u"fID"_s, m_p1));
        QVERIFY(ds->edit());
    } else {
        QVERIFY(ProductRules::appendNew(*ds, m_a01, u"A01"_s));
    }
    // No validator is installed here, so every setValue succeeds, even one with a duplicate code,
    // and only checkSave judges the row.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY(ds->setValue(it.key(), it.value()));
    const RuleVerdict v = rules.checkSave(*ds);
    QCOMPARE(v.message, message);
    QCOMPARE(v.accepted, message.isEmpty());
    // Save refusals use the Plain message box.
    if (!v.accepted)
        QCOMPARE(v.box, RuleVerdict::Plain);
}

void TestProductRules::codeOnEntry_data()
{
    QTest::addColumn<bool>("editExisting");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString dup = u"产品编码重复，请重新输入"_s;
    QTest::newRow("new code") << false << u"A01003"_s << QString();
    QTest::newRow("used code") << false << u"A01001"_s << dup;
    // Codes are compared ignoring case, so a01001 is refused just like A01001.
    QTest::newRow("used code in lower case") << false << u"a01001"_s << dup;
    // While A01001 is being edited, its own code passes, but the code of the other product, A01,
    // does not.
    QTest::newRow("own code while editing") << true << u"A01001"_s << QString();
    QTest::newRow("another's code while editing") << true << u"A01"_s << dup;
    // A quote is expected to be taken as ordinary text of an unused code, and accepted.
    QTest::newRow("a quote is part of the code") << false << u"A01' or '1'='1"_s << QString();
}

void TestProductRules::codeOnEntry()
{
    QFETCH(bool, editExisting);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    const ProductRules rules(m_testDb.db());
    auto ds = openProducts(u"A01"_s);
    QVERIFY(ds);
    ds->setValidator(u"fCode"_s, rules.codeValidator(*ds));
    if (editExisting) {
        QVERIFY(ds->locate(u"fID"_s, m_p1));
        QVERIFY(ds->edit());
    } else {
        QVERIFY(ProductRules::appendNew(*ds, m_a01, u"A01"_s));
    }
    const QString before = ds->text(u"fCode"_s);
    QString shown;
    // setValue returns whether the validator accepted the value and writes its message to shown.
    // On refusal the field keeps the text it had before, e.g. A01 for a new row.
    QCOMPARE(ds->setValue(u"fCode"_s, typed, &shown), message.isEmpty());
    QCOMPARE(shown, message);
    QCOMPARE(ds->text(u"fCode"_s), message.isEmpty() ? typed : before);
}

void TestProductRules::copyTakesValuesButNotCode()
{
    auto ds = openProducts(u""_s);
    QVERIFY(ds);
    QVERIFY(ds->locate(u"fID"_s, m_p1));
    // The source values are captured before appendCopy, because the copy moves the dataset to the
    // new row.
    QVariantHash source;
    for (const QString &f : ProductRules::copiedFields())
        source.insert(f, ds->value(f));

    // Copied while the tree stands on A02.
    QVERIFY(ProductRules::appendCopy(*ds, m_a02, u"A02"_s));
    QCOMPARE(ds->state(), Dataset::Insert);
    for (const QString &f : ProductRules::copiedFields())
        QVERIFY2(ds->value(f).toString() == source.value(f).toString(), qPrintable(f));
    QCOMPARE(ds->value(u"fStatus"_s).toInt(), 0); // the source's, over the new product's default
    // The code, type id and type code follow the tree's current node, A02, rather than A01001's
    // values.
    QCOMPARE(ds->text(u"fCode"_s), u"A02"_s);
    QCOMPARE(ds->text(u"fTypeCode"_s), u"A02"_s);
    QCOMPARE(ds->value(u"fTypeID"_s).toLongLong(), m_a02);
    // These fields are left out of the copy and start null on the new row.
    for (const QString &f : {u"fbarcode"_s, u"fmodel"_s, u"fxs"_s, u"fdcf"_s})
        QVERIFY2(ds->isNull(f), qPrintable(f));
}

void TestProductRules::pictureBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<bool>("shown");

    const QByteArray jpeg = encoded("JPEG");
    // Checks that the encoder's output begins with the same three leading bytes used by the
    // broken-body row below.
    QVERIFY(jpeg.startsWith("\xFF\xD8\xFF"));
    QTest::newRow("jpeg") << jpeg << true << true;
    // A valid PNG is expected to be neither recognised as JPEG nor shown by toImage.
    QTest::newRow("png") << encoded("PNG") << false << false;
    // isJpeg is expected to go by the leading bytes alone, while toImage cannot decode the rest.
    // So jpeg is true but shown is false.
    QTest::newRow("jpeg marker, broken body") << QByteArray("\xFF\xD8\xFF\x00\x01\x02", 6) << true << false;
    QTest::newRow("bytes with zeros and high bytes") << QByteArray("\x00\xFF\x00\x80\x7F\x00", 6) << false << false;
}

void TestProductRules::pictureBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, jpeg);
    QFETCH(bool, shown);

    ProductPictureStore store(m_testDb.db());
    // Each row starts with no picture for A01001 because init rebuilt the database, and load then
    // gives a null array.
    QVERIFY(!store.hasPicture(m_p1));
    QVERIFY(store.load(m_p1).isNull());
    QVERIFY(store.save(m_p1, bytes));
    // The bytes come back unchanged, embedded zeros and high bytes included.
    QCOMPARE(store.load(m_p1), bytes);
    QCOMPARE(ProductPictureStore::isJpeg(bytes), jpeg);
    QCOMPARE(!ProductPictureStore::toImage(store.load(m_p1)).isNull(), shown);
}

void TestProductRules::pictureReplaceRemoveAndSaveAs()
{
    ProductPictureStore store(m_testDb.db());
    const QByteArray first = encoded("JPEG");
    // The same JPEG followed by a zero byte and four more bytes, so the comparisons also cover
    // data after an embedded zero.
    const QByteArray second = first + QByteArray("\x00tail", 5);
    QVERIFY(store.save(m_p1, first));
    QVERIFY(store.save(m_p1, second));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select count(*) from tProductImage where fProductID = %1"_s.arg(m_p1)) && q.next());
    // Saving twice replaces the picture: there is one row per product, and it holds the second
    // bytes.
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(store.load(m_p1), second);

    const QString file = m_testDb.filePath(u"A01001.jpg"_s);
    QVERIFY(ProductPictureStore::saveAs(store.load(m_p1), file));
    QByteArray back;
    QVERIFY(ProductPictureStore::readFile(file, &back));
    QCOMPARE(back, second);
    // saveAs does not create missing folders; it reports failure instead.
    QVERIFY(!ProductPictureStore::saveAs(second, m_testDb.filePath(u"no/such/folder/x.jpg"_s)));

    // After remove, hasPicture and load behave as they do for a product that never had a picture.
    QVERIFY(store.remove(m_p1));
    QVERIFY(!store.hasPicture(m_p1));
    QVERIFY(store.load(m_p1).isNull());
}

QTEST_MAIN(TestProductRules)
#include "tst_productrules.moc"
