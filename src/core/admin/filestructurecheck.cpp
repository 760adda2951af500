/*
 * Checks a SQLite database file's structure from its raw bytes in one ordered pass, then rereads
 * only the free list's pages. look() assembles whole pages, carrying a partial page over in
 * pending. For each page it keeps only a small PageInfo in Data, and puts its child links and
 * overflow chains in shared vectors that the page's firstLink and firstOverflow index into.
 * finish() walks every b-tree from page 1 and the schema's roots, marking each page in seen so no
 * page is used twice, and follows overflow chains through each page's first four bytes. run()
 * joins the pieces: roots from SQLite, the file read in 256 KB pieces, then finish().
 */
#include "filestructurecheck.h"

#include "filequickcheck.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// The page that holds the byte at 1 GB, which SQLite locks and never uses.
constexpr qint64 kLockByteOffset = 0x40000000;
// Deeper than any b-tree of a file up to SQLite's largest size.
constexpr int kMaxDepth = 40;
// fail() keeps only this many problems; brokenText() shows the first five.
constexpr qsizetype kMaxProblems = 5;
// Pieces read at a time by run(): small enough to stay in the processor's cache.
constexpr qsizetype kReadPiece = 256 << 10;

// The type byte that opens a b-tree page's header in SQLite's file format; on page 1 it comes
// after the 100-byte file header.
enum PageType : uchar { IndexInterior = 2, TableInterior = 5, IndexLeaf = 10, TableLeaf = 13 };

/// What is wrong with a page on its own, as a b-tree page; it counts only when the page is
/// reached as one (an overflow or free page is no b-tree page).
enum Problem : uchar {
    // Sound is 0, so a fresh PageInfo has no problem until page() finds one.
    Sound,
    NotABtreePage,
    CellsDoNotFit,
    CellOutsideContent,
    CellPastPage,
    RowidsOutOfOrder,
    FreeBlockDamaged,
    SpaceDoesNotAddUp,
};

// Big-endian, the byte order of SQLite's header fields: bytes 0x10 0x00 give 4096.
inline quint32 get2(const uchar *p)
{
    return quint32(p[0]) << 8 | p[1];
}

inline quint32 get4(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

/// SQLite's variable-length integer at p, not reading at or past end; its length, or 0 when it
/// runs past end.
inline int getVarint(const uchar *p, const uchar *end, quint64 *v)
{
    if (p < end && p[0] < 0x80) {
        *v = p[0];
        return 1;
    }
    quint64 x = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end)
            return 0;
        x = (x << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            *v = x;
            return i + 1;
        }
    }
    // The ninth byte keeps all 8 bits, so nine bytes hold 64; it too must lie before end.
    if (p + 8 >= end)
        return 0;
    *v = (x << 8) | p[8];
    return 9;
}

// The low byte of the error code drops SQLite's extended codes, so every kind of SQLITE_CORRUPT
// reads as damage.
QString unreadableText(sqlite3 *h)
{
    const QString said = QString::fromUtf8(h ? sqlite3_errmsg(h) : "");
    if (h && (sqlite3_errcode(h) & 0xff) == SQLITE_CORRUPT)
        return FileQuickCheck::brokenText({said});
    return QObject::tr("不是有效的数据库文件 (%1)").arg(said);
}

} // namespace

struct FileStructureCheck::Data
{
    /// One page as it went by: all that the checks across pages need of it.
    struct PageInfo
    {
        quint32 first4 = 0; ///< its first four bytes: an overflow or free list page's next page
        uchar type = 0;     ///< its type byte (as a b-tree page)
        // Set by page() and reported only when tree() reaches the page, because overflow and free
        // pages are expected to fail the b-tree checks.
        uchar problem = Sound;
        quint16 cells = 0;
        quint32 firstLink = 0;     ///< interior pages: its children in links, up to the next page's
        quint32 firstOverflow = 0; ///< its cells' overflow chains in overflows, likewise
        qint64 minKey = 0;         ///< table pages with cells: the first and last row id on it
        qint64 maxKey = 0;
    };

    // One child pointer of an interior page; the right-most child comes last, with key 0.
    struct Link
    {
        quint32 child;
        qint64 key; ///< table pages: the row ids of the child are at most key (none for the last)
    };

    struct Overflow
    {
        quint32 first;
        // How many overflow pages the spilled part of the payload needs.
        quint32 pages;
    };

    static QString problemText(quint32 n, const PageInfo &page)
    {
        switch (page.problem) {
        case NotABtreePage: return u"page %1: not a b-tree page (type %2)"_s.arg(n).arg(page.type);
        case CellsDoNotFit: return u"page %1: its %2 cells do not fit"_s.arg(n).arg(page.cells);
        case CellOutsideContent: return u"page %1: a cell starts outside the content area"_s.arg(n);
        case CellPastPage: return u"page %1: a cell runs past the page"_s.arg(n);
        case RowidsOutOfOrder: return u"page %1: row ids out of order"_s.arg(n);
        case FreeBlockDamaged: return u"page %1: a free block is damaged"_s.arg(n);
        case SpaceDoesNotAddUp: return u"page %1: cells and free space do not fill the page"_s.arg(n);
        default: return {};
        }
    }

    // From the first page's header.
    QString headerProblem;
    // Set on the first look() even when the header is bad, so no later piece is taken for a
    // header.
    bool headerSeen = false;
    // 0 when the header is invalid; look() then ignores every byte.
    quint32 pageSize = 0;
    // The page size less the reserved bytes at each page's end (header byte 20).
    quint32 usable = 0;
    quint32 counted = 0; ///< the header's page count when valid, else 0
    quint32 freeTrunk = 0;
    quint32 freeCount = 0;
    bool autoVacuum = false;
    // SQLite's limits on how much of a cell's payload stays on its page; page() needs them to size
    // each cell.
    quint64 maxLocalTable = 0;
    quint64 maxLocalIndex = 0;
    quint64 minLocal = 0;

    QByteArray pending; ///< the start of a page that came in two pieces
    // Index 0 is unused so that page n is pages[n]; finish() appends a sentinel after the last
    // page.
    std::vector<PageInfo> pages = std::vector<PageInfo>(1); ///< from page 1 at index 1
    // Every interior page's links, in page order; page n's run from its firstLink up to page
    // n+1's.
    std::vector<Link> links;
    std::vector<Overflow> overflows;

    // The walk across pages.
    quint32 pageCount = 0;
    // 0 when the file does not reach 1 GB; no page is numbered 0, so nothing then matches it.
    quint32 lockPage = 0;
    // Indexed by page number and set by claim().
    std::vector<bool> seen;
    QStringList problems;

    // Always returns false, so callers can return fail(...) directly.
    bool fail(const QString &problem)
    {
        if (problems.size() < kMaxProblems)
            problems.append(problem);
        return false;
    }

    bool readHeader(const uchar *file, qint64 size);
    void page(const uchar *p);
    bool isPointerMap(quint32 n) const;
    bool claim(quint32 n, quint32 by);
    int tree(quint32 n, int index, int depth, bool hasLow, qint64 low, bool hasHigh, qint64 high, quint32 by);
    bool freeList(const PageReader &readPage);
};

bool FileStructureCheck::Data::readHeader(const uchar *file, qint64 size)
{
    headerSeen = true;
    // The 16 bytes include the string's terminating NUL.
    if (size < 100 || std::memcmp(file, "SQLite format 3", 16) != 0) {
        headerProblem = u"no database header"_s;
        return false;
    }
    // A stored 1 stands for 65536, which two bytes cannot hold.
    pageSize = get2(file + 16) == 1 ? 65536 : get2(file + 16);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        headerProblem = u"page size %1"_s.arg(pageSize);
        pageSize = 0;
        return false;
    }
    usable = pageSize - file[20];
    if (usable < 480) {
        headerProblem = u"usable page size %1"_s.arg(usable);
        pageSize = 0;
        return false;
    }
    // The header's page count holds when it was written with the change counter it names;
    // else the file's size decides, as for SQLite.
    if (get4(file + 24) == get4(file + 92))
        counted = get4(file + 28);
    freeTrunk = get4(file + 32);
    freeCount = get4(file + 36);
    autoVacuum = get4(file + 52) != 0;
    // Example with usable 4096: maxLocalTable 4061, maxLocalIndex 4084*64/255-23 = 1002, minLocal
    // 4084*32/255-23 = 489.
    maxLocalTable = usable - 35;
    maxLocalIndex = (quint64(usable) - 12) * 64 / 255 - 23;
    minLocal = (quint64(usable) - 12) * 32 / 255 - 23;
    if (counted > 0)
        pages.reserve(size_t(counted) + 1);
    return true;
}

// Called once per whole page in file order, so the page's number is the size of pages before the
// append. Every page, b-tree or not, records firstLink and firstOverflow so that each page's range
// ends where the next begins.
void FileStructureCheck::Data::page(const uchar *p)
{
    const quint32 n = quint32(pages.size());
    PageInfo &info = pages.emplace_back();
    info.first4 = get4(p);
    info.firstLink = quint32(links.size());
    info.firstOverflow = quint32(overflows.size());
    const quint32 hdr = n == 1 ? 100 : 0;
    const uchar type = p[hdr];
    info.type = type;
    if (type != IndexInterior && type != TableInterior && type != IndexLeaf && type != TableLeaf) {
        info.problem = NotABtreePage;
        return;
    }
    const uchar *const pageEnd = p + usable;
    const bool leaf = type == IndexLeaf || type == TableLeaf;
    const bool table = type == TableInterior || type == TableLeaf;
    // Interior headers carry 4 more bytes: the right-most child.
    const quint32 headerSize = leaf ? 8 : 12;
    const quint32 cells = get2(p + hdr + 3);
    info.cells = quint16(cells);
    quint32 content = get2(p + hdr + 5);
    // A content start of 0 stands for 65536.
    if (content == 0)
        content = 65536;
    // The cell pointer array must end before the content area, and the content area must start
    // within the usable bytes.
    if (hdr + headerSize + 2 * cells > content || content > usable) {
        info.problem = CellsDoNotFit;
        return;
    }
    const quint64 maxLocal = table ? maxLocalTable : maxLocalIndex;
    const uchar *pointer = p + hdr + headerSize;
    quint64 used = 0;
    qint64 previousKey = 0;
    for (quint32 i = 0; i < cells; ++i, pointer += 2) {
        const quint32 at = get2(pointer);
        if (at < content || at >= usable) {
            info.problem = CellOutsideContent;
            return;
        }
        const uchar *c = p + at;
        // Interior cells open with their 4-byte left child.
        const uchar *q = leaf ? c : c + 4;
        quint64 payload = 0;
        quint64 key = 0;
        int len = 0;
        if (q >= pageEnd) {
            info.problem = CellPastPage;
            return;
        }
        // Table interior cells carry no payload, only a row id.
        if (type != TableInterior) {
            if (!(len = getVarint(q, pageEnd, &payload))) {
                info.problem = CellPastPage;
                return;
            }
            q += len;
        }
        if (table) {
            if (!(len = getVarint(q, pageEnd, &key))) {
                info.problem = CellPastPage;
                return;
            }
            q += len;
        }
        quint64 local = payload;
        // SQLite's rule for the part kept on the page. For a table page with usable 4096 and
        // payload 5000: k = 489 + 4511 % 4092 = 908, which is at most 4061, so 908 bytes stay
        // local.
        if (payload > maxLocal) {
            const quint64 k = minLocal + (payload - minLocal) % (usable - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        const bool spills = local < payload;
        // The cell's head varints, its local payload and a 4-byte overflow pointer if it spills;
        // never under 4 bytes.
        const quint64 size = qMax<quint64>(4, quint64(q - c) + local + (spills ? 4 : 0));
        if (at + size > usable) {
            info.problem = CellPastPage;
            return;
        }
        used += size;
        if (table) {
            const qint64 rowid = qint64(key);
            // Row ids must strictly rise within a page.
            if (i > 0 && rowid <= previousKey) {
                info.problem = RowidsOutOfOrder;
                return;
            }
            if (i == 0)
                info.minKey = rowid;
            previousKey = rowid;
        }
        // For index interior pages the key stays 0, since only table pages bound their children by
        // it.
        if (!leaf)
            links.push_back({get4(c), qint64(key)});
        if (spills) {
            // Rounds up, each overflow page holding usable-4 bytes after its next pointer: the
            // 4092 spilled bytes of the example above need (4092+4091)/4092 = 1 page.
            const quint64 rest = (payload - local + usable - 5) / (usable - 4);
            overflows.push_back({get4(c + size - 4), quint32(qMin<quint64>(rest, 0xffffffffu))});
        }
    }
    info.maxKey = previousKey;
    // The right-most child, at header offset 8; tree() bounds it by the parent's own high, not
    // this key.
    if (!leaf)
        links.push_back({get4(p + hdr + 8), 0});

    // Cells, free blocks and fragments fill the content area exactly.
    quint32 block = get2(p + hdr + 1);
    // Caps the chain at the most 4-byte blocks the page could hold, so a looping chain ends.
    quint32 blocks = 0;
    while (block != 0) {
        if (block < content || block + 4 > usable || ++blocks > usable / 4) {
            info.problem = FreeBlockDamaged;
            return;
        }
        const quint32 size = get2(p + block + 2);
        const quint32 next = get2(p + block);
        // The next block must start past this one's end, which keeps the chain ascending.
        if (size < 4 || block + size > usable || (next != 0 && next <= block + size)) {
            info.problem = FreeBlockDamaged;
            return;
        }
        used += size;
        block = next;
    }
    // Byte 7 of the header counts fragment bytes; with the cells and free blocks they must exactly
    // fill usable-content.
    if (used + p[hdr + 7] != usable - content)
        info.problem = SpaceDoesNotAddUp;
}

// With auto-vacuum, pointer-map pages start at page 2 and recur every usable/5+1 pages. With
// usable 4096 that is 820, giving pages 2, 822, 1642…; a map that would fall on the lock page
// moves to the next page.
bool FileStructureCheck::Data::isPointerMap(quint32 n) const
{
    if (!autoVacuum || n < 2)
        return false;
    const quint32 perMap = usable / 5 + 1;
    quint32 map = (n - 2) / perMap * perMap + 2;
    if (map == lockPage)
        ++map;
    return map == n;
}

// A page may be claimed once, and only if it lies in the database and is neither the lock page nor
// a pointer map.
bool FileStructureCheck::Data::claim(quint32 n, quint32 by)
{
    // by 0 marks a root named by the schema.
    auto referrer = [by] { return by == 0 ? u"the schema"_s : u"page %1"_s.arg(by); };
    if (n < 1 || n > pageCount || n == lockPage || isPointerMap(n))
        return fail(u"%1 refers to page %2, outside the file's %3 pages"_s.arg(referrer()).arg(n).arg(pageCount));
    if (seen[n])
        return fail(u"%1 refers to page %2, which is used elsewhere too"_s.arg(referrer()).arg(n));
    seen[n] = true;
    return true;
}

// Returns the depth of the subtree's leaves, or -1 after its first problem. index -1 accepts
// either kind, 0 a table and 1 an index. low (exclusive) and high (inclusive) bound a table
// subtree's row ids, when hasLow and hasHigh say they apply.
int FileStructureCheck::Data::tree(quint32 n, int index, int depth, bool hasLow, qint64 low, bool hasHigh,
                                   qint64 high, quint32 by)
{
    // claim() already stops cycles; this bounds the recursion on a chain of distinct pages.
    if (depth > kMaxDepth) {
        fail(u"page %1: the b-tree is deeper than %2 levels"_s.arg(n).arg(kMaxDepth));
        return -1;
    }
    if (!claim(n, by))
        return -1;
    const PageInfo &info = pages[n];
    if (info.problem != Sound) {
        fail(problemText(n, info));
        return -1;
    }
    const bool isIndex = info.type == IndexInterior || info.type == IndexLeaf;
    if (index >= 0 && isIndex != bool(index)) {
        fail(u"page %1: %2 page inside %3 b-tree"_s.arg(n).arg(isIndex ? u"an index"_s : u"a table"_s,
                                                              index ? u"an index"_s : u"a table"_s));
        return -1;
    }
    if (!isIndex && info.cells > 0 && ((hasLow && info.minKey <= low) || (hasHigh && info.maxKey > high))) {
        fail(u"page %1: row ids out of order with its neighbours"_s.arg(n));
        return -1;
    }
    // pages[n + 1] is there: a sentinel follows the last page.
    for (quint32 o = info.firstOverflow; o < pages[n + 1].firstOverflow; ++o) {
        // Each overflow page names the next in its first four bytes; pages[at] is valid because
        // claim() checked at against pageCount.
        quint32 at = overflows[o].first;
        for (quint32 left = overflows[o].pages; left > 0; --left) {
            if (at == 0) {
                fail(u"page %1: an overflow chain ends early (%2 pages missing)"_s.arg(n).arg(left));
                return -1;
            }
            if (!claim(at, n))
                return -1;
            at = pages[at].first4;
        }
    }
    const bool leaf = info.type == IndexLeaf || info.type == TableLeaf;
    if (leaf)
        return depth;
    const quint32 linkEnd = pages[n + 1].firstLink;
    int leafDepth = -1;
    for (quint32 i = info.firstLink; i < linkEnd; ++i) {
        const bool last = i + 1 == linkEnd;
        const bool table = !isIndex;
        // Child i's row ids lie above the previous link's key, or the parent's low for the first
        // child. Keys 10 and 20 give (low,10], (10,20] and (20,high].
        const bool childHasLow = table && (i > info.firstLink || hasLow);
        const qint64 childLow = i > info.firstLink ? links[i - 1].key : low;
        const bool childHasHigh = table && (!last || hasHigh);
        const qint64 childHigh = last ? high : links[i].key;
        // isIndex turns into 0 or 1, so every child must be of this page's kind.
        const int d = tree(links[i].child, isIndex, depth + 1, childHasLow, childLow, childHasHigh, childHigh, n);
        if (d < 0)
            return -1;
        // A b-tree's leaves must all lie at one depth.
        if (leafDepth >= 0 && d != leafDepth) {
            fail(u"page %1: its children's leaves lie at different depths"_s.arg(n));
            return -1;
        }
        leafDepth = d;
    }
    return leafDepth;
}

// Free list trunk pages hold the next trunk, a leaf count and the leaf page numbers. look() kept
// only their first four bytes, so each trunk is read again through readPage.
bool FileStructureCheck::Data::freeList(const PageReader &readPage)
{
    quint32 found = 0;
    // Room after the 8-byte trunk header: 1022 leaves for usable 4096.
    const quint32 maxLeaves = usable / 4 - 2;
    QByteArray buffer(int(pageSize), '\0');
    auto *t = reinterpret_cast<uchar *>(buffer.data());
    // The first trunk is named by the header on page 1.
    for (quint32 trunk = freeTrunk, by = 1; trunk != 0;) {
        // Stops a chain that runs past the header's count before any more of it is read.
        if (found >= freeCount)
            return fail(u"the free list holds more than the %1 pages the header counts"_s.arg(freeCount));
        if (!claim(trunk, by))
            return false;
        if (!readPage || !readPage(trunk, t))
            return fail(u"free list page %1 cannot be read"_s.arg(trunk));
        const quint32 leaves = get4(t + 4);
        if (leaves > maxLeaves)
            return fail(u"free list page %1 names %2 pages"_s.arg(trunk).arg(leaves));
        for (quint32 i = 0; i < leaves; ++i) {
            if (!claim(get4(t + 8 + 4 * i), trunk))
                return false;
        }
        found += 1 + leaves;
        by = trunk;
        trunk = get4(t);
    }
    if (found != freeCount)
        return fail(u"the free list holds %1 pages, the header counts %2"_s.arg(found).arg(freeCount));
    return true;
}

FileStructureCheck::FileStructureCheck()
    : d(std::make_unique<Data>())
{
}

FileStructureCheck::~FileStructureCheck() = default;

quint32 FileStructureCheck::pageSize() const
{
    return d->pageSize;
}

// The first call must hold the 100-byte header. A piece need not end on a page boundary: with
// 4096-byte pages, a 6000-byte piece yields one page and keeps 1904 bytes, which the next piece
// completes with 2192.
void FileStructureCheck::look(const uchar *bytes, qint64 size)
{
    if (!d->headerSeen) {
        if (!d->readHeader(bytes, size))
            return;
    }
    if (d->pageSize == 0 || size <= 0)
        return;
    const qint64 pageSize = d->pageSize;
    if (!d->pending.isEmpty()) {
        const qint64 take = qMin(size, pageSize - d->pending.size());
        d->pending.append(reinterpret_cast<const char *>(bytes), take);
        bytes += take;
        size -= take;
        if (d->pending.size() < pageSize)
            return;
        d->page(reinterpret_cast<const uchar *>(d->pending.constData()));
        d->pending.clear();
    }
    for (; size >= pageSize; bytes += pageSize, size -= pageSize)
        d->page(bytes);
    if (size > 0)
        d->pending = QByteArray(reinterpret_cast<const char *>(bytes), size);
}

// Checks only after look() has seen the whole file; checking stops at the first structural
// problem.
QStringList FileStructureCheck::finish(const QList<quint32> &roots, const PageReader &readPage)
{
    if (!d->headerProblem.isEmpty())
        return {d->headerProblem};
    if (!d->headerSeen)
        return {u"no database header"_s};
    // Whole pages only; a trailing partial page in pending does not count.
    const quint32 inFile = quint32(d->pages.size() - 1);
    if (d->counted > inFile)
        return {u"the header counts %1 pages, the file holds %2"_s.arg(d->counted).arg(inFile)};
    // With counted 0 (header count unset or unreliable), the pages in the file decide.
    d->pageCount = d->counted > 0 ? d->counted : inFile;
    // A sentinel after the last page: where its links and overflow chains end. Pages past the
    // header's count are no part of the database.
    Data::PageInfo end;
    // With pages past the count, the ranges end where page pageCount+1 began; resize then drops
    // those pages.
    end.firstLink = d->pageCount < inFile ? d->pages[d->pageCount + 1].firstLink : quint32(d->links.size());
    end.firstOverflow
        = d->pageCount < inFile ? d->pages[d->pageCount + 1].firstOverflow : quint32(d->overflows.size());
    d->pages.resize(size_t(d->pageCount) + 1);
    d->pages.push_back(end);
    // With 4096-byte pages the lock page is 262145, set only when the database reaches it.
    d->lockPage = d->pageCount > kLockByteOffset / d->pageSize ? quint32(kLockByteOffset / d->pageSize + 1) : 0;
    d->seen.assign(size_t(d->pageCount) + 1, false);

    // Page 1 is the root of sqlite_schema, a table b-tree.
    bool ok = d->tree(1, 0, 0, false, 0, false, 0, 0) >= 0;
    for (const quint32 root : roots) {
        if (!ok)
            break;
        ok = d->tree(root, -1, 0, false, 0, false, 0, 0) >= 0;
    }
    // Pages that nothing uses are not counted against the file: space lost, no row lost, and a
    // restore's check takes such a file too.
    if (ok)
        d->freeList(readPage);
    return d->problems;
}

// Schema rows with rootpage 0 have no b-tree and are left out.
QList<quint32> FileStructureCheck::rootsOf(const QString &path, QString *reason)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3 *h = nullptr;
    QList<quint32> roots;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_open_v2(uri.constData(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_schema WHERE rootpage <> 0", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            roots.append(quint32(sqlite3_column_int64(st, 0)));
    }
    // Open and prepare failures also land here, since rc then holds their code rather than
    // SQLITE_DONE.
    if (rc != SQLITE_DONE) {
        *reason = unreadableText(h);
        roots.clear();
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return roots;
}

// Captures fd without owning it, so it must stay open until finish() returns. Short reads are
// resumed and EINTR retried; an error or end of file gives false.
FileStructureCheck::PageReader FileStructureCheck::readerOf(int fd, quint32 pageSize)
{
    return [fd, pageSize](quint32 n, uchar *buf) {
        // Multiplied in off_t width, so files past 4 GB are addressed correctly.
        const off_t at = off_t(n - 1) * pageSize;
        for (quint32 done = 0; done < pageSize;) {
            const ssize_t got = ::pread(fd, buf + done, pageSize - done, at + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += quint32(got);
        }
        return true;
    };
}

QString FileStructureCheck::run(const QString &path, int fd)
{
    QString reason;
    const QList<quint32> roots = rootsOf(path, &reason);
    if (!reason.isEmpty())
        return reason;
    const bool own = fd < 0;
    if (own)
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QObject::tr("不是有效的数据库文件 (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    FileStructureCheck check;
    QByteArray piece(kReadPiece, '\0');
    auto *buf = reinterpret_cast<uchar *>(piece.data());
    // pread with an explicit offset leaves fd's own file offset as it was.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buf, size_t(kReadPiece), at);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error sets reason and ends the loop, and finish() is then skipped.
        if (got < 0)
            reason = QObject::tr("不是有效的数据库文件 (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (got <= 0)
            break;
        check.look(buf, got);
        at += got;
    }
    if (reason.isEmpty()) {
        // If the header was bad, finish() reports that before any reading of pages.
        const QStringList problems = check.finish(roots, readerOf(fd, check.pageSize()));
        if (!problems.isEmpty())
            reason = FileQuickCheck::brokenText(problems);
    }
    // A descriptor passed in by the caller stays open.
    if (own)
        ::close(fd);
    return reason;
}

} // namespace shd
