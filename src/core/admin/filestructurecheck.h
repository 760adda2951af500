#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace shd {

/// The structure of a database file, checked from SQLite's file format while the file's bytes go
/// by once, in order (a backup looks at each piece of its copy just after writing it, while the
/// piece is still in the processors' caches): every b-tree from its root (page types, cell
/// pointers and sizes, the free space of each page, row ids in order within and across pages,
/// children within the file and leaves at one depth), the overflow chains and the free list, no
/// page used twice. It reads page headers and cell heads, not the rows' contents: a damaged or
/// zeroed page, a torn write, a cut file or a broken chain is found at about the cost of reading
/// the file once; a row's damaged contents are left to the quick_check of a restore. What it
/// finds, that quick_check finds too: a copy it calls damaged is one a restore would refuse.
class FileStructureCheck
{
public:
    FileStructureCheck();
    ~FileStructureCheck();
    FileStructureCheck(const FileStructureCheck &) = delete;
    FileStructureCheck &operator=(const FileStructureCheck &) = delete;

    /// The next bytes of the file, in order from its start, in whole pages (the page size is
    /// read from the first page).
    void look(const uchar *bytes, qint64 size);

    /// Reads page n (counted from 1) of the same file again into buf (a page's bytes); false
    /// when it cannot. The free list's pages are read so.
    using PageReader = std::function<bool(quint32 n, uchar *buf)>;

    /// After the last page: the checks across pages, from the roots the schema names (other than
    /// page 1, sqlite_schema's own). Empty when the structure is sound, else the problems (a few).
    QStringList finish(const QList<quint32> &roots, const PageReader &readPage);

    /// The root pages the schema of the database file at path names, read by SQLite (the file
    /// opened as unchangeable: no lock, nothing created beside it). Empty with *reason (in plain
    /// words) when SQLite cannot read the schema.
    static QList<quint32> rootsOf(const QString &path, QString *reason);

    /// The whole check of the database file at path, through fd when it is a descriptor of
    /// ours on it (else the file is opened for it). Empty when sound; else the reason, in
    /// plain words ("数据库文件已损坏 (…)" or "不是有效的数据库文件 (…)").
    static QString run(const QString &path, int fd = -1);

    /// A descriptor's reader of pages for finish().
    static PageReader readerOf(int fd, quint32 pageSize);

    /// The page size the first page named (0 before it was seen or when it is not a database).
    quint32 pageSize() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace shd
