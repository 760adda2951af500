#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace shd {

/// SQLite's quick_check of a database file that nothing writes while it runs (a chosen backup),
/// opened read-only as unchangeable: no lock, no log, nothing created beside it.
///
/// The work is shared by two connections on two threads: each table's own check (the table
/// with its indexes) is one piece, the biggest tables (by their highest row id) first, and the
/// check of sqlite_schema also walks the list of free pages. Together the pieces read and check
/// every b-tree page the whole-file quick_check does; only its final tally of pages that belong
/// to nothing (space lost, no row lost) is left out.
class FileQuickCheck
{
public:
    /// Empty when the file is a database that passes; else the reason, in plain words.
    /// `stop` set from another thread ends it early (the answer is then meaningless).
    static QString run(const QString &path, const std::atomic<bool> &stop);

    /// "数据库文件已损坏 (…)" with the first few problems SQLite reported.
    static QString brokenText(const QStringList &problems);
};

} // namespace shd
