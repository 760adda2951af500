// shdctl note: the command-line notes go through the editor's own save, and any number of
// them may run at once against one database.
#include "data/database.h"
#include "data/dataset.h"
#include "delivery/billservice.h"
#include "testdatabase.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestNoteCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void addShowAuditVoid();
    void signAndHistory();
    void badInputStoresNothing_data();
    void badInputStoresNothing();
    void commandLine_data();
    void commandLine();
    void lineValues_data();
    void lineValues();
    void concurrentProcesses();
    void concurrentNotesStoreOnePrice();
    void killedClientLeavesNoHalfNote();
    void failedSaveStoresNothing();
    void importNotes();
    void importNotesHandNumbers();
    void importNotesBadRowStoresNothing_data();
    void importNotesBadRowStoresNothing();

private:
    // Overwrites notes.csv in the home with text as UTF-8. It returns an empty path if the file
    // cannot be opened.
    QString csvFile(const QString &text) const;
    // Puts "--home" and "--database m_target" before every command, so each process works on this
    // test's database. It waits up to 60 s and returns -1 on timeout.
    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr) const;
    // Opens m_target for each query and returns -1 if opening or the query fails.
    int count(const QString &sql) const;

    std::unique_ptr<QTemporaryDir> m_home;
    /// The database the commands work on: the home's file, or a schema on the test server.
    QString m_target;
    // Schema made for a server run; it stays empty when the target is the home's file. cleanup
    // drops it.
    QString m_schema;
};

int TestNoteCommand::run(const QStringList &args, QString *out, QString *err) const
{
    QProcess p;
    p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, m_home->path(), u"--database"_s, m_target} + args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

int TestNoteCommand::count(const QString &sql) const
{
    shd::Database db;
    if (!db.open(m_target))
        return -1;
    QSqlQuery q(db.connection());
    const int n = q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    return n;
}

// Each test function starts from a fresh home, plus a fresh schema on server runs, initialised
// through shdctl. It then adds customers C1 and C2, seller 张三, and products P1 and P2. frows=3
// limits a note to three lines, which the rows with too many lines rely on.
void TestNoteCommand::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    if (shd::TestDatabase::onServer()) {
        if (qEnvironmentVariableIsEmpty("SHD_TEST_PG_URL"))
            QSKIP("no PostgreSQL test server (SHD_TEST_PG_URL; scripts/test starts one)");
        m_target = shd::TestDatabase::newServerTarget(&m_schema);
    } else {
        m_target = m_home->filePath(u"Delivery.pmc"_s);
    }
    QCOMPARE(run({u"init"_s}), 0);
    shd::Database db;
    QVERIFY(db.open(m_target));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName, fFullName, fTel) values ('C1', '甲公司', '甲', '555')"_s));
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C2', '乙公司')"_s));
    QVERIFY(q.exec(u"insert into tseller (fcode, fname) values ('01', '张三')"_s));
    QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus) values ('P1', '钉子', '5cm', '盒', -1)"_s));
    QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fUnitsName, fStatus) values ('P2', '锤子', '把', -1)"_s));
    QVERIFY(q.exec(u"update tCompanyInfo set frows=3"_s));
}

void TestNoteCommand::cleanup()
{
    shd::TestDatabase::dropSchema(m_schema);
    m_schema.clear();
}

void TestNoteCommand::addShowAuditVoid()
{
    QString out, err;
    // The quote in the remarks must be stored as typed; the count below looks for it doubled as ''
    // in SQL.
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--salesman"_s, u"张三"_s, u"--remarks"_s, u"急'件"_s,
                  u"--line"_s, u"P1:2:1.5"_s, u"--line"_s, u"P2:3:0.335"_s},
                 &out, &err),
             0);
    const QString month = QDate::currentDate().toString(u"yyyyMM"_s);
    const QString no = u"SH"_s + month + u"0001"_s;
    // The expected output is the note number, then the hand number. C1's fFullName is 甲, and its
    // hand number carries that prefix with yyMM and the sequence.
    QCOMPARE(out.trimmed(), no + u" 甲"_s + month.mid(2) + u"0001"_s);
    // famountmoney 4.01 is 2 × 1.5 = 3 plus 3 × 0.335 rounded to 1.01.
    QCOMPARE(count(u"select count(*) from tsellout where fkhmc='甲公司' and flxdh='555' and fseller='张三' "
                   "and fRemarks='急''件' and famountmoney=4.01 and Fstate='未打印' and fMaker='admin'"_s),
             1);
    // A remark the note cannot hold is refused with its field, not dropped from a stored note.
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--remarks"_s, QString(101, u'长'), u"--line"_s,
                  u"P1:1"_s},
                 nullptr, &err),
             2);
    // The refusal names the field by its label and its limit, and never by the column name.
    QVERIFY2(err.contains(u"备注"_s) && err.contains(u"最多 100 个字符"_s) && !err.contains(u"fRemarks"_s, Qt::CaseInsensitive),
             qPrintable(err));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 1);
    // The price keeps its four places: 3 × 0.335 = 1.005 → 1.01.
    QCOMPARE(count(u"select count(*) from tselloutsub where FNAME='锤子' and fUnitPrice=0.335 and fMoney=1.01"_s), 1);
    QCOMPARE(count(u"select count(*) from tselloutsub where FNAME='钉子' and FSPEC='5cm' and FUNITS='盒' and fMoney=3"_s), 1);

    QCOMPARE(run({u"note"_s, u"show"_s, no, u"--json"_s}, &out), 0);
    const QJsonObject shown = QJsonDocument::fromJson(out.toUtf8()).object();
    QCOMPARE(shown.value(u"fNO"_s).toString(), no);
    QCOMPARE(shown.value(u"lines"_s).toArray().size(), 2);

    // Exit 2 marks a rule refusal: a note that is not audited cannot be voided.
    QCOMPARE(run({u"note"_s, u"void"_s, no}, nullptr, &err), 2); // not audited yet: a rule refusal
    QCOMPARE(run({u"note"_s, u"audit"_s, no}), 0);
    QCOMPARE(run({u"note"_s, u"audit"_s, no}, nullptr, &err), 2); // already audited: a rule refusal
    QVERIFY2(err.contains(u"单据已审核！"_s), qPrintable(err));
    QCOMPARE(run({u"note"_s, u"void"_s, no}), 0);
    // A voided note keeps its submit flag and gets its cancel flag and voided state.
    QCOMPARE(count(u"select count(*) from tsellout where fSubmitFlag<>0 and fCancelFlag<>0 and Fstate='已作废'"_s), 1);
    QCOMPARE(run({u"note"_s, u"audit"_s, u"NOPE"_s}), 2);
}

void TestNoteCommand::signAndHistory()
{
    QString out, err;
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:1"_s}, &out, &err), 0);
    const QString no = out.section(u' ', 0, 0).trimmed();
    QVERIFY(!no.isEmpty());
    // A day-first date is refused with exit 2 before anything is stored.
    QCOMPARE(run({u"note"_s, u"sign"_s, u"--date"_s, u"14/12/2026"_s, no}, nullptr, &err), 2);
    // A scanner's input: the number and a line break.
    QCOMPARE(run({u"note"_s, u"sign"_s, no + u"\r\n"_s, u"--date"_s, u"2026-12-14"_s}, &out, &err), 0);
    QCOMPARE(out.trimmed(), u"已签回 "_s + no);
    // Signing sets the posting flag, the given date and the signing user.
    QCOMPARE(count(u"select count(*) from tsellout where Fstate='已签回' and fpostingflag=1 "
                   "and substr(fpostingdate,1,10)='2026-12-14' and fpostinguser='admin'"_s),
             1);
    // Signing twice gives the same message as an unknown number.
    QCOMPARE(run({u"note"_s, u"sign"_s, no}, &out, &err), 2);
    QVERIFY2(err.contains(u"单号不对或已签回!"_s), qPrintable(err));
    QCOMPARE(run({u"note"_s, u"sign"_s, u"NOPE"_s}, &out, &err), 2);
    QVERIFY2(err.contains(u"单号不对或已签回!"_s), qPrintable(err));

    QCOMPARE(run({u"note"_s, u"show"_s, no, u"--history"_s}, &out), 0);
    // The history text lists each event between tabs, here the creation and the signing.
    QVERIFY2(out.contains(u"单据历程"_s) && out.contains(u"\t新建\t"_s) && out.contains(u"\t签回\t"_s), qPrintable(out));
    QCOMPARE(run({u"note"_s, u"show"_s, no, u"--history"_s, u"--json"_s}, &out), 0);
    const QJsonArray history = QJsonDocument::fromJson(out.toUtf8()).object().value(u"history"_s).toArray();
    QCOMPARE(history.size(), 2);
    QCOMPARE(history.at(1).toObject().value(u"event"_s).toString(), u"签回"_s);
    QCOMPARE(history.at(1).toObject().value(u"operator"_s).toString(), u"admin"_s);
}

void TestNoteCommand::badInputStoresNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown customer") << QStringList{u"--customer"_s, u"ZZ"_s, u"--line"_s, u"P1:1"_s};
    QTest::newRow("unknown product") << QStringList{u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:1"_s, u"--line"_s, u"PX:1"_s};
    QTest::newRow("bad quantity") << QStringList{u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:x"_s};
    QTest::newRow("no line") << QStringList{u"--customer"_s, u"C1"_s};
    // Four lines, one more than the three that init allows.
    QTest::newRow("too many lines") << QStringList{u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:1"_s, u"--line"_s,
                                                   u"P1:1"_s, u"--line"_s, u"P1:1"_s, u"--line"_s, u"P1:1"_s};
    QTest::newRow("unknown salesman") << QStringList{u"--customer"_s, u"C1"_s, u"--salesman"_s, u"无人"_s, u"--line"_s, u"P1:1"_s};
    QTest::newRow("bad date") << QStringList{u"--customer"_s, u"C1"_s, u"--date"_s, u"13/12/2026"_s, u"--line"_s, u"P1:1"_s};
}

void TestNoteCommand::badInputStoresNothing()
{
    QFETCH(QStringList, args);
    QString err;
    QCOMPARE(run(QStringList{u"note"_s, u"add"_s} + args, nullptr, &err), 2);
    QVERIFY(!err.isEmpty());
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    // Both counters of every bill type stay 0, so a refused note draws no number.
    QCOMPARE(count(u"select finnumber + foutnumber from tbilltype"_s), 0);
}

// The command line as Qt's parser reads it: both option forms, unknown options and bad commands
// refused with exit 2 and a usage text that reads back as UTF-8, help on stdout.
void TestNoteCommand::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text"); // found in stdout + stderr
    QTest::addColumn<int>("notes");
    // The --opt=value form is accepted; a stored note's output starts with its SH number.
    QTest::newRow("--opt=value") << QStringList{u"note"_s, u"add"_s, u"--customer=C1"_s, u"--line=P1:2:1.5"_s} << 0
                                 << u"SH"_s << 1;
    QTest::newRow("options in any order") << QStringList{u"note"_s, u"add"_s, u"--line"_s, u"P1:1"_s, u"--customer"_s, u"C2"_s}
                                          << 0 << u"SH"_s << 1;
    QTest::newRow("unknown option") << QStringList{u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:1"_s,
                                                   u"--colour"_s, u"red"_s}
                                    << 2 << u"colour"_s << 0;
    // The option with no value comes last, so the parser reports it by name.
    QTest::newRow("missing value") << QStringList{u"note"_s, u"add"_s, u"--line"_s, u"P1:1"_s, u"--customer"_s} << 2
                                   << u"customer"_s << 0;
    // The expected usage text is in Chinese, so finding it shows the output was written as UTF-8.
    QTest::newRow("unknown command: usage in UTF-8") << QStringList{u"frobnicate"_s} << 2 << u"审核"_s << 0;
    QTest::newRow("unknown sub-command") << QStringList{u"note"_s, u"sign2"_s} << 2 << u"作废"_s << 0;
    QTest::newRow("help note") << QStringList{u"help"_s, u"note"_s} << 0 << u"note add --customer CODE"_s << 0;
    QTest::newRow("note add --help") << QStringList{u"note"_s, u"add"_s, u"--help"_s} << 0 << u"客户编号"_s << 0;
    QTest::newRow("help of no command") << QStringList{u"help"_s, u"nothing"_s} << 2 << u"nothing"_s << 0;
    QTest::newRow("show: extra argument") << QStringList{u"note"_s, u"show"_s, u"A"_s, u"B"_s} << 2 << u"B"_s << 0;
}

void TestNoteCommand::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    QFETCH(int, notes);
    QString out, err;
    QCOMPARE(run(args, &out, &err), exitCode);
    QVERIFY2((out + err).contains(text), qPrintable(out + err));
    // A replacement character would mean bytes that do not decode as UTF-8.
    QVERIFY2(!(out + err).contains(QChar::ReplacementCharacter), qPrintable(out + err));
    QCOMPARE(count(u"select count(*) from tsellout"_s), notes);
    // Help goes to stdout, refusals to stderr.
    if (exitCode != 0)
        QVERIFY(out.isEmpty());
    else if (notes == 0)
        QVERIFY(err.isEmpty());
}

// A line's quantity and price go through the columns' limits as the editor's grid types them:
// refused (exit 2, nothing stored, no number drawn) or stored exactly as the grid stores them.
void TestNoteCommand::lineValues_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("quantity 1e9") << u"P1:1e9:1"_s << 2 << u"数量"_s;
    QTest::newRow("price 1e9") << u"P1:2:1e9"_s << 2 << u"单价"_s;
    QTest::newRow("quantity nan") << u"P1:nan"_s << 2 << u"数量 必须是数字"_s;
    QTest::newRow("quantity inf") << u"P1:inf:1"_s << 2 << u"数量 必须是数字"_s;
    QTest::newRow("price -inf") << u"P1:1:-inf"_s << 2 << u"单价 必须是数字"_s;
    QTest::newRow("quantity 1e-9") << u"P1:1e-9:1"_s << 2 << u"数量"_s;
    // Nine integer digits exceed what the quantity column takes.
    QTest::newRow("quantity with 9 integer digits") << u"P1:123456789:1"_s << 2 << u"数量 超出范围"_s;
    // An empty third part fails the line syntax, so the message quotes the expected form.
    QTest::newRow("empty price") << u"P1:1:"_s << 2 << u"CODE:QTY[:PRICE]"_s;
    // Accepted, but stored as +0: the signbit check below rejects a stored -0.
    QTest::newRow("quantity -0") << u"P1:-0:1.5"_s << 0 << QString();
    // Stored however the grid rounds the typed price, which the comparison below works out.
    QTest::newRow("price 12.3456789") << u"P1:2:12.3456789"_s << 0 << QString();
    QTest::newRow("quantity 0.005 rounds as typed") << u"P2:0.005:3"_s << 0 << QString();
}

// Accepted rows are compared with what a Dataset on tselloutsub keeps for the same typed text. The
// stored amount must equal BillService::lineAmount of those values.
void TestNoteCommand::lineValues()
{
    QFETCH(QString, line);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QString out, err;
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, line}, &out, &err), exitCode);
    if (exitCode != 0) {
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
        QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
        QCOMPARE(count(u"select finnumber + foutnumber from tbilltype"_s), 0);
        return;
    }
    // What the editor's grid stores for the same typed text: a line dataset of the same table.
    shd::Database db;
    QVERIFY(db.open(m_target));
    shd::Dataset grid(&db);
    // fID=-1 selects no rows, so the dataset opens empty and append adds the only row. cancel
    // discards it unsaved.
    grid.setSql(u"select * from tselloutsub where fID=-1"_s);
    QVERIFY(grid.open());
    QVERIFY(grid.append());
    const QStringList parts = line.split(u':');
    QVERIFY(grid.setValue(u"fQty"_s, parts.at(1)));
    // Every accepted data row has three parts, so the third part always exists here.
    QVERIFY(grid.setValue(u"fUnitPrice"_s, parts.at(2)));
    const double qty = grid.value(u"fQty"_s).toDouble(), price = grid.value(u"fUnitPrice"_s).toDouble();
    grid.cancel();

    shd::Dataset stored(&db);
    stored.setSql(u"select fQty, fUnitPrice, fMoney from tselloutsub"_s);
    QVERIFY(stored.open());
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.value(u"fQty"_s).toDouble(), qty);
    QCOMPARE(stored.value(u"fUnitPrice"_s).toDouble(), price);
    QVERIFY(!std::signbit(stored.value(u"fQty"_s).toDouble()));
    QCOMPARE(stored.value(u"fMoney"_s).toDouble(), shd::BillService::lineAmount(qty, price));
}

void TestNoteCommand::concurrentProcesses()
{
    // Four workers each add 100 notes one after another, so up to four saves run at once.
    constexpr int kWorkers = 4;
    constexpr int kNotes = 100;
    int failures = 0;
    QStringList errors;
    int finished = 0;
    QEventLoop loop;
    std::vector<std::unique_ptr<QProcess>> workers;
    std::vector<int> done(kWorkers, 0);
    for (int w = 0; w < kWorkers; ++w) {
        auto p = std::make_unique<QProcess>();
        QProcess *proc = p.get();
        // Even workers use C1 and odd ones C2; each worker's P1 quantity is w + 1 at 0.07.
        const QString customer = w % 2 ? u"C2"_s : u"C1"_s;
        const auto start = [this, proc, customer, w] {
            proc->start(QStringLiteral(SHDCTL_BIN),
                        {u"--home"_s, m_home->path(), u"--database"_s, m_target, u"note"_s, u"add"_s, u"--customer"_s, customer, u"--line"_s,
                         u"P1:%1:0.07"_s.arg(w + 1), u"--line"_s, u"P2:3:1.115"_s});
        };
        // When a worker finishes, its failures are collected and it starts again until it has made
        // kNotes notes. The loop quits when the last worker is done. The lambda holds locals by
        // reference, which stay alive because loop.exec() blocks below.
        QObject::connect(proc, &QProcess::finished, proc, [&, proc, start, w](int code) {
            if (code != 0) {
                ++failures;
                errors << QString::fromUtf8(proc->readAllStandardError());
            }
            if (++done[w] < kNotes)
                start();
            else if (++finished == kWorkers)
                loop.quit();
        });
        workers.push_back(std::move(p));
        start();
    }
    // Gives up after 900 s. The check on finished then tells a timeout apart from a completed run.
    QTimer::singleShot(900000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(finished, kWorkers);
    QVERIFY2(failures == 0, qPrintable(errors.join(u'\n')));

    const int total = kWorkers * kNotes;
    QCOMPARE(count(u"select count(*) from tsellout"_s), total);
    // 400 notes need 400 distinct numbers, ids and hand numbers, so no two concurrent saves drew
    // the same value.
    QCOMPARE(count(u"select count(distinct fNO) from tsellout"_s), total);
    QCOMPARE(count(u"select count(distinct fID) from tsellout"_s), total);
    QCOMPARE(count(u"select count(distinct fHandWorkNO) from tsellout"_s), total);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 2 * total);
    // Every total equals the sum of its lines, to the cent.
    QCOMPARE(count(u"select count(*) from tsellout h where round(h.famountmoney*100) <> "
                   "(select round(sum(s.fMoney)*100) from tselloutsub s where s.fID=h.fID)"_s),
             0);
    // The fID=2 counter advanced exactly once per note.
    QCOMPARE(count(u"select foutnumber from tbilltype where fID=2"_s), total);
}

void TestNoteCommand::concurrentNotesStoreOnePrice()
{
    // Several workstations save a note with the same new price at the same moment.
    constexpr int kWorkers = 6;
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto p = std::make_unique<QProcess>();
        // All six processes are started before any is waited on, so their saves overlap.
        p->start(QStringLiteral(SHDCTL_BIN), {u"--home"_s, m_home->path(), u"--database"_s, m_target, u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s,
                                              u"--line"_s, u"P2:1:7.5"_s, u"--line"_s, u"P1:1:2"_s});
        workers.push_back(std::move(p));
    }
    for (auto &p : workers) {
        QVERIFY(p->waitForFinished(60000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }
    QCOMPARE(count(u"select count(*) from tsellout"_s), kWorkers);
    // Two rows, one per product for C1, however many notes stored the same price at the same time.
    QCOMPARE(count(u"select count(*) from tproduct_customprice"_s), 2);
    QCOMPARE(count(u"select count(*) from tproduct_customprice where fkhNAME='甲公司' and fCODE='P2' and funitprice=7.5"_s), 1);

    // A note without a price takes the customer's; one without a stored price says which line has none.
    QString out, err;
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, u"P2:2"_s}), 0);
    // With no price given, P2 takes C1's stored 7.5: 2 × 7.5 = 15.
    QCOMPARE(count(u"select count(*) from tselloutsub where fcode='P2' and fQty=2 and fUnitPrice=7.5 and fMoney=15"_s), 1);
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C2"_s, u"--line"_s, u"P2:2"_s}, &out, &err), 0);
    // C2 has no stored price. The note is still stored with exit 0, but stderr names the line and
    // product without a price.
    QVERIFY2(err.contains(u"第1行 锤子"_s), qPrintable(err));
    QCOMPARE(count(u"select count(*) from tproduct_customprice where fkhNAME='乙公司'"_s), 0);
}

void TestNoteCommand::killedClientLeavesNoHalfNote()
{
    // A note of many lines whose process is killed while its save is under way.
    constexpr int kLines = 400;
    {
        shd::Database db;
        QVERIFY(db.open(m_target));
        // Raises the per-note line limit so a 400-line note is allowed.
        QVERIFY(QSqlQuery(db.connection()).exec(u"update tCompanyInfo set frows=1000"_s));
    }
    QStringList args{u"--home"_s, m_home->path(), u"--database"_s, m_target, u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s};
    for (int i = 0; i < kLines; ++i)
        args << u"--line"_s << u"P1:%1:0.5"_s.arg(i + 1);
    // Three kills at different points of the save; any note that survives must be whole.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess p;
        p.start(QStringLiteral(SHDCTL_BIN), args);
        QVERIFY(p.waitForStarted());
        if (shd::TestDatabase::onServer()) {
            // Killed once the save's transaction holds written lines: the server shows the lock
            // on the lines table that only a write in an open transaction keeps.
            shd::Database watch;
            QVERIFY(watch.open(m_target));
            QElapsedTimer waited;
            waited.start();
            bool inSave = false;
            while (!inSave && p.state() == QProcess::Running && waited.elapsed() < 60000) {
                QSqlQuery q(watch.connection());
                // Only a write inside an open transaction on another backend holds a row-exclusive
                // lock on tselloutsub, so seeing one means the lines are being written.
                inSave = q.exec(u"select count(*) from pg_locks where pid <> pg_backend_pid() "
                                "and relation = 'tselloutsub'::regclass and mode = 'RowExclusiveLock'"_s)
                         && q.next() && q.value(0).toInt() > 0;
            }
            QVERIFY2(inSave, "the save was not seen under way");
        } else {
            // Waits 40, 100 and then 160 ms, so each attempt lands at a different stage.
            QTest::qWait(40 + 60 * attempt);
        }
        // A save that already ended on its own has nothing left to kill.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            QVERIFY(p.waitForFinished());
        }
    }
    // Whatever was stored is whole: every note has all its lines and its total.
    QCOMPARE(count(u"select count(*) from tsellout h where (select count(*) from tselloutsub s where s.fID=h.fID) <> %1"_s
                       .arg(kLines)),
             0);
    QCOMPARE(count(u"select count(*) from tselloutsub s where not exists (select 1 from tsellout h where h.fID=s.fID)"_s), 0);
    QCOMPARE(count(u"select count(*) from tsellout h where round(h.famountmoney*100) <> "
                   "(select round(sum(s.fMoney)*100) from tselloutsub s where s.fID=h.fID)"_s),
             0);
    // And the next save works as usual.
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C2"_s, u"--line"_s, u"P1:1:1"_s}), 0);
}

// One note is one transaction: a step of the save that fails (here its history row) leaves
// nothing behind, not even the numbers drawn for it.
void TestNoteCommand::failedSaveStoresNothing()
{
    {
        shd::Database db;
        QVERIFY(db.open(m_target));
        QSqlQuery q(db.connection());
        // The trigger makes every insert into tnotehistory fail, in the PostgreSQL form here and
        // the SQLite form below.
        if (shd::TestDatabase::onServer()) {
            QVERIFY2(q.exec(u"create function refuse_history() returns trigger language plpgsql as "
                            "$$ begin raise exception 'history refused'; end $$"_s),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec(u"create trigger refuse_history before insert on tnotehistory "
                            "for each row execute function refuse_history()"_s),
                     qPrintable(q.lastError().text()));
        } else {
            QVERIFY2(q.exec(u"create trigger refuse_history before insert on tnotehistory "
                            "begin select raise(abort, 'history refused'); end"_s),
                     qPrintable(q.lastError().text()));
        }
    }
    QString err;
    // Exit 1 marks a failed save, as opposed to the exit 2 of an input refusal.
    QCOMPARE(run({u"note"_s, u"add"_s, u"--customer"_s, u"C1"_s, u"--line"_s, u"P1:2:1.5"_s}, nullptr, &err), 1);
    QVERIFY2(err.contains(u"nothing was stored"_s), qPrintable(err));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 0);
    QCOMPARE(count(u"select finnumber + foutnumber from tbilltype"_s), 0);
    // The bill counters and tbillcounter are unchanged, so the numbers drawn went back with the
    // rollback.
    QCOMPARE(count(u"select count(*) from tbillcounter"_s), 0);
}

QString TestNoteCommand::csvFile(const QString &text) const
{
    const QString path = m_home->filePath(u"notes.csv"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(text.toUtf8());
    return path;
}

// Rows with the same key make one note, through the editor's own save: numbers, totals, the
// customer's stored price for a line without one.
void TestNoteCommand::importNotes()
{
    // The second row for note A leaves date, customer and salesman empty. B's customer code is
    // lower-case c2, and note C gives no price.
    const QString file = csvFile(u"单号,日期,客户编号,业务员,产品编号,数量,单价,备注\n"
                                 "A,2026-03-01,C1,张三,P1,2,1.5,first\n"
                                 "B,2026-03-02,c2,,P2,1,10,\n"
                                 "A,,,,P2,3,2.25,\n"
                                 "C,2026-03-03,C1,,P1,4,,\n"_s);
    QString out, err;
    // A dry run checks the file and counts three notes, but stores nothing.
    QCOMPARE(run({u"import"_s, u"notes"_s, file, u"--dry-run"_s}, &out, &err), 0);
    QCOMPARE(out.trimmed(), u"would import 3"_s);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(run({u"import"_s, u"notes"_s, file}, &out, &err), 0);
    QCOMPARE(out.trimmed(), u"imported 3"_s);
    QCOMPARE(count(u"select count(*) from tsellout"_s), 3);
    // Four lines: two for A, one each for B and C.
    QCOMPARE(count(u"select count(*) from tselloutsub"_s), 4);
    QCOMPARE(count(u"select count(distinct fNO) from tsellout"_s), 3);
    // Note A: two lines, 2 × 1.5 + 3 × 2.25 = 9.75, with its salesman, date and remarks.
    QCOMPARE(count(u"select count(*) from tsellout where round(famountmoney*100) = 975 and rtrim(fseller) = '张三' "
                   "and substr(fDate,1,10) = '2026-03-01' and rtrim(fRemarks) = 'first' and rtrim(fkhbh) = 'C1'"_s),
             1);
    // Note C took the price note A stored for the customer's P1.
    QCOMPARE(count(u"select count(*) from tsellout h join tselloutsub s on s.fID = h.fID "
                   "where substr(h.fDate,1,10) = '2026-03-03' and round(s.fUnitPrice*100) = 150"_s),
             1);
}

// The notes of one run take hand-written numbers one after another: a number already on a
// note is passed over, whichever month the notes are dated, and each prefix counts on its own.
void TestNoteCommand::importNotesHandNumbers()
{
    const QString month = QDate::currentDate().toString(u"yyMM"_s);
    // The 15th of the month two months back, so the imported notes are dated outside the current
    // month.
    const QString past = QDate::currentDate().addMonths(-2).toString(u"yyyy-MM-15"_s);
    {
        shd::Database db;
        QVERIFY(db.open(m_target));
        QSqlQuery q(db.connection());
        // An existing note already holds hand number yyMM0002, under another customer and dated
        // two months back.
        QVERIFY(q.exec(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate) "
                       "values (900, 'OLD1', '%1', 'ZZ', '别家', '%2')"_s.arg(month + u"0002"_s, past)));
    }
    const QString file = csvFile(u"单号,日期,客户编号,产品编号,数量,单价\n"
                                 "B1,%1,C2,P1,1,1\n"
                                 "B2,%1,C2,P1,1,1\n"
                                 "B3,%1,C2,P1,1,1\n"
                                 "A,,C1,P1,1,1\n"
                                 "B4,,C2,P2,1,1\n"_s.arg(past));
    QString err;
    QCOMPARE(run({u"import"_s, u"notes"_s, file}, nullptr, &err), 0);
    shd::Database db;
    QVERIFY(db.open(m_target));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"select rtrim(fHandWorkNO) from tsellout where fID<>900 order by fID"_s));
    QStringList numbers;
    while (q.next())
        numbers << q.value(0).toString();
    // B1 takes 0001, B2 skips the taken 0002 to 0003, and B3 takes 0004. A for C1 starts its own 甲
    // sequence at 0001, and B4 goes on to 0005. All use the current yyMM although B1 to B3 are
    // dated in the past.
    QCOMPARE(numbers, (QStringList{month + u"0001"_s, month + u"0003"_s, month + u"0004"_s, u"甲"_s + month + u"0001"_s,
                                   month + u"0005"_s}));
}

void TestNoteCommand::importNotesBadRowStoresNothing_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("reason");
    // A valid note A comes first, so each case checks that one bad row also keeps the good note
    // out.
    const QString head = u"单号,客户编号,产品编号,数量\nA,C1,P1,1\n"_s;
    QTest::newRow("unknown product on the last row") << head + u"B,C1,PX,1\n"_s << u"PX"_s;
    QTest::newRow("unknown customer") << head + u"B,ZZ,P1,1\n"_s << u"ZZ"_s;
    QTest::newRow("a quantity that is no number") << head + u"B,C1,P1,x\n"_s << u"数量"_s;
    // A second row for note A names a different customer.
    QTest::newRow("one note, two customers") << head + u"A,C2,P2,1\n"_s << u"C2"_s;
    // Note A gets four lines, above the three that init allows.
    QTest::newRow("more lines than the company allows")
        << head + u"A,C1,P1,1\nA,C1,P1,1\nA,C1,P1,1\n"_s << u"A"_s;
    QTest::newRow("remarks longer than the column holds")
        << u"单号,客户编号,产品编号,数量,备注\nA,C1,P1,1,"_s + QString(300, u'长') + u"\n"_s << u"备注"_s;
    QTest::newRow("a needed column missing") << u"单号,客户编号,数量\nA,C1,1\n"_s << u"产品编号"_s;
    QTest::newRow("an unknown column") << u"单号,客户编号,产品编号,数量,颜色\nA,C1,P1,1,红\n"_s << u"颜色"_s;
}

void TestNoteCommand::importNotesBadRowStoresNothing()
{
    QFETCH(QString, csv);
    QFETCH(QString, reason);
    QString err;
    // Exit 2 with a message naming the cause. No note is stored and no number is drawn, even for
    // the valid note A.
    QCOMPARE(run({u"import"_s, u"notes"_s, csvFile(csv)}, nullptr, &err), 2);
    QVERIFY2(err.contains(reason) && err.contains(u"nothing was imported"_s), qPrintable(err));
    QCOMPARE(count(u"select count(*) from tsellout"_s), 0);
    QCOMPARE(count(u"select finnumber + foutnumber from tbilltype"_s), 0);
}

QTEST_GUILESS_MAIN(TestNoteCommand)
#include "tst_notecommand.moc"
