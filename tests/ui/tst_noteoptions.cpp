/*
 * Checks that system parameters change how the delivery-note editor behaves and what its printed
 * page shows. Each test function gets a new database holding customer C1, product P1 (retail price
 * 7.5, notes 防锈) and salesman 01 张三. setOptions writes parameter rows. The editor picks them up
 * when it opens or when it receives an activation event. Preview and print are replaced by
 * counters, and PDFs are read back with pdftotext. The scripted prompter answers or records any
 * question.
 */
#include "delivery/tfrmcustomerout.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/prompter.h"
#include "reports/reportfiletemplate.h"
#include "reports/tfrmdzd.h"

#include "admin/systemparameters.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "delivery/billservice.h"
#include "report/deliverynoteprinter.h"
#include "report/reportengine.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlQuery>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;
using shd::SystemParameters;

// The system parameters at work in the delivery-note editor and its print: each option set in
// the parameter rows, then the editor (offscreen) or the printed page shows its effect.
class TestNoteOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The database is recreated for each test function and each data row, so notes saved in one
    // case are not seen in the next. The show and print hooks only count calls and return Closed,
    // so no dialog appears.
    void init();
    void cleanup();
    void option_data();
    void option();
    void changeCountsOnceTheEditorIsActivated();
    void warehouseCopyLeavesPricesBlank();
    void statementWithoutPrices();

private:
    // Starts from the defaults, overlays the values stored in the database, applies change and
    // saves. Values that change leaves alone keep what was stored.
    void setOptions(const std::function<void(SystemParameters::Values &)> &change);
    // The editor is kept in m_window so cleanup deletes it even when a check fails part-way.
    shd::TfrmCustomerOut *openEditor();
    /// 新建 for customer C1 and one line of 钉子 (quantity 2; price 3 unless the options give one).
    void newNoteWithALine(shd::TfrmCustomerOut *w, bool typePrice = true);
    QString text(const QString &sql) const;
    void exec(const QString &sql) const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // QPointer becomes null when a test deletes the editor itself, so cleanup does not delete it
    // twice.
    QPointer<QWidget> m_window;
    int m_previews = 0;
    int m_prints = 0;
};

void TestNoteOptions::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    shd::Session::instance().operatorName = u"王五"_s;
    m_previews = m_prints = 0;
    shd::report::ReportPresenter::setShowFunction([this](shd::report::ReportEngine &, QWidget *, QString *) {
        ++m_previews;
        return shd::report::PrintOutcome::Closed;
    });
    shd::report::ReportPresenter::setPrintFunction([this](shd::report::ReportEngine &, QWidget *, QString *) {
        ++m_prints;
        return shd::report::PrintOutcome::Closed;
    });
    // These seed rows are what the checks read: 张三's code 01, P1's retail price 7.5 and its notes
    // 防锈.
    exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s);
    exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus, fRetailPrice, fNotes) "
         "values ('P1', '钉子', '5cm', '盒', -1, 7.5, '防锈')"_s);
    exec(u"insert into tseller (fcode, fname) values ('01', '张三')"_s);
}

// Deleting m_window is a no-op if the test already deleted that editor, because the QPointer is
// then null. Posted deferred deletes are run before the database closes.
void TestNoteOptions::cleanup()
{
    shd::report::ReportPresenter::setShowFunction({});
    shd::report::ReportPresenter::setPrintFunction({});
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

void TestNoteOptions::exec(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

QString TestNoteOptions::text(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    return q.exec(sql) && q.next() ? q.value(0).toString().trimmed() : u"<none>"_s;
}

void TestNoteOptions::setOptions(const std::function<void(SystemParameters::Values &)> &change)
{
    SystemParameters params(m_testDb.db());
    SystemParameters::Values v = SystemParameters::defaults();
    shd::DbError error;
    QVERIFY(params.load(&v, &error));
    change(v);
    QVERIFY(params.save(v, &error));
}

shd::TfrmCustomerOut *TestNoteOptions::openEditor()
{
    auto *w = new shd::TfrmCustomerOut;
    m_window = w;
    w->show();
    w->ensureCreated();
    return w;
}

void TestNoteOptions::newNoteWithALine(shd::TfrmCustomerOut *w, bool typePrice)
{
    w->acNew->trigger();
    QCOMPARE(w->QMaster->state(), Dataset::Insert);
    const int c1 = w->dblk_khbh->findText(u"C1"_s);
    QVERIFY(c1 >= 0);
    w->dblk_khbh->setCurrentIndex(c1);
    // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's choice
    // would send it.
    Q_EMIT w->dblk_khbh->activated(c1);
    shd::DatasetTableModel *m = w->grdDetail->model();
    w->acAddLine->trigger();
    // Model columns 1, 5 and 6 are set by position. A setData that is refused fails the test here.
    QVERIFY(m->setData(m->index(0, 1), u"钉子"_s));
    QVERIFY(m->setData(m->index(0, 5), 2));
    if (typePrice)
        QVERIFY(m->setData(m->index(0, 6), 3));
}

// One value per option row. Q_DECLARE_METATYPE lets QTest hold it in a data column.
enum class Check { AfterSaveNothing, AfterSavePreview, AfterSavePrint, Cursor, DefaultSalesman, LockPrinted, DateAdded,
                   DefaultQtyAndUnit, LineLimit, PriceNone, PriceFromProduct, SalesmanFromLastNote, ListHidesPrinted,
                   RemarkFromProduct, ReceiverName };
Q_DECLARE_METATYPE(Check)

void TestNoteOptions::option_data()
{
    QTest::addColumn<Check>("check");
    QTest::newRow("送货单保存后=无操作") << Check::AfterSaveNothing;
    QTest::newRow("送货单保存后=直接预览单据") << Check::AfterSavePreview;
    QTest::newRow("送货单保存后=继续打印单据") << Check::AfterSavePrint;
    QTest::newRow("默认光标位置=单价") << Check::Cursor;
    QTest::newRow("开单时默认业务员") << Check::DefaultSalesman;
    QTest::newRow("单据打印后不允许修改") << Check::LockPrinted;
    QTest::newRow("送货单日期增加") << Check::DateAdded;
    QTest::newRow("开单时默认数量与单位") << Check::DefaultQtyAndUnit;
    QTest::newRow("送货单只可输入") << Check::LineLimit;
    QTest::newRow("产品单价默认=不跳出单价") << Check::PriceNone;
    QTest::newRow("产品单价默认=从基础资料中提取") << Check::PriceFromProduct;
    QTest::newRow("业务员来源=客户上次") << Check::SalesmanFromLastNote;
    QTest::newRow("默认列表中不显示已打印单据") << Check::ListHidesPrinted;
    QTest::newRow("送货单中备注读取产品基础资料") << Check::RemarkFromProduct;
    QTest::newRow("签单时需要输入签收人姓名") << Check::ReceiverName;
}

void TestNoteOptions::option()
{
    QFETCH(Check, check);
    switch (check) {
    case Check::AfterSaveNothing:
    case Check::AfterSavePreview:
    case Check::AfterSavePrint: {
        const QString entry = check == Check::AfterSaveNothing ? u"无操作"_s
                              : check == Check::AfterSavePreview ? u"直接预览单据"_s
                                                                 : u"继续打印单据"_s;
        // The same parameter slot takes each of the three entries, one per data row.
        setOptions([&](SystemParameters::Values &v) { v.texts[158] = entry; });
        auto *w = openEditor();
        newNoteWithALine(w);
        w->acSave->trigger();
        QCOMPARE(w->QMaster->state(), Dataset::Browse);
        // The save must finish without any question. The counters then show which of preview or
        // print, if either, ran once.
        QVERIFY2(m_prompter->texts().isEmpty(), qPrintable(m_prompter->texts().join(u'|'))); // no question
        QCOMPARE(m_previews, check == Check::AfterSavePreview ? 1 : 0);
        QCOMPARE(m_prints, check == Check::AfterSavePrint ? 1 : 0);
        break;
    }
    case Check::Cursor: {
        setOptions([](SystemParameters::Values &v) { v.texts[156] = u"单价"_s; });
        auto *w = openEditor();
        newNoteWithALine(w, false);
        const int code = w->grdDetail->columnOf(u"fcode"_s);
        // After the code column, Enter moves straight to the unit price.
        QCOMPARE(w->grdDetail->nextColumnOnEnter(0, code), w->grdDetail->columnOf(u"fUnitPrice"_s));
        break;
    }
    case Check::DefaultSalesman: {
        setOptions([](SystemParameters::Values &v) { v.texts[170] = u"张三"_s; });
        auto *w = openEditor();
        w->acNew->trigger();
        QCOMPARE(w->QMaster->text(u"fseller"_s), u"张三"_s);
        QCOMPARE(w->QMaster->text(u"fsellercode"_s).trimmed(), u"01"_s);
        // A name the salesman list does not hold is not put onto a note (the drop-down could not show it).
        w->acCancel->trigger();
        setOptions([](SystemParameters::Values &v) { v.texts[170] = u"无此人"_s; });
        QApplication::setActiveWindow(w);
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(w, &activation);
        w->acNew->trigger();
        QVERIFY(w->QMaster->value(u"fseller"_s).isNull());
        break;
    }
    case Check::LockPrinted: {
        setOptions([](SystemParameters::Values &v) { v.checked[111] = true; });
        auto *w = openEditor();
        newNoteWithALine(w);
        // Cancel is queued for a question that saving may ask under these options.
        m_prompter->answer(Prompter::Cancel);
        w->acSave->trigger();
        // The note is marked printed directly in the database, and refresh reloads it. 修改 must
        // then stay in Browse and show the message.
        exec(u"update tsellout set Fstate='已打印'"_s);
        QVERIFY(w->QMaster->refresh());
        m_prompter->clear();
        w->acModify->trigger();
        QCOMPARE(w->QMaster->state(), Dataset::Browse);
        QCOMPARE(m_prompter->lastText(), u"该单据已打印，不允许修改！"_s);
        break;
    }
    case Check::DateAdded: {
        setOptions([](SystemParameters::Values &v) { v.texts[163] = u"2"_s; });
        auto *w = openEditor();
        w->acNew->trigger();
        // A value of 2 dates a new note two days after today.
        QCOMPARE(w->QMaster->value(u"fDate"_s).toDate(), QDate::currentDate().addDays(2));
        break;
    }
    case Check::DefaultQtyAndUnit: {
        setOptions([](SystemParameters::Values &v) {
            v.texts[165] = u"5"_s;
            v.texts[173] = u"箱"_s;
        });
        auto *w = openEditor();
        w->acNew->trigger();
        w->acAddLine->trigger();
        QCOMPARE(w->QDetail->value(u"fQty"_s).toDouble(), 5.0);
        QCOMPARE(w->QDetail->text(u"FUNITS"_s), u"箱"_s);
        // The default quantity of 5 is set without a product on the line, and that must not raise
        // a prompt.
        QVERIFY(m_prompter->texts().isEmpty()); // no "请先选择产品!" for the default quantity
        break;
    }
    case Check::LineLimit: {
        setOptions([](SystemParameters::Values &v) { v.texts[161] = u"1"_s; });
        auto *w = openEditor();
        newNoteWithALine(w);
        w->acAddLine->trigger();
        // With a limit of 1, the second 增行 is refused, and the record count stays at the one line
        // newNoteWithALine added.
        QCOMPARE(w->QDetail->recordCount(), 1);
        QCOMPARE(m_prompter->lastText(), u"超过每张最多开单数！"_s);
        QCOMPARE(text(u"select frows from tCompanyInfo"_s), u"1"_s); // one limit, the company's
        break;
    }
    case Check::PriceNone:
    case Check::PriceFromProduct: {
        // A first note stores the customer's price 3.
        auto *first = openEditor();
        newNoteWithALine(first);
        m_prompter->answer(Prompter::Cancel);
        first->acSave->trigger();
        delete first;
        setOptions([&](SystemParameters::Values &v) {
            v.texts[149] = check == Check::PriceNone ? u"不跳出单价"_s : u"从基础资料中提取"_s;
        });
        auto *w = openEditor();
        newNoteWithALine(w, false);
        // The second note types no price. 不跳出单价 leaves it null, while 从基础资料中提取 takes P1's retail
        // price 7.5 rather than the customer's 3.
        if (check == Check::PriceNone)
            QVERIFY(w->QDetail->value(u"fUnitPrice"_s).isNull());
        else
            QCOMPARE(w->QDetail->value(u"fUnitPrice"_s).toDouble(), 7.5);
        break;
    }
    case Check::SalesmanFromLastNote: {
        auto *first = openEditor();
        newNoteWithALine(first);
        // The salesman is set on the first note before saving, so the second note for C1 can take
        // it from there.
        first->QMaster->setValue(u"fseller"_s, u"张三"_s);
        m_prompter->answer(Prompter::Cancel);
        first->acSave->trigger();
        delete first;
        setOptions([](SystemParameters::Values &v) { v.texts[150] = u"自动跳出客户上次业务员"_s; });
        auto *w = openEditor();
        newNoteWithALine(w);
        QCOMPARE(w->QMaster->text(u"fseller"_s), u"张三"_s);
        break;
    }
    case Check::ListHidesPrinted: {
        auto *first = openEditor();
        for (int i = 0; i < 2; ++i) {
            newNoteWithALine(first);
            m_prompter->answer(Prompter::Cancel);
            first->acSave->trigger();
        }
        delete first;
        // The lower fID is the first note saved, so one 未打印 note is left for the editor to list.
        exec(u"update tsellout set Fstate='已打印' where fID=(select min(fID) from tsellout)"_s);
        setOptions([](SystemParameters::Values &v) { v.checked[117] = true; });
        auto *w = openEditor();
        QCOMPARE(w->QMaster->recordCount(), 1);
        QCOMPARE(w->QMaster->text(u"Fstate"_s), u"未打印"_s);
        break;
    }
    case Check::RemarkFromProduct: {
        setOptions([](SystemParameters::Values &v) { v.checked[112] = true; });
        auto *w = openEditor();
        w->acNew->trigger();
        w->acAddLine->trigger();
        // The product chosen for the line, as its code's drop-down does.
        QVERIFY(w->billService()->fillLineFromProduct(w->billService()->productByCode(u"P1"_s), true));
        QCOMPARE(w->QDetail->text(u"FNAME"_s), u"钉子"_s);
        QCOMPARE(w->QDetail->text(u"fnotes"_s), u"防锈"_s);
        break;
    }
    case Check::ReceiverName: {
        setOptions([](SystemParameters::Values &v) { v.checked[108] = true; });
        auto *w = openEditor();
        newNoteWithALine(w);
        m_prompter->answer(Prompter::Cancel);
        w->acSave->trigger();
        // Cancelled at the name: nothing signed back.
        m_prompter->clear();
        w->acqd->trigger();
        QCOMPARE(m_prompter->lastText(), u"签收人姓名："_s);
        QCOMPARE(text(u"select Fstate from tsellout"_s), u"未打印"_s);
        // The padded name is accepted. text() trims what it reads, so the stored spacing is not
        // checked here.
        m_prompter->answerText(u" 赵六 "_s);
        w->acqd->trigger();
        QCOMPARE(text(u"select Fstate from tsellout"_s), u"已签回"_s);
        QCOMPARE(text(u"select fReceiver from tsellout"_s), u"赵六"_s);
        break;
    }
    }
}

void TestNoteOptions::changeCountsOnceTheEditorIsActivated()
{
    auto *w = openEditor();
    // Set while the editor is open: the next activation reads it.
    setOptions([](SystemParameters::Values &v) {
        v.texts[158] = u"无操作"_s;
        v.checked[133] = false;
    });
    QEvent activation(QEvent::ActivationChange);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QCoreApplication::sendEvent(w, &activation);
    // With that checked slot false, EDT_YF is hidden once the editor has been activated.
    QVERIFY(w->EDT_YF->isHidden());
    newNoteWithALine(w);
    w->acSave->trigger();
    QCOMPARE(w->QMaster->state(), Dataset::Browse);
    QVERIFY(m_prompter->texts().isEmpty());
}

void TestNoteOptions::warehouseCopyLeavesPricesBlank()
{
    auto *w = openEditor();
    newNoteWithALine(w);
    m_prompter->answer(Prompter::Cancel);
    w->acSave->trigger();
    const QString number = w->QMaster->text(u"fNO"_s).trimmed();
    QTemporaryDir dir;
    // Prints the saved note with the default template straight to a PDF file. A template error, a
    // number error or a print error fails the test.
    const auto printPdf = [&](const QString &file) {
        shd::report::DeliveryNotePrinter printer(m_testDb.db());
        QString error;
        QVERIFY2(printer.useDefaultTemplate(&error), qPrintable(error));
        QVERIFY2(printer.setNoteNumber(number, &error), qPrintable(error));
        const auto r = printer.print(
            [&](shd::report::ReportEngine &engine, QString *why) {
                return engine.exportPdf(file, why) ? shd::report::PrintOutcome::Exported : shd::report::PrintOutcome::Failed;
            },
            false);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    };
    const auto pdfText = [](const QString &file) {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    printPdf(dir.filePath(u"full.pdf"_s));
    const QString full = pdfText(dir.filePath(u"full.pdf"_s));
    // The full copy shows price 3.00, amount 6.00 (2 × 3) and the amount in words, 陆元.
    QVERIFY2(full.contains(u"3.00"_s) && full.contains(u"6.00"_s) && full.contains(u"陆元"_s), qPrintable(full));
    // The checked slot and the note remark are set together before the second print.
    setOptions([](SystemParameters::Values &v) {
        v.checked[147] = true;
        v.remarks[SystemParameters::RemarkNote] = u"收货后三日内核对"_s;
    });
    printPdf(dir.filePath(u"warehouse.pdf"_s));
    const QString blank = pdfText(dir.filePath(u"warehouse.pdf"_s));
    // The second copy keeps the number, product, quantity 2.00 and remark, but omits 3.00, 6.00
    // and 陆元.
    QVERIFY2(blank.contains(number) && blank.contains(u"钉子"_s) && blank.contains(u"2.00"_s), qPrintable(blank));
    QVERIFY2(blank.contains(u"收货后三日内核对"_s), qPrintable(blank)); // the note's remark text
    QVERIFY2(!blank.contains(u"3.00"_s) && !blank.contains(u"6.00"_s) && !blank.contains(u"陆元"_s), qPrintable(blank));
}

void TestNoteOptions::statementWithoutPrices()
{
    auto *w = openEditor();
    newNoteWithALine(w);
    m_prompter->answer(Prompter::Cancel);
    w->acSave->trigger();
    delete w;
    shd::Tfrmdzd statement;
    statement.show();
    // The range from yesterday to today takes in the note saved above for 甲公司.
    statement.dtpStart->setDate(QDate::currentDate().addDays(-1));
    statement.dtpEnd->setDate(QDate::currentDate());
    statement.cbxCustomer->setEditText(u"甲公司"_s);
    statement.ToolButton6Click();
    QTemporaryDir dir;
    // The preview hook writes to the named PDF by reference and is cleared after each print, so
    // every call reads its own file.
    const auto printed = [&](const QString &name) {
        const QString pdf = dir.filePath(name);
        shd::report::ReportPresenter::setPreviewFunction(
            [&](shd::report::ReportEngine &e, QWidget *, QString *err) { return e.exportPdf(pdf, err); });
        statement.report->printAction()->trigger();
        shd::report::ReportPresenter::setPreviewFunction({});
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString full = printed(u"full.pdf"_s);
    QVERIFY2(full.contains(u"钉子"_s) && full.contains(u"3.00"_s) && full.contains(u"6.00"_s), qPrintable(full));
    // 对帐单不显示单价与金额, set while the window is open: the next print leaves them out.
    setOptions([](SystemParameters::Values &v) { v.checked[148] = true; });
    const QString blank = printed(u"blank.pdf"_s);
    QVERIFY2(blank.contains(u"钉子"_s) && blank.contains(u"2.00"_s), qPrintable(blank));
    QVERIFY2(!blank.contains(u"3.00"_s) && !blank.contains(u"6.00"_s), qPrintable(blank));
}

QTEST_MAIN(TestNoteOptions)
#include "tst_noteoptions.moc"
