// The delivery detail, the customer statement and the monthly statement windows: their queries
// on the grid, the export against shdctl's CSV, the printed totals against the grid's footers,
// and the monthly statement's rows of four.
#include "reports/tfhmxform.h"
#include "reports/tfrmdzd.h"
#include "reports/tfrmyjd.h"

#include "data/dataset.h"
#include "data/home.h"
#include "data/resultset.h"
#include "data/session.h"
#include "delivery/tfrmquerycustomerout.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"
#include "report/reportengine.h"
#include "report/ui/reportpresenter.h"
#include "reports/reportfiletemplate.h"
#include "printedreport.h"
#include "testdatabase.h"
#include "testhome.h"
#include "xlsxsheet.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;

// Each slot opens one report window over one fixture: initTestCase writes twelve notes once, and
// init and cleanup only renew the scripted prompter, so every test reads the same rows and starts
// with an empty prompt record.
class TestReportWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void detailQueryExportAndNote();
    void statementNeedsItsCustomerAndPrintsTheFooters();
    void monthlyStatementPrintsRowsOfFour();
    void productFillsSpecAndTypeGivesItsCode();

private:
    // Writes one delivery note dated m_day, with id as both its key and its number, and with lines
    // detail rows. By default the note is unprinted and not voided.
    void addNote(int id, const QString &customer, int lines, const QString &state = u"未打印"_s, int cancel = 0);
    QString printed(ReportFileTemplate *report);
    static void setRange(DeliveryReportForm *w);

    TestDatabase m_db{TestDatabase::Current::Set};
    std::unique_ptr<ScriptedPrompter> m_prompter;
    // Today's date as yyyy-MM-dd, set in initTestCase before any note is written, so setRange's
    // yesterday-to-today range covers every note.
    QString m_day;
};

void TestReportWindows::addNote(int id, const QString &customer, int lines, const QString &state, int cancel)
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, Fstate, fSubmitFlag, fCancelFlag, famountmoney, "
              "fShch, fseller) values (?, ?, 'K', ?, ?, ?, ?, ?, ?, ?, '张三')"_s);
    q.addBindValue(id);
    // The number is SH followed by the id padded to six digits, so id 7 gives SH000007, the form
    // the printed checks search for.
    q.addBindValue(u"SH%1"_s.arg(id, 6, 10, QLatin1Char('0')));
    q.addBindValue(customer);
    q.addBindValue(m_day);
    q.addBindValue(state);
    q.addBindValue(cancel);
    // cancel is written to both fSubmitFlag and fCancelFlag, so the voided note 12 carries -1 in
    // each.
    q.addBindValue(cancel);
    // The note amount is lines * 10.25 + id, so the two-line note 4 holds 24.5 and the three-line
    // note 10 holds 40.75.
    q.addBindValue(lines * 10.25 + id);
    // Odd ids get a plate text and even ids a null string value, so the grid and the export meet
    // both filled and null cells.
    q.addBindValue(id % 2 ? QVariant(u"沪A%1"_s.arg(id)) : QVariant(QMetaType::fromType<QString>()));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    for (int i = 0; i < lines; ++i) {
        QSqlQuery l(m_db.db().connection());
        // Every line is priced at 2.05. Lines alternate 螺丝 M8 for even i and 钢管 DN20 for odd i, so
        // each note's second line is 钢管.
        l.prepare(u"insert into tselloutsub (fID, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) values (?, ?, ?, '个', ?, 2.05, ?)"_s);
        l.addBindValue(id);
        l.addBindValue(i % 2 ? u"钢管"_s : u"螺丝"_s);
        l.addBindValue(i % 2 ? u"DN20"_s : u"M8"_s);
        // Quantity is 1.5 + i and money is 10.25 + id / 100 + i, so note 1's two lines hold 1.5 at
        // 10.26 and 2.5 at 11.26.
        l.addBindValue(1.5 + i);
        l.addBindValue(10.25 + id / 100.0 + i);
        QVERIFY2(l.exec(), qPrintable(l.lastError().text()));
    }
}

void TestReportWindows::initTestCase()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    QVERIFY2(installTestHome(m_db, &err), qPrintable(err));
    m_day = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName) values (1, '001', 'P1', '钢管'), "
                   "(1, '001', 'P2', '螺丝')"_s));
    // Nine two-line notes for 华联. Only note 3 is marked printed, and the monthly statement's state
    // filter later drops it.
    for (int i = 1; i <= 9; ++i)
        addNote(i, u"华联"_s, 2, i == 3 ? u"已打印"_s : u"未打印"_s);
    // The same customer stored with trailing blanks, which both statements must still treat as 华联.
    addNote(10, u"华联  "_s, 3);
    // A name that starts with 华联, used to tell a prefix match from an exact one.
    addNote(11, u"华联超市"_s, 2);
    // Voided and flagged -1, so no window may show it.
    addNote(12, u"华联"_s, 2, u"已作废"_s, -1);
    QVERIFY(q.exec(u"update tCompanyInfo set fCompanyName='测试公司'"_s));
    // Trailing blanks on the stored spec, which choosing the product must not carry into edtSpec.
    QVERIFY(q.exec(u"update tproduct set fSpec='DN20  ' where fCode='P1'"_s));
    // A child type under 001 that no product uses, so a query by it finds nothing.
    QVERIFY(q.exec(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (1, '001002', '管材', '001')"_s));
}

void TestReportWindows::init()
{
    m_prompter = std::make_unique<ScriptedPrompter>();
}

void TestReportWindows::cleanup()
{
    m_prompter.reset();
}

// Shows the window and sets the range from yesterday to today, which holds every note's date.
void TestReportWindows::setRange(DeliveryReportForm *w)
{
    w->show();
    w->dtpStart->setDate(QDate::currentDate().addDays(-1));
    w->dtpEnd->setDate(QDate::currentDate());
}

// Prints the report to a PDF in the test database's folder and returns the PDF's text.
QString TestReportWindows::printed(ReportFileTemplate *report)
{
    return printedText(report, m_db.filePath(u"report.pdf"_s));
}

void TestReportWindows::detailQueryExportAndNote()
{
    Tfhmxform w;
    setRange(&w);
    QCOMPARE(w.windowTitle(), u"送货明细"_s);
    QCOMPARE(w.lblStatus->text(), u"请先查询"_s);
    // Opening the window runs no query; the result stays inactive until ToolButton6Click.
    QVERIFY(!w.QResult->isActive());
    w.cbxCustomer->setEditText(u"华联"_s);
    w.ToolButton6Click();
    // 华联 is a prefix here: 华联超市's lines too, the voided note's not.
    QCOMPARE(w.QResult->rowCount(), 9 * 2 + 3 + 2);
    QCOMPARE(w.lblStatus->text(), u"共 23 行"_s);
    // A query that finds rows raises no prompt.
    QVERIFY(m_prompter->texts().isEmpty());

    // The export is what shdctl writes for the same filters.
    const QString xlsx = m_db.filePath(u"detail.xlsx"_s);
    QString error;
    QVERIFY2(w.dxDBGrid1->exportToXlsx(xlsx, &error), qPrintable(error));
    const QString csv = m_db.filePath(u"detail.csv"_s);
    QProcess p;
    // shdctl gets the same customer and the window's own dates in ISO form, so both sides select
    // the same rows.
    p.start(QStringLiteral(SHDCTL_BIN), {u"--database"_s, m_db.target(), u"report"_s, u"detail"_s, u"--customer"_s,
                                         u"华联"_s, u"--from"_s, w.dtpStart->date().toString(Qt::ISODate), u"--to"_s,
                                         w.dtpEnd->date().toString(Qt::ISODate), u"--out"_s, csv});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first three bytes are dropped before decoding. Rows are split on CRLF with empty pieces
    // skipped, so a final line break adds no row.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    const XlsxSheet sheet = XlsxSheet::read(xlsx);
    // The CSV and the sheet must have the same number of rows, header included, and each CSV row
    // must have 19 cells.
    QCOMPARE(lines.size(), sheet.rows.size());
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines.at(r).split(u',');
        const QStringList expected = sheet.rows.at(r);
        QCOMPARE(cells.size(), 19);
        for (int c = 0; c < cells.size(); ++c) {
            const QString x = expected.value(c);
            bool number = false;
            const double v = x.toDouble(&number);
            // Past the header, a cell the sheet holds as a number is compared as a double when the
            // CSV cell is not empty, so 21.50 and 21.5 agree. Header cells, text and empty CSV
            // cells must match exactly.
            if (number && r > 0 && !cells.at(c).isEmpty())
                QCOMPARE(cells.at(c).toDouble(), v);
            else
                QCOMPARE(cells.at(c), x);
        }
    }

    // A double-click opens the note; another row reuses the same view.
    w.dxDBGrid1->setCurrentRow(0);
    emit w.dxDBGrid1->rowActivated();
    TfrmQueryCustomerOut *view = w.noteView();
    QVERIFY(view);
    QCOMPARE(view->edtID->text(), w.dxDBGrid1->currentValue(u"fID"_s).toString());
    // Row 22, the last of the 23, must be a line of note 11. Opening it refills the same view's
    // edtID instead of opening a second view.
    w.dxDBGrid1->setCurrentRow(22);
    emit w.dxDBGrid1->rowActivated();
    QCOMPARE(w.noteView(), view);
    QCOMPARE(view->edtID->text(), u"11"_s);
}

void TestReportWindows::statementNeedsItsCustomerAndPrintsTheFooters()
{
    Tfrmdzd w;
    setRange(&w);
    // Before the first query the report has no rows.
    QString text = printed(w.report);
    QVERIFY2(text.contains(u"测试公司"_s) && text.contains(u"合计"_s), qPrintable(text + m_prompter->texts().join(u"|"_s)));
    QVERIFY(!text.contains(u"SH0000"_s));
    QVERIFY(!w.QResult->isActive());

    // With no customer the query stops at a prompt and never opens QResult.
    w.ToolButton6Click();
    QCOMPARE(m_prompter->lastText(), u"对帐单客户不能为空"_s);
    QVERIFY(!w.QResult->isActive());

    // Exactly 华联, stored with or without blanks; not 华联超市.
    w.cbxCustomer->setEditText(u"华联"_s);
    w.ToolButton6Click();
    QCOMPARE(w.QResult->rowCount(), 9 * 2 + 3);
    // A query without a customer again keeps the rows shown.
    w.cbxCustomer->setEditText(u" "_s);
    w.ToolButton6Click();
    QCOMPARE(m_prompter->lastText(), u"对帐单客户不能为空"_s);
    // The earlier 21 rows are still shown after the refused query.
    QCOMPARE(w.QResult->rowCount(), 21);
    w.cbxCustomer->setEditText(u"华联"_s);
    // Requerying makes the footers belong to 华联's rows before printing.
    w.ToolButton6Click();

    // The printed totals are the grid's footers.
    const int qtyColumn = w.dxDBGrid1->columnOf(u"fqty"_s);
    const int moneyColumn = w.dxDBGrid1->columnOf(u"fMoney"_s);
    const QString qty = QString::number(w.dxDBGrid1->footerValue(qtyColumn).toDouble(), 'f', 2);
    const QString money = QString::number(w.dxDBGrid1->footerValue(moneyColumn).toDouble(), 'f', 2);
    text = printed(w.report);
    // The total is the text after the first 合计 up to the end of its line, with blanks collapsed.
    // The fixture's 21 lines add up to 43.5 in quantity and 228.45 in money, which sum footers
    // would print as 43.50 228.45.
    const QString total = text.section(u"合计"_s, 1, 1).section(u'\n', 0, 0).simplified();
    QCOMPARE(total, qty + u' ' + money);
    QVERIFY(text.contains(u"客户：华联"_s));
    // Note 11 belongs to 华联超市, and note 10 belongs to 华联 stored with blanks, so only note 10 is
    // printed.
    QVERIFY(!text.contains(u"SH000011"_s));
    QVERIFY(text.contains(u"SH000010"_s));
}

void TestReportWindows::monthlyStatementPrintsRowsOfFour()
{
    Tfrmyjd w;
    setRange(&w);
    // The monthly statement also refuses an empty customer.
    w.ToolButton6Click();
    QCOMPARE(m_prompter->lastText(), u"月结单客户不能为空"_s);
    // Printing before the first query gives the template no rows.
    QString text = printed(w.report);
    QVERIFY(w.printRows().isEmpty());
    QVERIFY(!text.contains(u"SH0000"_s));

    w.cbxCustomer->setEditText(u"华联"_s);
    w.ToolButton6Click();
    // This window shows one row per note, not per line: notes 1 to 10, leaving out 11 and the
    // voided 12.
    QCOMPARE(w.QResult->rowCount(), 10);
    w.cbxState->setCurrentText(u"未打印"_s);
    w.ToolButton6Click();
    QCOMPARE(w.QResult->rowCount(), 9); // note 3 is printed
    text = printed(w.report);
    // printRows packs four notes into each row of eight cells, with a note's number at every even
    // index. The nine notes make the rows 1 2 4 5, then 6 7 8 9, then 10 alone.
    const QVector<QVariantList> rows = w.printRows();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).at(0).toString(), u"SH000001"_s);
    QCOMPARE(rows.at(0).at(6).toString(), u"SH000005"_s);
    QCOMPARE(rows.at(1).at(6).toString(), u"SH000009"_s);
    QCOMPARE(rows.at(2).at(0).toString(), u"SH000010"_s);
    // The unused slots of the last row stay null rather than holding empty text.
    for (int i = 2; i < 8; ++i)
        QVERIFY(rows.at(2).at(i).isNull());
    // Each printed row holds its four notes; the total is the grid's footer.
    QVERIFY2(text.contains(QRegularExpression(u"SH000001 +\\S+ +SH000002 +\\S+ +SH000004 +\\S+ +SH000005"_s)),
             qPrintable(text));
    // With note 3 dropped, the amounts are eight two-line notes at 20.5 + id (164 + 42) plus note
    // 10's 40.75. That gives 246.75, so a sum footer prints 合计金额：246.75.
    const int amountColumn = w.dxDBGrid1->columnOf(u"famountmoney"_s);
    const QString sum = QString::number(w.dxDBGrid1->footerValue(amountColumn).toDouble(), 'f', 2);
    QVERIFY2(text.contains(u"合计金额："_s + sum), qPrintable(text));

    // Another window (a second program under the same operator) prints its own customer's
    // notes; this window's rows stay its own.
    Tfrmyjd other;
    setRange(&other);
    other.cbxCustomer->setEditText(u"华联超市"_s);
    other.ToolButton6Click();
    printed(other.report);
    // 华联超市 has only note 11, which fills one row.
    QCOMPARE(other.printRows().size(), 1);
    QCOMPARE(other.printRows().at(0).at(0).toString(), u"SH000011"_s);
    // Printing other must leave w's rows equal to those taken before.
    printed(w.report);
    QCOMPARE(w.printRows(), rows);
}

void TestReportWindows::productFillsSpecAndTypeGivesItsCode()
{
    Tfhmxform w;
    setRange(&w);
    const int index = w.cbxProduct->findText(u"钢管"_s);
    QVERIFY(index >= 0);
    w.cbxProduct->setCurrentIndex(index);
    // activated is emitted by hand, as a user's pick would emit it. It fills the spec, without the
    // stored blanks, and the product code.
    emit w.cbxProduct->activated(index);
    QCOMPARE(w.edtSpec->text(), u"DN20"_s);
    QCOMPARE(w.edtProductCode->text(), u"P1"_s);
    w.ToolButton6Click();
    QCOMPARE(w.QResult->rowCount(), 11); // the second line of every note is 钢管 DN20
    // Clearing the product text empties both filled fields.
    w.cbxProduct->setEditText(QString());
    QVERIFY(w.edtSpec->text().isEmpty());
    QVERIFY(w.edtProductCode->text().isEmpty());

    // A parent type lists its children's products; a type nobody has lists nothing.
    QVERIFY(w.typeCode().isEmpty());
    // The type node is chosen by its fCode value, and typeCode then returns that code.
    w.cbxType->setCurrentByValue(u"fCode"_s, u"001"_s);
    QCOMPARE(w.typeCode(), u"001"_s);
    w.ToolButton6Click();
    // Both products are typed 001, so all 23 lines come back.
    QCOMPARE(w.QResult->rowCount(), 23);
    w.cbxType->setCurrentByValue(u"fCode"_s, u"001002"_s);
    QCOMPARE(w.typeCode(), u"001002"_s);
    w.ToolButton6Click();
    // 001002 has no products, so the query returns no rows and raises the no-data prompt.
    QCOMPARE(w.QResult->rowCount(), 0);
    QCOMPARE(m_prompter->lastText(), u"对不起,无相应数据!"_s);
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
