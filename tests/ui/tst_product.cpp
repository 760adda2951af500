/*
 * Drives the product window as a user would, on a freshly created test database that init fills
 * with a small type tree and one product under each product type. ProductWindow overrides the
 * window's choosers for files, the product and 查找, so each one returns a field the test sets.
 * Helpers select a type in the tree, move the list to a product code, add a product through the
 * edit boxes, and open a new bill-of-materials line together with its part-cell editor. The tests
 * check how the list follows the tree and the record, validation messages, cached BOM lines across
 * failed saves and cancels, pictures, grouping, the xlsx export and the paging of the part picker.
 */
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/groupbypanel.h"
#include "forms/resultgroupmodel.h"
#include "forms/lookupgriddelegate.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"
#include "masterdata/tfrmbaseproduct.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "testdatabase.h"
#include "xlsxsheet.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;

// The product window with its file and product choices answered by the test.
class ProductWindow : public shd::TfrmBaseProduct
{
public:
    // The path returned when the window asks for a picture to load.
    QString pictureFile;
    QString saveFile;
    // Records the file name the window proposed when saving a picture. A test expects the product
    // code, B77.
    QString proposedName;
    // The id returned by chooseProduct. It stays 0 because no test sets it.
    qint64 product = 0;
    QString exportFile;
    QString findCode; ///< the product 查找 chooses

protected:
    // Returns the first row of QBaseList whose fCode equals findCode, as if the user had picked it
    // in the dialog, or -1 when no row matches.
    int execFindDialog() override
    {
        for (int r = 0; r < QBaseList->rowCount(); ++r) {
            if (QBaseList->value(r, u"fCode"_s).toString() == findCode)
                return r;
        }
        return -1;
    }
    QString chooseExportFile() override { return exportFile; }
    QString choosePictureFile() override { return pictureFile; }
    // Keeps the proposal for the test to check, then returns the path the test set.
    QString choosePictureSaveFile(const QString &proposed) override
    {
        proposedName = proposed;
        return saveFile;
    }
    qint64 chooseProduct() override { return product; }
};

// Types text, Chinese included (QTest::keyClicks knows Latin letters only).
static void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

class TestProduct : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listFollowsTreeByPrefix_data();
    void listFollowsTreeByPrefix();
    void newProductUnderType();
    void typePickerStoresCodeAndId();
    void emptyNameAfterCode();
    void presetPriceTakesWholeNumbers_data();
    void presetPriceTakesWholeNumbers();
    void partRefusals_data();
    void partRefusals();
    void cachedLinesSurviveFailuresAndCancels();
    void savedWithBomAndPictureReadsBack();
    void pictureCancelledWithTheEdit();
    void pictureThatIsNoJpegShowsEmpty();
    void listFollowsSavesMovesAndDeletes();
    void groupByTypeAndExport();
    void groupedListFollowsSavesAndFind();
    void partPickerReadsWhatItShows();

private:
    // Inserts the type under its parent's id, or 0 for a top type, and names it 类 plus its code.
    // The new id is recorded in m_type, so the parent must have been added before its children.
    qint64 type(const QString &code, const QString &parent);
    // Inserts a product of the given type, named 品 and specified 规 followed by its code, coloured
    // 红 and counted in 个. Returns the new id.
    qint64 product(const QString &code, const QString &typeCode);
    ProductWindow *openWindow();
    void selectType(const QString &code);
    void goToProduct(const QString &code);
    // Returns true only when the edited record follows the list to that code, not merely when the
    // row exists.
    static bool moveToCode(ProductWindow *w, const QString &code);
    /// A new line of the product's bill of materials (the product edited) with the editor of
    /// its part cell, as a click on the cell makes it.
    struct PartCell
    {
        shd::LookupGridDelegate *delegate = nullptr;
        QModelIndex cell;
        // Owns the editor the delegate created. Resetting it destroys the editor before the record
        // is saved.
        std::unique_ptr<QWidget> editor;
        // The same editor viewed as a combo box, or null when the delegate made some other widget.
        QComboBox *combo = nullptr;
    };
    static PartCell newBomLine(ProductWindow *w);
    /// 新增 under the chosen type, the code's end typed after the type's code, the name 新品 and
    /// the unit 箱 through the boxes, then 保存.
    static void addNewProduct(ProductWindow *w, const QString &codeEnd);
    // The row of QBaseList with that fCode, or -1 when the list does not hold it.
    static int rowOf(ProductWindow *w, const QString &code);
    // Returns the written path, or an empty string when the file cannot be opened or not every
    // byte was written.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Encodes a 40 by 30 orange image in the given format. The JPEG and PNG bytes in the picture
    // tests come from here.
    static QByteArray imageBytes(const char *format);
    int count(const QString &sql) const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // A QPointer, so cleanup's delete does nothing once a test has already deleted the window
    // itself. Deleting the null pointer that is left is allowed.
    QPointer<ProductWindow> m_window;
    // Type code to id. init fills it before any product is inserted, since product() reads its
    // type's id from here.
    QHash<QString, qint64> m_type;
    // Product code to id for the four products init inserts.
    QHash<QString, qint64> m_id;
};

void TestProduct::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();

    // Types: 001 (delivered), A > A01 > A0102, B. Products under each but 001.
    m_type = {{u"001"_s, 1}};
    type(u"A"_s, {});
    type(u"A01"_s, u"A"_s);
    type(u"A0102"_s, u"A01"_s);
    type(u"B"_s, {});
    m_id.clear();
    m_id.insert(u"A001"_s, product(u"A001"_s, u"A"_s));
    m_id.insert(u"A01001"_s, product(u"A01001"_s, u"A01"_s));
    m_id.insert(u"A0102001"_s, product(u"A0102001"_s, u"A0102"_s));
    m_id.insert(u"B001"_s, product(u"B001"_s, u"B"_s));
}

void TestProduct::cleanup()
{
    // The window is deleted first and pending deleteLater calls are run next, both while the
    // prompter and the database still exist.
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

qint64 TestProduct::type(const QString &code, const QString &parent)
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (?, ?, ?, ?)"_s);
    // A top type gets 0 as its parent id. Any other type gets the id its parent received when it
    // was inserted.
    q.addBindValue(parent.isEmpty() ? 0 : m_type.value(parent));
    q.addBindValue(code);
    q.addBindValue(u"类"_s + code);
    q.addBindValue(parent);
    q.exec();
    m_type.insert(code, q.lastInsertId().toLongLong());
    return m_type.value(code);
}

qint64 TestProduct::product(const QString &code, const QString &typeCode)
{
    QSqlQuery q(m_testDb.db().connection());
    // Colour, unit, status and package flag are the same for every product. Name and spec are
    // built from the code, so 品A0102001 is the name a BOM line shows for A0102001.
    q.prepare(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fSpec, fColor, fUnitsName, fStatus, fIsPackage)"
              " values (?, ?, ?, ?, ?, '红', '个', -1, -1)"_s);
    q.addBindValue(m_type.value(typeCode));
    q.addBindValue(typeCode);
    q.addBindValue(code);
    q.addBindValue(u"品"_s + code);
    q.addBindValue(u"规"_s + code);
    q.exec();
    return q.lastInsertId().toLongLong();
}

int TestProduct::count(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

ProductWindow *TestProduct::openWindow()
{
    m_window = new ProductWindow;
    m_window->show();
    // Lets the events queued by show run, so the window has finished opening before the test acts
    // on it.
    QCoreApplication::processEvents();
    return m_window;
}

void TestProduct::selectType(const QString &code)
{
    // The code must occur exactly once in the tree, searched through every level.
    const QList<QTreeWidgetItem *> items = m_window->tvType->findItems(code, Qt::MatchExactly | Qt::MatchRecursive, 0);
    QCOMPARE(items.size(), 1);
    m_window->tvType->setCurrentItem(items.first());
}

void TestProduct::goToProduct(const QString &code)
{
    // The first letter is taken as the top type. This holds only for the seeded codes, whose top
    // types are the single letters A and B.
    selectType(code.left(1)); // the top type lists all its products
    QVERIFY(moveToCode(m_window, code));
}

// Makes the product with this code current in the window's list; its record is then the one edited.
bool TestProduct::moveToCode(ProductWindow *w, const QString &code)
{
    const int row = rowOf(w, code);
    if (row < 0)
        return false;
    w->grdList->setCurrentRow(row);
    return w->QBaseInfo->text(u"fCode"_s) == code;
}

void TestProduct::addNewProduct(ProductWindow *w, const QString &codeEnd)
{
    w->acNew->trigger();
    // New codes start filled with the type's code and the caret at position 0. End moves the caret
    // so the typed end goes after the type's code.
    QTest::keyClick(w->edtCode, Qt::Key_End);
    QTest::keyClicks(w->edtCode, codeEnd);
    typeText(w->edtName, u"新品"_s);
    w->cbxUnits->setCurrentIndex(w->cbxUnits->findText(u"箱"_s));
    // setCurrentIndex does not emit activated, which only user selection sends. Emitting it by
    // hand makes the unit choice count as a user's choice.
    Q_EMIT w->cbxUnits->activated(w->cbxUnits->currentIndex());
    w->acSave->trigger();
}

TestProduct::PartCell TestProduct::newBomLine(ProductWindow *w)
{
    // Editing is started first, then the BOM tab (index 3) is shown, then a line is added. Lines
    // can only be added while the product is being edited.
    w->acModify->trigger();
    w->pgcProduct->setCurrentIndex(3);
    w->acAddLine->trigger();
    QTableView *view = w->grdBom->tableView();
    PartCell part;
    part.delegate = qobject_cast<shd::LookupGridDelegate *>(view->itemDelegateForColumn(0));
    // A PartCell without delegate or combo is returned when column 0 has no lookup delegate.
    // Callers check combo before using it.
    if (!part.delegate)
        return part;
    part.cell = view->model()->index(w->QBOM->currentRow(), 0);
    // createEditor is called the way a click on the part cell would call it, on the current BOM
    // line in column 0.
    part.editor.reset(part.delegate->createEditor(view->viewport(), QStyleOptionViewItem(), part.cell));
    part.combo = qobject_cast<QComboBox *>(part.editor.get());
    return part;
}

int TestProduct::rowOf(ProductWindow *w, const QString &code)
{
    for (int r = 0; r < w->QBaseList->rowCount(); ++r) {
        if (w->QBaseList->value(r, u"fCode"_s).toString() == code)
            return r;
    }
    return -1;
}

QString TestProduct::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_testDb.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray TestProduct::imageBytes(const char *format)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(255, 140, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

void TestProduct::listFollowsTreeByPrefix_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QStringList>("codes");
    // Listing goes by code prefix: A covers A001, A01001 and A0102001. B lists only its own
    // product.
    QTest::newRow("top type lists its sub-types too") << u"A"_s
                                                      << QStringList{u"A001"_s, u"A01001"_s, u"A0102001"_s};
    QTest::newRow("middle type") << u"A01"_s << QStringList{u"A01001"_s, u"A0102001"_s};
    QTest::newRow("leaf") << u"B"_s << QStringList{u"B001"_s};
    QTest::newRow("type without products") << u"001"_s << QStringList{};
}

void TestProduct::listFollowsTreeByPrefix()
{
    QFETCH(QString, node);
    ProductWindow *w = openWindow();
    // It opens on the first type in code order.
    QCOMPARE(w->tvType->currentItem()->text(0), u"001"_s);
    selectType(node);
    QStringList codes;
    for (int r = 0; r < w->QBaseList->rowCount(); ++r)
        codes.append(w->QBaseList->value(r, u"fCode"_s).toString());
    // Only which codes are listed is under test, not their order.
    codes.sort();
    QTEST(codes, "codes");
    // The grid shows as many rows as the result set holds.
    QCOMPARE(w->grdList->gridModel()->rowCount(), codes.size());
    // The first product listed is the record shown (none when the type has none).
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), codes.isEmpty() ? QString() : w->QBaseList->value(0, u"fCode"_s).toString());
}

void TestProduct::newProductUnderType()
{
    ProductWindow *w = openWindow();
    selectType(u"A01"_s);
    // The BOM tab is shown first so the test can see that 新增 switches back to tab 0.
    w->pgcProduct->setCurrentIndex(3);
    w->acNew->trigger();

    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    QCOMPARE(w->pgcProduct->currentIndex(), 0);
    // The code is prefilled with the chosen type's code, with the caret at its start.
    QCOMPARE(w->edtCode->text(), u"A01"_s);
    QCOMPARE(w->edtCode->cursorPosition(), 0);
    QVERIFY(!w->edtCode->isReadOnly());
    QVERIFY(w->chkStatus->isChecked());
    QVERIFY(w->chkIsPackage->isChecked());
    QCOMPARE(w->QBaseInfo->value(u"fTypeID"_s).toLongLong(), m_type.value(u"A01"_s));
    // The type box shows the type's code, an underscore, then its name.
    QCOMPARE(w->cbxType->currentText(), u"A01_类A01"_s);

    // Never saved: no lines and no picture while it is being added.
    for (QAction *a : {w->acAddLine, w->acCopyBom, w->acDelLine, w->acSaveLine, w->acCancelLine})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!w->btnSelectPicture->isEnabled());
    QVERIFY(!w->btnDeletePicture->isEnabled());
    QVERIFY(!w->btnSavePicture->isEnabled());
    QVERIFY(!w->grdBom->isEditable());
    QVERIFY(w->QBOM->isEmpty());
    QVERIFY(!w->tvType->isEnabled());
    QVERIFY(!w->grdList->isEnabled());
    QVERIFY(!w->acCopy->isEnabled());
}

void TestProduct::typePickerStoresCodeAndId()
{
    ProductWindow *w = openWindow();
    goToProduct(u"A01001"_s);
    w->cbxType->showPopup();
    QVERIFY(!w->cbxType->isPopupVisible()); // not while browsing

    w->acModify->trigger();
    QVERIFY(w->acAddLine->isEnabled());
    w->cbxType->showPopup();
    QVERIFY(w->cbxType->isPopupVisible());
    QTreeWidget *tree = w->cbxType->popupTree();
    const QList<QTreeWidgetItem *> b = tree->findItems(u"B_类B"_s, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(b.size(), 1);
    // The click lands on the centre of item B_类B in the popup tree. That choice closes the popup
    // and sets both type fields of the record.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(b.first()).center());
    QVERIFY(!w->cbxType->isPopupVisible());
    QCOMPARE(w->QBaseInfo->text(u"fTypeCode"_s), u"B"_s);
    QCOMPARE(w->QBaseInfo->value(u"fTypeID"_s).toLongLong(), m_type.value(u"B"_s));
    QCOMPARE(w->cbxType->currentText(), u"B_类B"_s);
}

void TestProduct::emptyNameAfterCode()
{
    ProductWindow *w = openWindow();
    selectType(u"A01"_s);
    w->acNew->trigger();
    QTest::keyClick(w->edtCode, Qt::Key_End); // the caret starts before the type's code
    QTest::keyClicks(w->edtCode, u"x9"_s);
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"产品名称不能为空，请重新输入！"_s});
    QCOMPARE(w->QBaseInfo->state(), Dataset::Insert);
    // The typed x9 is kept upper-case, after the type's code.
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01X9"_s);
    QVERIFY(!m_testDb.db().inTransaction());
    // Four rows is exactly what init inserted, so the refused product was not written.
    QCOMPARE(count(u"select count(*) from tproduct"_s), 4);
}

void TestProduct::presetPriceTakesWholeNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused with the message, nothing stored
    QTest::addColumn<QString>("message");
    QTest::newRow("a whole number") << u"12"_s << u"12"_s << QString();
    QTest::newRow("zeros after the point") << u"12.00"_s << u"12"_s << QString();
    QTest::newRow("decimals are refused, never rounded") << u"0.35"_s << QString() << u"预设单价 必须是整数"_s;
    QTest::newRow("a half") << u"12.5"_s << QString() << u"预设单价 必须是整数"_s;
    QTest::newRow("no number") << u"1a"_s << QString() << u"预设单价 必须是数字"_s;
}

// 预设单价 is the whole-number column fdcf: what it cannot hold is refused by its caption.
void TestProduct::presetPriceTakesWholeNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    ProductWindow *w = openWindow();
    goToProduct(u"A01001"_s);
    w->acModify->trigger();
    // Selecting all first makes the typed text replace whatever the box held.
    w->edtDcf->selectAll();
    QTest::keyClicks(w->edtDcf, typed);
    QTest::keyClick(w->edtDcf, Qt::Key_Return);
    w->acSave->trigger();
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fdcf from tproduct where fCode='A01001'"_s) && q.next());
    // An empty expected value marks a refusal. The column then stays NULL, as init left it for
    // every product.
    if (stored.isEmpty()) {
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QVERIFY(q.value(0).isNull());
        QCOMPARE(w->edtDcf->text(), QString()); // the box shows the value kept
    } else {
        QCOMPARE(m_prompter->texts(), QStringList());
        QCOMPARE(q.value(0).toString(), stored);
    }
}

void TestProduct::partRefusals_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("message");
    QTest::newRow("the product itself") << u"A01001"_s << u"不能与父件相同！"_s;
    QTest::newRow("already a line") << u"B001"_s << u"当前子件已经存在！"_s;
    QTest::newRow("a parent of the product") << u"A001"_s << u"选择的子件是当前产品的父类！"_s;
}

void TestProduct::partRefusals()
{
    QFETCH(QString, part);
    QSqlQuery q(m_testDb.db().connection());
    // B001 is already a line of A01001, and A01001 is a line of A001. That makes A001 a parent of
    // the product being edited.
    QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (%1, %2, 1)"_s.arg(m_id.value(u"A01001"_s))
                       .arg(m_id.value(u"B001"_s))));
    QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (%1, %2, 1)"_s.arg(m_id.value(u"A001"_s))
                       .arg(m_id.value(u"A01001"_s))));
    ProductWindow *w = openWindow();
    goToProduct(u"A01001"_s);
    w->acModify->trigger();
    w->acAddLine->trigger();
    // Two records: the stored B001 line and the newly added one.
    QCOMPARE(w->QBOM->recordCount(), 2);
    // A new line starts with a quantity of 1.
    QCOMPARE(w->QBOM->value(u"fQty"_s).toDouble(), 1.0);

    QAbstractItemModel *grid = w->grdBom->tableView()->model();
    const QModelIndex cell = grid->index(w->QBOM->currentRow(), 0);
    // setData returns false for each refused part and leaves fPartID null on the new line.
    QVERIFY(!grid->setData(cell, m_id.value(part)));
    QTEST(m_prompter->lastText(), "message");
    QCOMPARE(m_prompter->shown().last().icon, Prompter::Critical);
    QVERIFY(w->QBOM->isNull(u"fPartID"_s));
}

void TestProduct::cachedLinesSurviveFailuresAndCancels()
{
    const qint64 p = m_id.value(u"A01001"_s);
    const QString storedLines = u"select count(*) from tBOM where fParentID = %1"_s.arg(p);
    ProductWindow *w = openWindow();
    goToProduct(u"A01001"_s);
    w->acModify->trigger();
    // Each line is posted into QBOM's cache only. Nothing reaches tBOM until the lines are saved.
    auto addLine = [&](const QString &part) {
        w->acAddLine->trigger();
        QVERIFY(w->QBOM->setValue(u"fPartID"_s, m_id.value(part)));
        QVERIFY(w->QBOM->post());
    };
    addLine(u"B001"_s);

    // A batch the database refuses: the message, and the line still waiting in the cache.
    QSqlQuery q(m_testDb.db().connection());
    // The trigger aborts every insert into tBOM, so saving the lines fails with its message.
    QVERIFY(q.exec(u"create trigger no_bom before insert on tBOM begin select raise(abort, 'bom refused'); end"_s));
    w->acSaveLine->trigger();
    // The message is 存盘失败！ and a line break, followed by the database's own error text.
    QVERIFY2(m_prompter->lastText().startsWith(u"存盘失败！\n"_s)
                 && m_prompter->lastText().contains(u"bom refused"_s), qPrintable(m_prompter->lastText()));
    QVERIFY(w->QBOM->hasPendingUpdates());
    QCOMPARE(w->QBOM->recordCount(), 1);
    QVERIFY(!m_testDb.db().inTransaction());
    QVERIFY(q.exec(u"drop trigger no_bom"_s));

    // The product row refused after its lines were written in the same transaction: the
    // rollback takes them back out, and the cache holds them again for the next save.
    QVERIFY(q.exec(u"create trigger no_product before update on tproduct begin select raise(abort, 'row refused'); end"_s));
    w->edtName->selectAll();
    typeText(w->edtName, u"新名"_s);
    m_prompter->clear();
    w->acSave->trigger();
    QVERIFY2(m_prompter->lastText().startsWith(u"删除失败!"_s), qPrintable(m_prompter->lastText()));
    QCOMPARE(w->QBaseInfo->state(), Dataset::Edit);
    QCOMPARE(count(storedLines), 0);
    QVERIFY(w->QBOM->hasPendingUpdates());
    QCOMPARE(w->QBOM->recordCount(), 1);
    QVERIFY(!m_testDb.db().inTransaction());
    QVERIFY(q.exec(u"drop trigger no_product"_s));

    // "取消" of the lines, refused and then confirmed.
    m_prompter->clear();
    // Only the first 取消 is answered Cancel, which keeps the line. The second call goes through and
    // empties the cache.
    m_prompter->answer(Prompter::Cancel);
    w->acCancelLine->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要取消BOM的修改吗?"_s});
    QCOMPARE(w->QBOM->recordCount(), 1);
    w->acCancelLine->trigger();
    QCOMPARE(w->QBOM->recordCount(), 0);
    QVERIFY(!w->QBOM->hasPendingUpdates());

    // Cancelling the product discards its cached lines too.
    addLine(u"A0102001"_s);
    // Cancelling the product drops the lines still waiting in the cache, and nothing is stored.
    w->acCancel->trigger();
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    QVERIFY(!w->QBOM->hasPendingUpdates());
    QCOMPARE(w->QBOM->recordCount(), 0);
    QCOMPARE(count(storedLines), 0);

    // Closing with "是" saves the lines with the product.
    w->acModify->trigger();
    addLine(u"B001"_s);
    m_prompter->clear();
    // Closing asks whether to save. Yes writes the product together with its cached line.
    m_prompter->answer(Prompter::Yes);
    QVERIFY(w->close());
    QCOMPARE(m_prompter->texts(), QStringList{u"是否保存当前的修改？"_s});
    QCOMPARE(count(storedLines), 1);
}

void TestProduct::savedWithBomAndPictureReadsBack()
{
    const QByteArray jpeg = imageBytes("JPEG");
    QVERIFY(jpeg.size() > 100);
    ProductWindow *w = openWindow();
    w->pictureFile = writeFile(u"p.jpg"_s, jpeg);

    // A new product: code, name and unit through the boxes.
    selectType(u"B"_s);
    // Type B and the typed end 77 give the code B77.
    addNewProduct(w, u"77"_s);
    QCOMPARE(m_prompter->texts(), QStringList{});
    QCOMPARE(w->QBaseInfo->state(), Dataset::Browse);
    const qint64 id = w->QBaseInfo->value(u"fID"_s).toLongLong();
    // Code, unit and type id are all checked in one count, so any one of them being wrong gives 0.
    QCOMPARE(count(u"select count(*) from tproduct where fCode='B77' and fUnitsName='箱' and fTypeID=%1"_s
                       .arg(m_type.value(u"B"_s))), 1);
    // The part picker is not read with the window: one read of the products.
    QVERIFY(!w->QProducts->isActive());

    // Its bill of materials (the part chosen through the cell's drop-down) and its picture.
    PartCell part = newBomLine(w);
    QVERIFY(part.combo);
    QTableView *view = w->grdBom->tableView();
    shd::LookupGridDelegate *delegate = part.delegate;
    const QModelIndex cell = part.cell;
    QComboBox *combo = part.combo;
    std::unique_ptr<QWidget> &editor = part.editor;
    QVERIFY(w->QProducts->isActive()); // read on dropping down, the new product included
    QVERIFY(w->QProducts->rowOfKey(id) >= 0);
    // The combo's rows follow QProducts' rows, so the row of A0102001's key is also its index in
    // the combo.
    combo->setCurrentIndex(w->QProducts->rowOfKey(m_id.value(u"A0102001"_s)));
    QCOMPARE(combo->currentText(), u"A0102001"_s);
    // Writes the combo's choice into the part cell, the way committing the editor would.
    delegate->setModelData(combo, view->model(), cell);
    editor.reset();
    // Column 3 is the quantity. The text 2.5 is stored as the number 2.5.
    QVERIFY(view->model()->setData(view->model()->index(w->QBOM->currentRow(), 3), u"2.5"_s));
    QCOMPARE(w->grdBom->model()->displayText(w->QBOM->currentRow(), 1), u"品A0102001"_s);
    w->btnSelectPicture->click();
    QVERIFY(w->hasPictureShown());
    QVERIFY(w->btnSavePicture->isEnabled());
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    QVERIFY(!m_testDb.db().inTransaction());
    QCOMPARE(count(u"select count(*) from tBOM where fParentID=%1 and fPartID=%2 and fQty=2.5"_s.arg(id).arg(
                 m_id.value(u"A0102001"_s))),
             1);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fImage from tProductImage where fProductID=%1"_s.arg(id)) && q.next());
    // The stored image is exactly the bytes of the chosen file.
    QCOMPARE(q.value(0).toByteArray(), jpeg);

    // A fresh window reads it all back; "图片另存" writes the same bytes.
    delete m_window;
    ProductWindow *again = openWindow();
    selectType(u"B"_s);
    QVERIFY(moveToCode(again, u"B77"_s));
    QCOMPARE(again->QBOM->recordCount(), 1);
    QCOMPARE(again->grdBom->model()->displayText(0, 0), u"A0102001"_s);
    // The quantity 2.5 is shown with two decimals.
    QCOMPARE(again->grdBom->model()->displayText(0, 3), u"2.50"_s);
    QVERIFY(again->hasPictureShown());
    again->saveFile = m_testDb.filePath(u"out.jpg"_s);
    again->btnSavePicture->click();
    QCOMPARE(again->proposedName, u"B77"_s);
    QFile out(again->saveFile);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), jpeg);
    // Saving over it asks first.
    m_prompter->answer(Prompter::Cancel);
    again->btnSavePicture->click();
    QCOMPARE(m_prompter->texts(), QStringList{u"文件已经存在，是否覆盖？"_s});
}

void TestProduct::pictureCancelledWithTheEdit()
{
    ProductWindow *w = openWindow();
    w->pictureFile = writeFile(u"p.jpg"_s, imageBytes("JPEG"));
    goToProduct(u"B001"_s);
    w->acModify->trigger();
    w->btnSelectPicture->click();
    QVERIFY(w->hasPictureShown());
    // Cancelling the edit drops the picture chosen during it.
    w->acCancel->trigger();
    QVERIFY(!w->hasPictureShown());
    QVERIFY(!w->btnSavePicture->isEnabled());
    QCOMPARE(count(u"select count(*) from tProductImage"_s), 0);
    // Saving after another edit writes nothing left over from the cancelled one.
    w->acModify->trigger();
    w->acSave->trigger();
    QCOMPARE(count(u"select count(*) from tProductImage"_s), 0);
}

void TestProduct::pictureThatIsNoJpegShowsEmpty()
{
    ProductWindow *w = openWindow();
    const QByteArray png = imageBytes("PNG");
    // PNG bytes saved under a .jpg name.
    w->pictureFile = writeFile(u"renamed.jpg"_s, png);
    goToProduct(u"B001"_s);
    w->acModify->trigger();
    w->btnSelectPicture->click();
    // These bytes are not shown as a picture, and saving the picture is not offered.
    QVERIFY(!w->hasPictureShown());
    QVERIFY(!w->btnSavePicture->isEnabled());
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    // Kept as chosen, shown as nothing.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fImage from tProductImage where fProductID=%1"_s.arg(m_id.value(u"B001"_s))) && q.next());
    // The chosen file is stored as it is, even though it cannot be shown.
    QCOMPARE(q.value(0).toByteArray(), png);
}

void TestProduct::listFollowsSavesMovesAndDeletes()
{
    ProductWindow *w = openWindow();
    selectType(u"A"_s);
    auto shown = [w] { return w->QBaseInfo->text(u"fCode"_s); };
    QCOMPARE(shown(), u"A001"_s);
    // On the first product of the list, 首条 and 上条 are disabled while 下条 and 末条 are enabled.
    QVERIFY(!w->acFirst->isEnabled() && !w->acPrior->isEnabled());
    QVERIFY(w->acNext->isEnabled() && w->acLast->isEnabled());

    // A new product is listed after the save and stays the current one.
    addNewProduct(w, u"9"_s);
    QCOMPARE(m_prompter->texts(), QStringList{});
    // Three A products plus A9.
    QCOMPARE(w->QBaseList->rowCount(), 4);
    QCOMPARE(w->grdList->currentValue(u"fCode"_s).toString(), u"A9"_s);
    QCOMPARE(shown(), u"A9"_s);
    QVERIFY(!w->acNext->isEnabled() && !w->acLast->isEnabled()); // the newest is last in the list's order

    // Sorted by code, descending: the record stays current; 末条 is the last row of that order.
    w->grdList->sortByColumn(0, Qt::DescendingOrder);
    // QTRY_COMPARE processes events until the re-sorted grid lands on A9 again.
    QTRY_COMPARE(w->grdList->currentValue(u"fCode"_s).toString(), u"A9"_s);
    QCOMPARE(w->grdList->currentRow(), 0);
    QCOMPARE(shown(), u"A9"_s);
    w->acLast->trigger();
    // In descending order the rows are A9, A0102001, A01001 and A001. 末条 shows A001 and 上条 from
    // there shows A01001.
    QCOMPARE(shown(), u"A001"_s);
    QVERIFY(!w->acLast->isEnabled() && w->acFirst->isEnabled());
    w->acPrior->trigger();
    QCOMPARE(shown(), u"A01001"_s);
    w->acFirst->trigger();
    QCOMPARE(shown(), u"A9"_s);
    // Keys in the list move the record too.
    w->grdList->tableView()->setFocus();
    // Ctrl+End in the list moves to the last row, A001, and the record follows.
    QTest::keyClick(w->grdList->tableView(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(shown(), u"A001"_s);
    w->acFirst->trigger();
    w->acNext->trigger();
    QCOMPARE(shown(), u"A0102001"_s);

    // A changed name shows in the list; the record keeps its place and stays current.
    w->acModify->trigger();
    QVERIFY(!w->grdList->isEnabled());
    w->edtName->selectAll();
    typeText(w->edtName, u"改名"_s);
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    // The saved record keeps row 1 of the descending order.
    QCOMPARE(w->grdList->currentRow(), 1);
    QCOMPARE(w->grdList->currentValue(u"fName"_s).toString(), u"改名"_s);
    QCOMPARE(count(u"select count(*) from tproduct where fCode='A0102001' and fName='改名'"_s), 1);

    // Deleted: gone from the list, the one that took its place is shown.
    w->acDelete->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要删除当前记录吗?"_s});
    QCOMPARE(count(u"select count(*) from tproduct where fCode='A0102001'"_s), 0);
    QCOMPARE(w->QBaseList->rowCount(), 3);
    QCOMPARE(rowOf(w, u"A0102001"_s), -1);
    // After the delete the rows are A9, A01001 and A001, so row 1 now holds A01001.
    QCOMPARE(w->grdList->currentRow(), 1);
    QCOMPARE(shown(), u"A01001"_s);

    // A product another workstation deleted meanwhile: the delete changed no row and failed.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"delete from tproduct where fCode='A01001'"_s));
    m_prompter->clear();
    w->acDelete->trigger();
    // Two messages: the confirmation, then the failure.
    QCOMPARE(m_prompter->texts().size(), 2);
    QVERIFY2(m_prompter->texts().last().startsWith(u"删除失败!"_s), qPrintable(m_prompter->texts().last()));
    QVERIFY(!m_testDb.db().inTransaction());
}

void TestProduct::groupByTypeAndExport()
{
    ProductWindow *w = openWindow();
    selectType(u"A"_s);
    QVERIFY(w->grdList->groupPanel()->isVisibleTo(w));
    const int typeColumn = w->grdList->columnOf(u"fTypeCode"_s);
    QVERIFY(typeColumn >= 0);
    // The list is grouped by the fTypeCode column.
    w->grdList->groupBy(typeColumn);
    QTreeView *tree = w->grdList->groupView();
    QAbstractItemModel *m = tree->model();
    QCOMPARE(m->rowCount(), 3); // A, A01, A0102
    QStringList groups;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex g = m->index(r, 0);
        groups << g.data(shd::ResultGroupModel::GroupValueRole).toString() + u'='
                      + QString::number(g.data(shd::ResultGroupModel::GroupCountRole).toLongLong());
    }
    // Each group holds one product under type A.
    QCOMPARE(groups, (QStringList{u"A=1"_s, u"A01=1"_s, u"A0102=1"_s}));
    // A product of an opened group is the record shown; a group row leaves it as it is.
    const QModelIndex a01 = m->index(1, 0);
    tree->expand(a01);
    tree->setCurrentIndex(m->index(0, 0, a01));
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01001"_s);
    // Row 2 is the A0102 group row itself. Making it current leaves A01001 as the record.
    tree->setCurrentIndex(m->index(2, 0));
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01001"_s);
    // Grouping is cleared before the export, which the test then expects to follow the sorted
    // list.
    w->grdList->clearGrouping();

    // "导出EXCEL": the list as shown, in its order.
    w->grdList->sortByColumn(0, Qt::DescendingOrder);
    // Given without an extension. The export adds .xlsx, which the read below appends.
    w->exportFile = m_testDb.filePath(u"products"_s);
    w->acExport->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    const shd::XlsxSheet sheet = shd::XlsxSheet::read(w->exportFile + u".xlsx"_s);
    // One header row plus the three A products.
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.rows.at(0).value(0), u"产品代码"_s);
    QCOMPARE(sheet.rows.at(0).value(typeColumn), u"类别"_s);
    QStringList codes;
    for (int r = 1; r < sheet.rows.size(); ++r)
        codes << sheet.rows.at(r).value(0) + u'/' + sheet.rows.at(r).value(typeColumn);
    // The exported rows keep the list's descending code order.
    QCOMPARE(codes, (QStringList{u"A0102001/A0102"_s, u"A01001/A01"_s, u"A001/A"_s}));
}

void TestProduct::groupedListFollowsSavesAndFind()
{
    // A second product under A01, so group A01 holds two rows after the save below.
    product(u"A01002"_s, u"A01"_s);
    ProductWindow *w = openWindow();
    selectType(u"A"_s);
    w->grdList->groupBy(w->grdList->columnOf(u"fTypeCode"_s));
    QTreeView *tree = w->grdList->groupView();
    QAbstractItemModel *m = tree->model();
    const QModelIndex a = m->index(0, 0);
    tree->expand(a);
    tree->setCurrentIndex(m->index(0, 0, a));
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A001"_s);
    // A01 is expanded so the test can see that it stays open after the save.
    tree->expand(m->index(1, 0)); // A01

    // A record saved into another group: that group opens on it, the group left open stays open.
    w->acModify->trigger();
    // Moving A001 to type A0102 in the record puts it into another group when it is saved.
    w->QBaseInfo->setValue(u"fTypeCode"_s, u"A0102"_s);
    w->QBaseInfo->setValue(u"fTypeID"_s, m_type.value(u"A0102"_s));
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A001"_s);
    QModelIndex cur = tree->currentIndex();
    QVERIFY(cur.isValid() && cur.parent().isValid());
    QCOMPARE(cur.parent().data(shd::ResultGroupModel::GroupValueRole).toString(), u"A0102"_s);
    QCOMPARE(w->grdList->currentValue(u"fCode"_s).toString(), u"A001"_s);
    QVERIFY(tree->isExpanded(cur.parent()));
    // A no longer has products, so its group is gone. A01 moves to index 0 and still holds A01001
    // and A01002.
    QCOMPARE(m->rowCount(), 2); // A is empty now: A01 and A0102
    QVERIFY(tree->isExpanded(m->index(0, 0)));
    QCOMPARE(m->rowCount(m->index(0, 0)), 2);

    // 查找 in the grouped list opens the found record's group and makes it current.
    w->findCode = u"A01002"_s;
    w->acFind->trigger();
    cur = tree->currentIndex();
    QVERIFY(cur.isValid());
    QCOMPARE(cur.parent().data(shd::ResultGroupModel::GroupValueRole).toString(), u"A01"_s);
    QCOMPARE(w->grdList->currentValue(u"fCode"_s).toString(), u"A01002"_s);
    QCOMPARE(w->QBaseInfo->text(u"fCode"_s), u"A01002"_s);
    QVERIFY(tree->isExpanded(cur.parent()));
}

void TestProduct::partPickerReadsWhatItShows()
{
    // A list much longer than the picker keeps in memory.
    {
        QSqlQuery q(m_testDb.db().connection());
        // Adds 5000 products under B. substr('0000' || i, -5) keeps the last five characters, so i
        // = 7 gives P00007 and i = 5000 gives '00005000', hence P05000.
        QVERIFY(q.exec(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)"
                       " insert into tproduct (fTypeID, fTypeCode, fCode, fName, fUnitsName, fStatus, fIsPackage)"
                       " select %1, 'B', 'P' || substr('0000' || i, -5), '件' || i, '个', -1, -1 from n"_s.arg(
                           m_type.value(u"B"_s))));
    }
    ProductWindow *w = openWindow();
    goToProduct(u"A001"_s);
    PartCell part = newBomLine(w);
    QVERIFY(part.combo);
    QTableView *view = w->grdBom->tableView();
    shd::LookupGridDelegate *delegate = part.delegate;
    const QModelIndex cell = part.cell;
    QComboBox *combo = part.combo;
    std::unique_ptr<QWidget> &editor = part.editor;
    editor->show();
    combo->showPopup();
    QCoreApplication::processEvents();
    // The 5000 added products plus the four seeded ones.
    QCOMPARE(w->QProducts->rowCount(), 5004);
    const qint64 shown = w->QProducts->rowsFetched();
    // Opening the popup reads at most two pages, not the whole list.
    QVERIFY2(shown <= 2 * w->QProducts->pageSize(), qPrintable(QString::number(shown)));
    // The end of the list: its last page is read, not the pages between; Enter chooses a row.
    auto *list = combo->findChild<QTableView *>(u"pickerList"_s);
    QVERIFY(list && list->isVisible());
    // Ctrl+End jumps to the last row. Only the pages near the end are read, not the ones between.
    QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QVERIFY2(w->QProducts->rowsFetched() - shown <= 2 * w->QProducts->pageSize(),
             qPrintable(QString::number(w->QProducts->rowsFetched())));
    QSignalSpy chosen(combo, &QComboBox::activated);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QVERIFY(!list->isVisible());
    // P05000 is the last row of the picker.
    QCOMPARE(combo->currentText(), u"P05000"_s);
    delegate->setModelData(combo, view->model(), cell);
    // The cell's own key is found again when the cell is edited anew.
    delegate->setEditorData(combo, view->model()->index(w->QBOM->currentRow(), 0));
    QCOMPARE(combo->currentText(), u"P05000"_s);
    editor.reset();
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{});
    // The saved line's part is the product with code P05000.
    QCOMPARE(count(u"select count(*) from tBOM b join tproduct p on p.fID = b.fPartID where p.fCode = 'P05000'"_s), 1);
}

QTEST_MAIN(TestProduct)
#include "tst_product.moc"
