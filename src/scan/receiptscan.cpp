/*
 * Runs the import of scanned receipts. importPaths reads and labels the pages and passes each one
 * to importPage, which reads its Code 128 symbols and tries them in turn through store. store
 * gives the number, image, label, operator and date to ReceiptStore and maps its outcome onto this
 * class's Outcome. Pages left as UnknownNumber or Unreadable keep their image, so the user can
 * type a number, which storeTyped sends down the same store path.
 */
#include "receiptscan.h"

#include "barcodereader.h"

#include "tracking/receiptstore.h"

#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace shd::scan {

QString ReceiptScan::outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Signed:
        return u"已签回"_s;
    case Outcome::AlreadySigned:
        return u"此前已签回"_s;
    case Outcome::UnknownNumber:
        return u"单号不对"_s;
    case Outcome::Unreadable:
        return u"无法识别"_s;
    case Outcome::Failed:
        return u"失败"_s;
    }
    // Reached only for a value outside the enum.
    return {};
}

ReceiptScan::ReceiptScan(Database &db)
    : m_db(db)
{
}

QList<ReceiptScan::PageResult> ReceiptScan::importPaths(const QStringList &paths,
                                                        const std::function<void(int, int)> &progress)
{
    const QList<ReceiptPages::Page> pages = ReceiptPages::read(paths);
    // Pages are counted per file first, so each label can tell whether its file has more than one
    // page.
    QHash<QString, int> perFile;
    for (const ReceiptPages::Page &p : pages)
        ++perFile[p.file];
    QList<PageResult> results;
    for (const ReceiptPages::Page &p : pages) {
        // A PDF is labelled with its page number even when it has one page; a one-image file gets
        // its bare name. A two-frame TIFF gives "x.tif 第1页" and "x.tif 第2页".
        const bool multi = perFile.value(p.file) > 1 || QFileInfo(p.file).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0;
        results << importPage(p, p.label(multi));
        // progress receives pages done and the total, e.g. (3, 10) after the third of ten pages.
        if (progress)
            progress(int(results.size()), int(pages.size()));
    }
    return results;
}

ReceiptScan::PageResult ReceiptScan::importPage(const ReceiptPages::Page &page, const QString &label)
{
    PageResult r;
    r.file = page.file;
    r.index = page.index;
    r.label = label;
    r.image = page.image;
    // An unreadable file or unrenderable page carries the reader's error and never reaches the
    // barcode step.
    if (page.image.isNull()) {
        r.outcome = Outcome::Failed;
        r.error = page.error;
        return r;
    }
    const QStringList codes = BarcodeReader::code128(page.image);
    if (codes.isEmpty()) {
        r.outcome = Outcome::Unreadable;
        return r;
    }
    // The first symbol that names a note (a page normally carries one: the note's number).
    for (const QString &code : codes) {
        // Each attempt replaces r, so on a match r holds that symbol's result. Only UnknownNumber
        // moves on to the next symbol, so a Failed store also ends the search.
        r = store(r, code);
        if (r.outcome != Outcome::UnknownNumber)
            break;
    }
    if (r.outcome == Outcome::UnknownNumber)
        r.number = codes.constFirst();
    return r;
}

ReceiptScan::PageResult ReceiptScan::storeTyped(const PageResult &page, const QString &number)
{
    return store(page, number);
}

ReceiptScan::PageResult ReceiptScan::store(PageResult r, const QString &number)
{
    // A new store is made for each page. The operator is set only when one was given; otherwise it
    // is left as ReceiptStore has it.
    ReceiptStore store(m_db);
    if (!m_operator.isNull())
        store.setOperatorName(m_operator);
    const ReceiptStore::Result s =
        store.store(number, r.image, r.label, m_date.isValid() ? m_date : QDate::currentDate());
    r.number = s.number;
    r.error = s.error;
    r.storedPage = s.page;
    switch (s.outcome) {
    case ReceiptStore::Outcome::Signed:
        r.outcome = Outcome::Signed;
        break;
    case ReceiptStore::Outcome::AlreadySigned:
        r.outcome = Outcome::AlreadySigned;
        break;
    case ReceiptStore::Outcome::UnknownNumber:
        r.outcome = Outcome::UnknownNumber;
        break;
    case ReceiptStore::Outcome::Failed:
        r.outcome = Outcome::Failed;
        break;
    }
    // A page that found its note no longer needs its image kept here.
    if (!r.needsNumber() && r.outcome != Outcome::Failed)
        r.image = QImage();
    return r;
}

} // namespace shd::scan
