// The structure check a backup runs over its copy: sound files of every shape pass (overflow
// chains, index keys that overflow, a free list, auto-vacuum's pointer maps, a table without row
// ids, pieces of any size), and each kind of damage is named.
#include "admin/filestructurecheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;
using shd::FileStructureCheck;

namespace {

// Runs one or more statements through sqlite3_exec and returns true only on SQLITE_OK. On failure
// it prints the statement with SQLite's message; the message buffer is freed on both paths.
bool exec(sqlite3 *h, const char *sql)
{
    char *message = nullptr;
    const bool ok = sqlite3_exec(h, sql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        qWarning("%s: %s", sql, message);
    sqlite3_free(message);
    return ok;
}

/// Small pages, so that a few thousand rows make b-trees three levels deep: rows with long
/// bodies (overflow chains), an index with long keys (overflowing index cells), a table without
/// row ids, and deleted rows (a free list).
bool makeDatabase(const QString &path, bool autoVacuum)
{
    // The && chain stops at the first failing step, but the handle is still closed. Page size and
    // auto-vacuum are set before the first table is created, while the file is still empty. A name
    // is x padded to 5 digits, or to 5+(x%7)*60 digits when x%13 is 0 (x=13 gives 365 digits: a
    // long index key). A body is 20+(x%11)²*30 bytes (x=10 gives 3020, an overflow chain on
    // 1024-byte pages). Ids are x*3, up to 9000. The DELETE runs after the commit and frees pages,
    // which in the non-vacuum file become a free list.
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK
              && exec(h, "PRAGMA page_size=1024") && exec(h, autoVacuum ? "PRAGMA auto_vacuum=FULL" : "PRAGMA auto_vacuum=NONE")
              && exec(h, "BEGIN")
              && exec(h, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, body BLOB);"
                         "CREATE INDEX t_name ON t (name);"
                         "CREATE TABLE w (k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;"
                         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)"
                         " INSERT INTO t SELECT x * 3, printf('%0*d', 5 + (x % 7) * (x % 13 = 0) * 60, x),"
                         " randomblob(20 + (x % 11) * (x % 11) * 30) FROM n;"
                         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 800)"
                         " INSERT INTO w SELECT printf('key-%06d', x), x FROM n;")
              && exec(h, "COMMIT") && exec(h, "DELETE FROM t WHERE id % 5 = 0 AND id > 3000");
    sqlite3_close(h);
    return ok;
}

// Returns column 0 of every row. A failed open or prepare gives an empty list, which callers'
// value(0) reads as 0.
QList<qint64> numbers(const QString &path, const char *sql)
{
    sqlite3 *h = nullptr;
    QList<qint64> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK
        && sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

// Big-endian 32-bit read, the byte order of SQLite's file format. There is no bounds check, so
// at+4 must lie within b.
quint32 get4(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

void put4(QByteArray &b, qint64 at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (24 - 8 * i));
}

// Writes the low 16 bits big-endian; higher bits of v are dropped.
void put2(QByteArray &b, qint64 at, quint32 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

quint32 get2(const QByteArray &b, qint64 at)
{
    return quint32(uchar(b[at])) << 8 | uchar(b[at + 1]);
}

constexpr qint64 kPage = 1024;

// Page numbers start at 1: page 1 is at offset 0, page 3 at 2048.
qint64 pageAt(qint64 n)
{
    return (n - 1) * kPage;
}

/// Changes the file's bytes; given the file and the page numbers dbstat found of each kind.
using Damage = std::function<bool(QByteArray &file, const QString &path)>;

} // namespace

// Lets a Damage callable be a QTest data column.
Q_DECLARE_METATYPE(Damage)

class TestFileStructureCheck : public QObject
{
    Q_OBJECT

private slots:
    void soundFilesPass_data();
    void soundFilesPass();
    void damageIsNamed_data();
    void damageIsNamed();

private:
    // One temporary directory serves every row; each row names its own file inside it.
    QTemporaryDir m_dir;
};

// 777 does not divide 1024, so most pages arrive split across two look() calls.
void TestFileStructureCheck::soundFilesPass_data()
{
    QTest::addColumn<bool>("autoVacuum");
    QTest::addColumn<int>("piece");
    QTest::newRow("whole file") << false << 0;
    QTest::newRow("pieces that split pages") << false << 777;
    QTest::newRow("auto-vacuum's pointer maps") << true << 0;
}

void TestFileStructureCheck::soundFilesPass()
{
    QFETCH(bool, autoVacuum);
    QFETCH(int, piece);
    // Both columns go into the file name, so no two rows share a file.
    const QString path = m_dir.filePath(u"sound-%1-%2.db"_s.arg(autoVacuum).arg(piece));
    QVERIFY(makeDatabase(path, autoVacuum));
    // The fixture has what it should: free pages (auto-vacuum leaves none), overflow chains and
    // more than one level of pages, and SQLite's own check finds it sound.
    QCOMPARE(numbers(path, "PRAGMA freelist_count").value(0) > 0, !autoVacuum);
    QVERIFY(numbers(path, "SELECT count(*) FROM dbstat WHERE pagetype = 'overflow'").value(0) > 10);
    QVERIFY(numbers(path, "SELECT count(*) FROM dbstat WHERE pagetype = 'internal' AND name = 't_name'").value(0) > 1);
    QCOMPARE(numbers(path, "SELECT count(*) FROM pragma_quick_check WHERE quick_check = 'ok'"), QList<qint64>{1});

    // With no pieces, the one-call run() must report nothing, i.e. an empty string.
    if (piece == 0) {
        QCOMPARE(FileStructureCheck::run(path), QString());
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    FileStructureCheck check;
    // Feeds the bytes in piece-sized chunks; the last chunk is whatever remains, shorter than
    // piece.
    for (qint64 at = 0; at < bytes.size(); at += piece)
        check.look(reinterpret_cast<const uchar *>(bytes.constData()) + at, qMin<qint64>(piece, bytes.size() - at));
    QString unreadable;
    // The roots and a reader on the still-open handle, at the page size that look() found, let
    // finish() walk the trees; a sound file yields no problems.
    const QList<quint32> roots = FileStructureCheck::rootsOf(path, &unreadable);
    QCOMPARE(unreadable, QString());
    QCOMPARE(check.finish(roots, FileStructureCheck::readerOf(f.handle(), check.pageSize())), QStringList());
}

void TestFileStructureCheck::damageIsNamed_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("named");

    // Returns 0 when dbstat lists no such page; each Damage then returns false and the row fails.
    auto pageOf = [](const QString &path, const char *sql) { return numbers(path, sql).value(0); };
    // The 21st leaf and the 2nd interior page dbstat lists for table t.
    const char *tLeaf = "SELECT pageno FROM dbstat WHERE name = 't' AND pagetype = 'leaf' LIMIT 1 OFFSET 20";
    const char *tInterior = "SELECT pageno FROM dbstat WHERE name = 't' AND pagetype = 'internal' LIMIT 1 OFFSET 1";

    QTest::newRow("a leaf written as zeros") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tLeaf);
        b.replace(pageAt(n), kPage, QByteArray(kPage, '\0'));
        return n > 0;
    }) << u"not a b-tree page"_s;
    QTest::newRow("a child beyond the end") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tInterior);
        // Offset 8 of an interior page header holds its right-most child. Here it is set seven
        // pages past the last page; a 400-page file gives 407.
        put4(b, pageAt(n) + 8, quint32(b.size() / kPage + 7));
        return n > 0;
    }) << u"outside the file"_s;
    QTest::newRow("a child used twice") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tInterior);
        // The cell pointer array of an interior page starts at offset 12. Its first entry locates
        // the first cell, whose first 4 bytes are a child page number. Copying that into the
        // right-most slot makes two pointers name one child.
        const qint64 firstCell = pageAt(n) + get2(b, pageAt(n) + 12);
        put4(b, pageAt(n) + 8, get4(b, firstCell));
        return n > 0;
    }) << u"used elsewhere too"_s;
    QTest::newRow("a cell pointer outside the page") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tLeaf);
        // A leaf header is 8 bytes, so the first cell pointer sits at offset 8; 0xfff0 lies far
        // past a 1024-byte page.
        put2(b, pageAt(n) + 8, 0xfff0);
        return n > 0;
    }) << u"outside the content area"_s;
    QTest::newRow("free space miscounted") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tLeaf);
        // Byte 7 counts fragmented free bytes; one more makes cells and free space no longer add
        // up to the page.
        b[pageAt(n) + 7] = char(b[pageAt(n) + 7] + 1);
        return n > 0;
    }) << u"do not fill the page"_s;
    QTest::newRow("row ids out of order") << Damage([=](QByteArray &b, const QString &path) {
        const qint64 n = pageOf(path, tLeaf);
        // Swapping the first two cell pointers of a table leaf puts its first two row ids in
        // descending order.
        const quint32 first = get2(b, pageAt(n) + 8);
        put2(b, pageAt(n) + 8, get2(b, pageAt(n) + 10));
        put2(b, pageAt(n) + 10, first);
        return n > 0;
    }) << u"row ids out of order"_s;
    QTest::newRow("an overflow chain cut") << Damage([=](QByteArray &b, const QString &path) {
        // Takes the first overflow page that still has a next page (nonzero first 4 bytes).
        // Zeroing that link ends the chain before the cell's payload length is reached.
        for (const qint64 n : numbers(path, "SELECT pageno FROM dbstat WHERE pagetype = 'overflow'")) {
            if (get4(b, pageAt(n)) != 0) {
                put4(b, pageAt(n), 0);
                return true;
            }
        }
        return false;
    }) << u"ends early"_s;
    QTest::newRow("free list miscounted") << Damage([](QByteArray &b, const QString &) {
        // Header offset 36 holds the total free-list page count, offset 32 the first trunk page.
        put4(b, 36, get4(b, 36) + 1);
        return true;
    }) << u"the free list holds"_s;
    QTest::newRow("a free list page beyond the end") << Damage([](QByteArray &b, const QString &) {
        put4(b, 32, quint32(b.size() / kPage + 3));
        return true;
    }) << u"outside the file"_s;
    QTest::newRow("the file cut short") << Damage([](QByteArray &b, const QString &) {
        b.chop(3 * kPage);
        return true;
    }) << u"已损坏"_s;
    QTest::newRow("not a database") << Damage([](QByteArray &b, const QString &) {
        // The whole file becomes text, so only the not-a-database message is expected, not the
        // damage marker.
        b = QByteArray("送货单\nnot a database\n");
        return true;
    }) << u"不是有效的数据库文件"_s;
}

void TestFileStructureCheck::damageIsNamed()
{
    QFETCH(Damage, damage);
    QFETCH(QString, named);
    const QString path = m_dir.filePath(u"damaged-%1.db"_s.arg(QString::fromUtf8(QTest::currentDataTag())));
    QVERIFY(makeDatabase(path, false));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    // A false return means the damage found no target; the test stops before anything is written.
    QVERIFY(damage(bytes, path));
    // Truncate, so a shorter damaged image, such as the chopped file, does not keep the old tail.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();

    const QString said = FileStructureCheck::run(path);
    QVERIFY2(said.contains(named), qPrintable(said));
    // Every other kind of damage must also carry the general marker 已损坏.
    if (named != u"不是有效的数据库文件"_s)
        QVERIFY2(said.contains(u"已损坏"_s), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestFileStructureCheck)
#include "tst_filestructurecheck.moc"
