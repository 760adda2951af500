// shdctl demo and shdctl report: a demo business that keeps the save rules, and the reports'
// rows written as the windows show them.
#include "data/database.h"
#include "data/resultset.h"
#include "reports/deliveryreportquery.h"
#include "reports/summaryreportquery.h"
#include "testdatabase.h"
#include "xlsxsheet.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::DeliveryReportQuery;
using shd::SummaryReportQuery;

// Registers the report enums so that QTest::addColumn and QFETCH can carry them as row data.
Q_DECLARE_METATYPE(DeliveryReportQuery::Report)
Q_DECLARE_METATYPE(SummaryReportQuery::Report)

class TestReportCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole class. The demo data made here is shared by every test, and none of
    // them changes it.
    void initTestCase();
    void cleanupTestCase();
    void demoKeepsTheSaveRules();
    void demoRefusesADatabaseInUse();
    void refusals_data();
    void refusals();
    void csvHasTheGridsRows_data();
    void csvHasTheGridsRows();
    void summariesHaveTheWindowsRows_data();
    void summariesHaveTheWindowsRows();
    void annualPdfTotalsAndEmptyMonths();

private:
    // Runs the shdctl binary against this test's home and database. It returns -1 on a 120-second
    // timeout, otherwise the exit code, which is 2 for every refusal tested here.
    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr) const;
    // Opens its own connection on each call and returns the first column of the first row. It
    // returns -1 when the database cannot be opened, the query fails or no row comes back.
    qint64 number(const QString &sql) const;

    // Home folder for the tool and for every file the reports write; for a local run it also holds
    // the database file.
    QTemporaryDir m_home;
    // Either a database path under m_home or a server target made for this run.
    QString m_target;
    // Filled only for a server run, and dropped in cleanupTestCase.
    QString m_schema;
    QString m_year; ///< a year the demo filled
};

int TestReportCommand::run(const QStringList &args, QString *out, QString *err) const
{
    QProcess p;
    // --home and --database always come first, so each call passes only the sub-command and its
    // options.
    p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, m_home.path(), u"--database"_s, m_target} + args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

qint64 TestReportCommand::number(const QString &sql) const
{
    shd::Database db;
    if (!db.open(m_target))
        return -1;
    QSqlQuery q(db.connection());
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

void TestReportCommand::initTestCase()
{
    if (shd::TestDatabase::onServer()) {
        // A server run without a server URL is skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("SHD_TEST_PG_URL"))
            QSKIP("no PostgreSQL test server (SHD_TEST_PG_URL; scripts/test starts one)");
        m_target = shd::TestDatabase::newServerTarget(&m_schema);
    } else {
        m_target = m_home.filePath(u"Delivery.pmc"_s);
    }
    // init must succeed before demo fills the database with 3000 notes over 2 years, using seed 7.
    QCOMPARE(run({u"init"_s}), 0);
    QString out;
    QCOMPARE(run({u"demo"_s, u"--notes"_s, u"3000"_s, u"--years"_s, u"2"_s, u"--seed"_s, u"7"_s}, &out), 0);
    // Not a terminal: the summary alone, no progress line.
    QVERIFY2(out.contains(u"3000 notes"_s) && !out.contains(u'\r'), qPrintable(out));
    m_year = QString::number(QDate::currentDate().year() - 1);
}

void TestReportCommand::cleanupTestCase()
{
    shd::TestDatabase::dropSchema(m_schema);
}

void TestReportCommand::demoKeepsTheSaveRules()
{
    QCOMPARE(number(u"select count(*) from tsellout"_s), 3000);
    // Each note's total is the sum of its lines, each line's amount its quantity times its price.
    QCOMPARE(number(u"select count(*) from tsellout h where round(h.famountmoney*100) <> "
                    "(select sum(round(s.fMoney*100)) from tselloutsub s where s.fID=h.fID)"_s),
             0);
    // Each line's amount may differ from quantity times price, rounded to 2 places, by at most
    // 0.001.
    QCOMPARE(number(u"select count(*) from tselloutsub where abs(round(fQty*fUnitPrice, 2) - fMoney) > 0.001"_s), 0);
    // Numbers are unique, the month's counter and the id counter carry on after the last note.
    QCOMPARE(number(u"select count(distinct rtrim(fNO)) from tsellout"_s), 3000);
    QCOMPARE(number(u"select count(distinct rtrim(fHandWorkNO)) from tsellout"_s), 3000);
    // The bill type's counter (fID 2) must equal the highest note id.
    QCOMPARE(number(u"select finnumber from tbilltype where fID=2"_s), number(u"select max(fID) from tsellout"_s));
    // Counts the months whose counter differs from the number of notes dated in that month. The
    // month is the YYYY-MM prefix of fDate.
    QCOMPARE(number(u"select count(*) from tbillcounter c where fNumber <> (select count(*) from tsellout "
                    "where substr(fDate,1,7)=c.fMonth)"_s),
             0);
    // Every state, voided notes audited first, signed-back notes with who and when.
    for (const QString &state : {u"未打印"_s, u"已打印"_s, u"已签回"_s, u"已作废"_s})
        QVERIFY2(number(u"select count(*) from tsellout where rtrim(Fstate)='%1'"_s.arg(state)) > 0, qPrintable(state));
    // A voided note, meaning fCancelFlag is set, must also be submitted and in the voided state.
    QCOMPARE(number(u"select count(*) from tsellout where fCancelFlag<>0 and (fSubmitFlag=0 or rtrim(Fstate)<>'已作废')"_s), 0);
    // Signed-back notes must carry a posting date.
    QCOMPARE(number(u"select count(*) from tsellout where rtrim(Fstate)='已签回' and fpostingdate is null"_s), 0);
    QVERIFY(number(u"select count(*) from tsellout where fSubmitFlag<>0 and fCancelFlag=0"_s) > 0);
    // Old data's blemishes are there, and the customers' prices are the last ones paid.
    QVERIFY(number(u"select count(*) from tsellout where fkhmc <> rtrim(fkhmc)"_s) > 0);
    QVERIFY(number(u"select count(*) from tsellout where fShch is null"_s) > 0);
    QVERIFY(number(u"select count(*) from tproduct where fTypeCode is null"_s) > 0);
    QVERIFY(number(u"select count(*) from tproduct_customprice"_s) > 0);
}

void TestReportCommand::demoRefusesADatabaseInUse()
{
    QString err;
    // The database already holds the demo's notes, so a second demo is refused with exit code 2
    // and the count stays at 3000.
    QCOMPARE(run({u"demo"_s, u"--notes"_s, u"10"_s}, nullptr, &err), 2);
    QVERIFY(err.contains(u"空的数据库"_s));
    QCOMPARE(number(u"select count(*) from tsellout"_s), 3000);
}

void TestReportCommand::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Every refusal writes to x.csv, and refusals checks that this file was never created.
    const QString csv = m_home.filePath(u"x.csv"_s);
    QTest::newRow("statement without customer")
        << QStringList{u"report"_s, u"statement"_s, u"--customer"_s, u"  "_s, u"--out"_s, csv} << u"对帐单客户不能为空"_s;
    QTest::newRow("monthly statement without customer")
        << QStringList{u"report"_s, u"monthly-statement"_s, u"--out"_s, csv} << u"月结单客户不能为空"_s;
    QTest::newRow("no output") << QStringList{u"report"_s, u"detail"_s} << u"--out"_s;
    // A .txt output is refused, and the message must mention .csv.
    QTest::newRow("unknown kind of file") << QStringList{u"report"_s, u"detail"_s, u"--out"_s, u"x.txt"_s} << u".csv"_s;
    QTest::newRow("unknown state")
        << QStringList{u"report"_s, u"detail"_s, u"--state"_s, u"已审核"_s, u"--out"_s, csv} << u"已过帐"_s;
    // Month 13 is not a valid date, and the message must show the expected format.
    QTest::newRow("bad date") << QStringList{u"report"_s, u"detail"_s, u"--from"_s, u"2024-13-01"_s, u"--out"_s, csv}
                              << u"YYYY-MM-DD"_s;
    QTest::newRow("unknown report") << QStringList{u"report"_s, u"ledger"_s} << u"unknown sub-command"_s;
    QTest::newRow("year not four digits")
        << QStringList{u"report"_s, u"annual-goods"_s, u"--year"_s, u"24"_s, u"--out"_s, csv} << u"请输入正确的年份!"_s;
    // --chart must name a picture file; a .pdf is refused with a message mentioning .png.
    QTest::newRow("chart not a picture")
        << QStringList{u"report"_s, u"goods"_s, u"--out"_s, csv, u"--chart"_s, u"x.pdf"_s} << u".png"_s;
}

void TestReportCommand::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString err;
    QCOMPARE(run(args, nullptr, &err), 2);
    QVERIFY2(err.contains(message), qPrintable(err));
    // The refusal comes before any output, so the CSV file must not exist.
    QVERIFY(!QFile::exists(m_home.filePath(u"x.csv"_s)));
}

void TestReportCommand::csvHasTheGridsRows_data()
{
    QTest::addColumn<DeliveryReportQuery::Report>("report");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("detail") << DeliveryReportQuery::Detail << QStringList();
    QTest::newRow("statement") << DeliveryReportQuery::Statement << QStringList{u"--customer"_s, u"华联"_s};
    QTest::newRow("monthly statement, voided too")
        << DeliveryReportQuery::MonthlyStatement << QStringList{u"--customer"_s, u"华联"_s, u"--include-void"_s};
}

void TestReportCommand::csvHasTheGridsRows()
{
    QFETCH(DeliveryReportQuery::Report, report);
    QFETCH(QStringList, args);
    const QString path = m_home.filePath(u"report.csv"_s);
    // The year's range is passed explicitly so the CLI and the query below see the same period.
    QCOMPARE(run(QStringList{u"report"_s, DeliveryReportQuery::commandName(report), u"--from"_s, m_year + u"-01-01"_s,
                             u"--to"_s, m_year + u"-12-31"_s, u"--out"_s, path}
                 + args),
             0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark, which mid(3) strips before decoding; lines
    // end in CRLF and SkipEmptyParts drops the empty piece after the last one.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);

    // The header is the grid's visible captions; the rows are the statement's, in its order.
    DeliveryReportQuery::Filters f2;
    f2.from = QDate(m_year.toInt(), 1, 1);
    f2.to = QDate(m_year.toInt(), 12, 31);
    // args.value(1) is the customer when args starts with --customer, and empty for the detail
    // row.
    f2.customer = args.value(1);
    // Mirrors the CLI: voided notes are hidden unless --include-void was given.
    f2.hideVoided = !args.contains(u"--include-void"_s);
    shd::Database db;
    QVERIFY(db.open(m_target));
    shd::ResultSet rs(&db);
    DeliveryReportQuery::build(report, f2).applyTo(rs);
    QVERIFY(rs.open());
    QStringList captions;
    QList<DeliveryReportQuery::Column> visible;
    for (const DeliveryReportQuery::Column &c : DeliveryReportQuery::columns(report)) {
        if (c.visible) {
            captions << c.caption;
            visible << c;
        }
    }
    QCOMPARE(lines.takeFirst(), captions.join(u','));
    // More than 10 rows, so the sampling below compares several of them.
    QVERIFY(rs.rowCount() > 10);
    QCOMPARE(lines.size(), rs.rowCount());
    // Every seventh row is compared cell by cell, each cell rendered by its column's own text
    // function.
    for (int r = 0; r < rs.rowCount(); r += 7) {
        QStringList cells;
        for (const DeliveryReportQuery::Column &c : visible)
            cells << c.text(rs.value(r, c.field));
        QCOMPARE(lines.at(r), cells.join(u','));
    }
}

void TestReportCommand::summariesHaveTheWindowsRows_data()
{
    QTest::addColumn<SummaryReportQuery::Report>("report");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("goods") << SummaryReportQuery::Goods << QStringList();
    QTest::newRow("goods, zero and voided too")
        << SummaryReportQuery::Goods << QStringList{u"--include-zero"_s, u"--include-void"_s};
    QTest::newRow("customers") << SummaryReportQuery::Customers << QStringList{u"--salesman"_s, u"张"_s};
    QTest::newRow("salesmen") << SummaryReportQuery::Salesmen << QStringList{u"--customer"_s, u"华联"_s};
    QTest::newRow("vehicles") << SummaryReportQuery::Vehicles << QStringList();
    QTest::newRow("annual goods") << SummaryReportQuery::AnnualGoods << QStringList{u"--customer"_s, u"华联"_s};
    QTest::newRow("annual customers") << SummaryReportQuery::AnnualCustomers << QStringList{u"--include-void"_s};
    QTest::newRow("annual salesmen") << SummaryReportQuery::AnnualSalesmen << QStringList();
}

// The CSV is the service's rows as the grid shows them (captions, and for the months "1月份数量"),
// and --chart writes a picture.
void TestReportCommand::summariesHaveTheWindowsRows()
{
    QFETCH(SummaryReportQuery::Report, report);
    QFETCH(QStringList, args);
    const QString path = m_home.filePath(u"summary.csv"_s);
    const QString chart = m_home.filePath(u"summary.png"_s);
    // Removed first, so a picture left by an earlier row cannot satisfy the check below.
    QFile::remove(chart);
    // Annual reports take --year; the others take a from/to range over the same year.
    const QStringList period = SummaryReportQuery::isAnnual(report)
                                   ? QStringList{u"--year"_s, m_year}
                                   : QStringList{u"--from"_s, m_year + u"-01-01"_s, u"--to"_s, m_year + u"-12-31"_s};
    QString err;
    QCOMPARE(run(QStringList{u"report"_s, SummaryReportQuery::commandName(report), u"--out"_s, path, u"--chart"_s, chart}
                     + period + args,
                 nullptr, &err),
             0);
    // A missing or unreadable picture gives a null QImage, whose width is 0.
    QVERIFY(QImage(chart).width() > 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // mid(3) skips the byte order mark that csvHasTheGridsRows checks.
    QStringList lines = QString::fromUtf8(f.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);

    SummaryReportQuery::Filters filters;
    filters.from = QDate(m_year.toInt(), 1, 1);
    filters.to = QDate(m_year.toInt(), 12, 31);
    filters.year = m_year;
    // Uses the same fixed customer and salesman the data rows pass, or empty text when the option
    // is absent.
    filters.customer = args.contains(u"--customer"_s) ? u"华联"_s : QString();
    filters.salesman = args.contains(u"--salesman"_s) ? u"张"_s : QString();
    filters.hideVoided = !args.contains(u"--include-void"_s);
    filters.hideZero = !args.contains(u"--include-zero"_s);
    shd::Database db;
    QVERIFY(db.open(m_target));
    shd::ResultSet rs(&db);
    SummaryReportQuery::build(report, filters).applyTo(rs);
    QVERIFY(rs.open());
    QStringList captions;
    QList<SummaryReportQuery::Column> visible;
    for (const SummaryReportQuery::Column &c : SummaryReportQuery::columns(report)) {
        if (c.visible) {
            // Month columns put their band before the caption, as the grid header reads.
            captions << c.band + c.caption;
            visible << c;
        }
    }
    QCOMPARE(lines.takeFirst(), captions.join(u','));
    QVERIFY(rs.rowCount() > 1);
    QCOMPARE(lines.size(), rs.rowCount());
    // Every third row is sampled.
    for (int r = 0; r < rs.rowCount(); r += 3) {
        QStringList cells;
        for (const SummaryReportQuery::Column &c : visible)
            cells << c.text(rs.value(r, c.field));
        QCOMPARE(lines.at(r), cells.join(u','));
    }
}

// The annual goods summary's PDF ends with the grid's footers, and an empty month is an empty
// cell in the XLSX, not 0.
void TestReportCommand::annualPdfTotalsAndEmptyMonths()
{
    // A month without deliveries: the demo has none in the year before its first.
    const QString emptyYear = QString::number(m_year.toInt() - 5);
    const QString xlsx = m_home.filePath(u"annual.xlsx"_s);
    QString err;
    // A salesman nobody has: every product of the year, every month empty.
    QCOMPARE(run({u"report"_s, u"annual-goods"_s, u"--year"_s, m_year, u"--salesman"_s, u"无此人"_s, u"--out"_s, xlsx},
                 nullptr, &err),
             0);
    const shd::XlsxSheet sheet = shd::XlsxSheet::read(xlsx);
    // Row 0 is the header. Column 5 is the first month, so columns 0 to 4 describe the product.
    QVERIFY(sheet.rows.size() > 1);
    QCOMPARE(sheet.rows.at(0).value(5), u"1月份数量"_s);
    for (const QStringList &row : sheet.rows.mid(1)) {
        QVERIFY(!row.value(1).isEmpty());
        // Joining every cell from column 5 on gives empty text only if each month cell is empty
        // rather than 0.
        QCOMPARE(row.mid(5).join(QString()), QString());
    }
    // A year without data still exits 0, and the empty result is reported on stderr.
    QCOMPARE(run({u"report"_s, u"annual-goods"_s, u"--year"_s, emptyYear, u"--out"_s, xlsx}, nullptr, &err), 0);
    QVERIFY2(err.contains(u"对不起,无相应数据!"_s), qPrintable(err));

    const QString pdf = m_home.filePath(u"annual.pdf"_s);
    QCOMPARE(run({u"report"_s, u"annual-customers"_s, u"--year"_s, m_year, u"--out"_s, pdf}, nullptr, &err), 0);
    QProcess text;
    // pdftotext with -layout turns the PDF into text while keeping column positions; the tool must
    // be on the PATH.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QVERIFY(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    shd::Database db;
    QVERIFY(db.open(m_target));
    shd::ResultSet rs(&db);
    // Only the year is set, matching the CLI run, which passed only --year.
    SummaryReportQuery::Filters f;
    f.year = m_year;
    SummaryReportQuery::build(SummaryReportQuery::AnnualCustomers, f).applyTo(rs);
    QVERIFY(rs.open());
    // The footers: the row count, then the sum of every month.
    QCOMPARE(rs.aggregate(0).toInt(), rs.rowCount());
    QStringList sums;
    for (int m = 1; m <= 12; ++m)
        sums << QString::number(rs.aggregate(m).toDouble(), 'f', 2);
    // simplified collapses runs of whitespace, so the twelve sums joined by single spaces must
    // appear as one run. On failure the sums and the end of the text are shown.
    QVERIFY2(printed.simplified().contains(sums.join(u' ')), qPrintable(sums.join(u' ') + u"\n"_s + printed.right(2000)));
}

QTEST_GUILESS_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
