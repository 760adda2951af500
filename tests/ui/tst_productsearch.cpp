/*
 * Qt Test cases for the product picker window and for the filter window that the product window
 * opens. Each test starts from a fresh test database seeded with the types A, A01 (a child of A)
 * and B and four products, plus a scripted prompter whose recorded texts the tests inspect. The
 * picker tests press its buttons and check the result set and the choice left in the Session
 * singleton. The filter tests go through the product window's filter action and check its product
 * list. cleanup flushes deferred deletes before it drops the prompter and closes the database.
 */
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"
#include "masterdata/tfrmbaseproduct.h"
#include "masterdata/tfrmlookupproduct.h"
#include "masterdata/tfrmproductfilter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Session;

// The two product search windows: "产品检索" (the picker other windows use) and "检索" (the
// product window's own filter).
class TestProductSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pickerReportsTheChoiceAndCancelClearsIt();
    void pickerSearchAndClear();
    void filterWindow_data();
    void filterWindow();

private:
    static QStringList codes(const shd::ResultSet *rs);
    static QStringList codes(const Dataset *ds);
    qint64 product(const QString &code, const QString &typeCode, const QString &name, const QString &spec);

    // Recreated by every init() and closed by every cleanup(), so no test sees another's rows.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // Maps a type code to its tProductType id. It is seeded with 001 as 1, and init() adds the ids
    // that the database gives A, A01 and B.
    QHash<QString, qint64> m_type;
};

void TestProductSearch::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // The choice lives in a singleton that outlives windows, so it is reset here to keep an
    // earlier test's pick from leaking in.
    Session::instance().selectedId = 0;

    QSqlQuery q(m_testDb.db().connection());
    m_type = {{u"001"_s, 1}};
    // A parent of -1 means "under A". This only works because A is inserted first, so its id is
    // already in m_type when A01 is bound; A and B get parent 0.
    for (const auto &[code, parent] : {std::pair{u"A"_s, 0}, std::pair{u"A01"_s, -1}, std::pair{u"B"_s, 0}}) {
        q.prepare(u"insert into tProductType (fParentID, fCode, fName) values (?, ?, ?)"_s);
        q.addBindValue(parent < 0 ? m_type.value(u"A"_s) : 0);
        q.addBindValue(code);
        // Type names are 类 plus the code, e.g. 类A01.
        q.addBindValue(u"类"_s + code);
        QVERIFY(q.exec());
        // The generated id is kept so products and the type combo box can refer to the type.
        m_type.insert(code, q.lastInsertId().toLongLong());
    }
    // A01001 sits under the child type A01, so only a prefix match on type A finds it together
    // with A001.
    product(u"A001"_s, u"A"_s, u"螺丝"_s, u"M3"_s);
    product(u"A01001"_s, u"A01"_s, u"螺母"_s, u"M4"_s);
    // B001 gets a null spec, and B002 holds a quote and a '%', so searches meet SQL-special
    // characters in stored data.
    product(u"B001"_s, u"B"_s, u"垫片"_s, QString());
    product(u"B002"_s, u"B"_s, u"O'Ring"_s, u"10%"_s);
}

void TestProductSearch::cleanup()
{
    // Windows closed with a deferred delete are destroyed here, while the prompter and database
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

qint64 TestProductSearch::product(const QString &code, const QString &typeCode, const QString &name,
                                  const QString &spec)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fSpec, fUnitsName, fStatus, fIsPackage)"
              " values (?, ?, ?, ?, ?, '个', -1, -1)"_s);
    q.addBindValue(m_type.value(typeCode));
    q.addBindValue(typeCode);
    q.addBindValue(code);
    q.addBindValue(name);
    // A null QString binds as a null QVariant, so the column stores NULL rather than an empty
    // string.
    q.addBindValue(spec.isNull() ? QVariant() : QVariant(spec));
    q.exec();
    return q.lastInsertId().toLongLong();
}

// Returns the fCode of every row, sorted so comparisons do not depend on the query's order; an
// inactive dataset yields an empty list.
QStringList TestProductSearch::codes(const Dataset *ds)
{
    QStringList list;
    if (ds->isActive()) {
        for (int r = 0; r < ds->recordCount(); ++r)
            list.append(ds->value(r, u"fCode"_s).toString());
    }
    list.sort();
    return list;
}

// Same as the Dataset overload, walking a ResultSet by rowCount().
QStringList TestProductSearch::codes(const shd::ResultSet *rs)
{
    QStringList list;
    if (rs->isActive()) {
        for (int r = 0; r < rs->rowCount(); ++r)
            list.append(rs->value(r, u"fCode"_s).toString());
    }
    list.sort();
    return list;
}

void TestProductSearch::pickerReportsTheChoiceAndCancelClearsIt()
{
    QPointer<shd::TfrmProductFilter> w = new shd::TfrmProductFilter;
    w->show();
    QCOMPARE(w->windowTitle(), u"产品检索"_s);
    QCOMPARE(w->size(), QSize(762, 408));
    // Neither the close box nor "确定" without a result closes it.
    QVERIFY(!w->close());
    w->btnOk->click();
    QVERIFY(w && w->isVisible());

    w->edtName->setText(u"螺母"_s);
    w->btnSearch->click();
    // The name 螺母 matches only the product under A01.
    QCOMPARE(codes(w->QResult), QStringList{u"A01001"_s});
    // Emitting the grid's signal directly picks the current row, just as activating it would.
    Q_EMIT w->grdResult->rowActivated();
    // The window frees itself with a deferred delete, so the queue must be flushed before the
    // QPointer can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull()); // closed and freed
    const Session &s = Session::instance();
    QVERIFY(s.selectedId > 0);
    QCOMPARE(s.selectedIdText, QString::number(s.selectedId));
    // The stored product name is name, a space, then spec: 螺母 and M4 give "螺母 M4".
    QCOMPARE(s.selectedProductName, u"螺母 M4"_s);

    // A later showing closed with "取消[&E]" chose nothing, whatever the earlier one did.
    w = new shd::TfrmProductFilter;
    w->show();
    // Showing the picker again resets the choice to 0 before anything is searched.
    QCOMPARE(s.selectedId, 0);
    w->btnSearch->click();
    QVERIFY(w->QResult->rowCount() > 0);
    w->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QCOMPARE(s.selectedId, 0);
    // Neither the pick nor the cancel raised a message box.
    QVERIFY(m_prompter->texts().isEmpty());
}

void TestProductSearch::pickerSearchAndClear()
{
    auto *w = new shd::TfrmProductFilter;
    w->show();
    // All boxes blank: every product, by code.
    w->btnSearch->click();
    QCOMPARE(codes(w->QResult), (QStringList{u"A001"_s, u"A01001"_s, u"B001"_s, u"B002"_s}));
    // The grid's model mirrors the result set row for row.
    QCOMPARE(w->grdResult->tableView()->model()->rowCount(), 4);

    // The type is a prefix; a quote and a '%' typed by the user are plain text or wildcard.
    w->cbxType->setCurrentKey(m_type.value(u"A"_s));
    w->btnSearch->click();
    QCOMPARE(codes(w->QResult), (QStringList{u"A001"_s, u"A01001"_s}));
    w->cbxType->clearChoice();
    // The padded text still finds B002, so the surrounding spaces take no part in the match, and
    // the quote does not break the query.
    w->edtName->setText(u" O'R "_s);
    w->btnSearch->click();
    QCOMPARE(codes(w->QResult), QStringList{u"B002"_s});

    // "清除[&C]" empties type, code and name and the result; the other boxes keep their text.
    w->cbxType->setCurrentKey(m_type.value(u"B"_s));
    w->edtCode->setText(u"x"_s);
    w->edtSpec->setText(u"M"_s);
    w->btnClear->click();
    QVERIFY(w->cbxType->isBlank());
    QVERIFY(w->edtCode->text().isEmpty());
    QVERIFY(w->edtName->text().isEmpty());
    QCOMPARE(w->edtSpec->text(), u"M"_s);
    QVERIFY(!w->QResult->isActive());
    // The window is not freed here; its deferred delete runs in cleanup().
    w->btnCancel->click();
}

void TestProductSearch::filterWindow_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("listed");
    // A code of two spaces counts as blank.
    QTest::newRow("all blank lists every product") << QString() << u"  "_s << QString()
                                                   << QStringList{u"A001"_s, u"A01001"_s, u"B001"_s, u"B002"_s};
    QTest::newRow("type with its sub-types") << u"A"_s << QString() << QString()
                                             << QStringList{u"A001"_s, u"A01001"_s};
    // Padding and lower case still match A001 exactly, and A01001, which merely contains it, is
    // not listed.
    QTest::newRow("code matched whole") << QString() << u" a001 "_s << QString() << QStringList{u"A001"_s};
    // A user-typed '%' acts as a wildcard: every code containing 01 matches, so only B002 is left
    // out.
    QTest::newRow("code with a wildcard") << QString() << u"%01%"_s << QString()
                                          << QStringList{u"A001"_s, u"A01001"_s, u"B001"_s};
    QTest::newRow("name with a quote") << u"B"_s << QString() << u"O'Ring"_s << QStringList{u"B002"_s};
}

void TestProductSearch::filterWindow()
{
    QFETCH(QString, type);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QPointer<shd::TfrmBaseProduct> products = new shd::TfrmBaseProduct;
    products->show();
    // Lets the window finish showing before the visibility of its filter action is checked.
    QCoreApplication::processEvents();
    QVERIFY(products->acFilter->isVisible());
    products->acFilter->trigger();
    // The action creates the filter window, and the product window keeps it for later uses.
    shd::TfrmLookupProduct *f = products->productFilterWindow();
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->windowTitle(), u"检索"_s);
    // It is a child of the product window, so it is freed along with that window.
    QCOMPARE(f->parentWidget(), products.data());

    if (!type.isEmpty())
        f->cbxType->setCurrentKey(m_type.value(type));
    f->edtCode->setText(code);
    f->edtName->setText(name);
    f->btnOk->click();
    // Checks the product window's list against the row's "listed" column.
    QTEST(codes(products->QBaseList), "listed");
    QVERIFY(m_prompter->texts().isEmpty());
    // Hidden, not freed; cleared for the next use.
    QVERIFY(!f->isVisible());
    QCOMPARE(products->productFilterWindow(), f);
    f->btnClear->click();
    QVERIFY(f->cbxType->isBlank() && f->edtCode->text().isEmpty() && f->edtName->text().isEmpty());

    // While the product window edits, "确定" cannot drop its record.
    products->acModify->trigger();
    QVERIFY(!f->btnOk->isEnabled());
    products->acCancel->trigger();
    QVERIFY(f->btnOk->isEnabled());
    // Also deletes the filter window, which is its child.
    delete products;
}

QTEST_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
