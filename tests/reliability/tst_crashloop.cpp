// Programs killed at any moment lose nothing that was reported done and leave no half-written
// work behind: shdctl writers, sign-backs, voids and backups killed with SIGKILL over and over
// against one database, then a restore and a compaction killed half-way.
//
//   reliability_tst_crashloop [--kills N] [--seed S] [QtTest options]
//
// N (default 200) is the number of writer processes killed; the restore and the compaction are
// each killed N/20 times (at least 5). Run with --kills 2000 for a long proof by hand.
#include "data/database.h"
#include "testdatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

int g_kills = 200;
quint32 g_seed = 0;

/// A note a writer reported as stored, as it was written.
struct SavedNote
{
    int lines = 0;
    qint64 totalCents = 0;
};

/// How long one kind of command takes when it is left alone: kill moments are drawn up to a
/// little past that.
struct Timing
{
    qint64 averageMs = 400;
    void add(qint64 ms) { averageMs = (averageMs * 3 + ms) / 4; }
};

struct Running
{
    std::unique_ptr<QProcess> process;
    QString kind;    ///< add, audit, void, sign, backup
    QString note;    ///< the note a change is about
    SavedNote written;
    QElapsedTimer clock;
    qint64 killAtMs = 0;
};

} // namespace

class TestCrashLoop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void killedWriters();
    void killedRestore();
    void killedCompaction();

private:
    QStringList commonArgs() const { return {u"--home"_s, m_home->path(), u"--database"_s, m_target}; }
    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr) const;
    std::unique_ptr<QProcess> start(const QStringList &args) const;
    QStringList noteAddArgs(SavedNote *written);
    /// Every check on the database as it is now; the problems found (empty: none).
    QStringList problems();
    /// The notes and lines, as a digest: equal digests, equal delivery data.
    static QByteArray fingerprint(const QString &target, QString *error);
    QByteArray fingerprint(QString *error) const { return fingerprint(m_target, error); }
    /// Forgets what was reported about notes that are no longer stored (a restore took them away).
    void forgetGoneNotes();
    /// Runs `shdctl check`; empty when it says ok.
    QString checkCommand() const;
    /// Adds one note to completion; its number.
    QString addNote();

    std::unique_ptr<QTemporaryDir> m_home;
    QString m_target;
    QString m_schema;
    QRandomGenerator m_random;

    QHash<QString, SavedNote> m_saved; ///< reported stored, by number
    QSet<QString> m_audited, m_voided, m_signed;
    QStringList m_backups;
    QHash<QString, Timing> m_timing;
};

int TestCrashLoop::run(const QStringList &args, QString *out, QString *err) const
{
    QProcess p;
    p.start(QStringLiteral(SHDCTL_BIN), commonArgs() + args);
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<QProcess> TestCrashLoop::start(const QStringList &args) const
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(SHDCTL_BIN), commonArgs() + args);
    return p;
}

void TestCrashLoop::initTestCase()
{
    if (g_seed == 0)
        g_seed = QRandomGenerator::global()->generate() | 1;
    m_random.seed(g_seed);
    qInfo("kills: %d, seed: %u (--seed %u repeats the moments drawn)", g_kills, g_seed, g_seed);

    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    if (shd::TestDatabase::onServer()) {
        if (qEnvironmentVariableIsEmpty("SHD_TEST_PG_URL"))
            QSKIP("no PostgreSQL test server (SHD_TEST_PG_URL; scripts/test starts one)");
        m_target = shd::TestDatabase::newServerTarget(&m_schema);
    } else {
        m_target = m_home->filePath(u"Delivery.pmc"_s);
    }
    QString err;
    QCOMPARE(run({u"init"_s}, nullptr, &err), 0);
    shd::Database db;
    QVERIFY(db.open(m_target));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s));
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C2', '乙公司')"_s));
    for (int i = 1; i <= 6; ++i) {
        QVERIFY(q.exec(u"insert into tproduct (fCode, fName, fUnitsName, fStatus) values ('P%1', '货品%1', '个', -1)"_s.arg(i)));
    }
    // Long notes keep a save's transaction open long enough to be cut into.
    QVERIFY(q.exec(u"update tCompanyInfo set frows=100"_s));
}

void TestCrashLoop::cleanupTestCase()
{
    shd::TestDatabase::dropSchema(m_schema);
}

QStringList TestCrashLoop::noteAddArgs(SavedNote *written)
{
    QStringList args{u"note"_s, u"add"_s, u"--customer"_s, m_random.bounded(2) ? u"C1"_s : u"C2"_s};
    written->lines = 1 + int(m_random.bounded(40));
    written->totalCents = 0;
    for (int i = 0; i < written->lines; ++i) {
        const int qty = 1 + int(m_random.bounded(50));
        const int cents = 1 + int(m_random.bounded(100000));
        written->totalCents += qint64(qty) * cents;
        args << u"--line"_s
             << u"P%1:%2:%3.%4"_s.arg(1 + int(m_random.bounded(6))).arg(qty).arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    return args;
}

QString TestCrashLoop::addNote()
{
    SavedNote written;
    QString out, err;
    const int rc = run(noteAddArgs(&written), &out, &err);
    if (rc != 0) {
        qWarning("note add: %d %s", rc, qPrintable(err));
        return {};
    }
    const QString no = out.section(u' ', 0, 0).trimmed();
    m_saved.insert(no, written);
    return no;
}

QString TestCrashLoop::checkCommand() const
{
    QString out, err;
    const int rc = run({u"check"_s}, &out, &err);
    return rc == 0 ? QString() : u"shdctl check: exit %1: %2%3"_s.arg(rc).arg(out, err);
}

void TestCrashLoop::killedWriters()
{
    constexpr int kSlots = 3;
    std::vector<Running> running(kSlots);
    int kills = 0;
    QStringList failures;
    QMap<QString, int> killedByKind, finishedByKind;
    QElapsedTimer total;
    total.start();

    const auto pick = [this](const QSet<QString> &from, auto keep) {
        QStringList candidates;
        for (auto it = from.cbegin(); it != from.cend(); ++it) {
            if (keep(*it))
                candidates << *it;
        }
        return candidates.isEmpty() ? QString() : candidates.at(int(m_random.bounded(int(candidates.size()))));
    };
    const auto startOne = [&](Running &r) {
        QStringList args;
        const QSet<QString> saved(m_saved.keyBegin(), m_saved.keyEnd());
        const quint32 dice = m_random.bounded(10);
        r.kind = u"add"_s;
        r.note.clear();
        if (dice == 6)
            r.note = pick(saved, [this](const QString &n) { return !m_audited.contains(n); }), r.kind = u"audit"_s;
        else if (dice == 7)
            r.note = pick(m_audited, [this](const QString &n) { return !m_voided.contains(n); }), r.kind = u"void"_s;
        else if (dice == 8)
            r.note = pick(saved, [this](const QString &n) { return !m_signed.contains(n); }), r.kind = u"sign"_s;
        else if (dice == 9)
            r.kind = u"backup"_s;
        if (r.kind != u"add"_s && r.kind != u"backup"_s && r.note.isEmpty())
            r.kind = u"add"_s;
        if (r.kind == u"add"_s)
            args = noteAddArgs(&r.written);
        else if (r.kind == u"backup"_s)
            args = {u"backup"_s};
        else
            args = {u"note"_s, r.kind, r.note};
        r.process = start(args);
        r.clock.start();
        r.killAtMs = qint64(m_random.bounded(1.4) * double(m_timing.value(r.kind).averageMs));
    };
    const auto finish = [&](Running &r) {
        QProcess &p = *r.process;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const int rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        ++finishedByKind[r.kind];
        m_timing[r.kind].add(r.clock.elapsed());
        // A refusal (already audited, signed back...) or a busy database is an answer; a failure is not.
        if (rc != 0 && rc != 2 && rc != 3)
            failures << u"%1 %2: exit %3: %4"_s.arg(r.kind, r.note).arg(rc).arg(err.trimmed());
        if (rc != 0)
            return;
        if (r.kind == u"add"_s) {
            const QString no = out.section(u' ', 0, 0).trimmed();
            if (m_saved.contains(no))
                failures << u"number %1 reported twice"_s.arg(no);
            m_saved.insert(no, r.written);
        } else if (r.kind == u"audit"_s) {
            m_audited.insert(r.note);
        } else if (r.kind == u"void"_s) {
            m_voided.insert(r.note);
        } else if (r.kind == u"sign"_s) {
            m_signed.insert(r.note);
        } else {
            m_backups << out.section(u'\n', 0, 0).trimmed();
        }
    };

    // How long each kind takes when left alone.
    for (const QString &kind : {u"add"_s, u"audit"_s, u"sign"_s, u"void"_s, u"backup"_s}) {
        QElapsedTimer clock;
        clock.start();
        QString out, err;
        const QString no = addNote();
        QVERIFY(!no.isEmpty());
        if (kind == u"add"_s) {
            m_timing[kind].averageMs = clock.elapsed() * 3 / 2; // lines are up to 40, not 1
            continue;
        }
        if (kind == u"void"_s)
            QCOMPARE(run({u"note"_s, u"audit"_s, no}), 0);
        clock.restart();
        if (kind == u"backup"_s) {
            QCOMPARE(run({u"backup"_s}, &out, &err), 0);
            // A backup reported written, whether or not one in the loop lives to its end (on a
            // busy machine every one may be killed).
            m_backups << out.section(u'\n', 0, 0).trimmed();
        } else
            QCOMPARE(run({u"note"_s, kind, no}, &out, &err), 0);
        m_timing[kind].averageMs = clock.elapsed();
        if (kind == u"audit"_s || kind == u"void"_s)
            m_audited.insert(no);
        if (kind == u"void"_s)
            m_voided.insert(no);
        if (kind == u"sign"_s)
            m_signed.insert(no);
    }
    for (Running &r : running)
        startOne(r);
    while (kills < g_kills) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
        for (Running &r : running) {
            QProcess &p = *r.process;
            if (p.state() == QProcess::NotRunning || p.waitForFinished(0)) {
                finish(r);
                startOne(r);
            } else if (r.clock.elapsed() >= r.killAtMs) {
                p.kill();
                QVERIFY(p.waitForFinished(30000));
                if (p.exitStatus() == QProcess::CrashExit) {
                    ++kills;
                    ++killedByKind[r.kind];
                    // It would have taken longer than this: moments later in its work get their turn.
                    if (r.killAtMs > m_timing[r.kind].averageMs)
                        m_timing[r.kind].add(r.killAtMs);
                } else {
                    finish(r); // it ended before the signal reached it
                }
                startOne(r);
            }
        }
    }
    for (Running &r : running) {
        if (r.process->state() != QProcess::NotRunning) {
            r.process->kill();
            r.process->waitForFinished(30000);
        }
    }
    QString summary;
    for (auto it = killedByKind.cbegin(); it != killedByKind.cend(); ++it)
        summary += u" %1 %2/%3"_s.arg(it.key()).arg(it.value()).arg(it.value() + finishedByKind.value(it.key()));
    qInfo("killed %d processes in %lld s (killed/started by kind:%s); %d notes, %d backups reported done", kills,
          total.elapsed() / 1000, qPrintable(summary), int(m_saved.size()), int(m_backups.size()));
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));

    // A note added now gets a number no writer was ever given, killed or not.
    const QSet<QString> before(m_saved.keyBegin(), m_saved.keyEnd());
    const QString next = addNote();
    QVERIFY(!next.isEmpty());
    QVERIFY2(!before.contains(next), qPrintable(next));

    const QStringList found = problems();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    {
        shd::Database db;
        QVERIFY(db.open(m_target));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec(u"select count(*) from tsellout"_s) && q.next());
        qInfo("%d notes stored, %d of them by writers killed after their commit", q.value(0).toInt(),
              q.value(0).toInt() - int(m_saved.size()));
    }

    // Every backup reported written is still there (on a quick machine every backup may have
    // been killed: the one below is then the first).
    for (const QString &file : std::as_const(m_backups))
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    // A backup now removes what killed backups left (.part files), and only that.
    QString out, err;
    QCOMPARE(run({u"backup"_s}, &out, &err), 0);
    m_backups << out.section(u'\n', 0, 0).trimmed();
    QStringList parts;
    for (QDirIterator it(m_home->filePath(u"DataBackup"_s), {u"*.part"_s}, QDir::Files); it.hasNext();)
        parts << it.next();
    QVERIFY2(parts.isEmpty(), qPrintable(parts.join(u' ')));
}

QStringList TestCrashLoop::problems()
{
    QStringList found;
    if (const QString c = checkCommand(); !c.isEmpty())
        found << c;
    shd::Database db;
    QString error;
    if (!db.open(m_target, &error))
        return found << error;
    const auto rows = [&](const QString &sql) {
        QSqlQuery q(db.connection());
        QStringList r;
        if (!q.exec(sql)) {
            found << q.lastError().text() + u": "_s + sql;
            return r;
        }
        while (q.next())
            r << q.value(0).toString();
        return r;
    };
    const QStringList emptyNotes =
        rows(u"select fNO from tsellout s where not exists (select 1 from tselloutsub l where l.fID=s.fID)"_s);
    if (!emptyNotes.isEmpty())
        found << u"notes without lines: "_s + emptyNotes.join(u' ');
    const QStringList strayLines =
        rows(u"select id from tselloutsub l where not exists (select 1 from tsellout s where s.fID=l.fID)"_s);
    if (!strayLines.isEmpty())
        found << u"lines without their note: "_s + strayLines.join(u' ');
    const QStringList twice = rows(u"select rtrim(fNO) from tsellout group by rtrim(fNO) having count(*)>1"_s)
                              + rows(u"select fID from tsellout group by fID having count(*)>1"_s);
    if (!twice.isEmpty())
        found << u"numbers or ids stored twice: "_s + twice.join(u' ');

    // Each note's total against its lines, and each reported note as it was written.
    QSqlQuery q(db.connection());
    if (!q.exec(u"select rtrim(s.fNO), s.famountmoney, s.fSubmitFlag, s.fCancelFlag, s.fpostingflag, "
                "(select count(*) from tselloutsub l where l.fID=s.fID), "
                "(select coalesce(sum(l.fMoney), 0) from tselloutsub l where l.fID=s.fID) from tsellout s"_s))
        return found << q.lastError().text();
    QSet<QString> stored;
    int checked = 0;
    while (q.next()) {
        const QString no = q.value(0).toString();
        stored << no;
        const qint64 total = qRound64(q.value(1).toDouble() * 100);
        const qint64 linesTotal = qRound64(q.value(6).toDouble() * 100);
        if (total != linesTotal)
            found << u"%1: total %2, its lines %3"_s.arg(no).arg(total).arg(linesTotal);
        const auto it = m_saved.constFind(no);
        if (it == m_saved.cend())
            continue;
        ++checked;
        if (q.value(5).toInt() != it->lines || total != it->totalCents)
            found << u"%1: %2 lines totalling %3 stored, %4 totalling %5 written"_s.arg(no)
                         .arg(q.value(5).toInt())
                         .arg(total)
                         .arg(it->lines)
                         .arg(it->totalCents);
        if (m_audited.contains(no) && q.value(2).toInt() == 0)
            found << no + u": reported audited, is not"_s;
        if (m_voided.contains(no) && q.value(3).toInt() == 0)
            found << no + u": reported voided, is not"_s;
        if (m_signed.contains(no) && q.value(4).toInt() != 1)
            found << no + u": reported signed back, is not"_s;
    }
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (!stored.contains(it.key()))
            found << it.key() + u": reported stored, is missing"_s;
    }
    // The number counter is never behind a stored number: the next note gets a new one.
    const QStringList counters = rows(u"select max(fNumber) from tbillcounter"_s);
    const QStringList highest = rows(u"select max(rtrim(fNO)) from tsellout"_s);
    if (!counters.isEmpty() && !highest.isEmpty() && highest.first().right(4).toInt() > counters.first().toInt())
        found << u"the counter %1 is behind the stored number %2"_s.arg(counters.first(), highest.first());
    if (checked == 0)
        found << u"no reported note was checked"_s;
    // What killed restores and compactions staged is gone once a program has opened the file.
    if (!db.isServer()) {
        QStringList staged;
        for (QDirIterator it(m_home->path(), {u"*.restoring"_s, u"*.compacting"_s}, QDir::Files); it.hasNext();)
            staged << it.next();
        if (!staged.isEmpty())
            found << u"staged files left: "_s + staged.join(u' ');
    }
    return found;
}

QByteArray TestCrashLoop::fingerprint(const QString &target, QString *error)
{
    shd::Database db;
    if (!db.open(target, error))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QSqlQuery q(db.connection());
    const QStringList statements{
        u"select fID, rtrim(fNO), famountmoney, fSubmitFlag, fCancelFlag, fpostingflag from tsellout order by fID"_s,
        u"select fID, rtrim(fcode), fQty, fUnitPrice, fMoney from tselloutsub order by fID, id"_s,
    };
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            *error = q.lastError().text();
            return {};
        }
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                hash.addData(q.value(i).toString().toUtf8() + '|');
            hash.addData("\n");
        }
        hash.addData("--\n");
    }
    return hash.result().toHex();
}

void TestCrashLoop::forgetGoneNotes()
{
    shd::Database db;
    QVERIFY(db.open(m_target));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"select rtrim(fNO) from tsellout"_s));
    QSet<QString> stored;
    while (q.next())
        stored << q.value(0).toString();
    m_saved.removeIf([&](const auto &it) { return !stored.contains(it.key()); });
    m_audited.intersect(stored);
    m_voided.intersect(stored);
    m_signed.intersect(stored);
}

void TestCrashLoop::killedRestore()
{
    QVERIFY(!m_backups.isEmpty());
    const QString backup = m_backups.last();
    // What the backup holds: the live database once it is restored, left alone.
    QString out, err;
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(run({u"restore"_s, backup}, &out, &err) == 0, qPrintable(err));
    timing.averageMs = clock.elapsed();
    QString error;
    const QByteArray restored = fingerprint(&error);
    QVERIFY2(!restored.isEmpty(), qPrintable(error));
    forgetGoneNotes();
    // The live database differs from the backup: a note added after it.
    QVERIFY(!addNote().isEmpty());

    const int rounds = std::max(5, g_kills / 20);
    int kills = 0, completed = 0;
    QElapsedTimer total;
    total.start();
    while (kills < rounds) {
        const QByteArray before = fingerprint(&error);
        QVERIFY2(!before.isEmpty(), qPrintable(error));
        QVERIFY(before != restored);
        const auto p = start({u"restore"_s, backup});
        clock.start();
        const qint64 killAt = qint64(m_random.bounded(1.3) * double(timing.averageMs));
        if (!p->waitForFinished(int(killAt))) {
            p->kill();
            p->waitForFinished(30000);
        }
        bool restoredNow = false;
        if (p->exitStatus() == QProcess::CrashExit) {
            ++kills;
            if (killAt > timing.averageMs)
                timing.add(killAt);
        } else {
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            timing.add(clock.elapsed());
            restoredNow = true;
            ++completed;
        }
        const QByteArray after = fingerprint(&error);
        QVERIFY2(!after.isEmpty(), qPrintable(error));
        QVERIFY2(after == before || after == restored, "the live database is neither the old one nor the backup");
        QVERIFY2(!restoredNow || after == restored, "a restore reported done left the old database");
        if (after == restored) {
            // Notes added after the backup was taken are gone with the restore: start again
            // from a database that differs from the backup.
            forgetGoneNotes();
            QVERIFY(!addNote().isEmpty());
        }
    }
    qInfo("restore killed %d times, completed %d times, in %lld s (alone it takes %lld ms)", kills, completed,
          total.elapsed() / 1000, timing.averageMs);
    const QStringList found = problems();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestCrashLoop::killedCompaction()
{
    const int rounds = std::max(5, g_kills / 20);
    QString error;
    const QByteArray before = fingerprint(&error);
    QVERIFY2(!before.isEmpty(), qPrintable(error));
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    QString out, err;
    QVERIFY2(run({u"compact"_s}, &out, &err) == 0, qPrintable(err));
    timing.averageMs = clock.elapsed();
    int kills = 0, completed = 0;
    QElapsedTimer total;
    total.start();
    while (kills < rounds) {
        const auto p = start({u"compact"_s});
        clock.start();
        const qint64 killAt = qint64(m_random.bounded(1.3) * double(timing.averageMs));
        if (!p->waitForFinished(int(killAt))) {
            p->kill();
            p->waitForFinished(30000);
        }
        if (p->exitStatus() == QProcess::CrashExit) {
            ++kills;
            if (killAt > timing.averageMs)
                timing.add(killAt);
        } else {
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            timing.add(clock.elapsed());
            ++completed;
        }
        QCOMPARE(fingerprint(&error), before);
    }
    qInfo("compaction killed %d times, completed %d times, in %lld s (alone it takes %lld ms)", kills, completed,
          total.elapsed() / 1000, timing.averageMs);
    const QStringList found = problems();
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size();) {
        bool ok = false;
        if (args.at(i) == u"--kills"_s) {
            g_kills = args.at(i + 1).toInt(&ok);
        } else if (args.at(i) == u"--seed"_s) {
            g_seed = args.at(i + 1).toUInt(&ok);
        } else {
            ++i;
            continue;
        }
        if (!ok || (g_kills < 1)) {
            fprintf(stderr, "usage: %s [--kills N] [--seed S] [QtTest options]\n", argv[0]);
            return 2;
        }
        args.remove(i, 2);
    }
    // A long run outlasts the test library's five minutes per test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qMax(300000, g_kills * 3000)));
    TestCrashLoop test;
    return QTest::qExec(&test, args);
}

#include "tst_crashloop.moc"
