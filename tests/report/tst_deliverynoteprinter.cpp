/*
 * Tests the delivery-note print in two ways: by running the `shdctl` tool as a child process
 * against a test database, and by driving `DeliveryNotePrinter` directly. Before each test, `init`
 * rebuilds the database with a company row carrying a generated PNG logo, note 7 numbered
 * SH2026120001 in the unprinted state, and three lines. The command tests read the written PDF
 * back with the external tools pdftotext, pdfimages, pdftoppm, pdfinfo and zbarimg, so these must
 * be on the PATH. `state()` reads note 7's state column after each action, and `exec` runs setup
 * SQL, failing the test on any SQL error.
 */
#include "report/deliverynoteprinter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;
using namespace shd::report;

namespace {

// Result of one child process, with its output decoded from UTF-8.
struct Run
{
    // Stays -1 when the process timed out or did not exit normally, so such a run never equals a
    // real code such as 0, 1 or 2.
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to two minutes; a program that cannot start also lands in the timeout branch, which
// reads no output and leaves the exit code at -1.
Run runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
        r.err = u"<%1 did not finish>"_s.arg(program);
        return r;
    }
    // The exit code is taken only on a normal exit; after a crash it would be meaningless.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Builds a 120×60 blue PNG with a yellow square in memory; `commandPrintsTheNote` looks for this
// width and height in the PDF's image list.
QByteArray logoPng()
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(u"#2060c0"_s));
    // The temporary painter is destroyed at the end of this statement, which ends painting before
    // the image is saved.
    QPainter(&img).fillRect(20, 10, 40, 40, Qt::yellow);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

/// The print of a delivery note: the default template, the note and company bound with the
/// logo, blank rows up to the line limit, and the state a print leaves — through the service
/// and through the real `shdctl note print`.
class TestDeliveryNotePrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void commandPrintsTheNote();
    void commandErrors_data();
    void commandErrors();
    void stateAfterPrint_data();
    void stateAfterPrint();
    void defaultTemplate();
    void blankRowsUpToLineLimit();

private:
    QString state() const;
    void exec(const QString &sql, const QVariantList &values = {}) const;
    Run shdctl(const QStringList &args) const;

    // Recreated by every `init`, so no test sees another test's updates.
    TestDatabase m_db;
    // Created once with the test object and shared by all tests, so files from earlier tests stay
    // in it.
    QTemporaryDir m_out;
};

// Qt Test calls this before each test function.
void TestDeliveryNotePrinter::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    exec(u"update tCompanyInfo set fCompanyName=?, fLogo=?"_s, {u"睿帆测试贸易有限公司"_s, logoPng()});
    // The stored total 1234.56 is the sum of the three line amounts inserted below: 1000 + 200.06
    // + 34.5.
    exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, flxr, flxdh, flxdz, fDate, fMaker, fseller, "
         "famountmoney, Fstate) values (7, 'SH2026120001', '东方26120001', 'C001', '东方五金店', '张三', '13800000000', "
         "'南京路 1 号', '2026-12-13', '李四', '王五', 1234.56, '未打印')"_s);
    // Each amount is quantity times unit price, for example 2 × 100.03 = 200.06.
    const QStringList lines = {u"'001', '六角螺栓 M8', 'M8×40', '个', 100, 10, 1000"_s,
                               u"'002', '平垫圈', 'Φ8', '包', 2, 100.03, 200.06"_s,
                               u"'003', '弹簧垫片', 'Φ8', '盒', 3, 11.5, 34.5"_s};
    for (const QString &l : lines)
        exec(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) values (7, "_s + l
             + u")"_s);
    QVERIFY(m_out.isValid());
}

// Values bind by position in list order; a failed `QVERIFY2` returns only from this helper, and
// the caller keeps running with the test already marked failed.
void TestDeliveryNotePrinter::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text() + u" — "_s + sql));
}

// The two markers keep a missing row and a NULL state distinct from every real state text.
QString TestDeliveryNotePrinter::state() const
{
    QSqlQuery q(m_db.db().connection());
    if (!q.exec(u"select Fstate from tsellout where fID=7"_s) || !q.next())
        return u"<no note>"_s;
    return q.value(0).isNull() ? u"<null>"_s : q.value(0).toString();
}

// `SHDCTL_BIN` is supplied at build time; `--home` is the database's folder, and the caller's
// arguments follow the database options.
Run TestDeliveryNotePrinter::shdctl(const QStringList &args) const
{
    return runTool(QStringLiteral(SHDCTL_BIN),
                   QStringList{u"--home"_s, QFileInfo(m_db.path()).absolutePath(), u"--database"_s, m_db.target()} + args);
}

void TestDeliveryNotePrinter::commandPrintsTheNote()
{
    // The delivered default template, read back as a reader of the paper would.
    const QString pdf = m_out.filePath(u"note.pdf"_s);
    Run r = shdctl({u"note"_s, u"print"_s, u"SH2026120001"_s, u"--pdf"_s, pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(state(), u"未打印"_s); // no --mark-printed: the state is left alone
    // `-layout` keeps the columns of the page together on each line, and `-` sends the text to
    // standard output, which `runTool` collects.
    const QString text = runTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).out;
    for (const QString &expected :
         {u"睿帆测试贸易有限公司"_s, u"SH2026120001"_s, u"东方26120001"_s, u"东方五金店"_s, u"六角螺栓 M8"_s, u"平垫圈"_s,
          u"弹簧垫片"_s, u"1000.00"_s, u"200.06"_s, u"34.50"_s, u"1234.56"_s, u"壹仟贰佰叁拾肆元伍角陆分"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
    // The company's places, and never fewer than a price or quantity has.
    exec(u"update tselloutsub set fQty=1.125, fUnitPrice=12.345, fMoney=13.89 where fcode='003'"_s);
    exec(u"update tCompanyInfo set fsldot=0, fdjdot=1, fjedot=2"_s);
    const QString places = m_out.filePath(u"places.pdf"_s);
    r = shdctl({u"note"_s, u"print"_s, u"SH2026120001"_s, u"--pdf"_s, places});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QString placed = runTool(u"pdftotext"_s, {u"-layout"_s, places, u"-"_s}).out;
    for (const QString &expected : {u"1.125"_s, u"12.345"_s, u"13.89"_s, u"100.03"_s, u"10.0 "_s, u"1000.00"_s})
        QVERIFY2(placed.contains(expected), qPrintable(expected + u"\n"_s + placed));
    // Lists the images in the first PDF; the width and height match the logo from `logoPng`.
    const QString images = runTool(u"pdfimages"_s, {u"-list"_s, pdf}).out;
    QVERIFY2(images.contains(u" 120    60 "_s), qPrintable(images)); // the company logo in Picture1
    // The number as a Code 128 barcode, decoded from the PDF's page as a picture.
    const QString pngBase = m_out.filePath(u"page"_s);
    // At 300 dpi the bars are wide enough to decode; `-singlefile` writes exactly `pngBase` plus
    // ".png", with no page-number suffix.
    QCOMPARE(runTool(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-png"_s, u"-singlefile"_s, pdf, pngBase}).exitCode, 0);
    // `-q` suppresses the summary, leaving only lines of the form type:data.
    const Run zbar = runTool(u"zbarimg"_s, {u"-q"_s, pngBase + u".png"_s});
    QCOMPARE(zbar.out.trimmed(), u"CODE-128:SH2026120001"_s);

    // Another stored template by name, and the state rule on request.
    const QString pdf2 = m_out.filePath(u"note241.pdf"_s);
    r = shdctl({u"note"_s, u"print"_s, u"SH2026120001"_s, u"--pdf"_s, pdf2, u"--template"_s, u"送货单241"_s,
                u"--mark-printed"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"已打印 SH2026120001"_s), qPrintable(r.out));
    QCOMPARE(state(), u"已打印"_s);
    // The page size reported in points proves that the named template's layout was used.
    QVERIFY(runTool(u"pdfinfo"_s, {pdf2}).out.contains(u"683 x 397 pts"_s));

    // A signed-back note keeps its state; the PDF is still written.
    exec(u"update tsellout set Fstate='已签回' where fID=7"_s);
    // Deleting the first PDF makes the size check below prove that this run wrote the file.
    QFile::remove(pdf);
    r = shdctl({u"note"_s, u"print"_s, u"SH2026120001"_s, u"--pdf"_s, pdf, u"--mark-printed"_s});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(u"状态不变：已签回"_s), qPrintable(r.out));
    QCOMPARE(state(), u"已签回"_s);
    QVERIFY(QFileInfo(pdf).size() > 0);
}

// Each row gives the arguments after "note print", optional SQL run first, the expected exit code,
// and text expected on standard error; bad arguments and unknown names expect 2, and failures
// found while printing expect 1.
void TestDeliveryNotePrinter::commandErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // A placeholder, because the real path inside the temporary directory is only filled in by
    // `commandErrors`.
    const QString pdf = u"@PDF@"_s;
    QTest::newRow("no --pdf") << QStringList{u"SH2026120001"_s} << QString() << 2 << u"--pdf"_s;
    QTest::newRow("no number") << QStringList{u"--pdf"_s, pdf} << QString() << 2 << u"--pdf"_s;
    // `--mark-printed` is given here and in later rows so that the state check shows that a failed
    // run never marks the note.
    QTest::newRow("unknown note") << QStringList{u"SH2099010001"_s, u"--pdf"_s, pdf, u"--mark-printed"_s} << QString() << 2
                                  << u"SH2099010001"_s;
    QTest::newRow("unknown template") << QStringList{u"SH2026120001"_s, u"--pdf"_s, pdf, u"--template"_s, u"没有的"_s}
                                      << QString() << 2 << u"没有的"_s;
    QTest::newRow("no default template") << QStringList{u"SH2026120001"_s, u"--pdf"_s, pdf, u"--mark-printed"_s}
                                         << u"update treportfile set fisdefault=0"_s << 1 << u"没有默认的送货单打印模板"_s;
    // A total that no longer keeps its cents is never printed as a wrong number.
    QTest::newRow("a total beyond thirteen digits")
        << QStringList{u"SH2026120001"_s, u"--pdf"_s, pdf, u"--mark-printed"_s}
        << u"update tselloutsub set fMoney=6000000000000 where fID=7"_s << 1 << u"合计超出范围"_s;
    // The missing directory makes the write fail; the message must name the file.
    QTest::newRow("file cannot be written") << QStringList{u"SH2026120001"_s, u"--pdf"_s, u"/nonexistent/dir/x.pdf"_s,
                                                           u"--mark-printed"_s}
                                            << QString() << 1 << u"x.pdf"_s;
}

// After every failure, the note must still be unprinted and no PDF must exist.
void TestDeliveryNotePrinter::commandErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    if (!setup.isEmpty())
        exec(setup);
    const QString pdf = m_out.filePath(u"err.pdf"_s);
    // Replaces the placeholder wherever it appears in each argument.
    args.replaceInStrings(u"@PDF@"_s, pdf);
    const Run r = shdctl(QStringList{u"note"_s, u"print"_s} + args);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(state(), u"未打印"_s);
    QVERIFY(!QFileInfo::exists(pdf));
}

// The state before the print is a `QVariant` so that a NULL state can be expressed; the outcome is
// stored as an int and cast back to `PrintOutcome`.
void TestDeliveryNotePrinter::stateAfterPrint_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("marked");
    const int printed = int(PrintOutcome::Printed), exported = int(PrintOutcome::Exported),
              closed = int(PrintOutcome::Closed), failed = int(PrintOutcome::Failed);
    QTest::newRow("printed") << QVariant(u"未打印"_s) << printed << u"已打印"_s << true;
    QTest::newRow("exported") << QVariant(u"未打印"_s) << exported << u"已打印"_s << true;
    QTest::newRow("preview closed") << QVariant(u"未打印"_s) << closed << u"未打印"_s << false;
    QTest::newRow("output failed") << QVariant(u"未打印"_s) << failed << u"未打印"_s << false;
    QTest::newRow("printed again") << QVariant(u"已打印"_s) << printed << u"已打印"_s << true;
    // An invalid `QVariant` binds as NULL, so a note with no state counts as unprinted.
    QTest::newRow("no state yet") << QVariant() << printed << u"已打印"_s << true;
    QTest::newRow("signed back") << QVariant(u"已签回"_s) << printed << u"已签回"_s << false;
    // The trailing blanks must survive, and signed-back must still be recognised with them.
    QTest::newRow("signed back, trailing blanks") << QVariant(u"已签回  "_s) << exported << u"已签回  "_s << false;
    QTest::newRow("voided") << QVariant(u"已作废"_s) << printed << u"已作废"_s << false;
}

// The callback prepares the engine and reports the row's outcome without any real output, so only
// the state rule is exercised.
void TestDeliveryNotePrinter::stateAfterPrint()
{
    QFETCH(QVariant, before);
    QFETCH(int, outcome);
    QFETCH(QString, after);
    QFETCH(bool, marked);
    exec(u"update tsellout set Fstate=? where fID=7"_s, {before});
    DeliveryNotePrinter printer(m_db.db());
    QString error;
    QVERIFY2(printer.useDefaultTemplate(&error), qPrintable(error));
    // The padded number still finds note 7, as the state checks below show.
    QVERIFY(printer.setNoteNumber(u" SH2026120001 "_s, &error));
    int calls = 0;
    const auto r = printer.print(
        [&](ReportEngine &engine, QString *why) {
            ++calls;
            if (!engine.prepare(why))
                return PrintOutcome::Failed;
            return PrintOutcome(outcome);
        },
        true);
    // The output step must run exactly once, whatever the outcome.
    QCOMPARE(calls, 1);
    QCOMPARE(r.marked, marked);
    QCOMPARE(state(), after);
    // Leaving a note unmarked is not an error.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
}

void TestDeliveryNotePrinter::defaultTemplate()
{
    // Two default delivery-note templates: the lower fCode wins, whatever the insertion order.
    exec(u"update treportfile set fisdefault=0"_s);
    const QByteArray layout = u"<?xml version=\"1.0\"?><report version=\"1\"/>"_s.toUtf8();
    // `fisdefault` -1 marks a default; the template with code 05 is inserted before the one with
    // code 03.
    exec(u"insert into treportfile (fName, fCode, fSign, fType, fisdefault, fReport) values ('后', '05', '送货单', 0, -1, ?)"_s,
         {layout});
    exec(u"insert into treportfile (fName, fCode, fSign, fType, fisdefault, fReport) values ('先', '03', '送货单', 1, -1, ?)"_s,
         {layout});
    DeliveryNotePrinter printer(m_db.db());
    QString error;
    QVERIFY2(printer.useDefaultTemplate(&error), qPrintable(error));
    // The engine's title is the template's `fName`.
    QCOMPARE(printer.engine().title(), u"先"_s);

    // A template made in the maintenance window names no kind: it is a delivery-note template,
    // and set as default it is the one the print uses.
    exec(u"update treportfile set fisdefault=0"_s);
    // No `fCode` and no `fSign`.
    exec(u"insert into treportfile (fName, fType, fisdefault, fReport) values ('我的模板', 0, -1, ?)"_s, {layout});
    QVERIFY2(printer.useDefaultTemplate(&error), qPrintable(error));
    QCOMPARE(printer.engine().title(), u"我的模板"_s);
    // A default of another kind is named.
    exec(u"update treportfile set fisdefault=0"_s);
    exec(u"insert into treportfile (fName, fSign, fType, fisdefault, fReport) values ('对帐', '对帐单', 0, -1, ?)"_s,
         {layout});
    // The error must name the default of the other kind.
    QVERIFY(!printer.useDefaultTemplate(&error));
    QVERIFY2(error.contains(u"没有默认的送货单打印模板"_s) && error.contains(u"对帐"_s), qPrintable(error));

    // No default at all; a default never designed.
    exec(u"update treportfile set fisdefault=0"_s);
    QVERIFY(!printer.useDefaultTemplate(&error));
    QVERIFY2(error.contains(u"没有默认的送货单打印模板"_s), qPrintable(error));
    // No `fReport` is given, so this default has no layout.
    exec(u"insert into treportfile (fName, fCode, fSign, fType, fisdefault) values ('空白', '01', '送货单', 0, -1)"_s);
    QVERIFY(!printer.useDefaultTemplate(&error));
    QVERIFY2(error.contains(u"空白"_s) && error.contains(u"还没有设计"_s), qPrintable(error));
}

void TestDeliveryNotePrinter::blankRowsUpToLineLimit()
{
    // The lines band repeats 9 framed cells per row: unticked, blank rows follow the three real
    // lines up to the company's line limit; ticked, only the real lines print.
    auto itemsFor = [this](int limit, bool actualRows) {
        // Writes the company's line limit before each build, since the printer reads it from the
        // database.
        exec(u"update tCompanyInfo set frows=?"_s, {limit});
        DeliveryNotePrinter printer(m_db.db());
        QString error;
        // -1 on any failure makes every comparison below fail.
        if (!printer.useDefaultTemplate(&error) || !printer.setNoteNumber(u"SH2026120001"_s, &error))
            return -1;
        printer.setPrintActualRows(actualRows);
        if (!printer.bind(&error) || !printer.engine().prepare(&error))
            return -1;
        // Counts the items on the first page after `prepare` has laid it out.
        return int(printer.engine().document().items(0).size());
    };
    const int actual = itemsFor(8, true);
    const int five = itemsFor(5, false);
    const int eight = itemsFor(8, false);
    QVERIFY(actual > 0);
    // With rows ticked, the limit has no effect.
    QCOMPARE(itemsFor(5, true), actual);
    QVERIFY(five > actual);
    // With 9 cells per row, 2 blank rows add 18 items and 5 blank rows add 45, so eight − five =
    // 27 = 18 × 3 / 2.
    QCOMPARE(eight - five, (five - actual) * 3 / 2); // 2 blank rows at 5, 5 at 8: same cells per row
    // Two blank rows always add an even count, so the division above is exact.
    QCOMPARE((five - actual) % 2, 0);
}

// The class is declared in this source file, so its moc output must be included here.
QTEST_MAIN(TestDeliveryNotePrinter)
#include "tst_deliverynoteprinter.moc"
