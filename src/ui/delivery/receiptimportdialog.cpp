/*
 * Lists the pages of a receipt scan one per row. The operator types delivery-note numbers for the
 * pages that need one, and the dialog hands those numbers to the scan to be stored. The dialog
 * keeps its own copy of the page results in m_pages. storeTyped replaces or amends entries there,
 * and fillRow and updateSummary then rebuild the cells and totals from that copy. The typed
 * numbers are the only values read back from the table, and notesSignedBack is emitted when any
 * page gets signed back.
 */
#include "receiptimportdialog.h"

#include "forms/prompter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
enum ReceiptPageColumn { PageColumn, NumberColumn, OutcomeColumn };
}

ReceiptImportDialog::ReceiptImportDialog(scan::ReceiptScan *scan, const QList<scan::ReceiptScan::PageResult> &pages,
                                         QWidget *parent)
    : QDialog(parent)
    , m_scan(scan)
    , m_pages(pages)
{
    setObjectName(u"dlgReceiptImport"_s);
    setWindowTitle(u"导入扫描件"_s);
    resize(900, 560);

    lblSummary = new QLabel(this);
    lblSummary->setObjectName(u"lblSummary"_s);
    // One row per page in m_pages; int() narrows the list size to the table's row type.
    tblPages = new QTableWidget(int(m_pages.size()), 3, this);
    tblPages->setObjectName(u"tblPages"_s);
    tblPages->setHorizontalHeaderLabels({u"扫描页"_s, u"单号"_s, u"结果"_s});
    tblPages->horizontalHeader()->setSectionResizeMode(PageColumn, QHeaderView::Stretch);
    tblPages->setColumnWidth(NumberColumn, 150);
    tblPages->setColumnWidth(OutcomeColumn, 90);
    tblPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblPages->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing may start on any trigger, but fillRow marks only the number cells of pages that need
    // a number as editable, so every other cell stays read-only.
    tblPages->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int row = 0; row < m_pages.size(); ++row)
        fillRow(row);
    lblPreview = new QLabel(this);
    lblPreview->setObjectName(u"lblPreview"_s);
    lblPreview->setMinimumWidth(320);
    lblPreview->setAlignment(Qt::AlignCenter);
    lblPreview->setFrameShape(QFrame::StyledPanel);

    btnStore = new QPushButton(u"签回所填单号"_s, this);
    btnStore->setObjectName(u"btnStore"_s);
    btnClose = new QPushButton(u"关闭"_s, this);
    btnClose->setObjectName(u"btnClose"_s);
    // With auto-default off, pressing Enter in a number cell clicks neither store nor close.
    btnStore->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    auto *middle = new QHBoxLayout;
    middle->addWidget(tblPages, 3);
    middle->addWidget(lblPreview, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(u"无法识别的页：选中后看图，在“单号”格中输入单号。"_s, this));
    buttons->addStretch(1);
    buttons->addWidget(btnStore);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    updateSummary();

    connect(tblPages, &QTableWidget::itemSelectionChanged, this, [this] { showPreview(); });
    connect(btnStore, &QPushButton::clicked, this, [this] { storeTyped(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The first page that needs its number is chosen.
    for (int row = 0; row < m_pages.size(); ++row) {
        // Selecting the row fires itemSelectionChanged, already connected above, so the preview
        // shows that page. When no page needs a number, nothing is selected and the preview stays
        // empty.
        if (m_pages.at(row).needsNumber()) {
            tblPages->selectRow(row);
            break;
        }
    }
}

void ReceiptImportDialog::fillRow(int row)
{
    const scan::ReceiptScan::PageResult &p = m_pages.at(row);
    auto *page = new QTableWidgetItem(p.label);
    page->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    page->setToolTip(p.file);
    // An unreadable page starts with an empty number cell even when its result carries a number.
    auto *number = new QTableWidgetItem(p.outcome == scan::ReceiptScan::Outcome::Unreadable ? QString() : p.number);
    number->setFlags(p.needsNumber() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                     : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // An error is appended after a full-width colon; with no error, only the outcome text shows.
    auto *outcome = new QTableWidgetItem(scan::ReceiptScan::outcomeText(p.outcome)
                                         + (p.error.isEmpty() ? QString() : u"："_s + p.error));
    outcome->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Pages waiting for a number and failed pages are drawn in red.
    if (p.needsNumber() || p.outcome == scan::ReceiptScan::Outcome::Failed)
        outcome->setForeground(QColor(0xc0, 0, 0));
    tblPages->setItem(row, PageColumn, page);
    tblPages->setItem(row, NumberColumn, number);
    tblPages->setItem(row, OutcomeColumn, outcome);
}

void ReceiptImportDialog::updateSummary()
{
    // Every outcome other than the three named ones counts as waiting for a number, and the store
    // button is enabled only while at least one page does.
    int signedNow = 0, before = 0, open = 0, failed = 0;
    for (const scan::ReceiptScan::PageResult &p : std::as_const(m_pages)) {
        switch (p.outcome) {
        case scan::ReceiptScan::Outcome::Signed:
            ++signedNow;
            break;
        case scan::ReceiptScan::Outcome::AlreadySigned:
            ++before;
            break;
        case scan::ReceiptScan::Outcome::Failed:
            ++failed;
            break;
        default:
            ++open;
        }
    }
    // For 5 pages with 2 signed, 1 signed before, 1 waiting and 1 failed, the text ends "待输入单号 1
    // 页，失败 1 页". With no failures, %5 is empty.
    lblSummary->setText(u"共 %1 页：已签回 %2 页，此前已签回 %3 页，待输入单号 %4 页%5"_s.arg(m_pages.size())
                            .arg(signedNow)
                            .arg(before)
                            .arg(open)
                            .arg(failed ? u"，失败 %1 页"_s.arg(failed) : QString()));
    btnStore->setEnabled(open > 0);
}

void ReceiptImportDialog::showPreview()
{
    const int row = tblPages->currentRow();
    // currentRow is -1 when nothing is selected, which gives a null image, as does an out-of-range
    // row.
    const QImage image = row >= 0 && row < m_pages.size() ? m_pages.at(row).image : QImage();
    if (image.isNull()) {
        lblPreview->setPixmap(QPixmap());
        // A selected row with no image shows "（已保存）"; with no selection the label is blank.
        lblPreview->setText(row >= 0 ? u"（已保存）"_s : QString());
        return;
    }
    // The image is scaled to the label's size when the row is selected, at least 200 high and
    // keeping its proportions; resizing the dialog later does not rescale it.
    lblPreview->setPixmap(QPixmap::fromImage(
        image.scaled(lblPreview->width() - 4, qMax(200, lblPreview->height() - 4), Qt::KeepAspectRatio,
                     Qt::SmoothTransformation)));
}

void ReceiptImportDialog::setTypedNumber(int row, const QString &number)
{
    // A row without a number cell is ignored.
    if (QTableWidgetItem *item = tblPages->item(row, NumberColumn))
        item->setText(number);
}

void ReceiptImportDialog::storeTyped()
{
    QStringList refused;
    bool anySigned = false;
    for (int row = 0; row < m_pages.size(); ++row) {
        // Only pages that need a number are tried, and blank cells are skipped, so a page left
        // blank keeps its result.
        if (!m_pages.at(row).needsNumber())
            continue;
        const QString typed = tblPages->item(row, NumberColumn)->text().trimmed();
        if (typed.isEmpty())
            continue;
        const scan::ReceiptScan::PageResult r = m_scan->storeTyped(m_pages.at(row), typed);
        // A signed or already-signed answer replaces the page's whole entry with the scan's
        // result.
        if (r.outcome == scan::ReceiptScan::Outcome::Signed || r.outcome == scan::ReceiptScan::Outcome::AlreadySigned) {
            m_pages[row] = r;
            anySigned = true;
        } else {
            // Otherwise the page keeps its own image and label and takes the typed number. Its
            // outcome becomes Failed or UnknownNumber, and a line "label：number" is added to the
            // refusal message.
            m_pages[row].number = typed;
            m_pages[row].outcome = r.outcome == scan::ReceiptScan::Outcome::Failed ? r.outcome
                                                                                    : scan::ReceiptScan::Outcome::UnknownNumber;
            m_pages[row].error = r.error;
            refused << u"%1：%2"_s.arg(m_pages.at(row).label, typed);
        }
        // The row is redrawn from the updated entry, so the cell shows the stored or refused
        // number.
        fillRow(row);
    }
    updateSummary();
    showPreview();
    // Emitted once per click, however many pages were signed.
    if (anySigned)
        Q_EMIT notesSignedBack();
    if (!refused.isEmpty())
        Prompter::inform(u"单号不对或已签回!"_s + u"\r\n"_s + refused.join(u"\r\n"_s), this);
}

} // namespace shd
