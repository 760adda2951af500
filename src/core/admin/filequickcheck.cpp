#include "filequickcheck.h"

#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

QString unreadableText(sqlite3 *h)
{
    const QString said = QString::fromUtf8(h ? sqlite3_errmsg(h) : "");
    // A database SQLite can no longer read past a damaged page is damaged, not "no database".
    if (h && (sqlite3_errcode(h) & 0xff) == SQLITE_CORRUPT)
        return FileQuickCheck::brokenText({said});
    return QObject::tr("不是有效的数据库文件 (%1)").arg(said);
}

sqlite3 *openForCheck(const QString &path, const std::atomic<bool> &stop, QString *reason)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        *reason = unreadableText(h);
        sqlite3_close(h);
        return nullptr;
    }
    // Read through a mapping of the file: no system call per page.
    sqlite3_exec(h, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    sqlite3_progress_handler(
        h, 10000, [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool> *>(&stop));
    return h;
}

/// The tables to check, biggest first by their highest row id (found at the end of the b-tree,
/// no scan), sqlite_schema with them. Empty, with the reason, when the schema cannot be read.
QStringList tablesBiggestFirst(sqlite3 *h, QString *reason)
{
    std::vector<std::pair<qint64, QString>> sized;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            sized.emplace_back(0, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *reason = unreadableText(h);
        return {};
    }
    for (auto &[size, name] : sized) {
        // A name can only be quoted, not bound; tables without row ids stay at 0.
        const QByteArray sql = "SELECT max(rowid) FROM \"" + name.toUtf8().replace('"', "\"\"") + '"';
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            size = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList tables;
    for (const auto &entry : sized)
        tables.append(entry.second);
    tables.append(u"sqlite_schema"_s);
    return tables;
}

/// Work shared by the checking threads: the next table to take, and what was found.
struct CheckWork
{
    std::mutex lock;
    QStringList tables;
    qsizetype next = 0;
    QStringList problems;
    QString failure;

    bool take(QString *table)
    {
        std::lock_guard guard(lock);
        if (next >= tables.size() || !failure.isEmpty())
            return false;
        *table = tables.at(next++);
        return true;
    }
};

void checkTablesOn(sqlite3 *h, CheckWork *work)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT * FROM pragma_quick_check(?1)", -1, &st, nullptr) != SQLITE_OK) {
        std::lock_guard guard(work->lock);
        work->failure = unreadableText(h);
        return;
    }
    QString table;
    while (work->take(&table)) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        QStringList found;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            found.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        std::lock_guard guard(work->lock);
        if (rc != SQLITE_DONE)
            work->failure = unreadableText(h);
        else if (found != QStringList{u"ok"_s})
            work->problems += found;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

} // namespace

QString FileQuickCheck::run(const QString &path, const std::atomic<bool> &stop)
{
    QString reason;
    sqlite3 *first = openForCheck(path, stop, &reason);
    if (!first)
        return reason;
    CheckWork work;
    work.tables = tablesBiggestFirst(first, &reason);
    sqlite3 *second = reason.isEmpty() ? openForCheck(path, stop, &reason) : nullptr;
    if (second) {
        std::thread helper(checkTablesOn, second, &work);
        checkTablesOn(first, &work);
        helper.join();
        reason = !work.failure.isEmpty() ? work.failure
                 : !work.problems.isEmpty() ? brokenText(work.problems)
                                            : QString();
    }
    sqlite3_close(second);
    sqlite3_close(first);
    return reason;
}

QString FileQuickCheck::brokenText(const QStringList &problems)
{
    return QObject::tr("数据库文件已损坏 (%1)").arg(problems.mid(0, 5).join(u"; "_s));
}

} // namespace shd
