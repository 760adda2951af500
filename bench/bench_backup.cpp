// Backup and restore of a large database against `cp` of the same warm file, side by side: the
// backup against cp + sync, the restore against cp + sync + quick_check (goals: within 1.3
// times). Run by hand: build/bin/bench_backup [size in MB, default 1024] [work folder, default
// /tmp/shd-bench-backup] [rounds, default 5]; each figure is the median of the rounds, and the
// rounds alternate which of the two goes first.
// The generated database is kept in the work folder and reused by the next run.
#include "admin/databasebackup.h"
#include "admin/databaserestore.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

// Notes with lines and remarks until the file reaches the size.
bool generate(const QString &path, qint64 bytes)
{
    QString err;
    if (!QFileInfo::exists(path) && !shd::Database::createDelivered(path, &err)) {
        out << "cannot create: " << err << "\n";
        return false;
    }
    shd::Database db;
    if (!db.open(path, &err)) {
        out << "cannot open: " << err << "\n";
        return false;
    }
    QSqlQuery q(db.connection());
    q.exec(u"pragma synchronous=OFF"_s);
    // Notes of ten lines each, made by SQLite itself in chunks of 100,000 notes.
    while (QFileInfo(path).size() + QFileInfo(path + u"-wal"_s).size() < bytes) {
        int first = 0;
        if (q.exec(u"select coalesce(max(fID), 0) from tsellout"_s) && q.next())
            first = q.value(0).toInt();
        q.finish();
        db.connection().transaction();
        const bool ok = q.exec(uR"(
            with recursive n(x) as (select %1 union all select x + 1 from n where x < %1 + 99999)
            insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, fRemarks)
            select x, 'XS' || (1000000000 + x), 'C' || (x % 5000), '客户' || (x % 5000),
                   date('2020-01-01', '+' || (x % 2000) || ' days'), hex(randomblob(30)) from n)"_s.arg(first + 1))
            && q.exec(uR"(
            with recursive n(x) as (select %1 union all select x + 1 from n where x < %1 + 999999)
            insert into tselloutsub (fID, fcode, FNAME, fQty, fUnitPrice, fMoney, fnotes)
            select %2 + x / 10, 'P' || (x % 20000), '产品名称' || (x % 20000), x % 100 + 1, 1.25,
                   12.5, hex(randomblob(20)) from n)"_s.arg(0).arg(first + 1));
        db.connection().commit();
        if (!ok) {
            out << "cannot fill the database: " << q.lastError().text() << "\n";
            return false;
        }
    }
    q.exec(u"pragma wal_checkpoint(TRUNCATE)"_s);
    return true;
}

struct CpTimes
{
    qint64 cp = 0;     ///< cp alone: the copy may still sit in the page cache
    qint64 synced = 0; ///< cp, then the copy flushed to the disk (as our backups are)
    qint64 cpuMs = 0;  ///< processor time of cp and sync (user + system)
};

/// Processor time used so far (user + system, in ms) by this process or by its finished children.
qint64 cpuMsOf(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return (qint64(u.ru_utime.tv_sec) + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

/// Lets the disk settle before a timed copy: the file system's pending work (removed files'
/// blocks, the journal) is written out first, or the next large write pays for it.
void settle()
{
    ::sync();
    QThread::msleep(300);
}

/// Reads a file once so that it sits in the page cache: ours and the baseline both start warm.
void warm(const QString &file)
{
    QProcess::execute(u"sh"_s, {u"-c"_s, u"cat '%1' > /dev/null"_s.arg(file)});
}

/// cp and sync of a warm file; with check, then the copy's quick_check, as a restore checks the
/// file it puts in place.
CpTimes timeCp(const QString &from, const QString &to, bool check = false)
{
    CpTimes times;
    QFile::remove(to);
    warm(from);
    settle();
    const qint64 cpuBefore = cpuMsOf(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess::execute(u"cp"_s, {from, to});
    times.cp = t.elapsed();
    QProcess::execute(u"sync"_s, {to});
    if (check)
        QProcess::execute(u"sqlite3"_s, {to, u"pragma quick_check"_s});
    times.synced = t.elapsed();
    times.cpuMs = cpuMsOf(RUSAGE_CHILDREN) - cpuBefore;
    QFile::remove(to);
    return times;
}

qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString ratio(qint64 ours, qint64 base)
{
    return QString::number(base > 0 ? double(ours) / double(base) : 0.0, 'f', 2);
}

/// One job's figures over the rounds: ours and the two baselines, each measured just before it.
struct Figures
{
    QList<qint64> ours, cp, synced, oursCpu, cpCpu;

    void add(qint64 o, qint64 oCpu, const CpTimes &c)
    {
        ours.append(o);
        cp.append(c.cp);
        synced.append(c.synced);
        oursCpu.append(oCpu);
        cpCpu.append(c.cpuMs);
    }
    void print(const QString &what, const QString &baseline) const
    {
        const qint64 o = median(ours), c = median(cp), s = median(synced);
        out << what << " (median of " << ours.size() << "): ours " << o << " ms | " << baseline << " " << s
            << " ms, ratio " << ratio(o, s)
            << (double(o) <= 1.3 * double(s) ? " (goal <= 1.30 met)" : " (goal <= 1.30 NOT met)")
            << " | bare cp " << c << " ms, ratio " << ratio(o, c) << "\n"
            << "  processor time (user + system, median): ours " << median(oursCpu) << " ms, cp + sync "
            << median(cpCpu) << " ms\n";
        out.flush();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mb = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const QString work = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"/tmp/shd-bench-backup"_s;
    const int rounds = argc > 3 ? qMax(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5;
    QDir(work).mkpath(u"backups"_s);
    const QString live = QDir(work).filePath(u"Delivery.pmc"_s);
    const QString backups = QDir(work).filePath(u"backups"_s);
    const QString cpTarget = QDir(work).filePath(u"cp.bak"_s);
    if (!generate(live, mb << 20))
        return 1;
    out << "database: " << QFileInfo(live).size() / (1 << 20) << " MB, " << rounds << " rounds\n"
        << "The goal compares with cp + sync: our backup and restore are on the disk when they report\n"
        << "success (fsync), a bare cp's copy may still be in the page cache. Both start warm, each after\n"
        << "a sync of the file system.\n";
    QProcess::execute(u"sh"_s, {u"-c"_s, u"cat '%1' > /dev/null"_s.arg(live)});

    shd::Database db;
    QString err;
    if (!db.open(live, &err)) {
        out << err << "\n";
        return 1;
    }
    Figures backup, restore;
    QElapsedTimer t;
    // Each round alternates which goes first, ours or the baseline; both copy a warm file.
    for (int round = 1; round <= rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        CpTimes cpLive;
        if (!oursFirst)
            cpLive = timeCp(live, cpTarget);
        warm(live);
        settle();
        qint64 cpu = cpuMsOf(RUSAGE_SELF);
        t.start();
        const auto b = shd::DatabaseBackup(&db).backupTo(backups);
        const qint64 backupMs = t.elapsed();
        const qint64 backupCpu = cpuMsOf(RUSAGE_SELF) - cpu;
        if (!b.ok) {
            out << "backup failed: " << b.error << "\n";
            return 1;
        }
        if (oursFirst)
            cpLive = timeCp(live, cpTarget);
        backup.add(backupMs, backupCpu, cpLive);

        CpTimes cpBackup;
        if (!oursFirst)
            cpBackup = timeCp(b.filePath, cpTarget, true);
        warm(b.filePath);
        settle();
        cpu = cpuMsOf(RUSAGE_SELF);
        t.restart();
        const auto r = shd::DatabaseRestore(&db).restore(b.filePath, backups);
        const qint64 restoreMs = t.elapsed();
        const qint64 restoreCpu = cpuMsOf(RUSAGE_SELF) - cpu;
        if (!r.ok) {
            out << "restore failed: " << r.error << "\n";
            return 1;
        }
        if (oursFirst)
            cpBackup = timeCp(b.filePath, cpTarget, true);
        restore.add(restoreMs, restoreCpu, cpBackup);
        out << "round " << round << ": backup " << backupMs << " ms (cp " << cpLive.cp << ", cp + sync "
            << cpLive.synced << "); restore " << restoreMs << " ms (cp " << cpBackup.cp << ", cp + sync + quick_check "
            << cpBackup.synced << ")\n";
        out.flush();
        // Keep the work folder small: the backups of this round go.
        QFile::remove(b.filePath);
        QFile::remove(r.previousBackup);
    }
    backup.print(u"backup"_s, u"cp + sync"_s);
    restore.print(u"restore"_s, u"cp + sync + quick_check"_s);
    return 0;
}
