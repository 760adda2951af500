// Signed receipts kept with their notes: pages the program printed, scanned back, read by their
// Code 128 barcode, signed back and stored — on both engines.
#include "data/database.h"
#include "data/dataset.h"
#include "delivery/billservice.h"
#include "scan/barcodereader.h"
#include "scan/receiptpages.h"
#include "scan/receiptscan.h"
#include "testdatabase.h"
#include "tracking/notehistory.h"
#include "tracking/receiptstore.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::scan::ReceiptScan;

// init creates the database again for each test function, while m_out lives for the whole run, so
// files written by one test stay in it for later ones.
class TestReceiptScan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void printedPagesSignBackAndAreKept();
    void imageFiles_data();
    void imageFiles();
    void compressedWithinLimit();
    void commandLineScan();

private:
    /// Three notes written through the editor's service; their numbers.
    QStringList writeNotes(int n);
    /// The first page of note `no` as printed by shdctl note print, rendered as a scanner would.
    QImage printedPage(const QString &no);
    /// A PDF of these pages, one image per page, as an office scanner makes it.
    QString scannedPdf(const QList<QImage> &pages, const QString &name);
    static QImage blurred(const QImage &page);
    int count(const QString &sql, const QVariantList &values = {}) const;
    int runShdctl(const QStringList &args, QString *out, QString *err) const;

    shd::TestDatabase m_testDb;
    QTemporaryDir m_out;
};

void TestReceiptScan::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // writeNotes looks this customer up by the code C1, so every note belongs to it.
    QVERIFY(q.exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s));
}

void TestReceiptScan::cleanup()
{
    m_testDb.close();
}

QStringList TestReceiptScan::writeNotes(int n)
{
    // The service edits through a master dataset over the notes and a detail dataset over their
    // lines filtered by note id; both must be open before a bill is started.
    shd::Dataset master(&m_testDb.db());
    shd::Dataset detail(&m_testDb.db());
    master.setSql(u"select * from tsellout order by fID"_s);
    detail.setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
    shd::BillService svc(m_testDb.db(), &master, &detail);
    svc.setOperatorName(u"王五"_s);
    QStringList numbers;
    if (!master.open() || !detail.open())
        return numbers;
    // Any refused step ends the loop early and returns the numbers gathered so far, so callers
    // compare the size with n rather than trusting it.
    for (int i = 0; i < n; ++i) {
        if (!svc.newBill().accepted || !svc.fillCustomer(svc.customerByCode(u"C1"_s)) || !svc.addLine().accepted)
            return numbers;
        detail.setValue(u"FNAME"_s, u"钉子"_s);
        detail.setValue(u"fQty"_s, 2);
        detail.setValue(u"fUnitPrice"_s, 1.5);
        if (!svc.save().accepted)
            return numbers;
        QSqlQuery q(m_testDb.db().connection());
        q.prepare(u"select fNO from tsellout where fID=?"_s);
        q.addBindValue(svc.savedNoteId());
        // Trimmed, matching the rtrim(fNO) comparisons the later queries make.
        if (q.exec() && q.next())
            numbers << q.value(0).toString().trimmed();
    }
    return numbers;
}

int TestReceiptScan::runShdctl(const QStringList &args, QString *out, QString *err) const
{
    QProcess p;
    // The tool is pointed at the directory holding the test database and at its target, so it
    // works on the same data the test reads.
    p.start(QStringLiteral(SHDCTL_BIN), QStringList{u"--home"_s, QFileInfo(m_testDb.path()).absolutePath(), u"--database"_s,
                                                     m_testDb.target()}
                                            + args);
    // A run not finished within two minutes gives -1, which no caller expects as an exit code.
    if (!p.waitForFinished(120000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

QImage TestReceiptScan::printedPage(const QString &no)
{
    const QString pdf = m_out.filePath(no + u".pdf"_s);
    QString out, err;
    // The note is printed by the command-line tool and rasterised back at 200 dpi, so the image
    // holds what a printout carries, barcode included.
    if (runShdctl({u"note"_s, u"print"_s, no, u"--pdf"_s, pdf}, &out, &err) != 0) {
        qWarning() << err;
        return {};
    }
    const QList<shd::scan::ReceiptPages::Page> pages = shd::scan::ReceiptPages::readFile(pdf, 200);
    // A null image when printing failed or the PDF had no pages; callers check isNull.
    return pages.isEmpty() ? QImage() : pages.first().image;
}

QString TestReceiptScan::scannedPdf(const QList<QImage> &pages, const QString &name)
{
    const QString path = m_out.filePath(name);
    QPdfWriter writer(path);
    // A4 with zero margins at 200 dpi, the resolution the pages were rendered at, so images are
    // drawn close to their own size.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(200);
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        const QRect area = painter.viewport();
        const QImage page = pages.at(i);
        // Each image is scaled to fit the page keeping its aspect ratio and anchored top-left;
        // newPage comes before every page but the first, so n images give n pages.
        painter.drawImage(QRect(area.topLeft(), page.size().scaled(area.size(), Qt::KeepAspectRatio)), page);
    }
    painter.end();
    return path;
}

QImage TestReceiptScan::blurred(const QImage &page)
{
    // Out of focus: the bars run into each other.
    return page.scaled(page.size() / 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int TestReceiptScan::count(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // Returns the first column of the first row, or -1 when the query fails or gives no row, so a
    // failing query cannot match an expected count.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

void TestReceiptScan::printedPagesSignBackAndAreKept()
{
    const QStringList numbers = writeNotes(3);
    QCOMPARE(numbers.size(), 3);
    QList<QImage> pages;
    for (const QString &no : numbers)
        pages << printedPage(no);
    for (const QImage &p : std::as_const(pages))
        QVERIFY(!p.isNull());
    // An untouched page reads as exactly its own note number; the blurred copy of page 2 must read
    // nothing, so it can only be signed by typing.
    QCOMPARE(shd::scan::BarcodeReader::code128(pages.at(0)), QStringList{numbers.at(0)});
    pages[1] = blurred(pages.at(1));
    QVERIFY(shd::scan::BarcodeReader::code128(pages.at(1)).isEmpty());
    const QString pdf = scannedPdf(pages, u"scan.pdf"_s);

    ReceiptScan scan(m_testDb.db());
    scan.setOperatorName(u"王五"_s);
    scan.setDate(QDate(2026, 12, 14));
    // One result per PDF page in page order, each labelled with the file name and page number.
    QList<ReceiptScan::PageResult> results = scan.importPaths({pdf});
    QCOMPARE(results.size(), 3);
    QCOMPARE(results.at(0).outcome, ReceiptScan::Outcome::Signed);
    QCOMPARE(results.at(0).number, numbers.at(0));
    QCOMPARE(results.at(0).label, u"scan.pdf 第1页"_s);
    QCOMPARE(results.at(1).outcome, ReceiptScan::Outcome::Unreadable);
    QVERIFY(results.at(1).needsNumber());
    QVERIFY(!results.at(1).image.isNull()); // kept for the user to read the number
    QCOMPARE(results.at(2).outcome, ReceiptScan::Outcome::Signed);
    QCOMPARE(results.at(2).number, numbers.at(2));

    // Two notes signed; the middle one stays unposted, with a null flag counted as 0.
    QCOMPARE(count(u"select count(*) from tsellout where fpostingflag=1 and Fstate='已签回'"_s), 2);
    QCOMPARE(count(u"select count(*) from tsellout where rtrim(fNO)=? and coalesce(fpostingflag,0)=0"_s, {numbers.at(1)}), 1);
    QCOMPARE(count(u"select count(*) from tnotereceipt"_s), 2);
    QCOMPARE(count(u"select max(length(fImage)) from tnotereceipt"_s) <= shd::ReceiptStore::kMaxImageBytes, true);
    QCOMPARE(count(u"select count(*) from tnotereceipt r join tsellout s on s.fID=r.fNoteID "
                   "where rtrim(s.fNO)=? and r.fPage=1 and r.fUser='王五'"_s,
                   {numbers.at(2)}),
             1);
    // The stored page is the page: its barcode still reads.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select id, fNoteID from tnotereceipt order by id"_s) && q.next());
    // The first stored receipt is page 1 of the scan; its barcode reading again shows the stored
    // image kept enough detail.
    const QImage stored = shd::ReceiptStore::image(m_testDb.db(), q.value(0).toLongLong());
    QVERIFY(!stored.isNull());
    QCOMPARE(shd::scan::BarcodeReader::code128(stored), QStringList{numbers.at(0)});
    // The note's latest history entry is the sign-back, and its detail names the scan page it came
    // from.
    const QList<shd::NoteHistory::Entry> h = shd::NoteHistory::ofNote(m_testDb.db(), q.value(1).toLongLong(), nullptr);
    QCOMPARE(h.last().event, u"签回"_s);
    QVERIFY2(h.last().detail.contains(u"scan.pdf 第1页"_s), qPrintable(h.last().detail));

    // The user reads the blurred page's number and types it.
    const ReceiptScan::PageResult typed = scan.storeTyped(results.at(1), u" "_s + numbers.at(1) + u"\r\n"_s);
    QCOMPARE(typed.outcome, ReceiptScan::Outcome::Signed);
    QCOMPARE(count(u"select count(*) from tsellout where fpostingflag=1"_s), 3);
    QCOMPARE(count(u"select count(*) from tnotereceipt"_s), 3);
    // A number no note has stores nothing.
    QCOMPARE(scan.storeTyped(results.at(1), u"NOPE"_s).outcome, ReceiptScan::Outcome::UnknownNumber);

    // The same scan imported again: the notes are signed back already, and the pages kept once.
    results = scan.importPaths({m_out.path()});
    QVERIFY(results.size() >= 3);
    int already = 0;
    for (const ReceiptScan::PageResult &r : std::as_const(results))
        already += r.outcome == ReceiptScan::Outcome::AlreadySigned ? 1 : 0;
    QVERIFY(already >= 2);
    QCOMPARE(count(u"select count(*) from tnotereceipt where fSource like 'scan.pdf%'"_s), 3);
}

void TestReceiptScan::imageFiles_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("JPEG") << QByteArray("jpg");
    QTest::newRow("PNG") << QByteArray("png");
    QTest::newRow("TIFF") << QByteArray("tiff");
}

void TestReceiptScan::imageFiles()
{
    // Rows write the same printed page as JPEG, PNG and TIFF; each single-image file yields one
    // result labelled with the file name alone.
    QFETCH(QByteArray, format);
    const QStringList numbers = writeNotes(1);
    QCOMPARE(numbers.size(), 1);
    const QImage page = printedPage(numbers.first());
    QVERIFY(!page.isNull());
    const QString file = m_out.filePath(u"page."_s + QString::fromLatin1(format));
    QImageWriter writer(file, format);
    QVERIFY2(writer.write(page), qPrintable(writer.errorString()));
    ReceiptScan scan(m_testDb.db());
    const QList<ReceiptScan::PageResult> results = scan.importPaths({file});
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().outcome, ReceiptScan::Outcome::Signed);
    QCOMPARE(results.first().label, u"page."_s + QString::fromLatin1(format));
    QCOMPARE(count(u"select count(*) from tnotereceipt"_s), 1);
}

void TestReceiptScan::compressedWithinLimit()
{
    // A noisy colour page at 300 dpi: the worst a scanner gives.
    QImage noisy(2480, 3508, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < noisy.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noisy.scanLine(y));
        for (int x = 0; x < noisy.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = seed;
        }
    }
    // compress must bring even this page under kMaxImageBytes and still produce bytes QImage can
    // decode.
    const QByteArray bytes = shd::ReceiptStore::compress(noisy);
    QVERIFY(!bytes.isEmpty());
    QVERIFY2(bytes.size() <= shd::ReceiptStore::kMaxImageBytes, qPrintable(QString::number(bytes.size())));
    QVERIFY(!QImage::fromData(bytes).isNull());
}

void TestReceiptScan::commandLineScan()
{
    const QStringList numbers = writeNotes(3);
    QCOMPARE(numbers.size(), 3);
    QList<QImage> pages;
    for (const QString &no : numbers)
        pages << printedPage(no);
    // The third page is blurred, so exactly one page cannot be read.
    pages[2] = blurred(pages.at(2));
    QDir().mkpath(m_out.filePath(u"inbox"_s));
    const QString pdf = scannedPdf(pages, u"inbox/scan.pdf"_s);
    // The first note was signed back by typing its number.
    QSqlQuery q(m_testDb.db().connection());
    // Marking the first note signed straight in the database sets up the case of a note signed
    // before the command-line scan.
    q.prepare(u"update tsellout set fpostingflag=1, Fstate='已签回' where rtrim(fNO)=?"_s);
    q.addBindValue(numbers.at(0));
    QVERIFY(q.exec());

    QString out, err;
    // shdctl signs every page found in the inbox directory, taking the sign date from the command
    // line.
    const int rc = runShdctl({u"note"_s, u"sign"_s, u"--scan"_s, m_out.filePath(u"inbox"_s), u"--date"_s, u"2026-12-14"_s},
                             &out, &err);
    // Exit code 2 when a page is left unread; standard output has one tab-separated line per page:
    // label, number or "-", outcome.
    QCOMPARE(rc, 2); // a page still needs its number
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), u"scan.pdf 第1页\t"_s + numbers.at(0) + u"\t此前已签回"_s);
    QCOMPARE(lines.at(1), u"scan.pdf 第2页\t"_s + numbers.at(1) + u"\t已签回"_s);
    QCOMPARE(lines.at(2), u"scan.pdf 第3页\t-\t无法识别"_s);
    // Pages 1 and 2 are stored, the page of the note signed beforehand included; only the note
    // signed by this run gets the --date value as its posting date.
    QCOMPARE(count(u"select count(*) from tnotereceipt"_s), 2);
    QCOMPARE(count(u"select count(*) from tsellout where fpostingflag=1 and substr(fpostingdate,1,10)='2026-12-14'"_s), 1);
    // Bad use: a number and --scan together, a path that is not there.
    QCOMPARE(runShdctl({u"note"_s, u"sign"_s, numbers.at(2), u"--scan"_s, pdf}, &out, &err), 2);
    QCOMPARE(runShdctl({u"note"_s, u"sign"_s, u"--scan"_s, m_out.filePath(u"nothing.pdf"_s)}, &out, &err), 2);
}

QTEST_MAIN(TestReceiptScan)
#include "tst_receiptscan.moc"
