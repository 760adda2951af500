#pragma once

// What the benchmarks share: a generated database kept between runs, timing, and the memory
// the process holds. Figures are printed side by side with the bare baseline and their ratio.

#include "data/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

/// Where generated databases are kept: $SHD_BENCH_DATA, else bench-data beside the build's bin.
inline QString dataDir()
{
    QString dir = qEnvironmentVariable("SHD_BENCH_DATA");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

/// Runs statements on a fresh delivered database at path with the journal off (a generator's
/// file, never a user's), then analyses it. False with a message on stderr when it fails.
inline bool generate(const QString &path, const QStringList &statements)
{
    QFile::remove(path);
    QString err;
    if (!shd::Database::createDelivered(path, &err)) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return false;
    }
    bool ok = true;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-generator"));
        c.setDatabaseName(path);
        if (!c.open())
            return false;
        QSqlQuery q(c);
        for (const QString &s : QStringList{QStringLiteral("pragma journal_mode=off"), QStringLiteral("pragma synchronous=off"),
                                            QStringLiteral("pragma cache_size=-200000")}
                                    + statements + QStringList{QStringLiteral("analyze")}) {
            if (!q.exec(s)) {
                std::fprintf(stderr, "generate: %s\n  %s\n", qPrintable(q.lastError().text()), qPrintable(s));
                ok = false;
                break;
            }
        }
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-generator"));
    return ok;
}

/// A database of `notes` delivery notes over ten years (2017–2026), ten lines each, 2,000
/// customers and 5,000 products; made once with SQL alone and kept for later runs.
inline QString linesDatabase(int notes)
{
    const QString path = dataDir() + QStringLiteral("/lines-%1.pmc").arg(qint64(notes) * 10);
    if (QFileInfo::exists(path))
        return path;
    QElapsedTimer t;
    t.start();
    out() << "generating " << path << " ..." << Qt::endl;
    const QString n = QString::number(notes);
    const QStringList sql = {
        QStringLiteral("insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate, Fstate, fMaker, fseller) "
                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "select i, 'XS' || printf('%08d', i), printf('%06d', i), printf('K%04d', (i * 7919) % 2000), "
                       "'客户' || printf('%04d', (i * 7919) % 2000), "
                       "date('2017-01-01', '+' || ((i - 1) * 3652 / %1) || ' days') || ' 10:00:00', "
                       "'已打印', '张三', '业务' || (i % 20) from n")
            .arg(n),
        QStringLiteral("insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) "
                       "with recursive n(j) as (select 0 union all select j + 1 from n where j < %1 * 10 - 1) "
                       "select j / 10 + 1, printf('P%05d', (j * 31) % 5000), '产品' || ((j * 31) % 5000), "
                       "'M' || (j % 12), '个', j % 9 + 1, ((j * 17) % 9999) / 100.0 + 0.01, "
                       "round((j % 9 + 1) * (((j * 17) % 9999) / 100.0 + 0.01), 2) from n")
            .arg(n),
    };
    if (!generate(path, sql)) {
        QFile::remove(path);
        return {};
    }
    out() << "generated in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    return path;
}

/// The same lines on the server SHD_BENCH_DATABASE names (a URL; empty: the embedded engine).
/// Made once with the server's own SQL when the database holds no lines; kept for later runs.
inline QString serverLinesDatabase(int notes)
{
    const QString url = qEnvironmentVariable("SHD_BENCH_DATABASE");
    if (url.isEmpty())
        return {};
    QString err;
    bool there = false;
    if (!shd::Database::createDelivered(url, &err, &there) && !there) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return {};
    }
    shd::Database db;
    if (!db.open(url, &err)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(err));
        return {};
    }
    QSqlQuery q(db.connection());
    if (q.exec(QStringLiteral("select count(*) from tsellout")) && q.next() && q.value(0).toInt() == notes)
        return url;
    QElapsedTimer t;
    t.start();
    out() << "generating " << notes << " notes on the server ..." << Qt::endl;
    const QString n = QString::number(notes);
    const QStringList sql = {
        QStringLiteral("truncate tsellout, tselloutsub"),
        QStringLiteral("insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate, Fstate, fMaker, fseller) "
                       "select i, 'XS' || lpad(i::text, 8, '0'), lpad(i::text, 6, '0'), "
                       "'K' || lpad(((i * 7919) % 2000)::text, 4, '0'), '客户' || lpad(((i * 7919) % 2000)::text, 4, '0'), "
                       "to_char(date '2017-01-01' + ((i - 1)::bigint * 3652 / %1)::int, 'YYYY-MM-DD') || ' 10:00:00', "
                       "'已打印', '张三', '业务' || (i % 20) from generate_series(1, %1) i")
            .arg(n),
        QStringLiteral("insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) "
                       "select j / 10 + 1, 'P' || lpad(((j * 31) % 5000)::text, 5, '0'), '产品' || ((j * 31) % 5000), "
                       "'M' || (j % 12), '个', j % 9 + 1, ((j * 17) % 9999) / 100.0 + 0.01, "
                       "round((j % 9 + 1) * (((j * 17) % 9999) / 100.0 + 0.01), 2) from generate_series(0, %1 * 10 - 1) j")
            .arg(n),
        QStringLiteral("analyze"),
    };
    for (const QString &s : sql) {
        if (!q.exec(s)) {
            std::fprintf(stderr, "generate: %s\n  %s\n", qPrintable(q.lastError().text()), qPrintable(s));
            return {};
        }
    }
    out() << "generated in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    return url;
}

/// A database of `count` products under the root type.
inline QString productsDatabase(int count)
{
    const QString path = dataDir() + QStringLiteral("/products-%1.pmc").arg(count);
    if (QFileInfo::exists(path))
        return path;
    const QStringList sql = {QStringLiteral(
        "insert into tproduct (fTypeID, fTypeCode, fCode, fName, fSpec, fColor, fUnitsName, fRetailPrice, fbarcode, fxs) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select 1, '001', printf('P%06d', i), '产品' || i, 'M' || (i % 12), '红', '个', (i % 997) / 10.0, "
        "printf('69%011d', i), 1 from n").arg(count)};
    if (!generate(path, sql)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

/// The database at path opened as the current one (the windows and services use it); false
/// with a message on stderr when it cannot be.
inline bool openCurrent(shd::Database &db, const QString &path)
{
    QString err;
    if (path.isEmpty() || !db.open(path, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return false;
    }
    shd::Database::setCurrent(&db);
    return true;
}

/// Milliseconds of the fastest of `runs` runs (the first run also warms the caches).
inline double bestOf(int runs, const std::function<void()> &f)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

/// Resident memory now and its peak since the last resetPeak(), in MB (Linux /proc).
inline double residentMb(const char *key = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &l : lines) {
        if (l.startsWith(key))
            return l.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}
inline double peakMb() { return residentMb("VmHWM:"); }
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

/// The median of the figures (0 for none).
inline double median(QList<double> figures)
{
    if (figures.isEmpty())
        return 0;
    std::sort(figures.begin(), figures.end());
    const qsizetype n = figures.size();
    return n % 2 ? figures.at(n / 2) : (figures.at(n / 2 - 1) + figures.at(n / 2)) / 2;
}

/// Our figure and the baseline's, each the median of its runs.
struct Pair
{
    double ours = 0;
    double bare = 0;
};

/// Times ours and bare `runs` times each, alternating which goes first, after one run of each
/// that warms the caches and is not counted; answers the medians in milliseconds. On a shared
/// machine the two then see the same load.
inline Pair alternate(int runs, const std::function<void()> &ours, const std::function<void()> &bare)
{
    const auto time = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed() / 1e6;
    };
    ours();
    bare();
    QList<double> o, b;
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            o << time(ours);
            b << time(bare);
        } else {
            b << time(bare);
            o << time(ours);
        }
    }
    return {median(o), median(b)};
}

/// A bare statement read to the end, every column of every row; answers the rows read (-1 and a
/// message on stderr when it fails).
inline int readAll(const QSqlDatabase &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return -1;
    }
    int rows = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int i = 0; i < cols; ++i)
            q.value(i);
        ++rows;
    }
    return rows;
}

/// Lets the widgets take what was posted to them (layout, paint, fetches).
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

/// One line: our figure, the bare baseline, the ratio and the goal.
inline bool report(const QString &what, double ours, double bare, double goal, const char *unit = "ms")
{
    const double ratio = bare > 0 ? ours / bare : 0;
    out() << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0) << "ours " << QString::number(ours, 'f', 1)
          << " " << unit << "   bare " << QString::number(bare, 'f', 1) << " " << unit << "   ratio "
          << QString::number(ratio, 'f', 2) << "   (goal <= " << goal << ")" << (ratio <= goal ? "" : "   OVER")
          << Qt::endl;
    return ratio <= goal;
}
inline bool report(const QString &what, const Pair &p, double goal) { return report(what, p.ours, p.bare, goal); }

/// Prints a comparison that has no goal of its own (it shows where the time goes).
inline void inform(const QString &what, double ours, double bare)
{
    out() << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(0) << "ours " << QString::number(ours, 'f', 1)
          << " ms   bare " << QString::number(bare, 'f', 1) << " ms   ratio "
          << QString::number(bare > 0 ? ours / bare : 0, 'f', 2) << "   (information, no goal)" << Qt::endl;
}

} // namespace bench
