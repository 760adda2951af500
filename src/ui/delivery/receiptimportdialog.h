#pragma once

#include "scan/receiptscan.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

namespace shd {

/// "导入扫描件": what became of each scanned page (signed back, kept with a note signed back
/// before, unreadable, a number no note has). A page that still needs its number shows its
/// picture when chosen, and the number typed beside it signs its note back with "签回所填单号".
class ReceiptImportDialog : public QDialog
{
    Q_OBJECT
public:
    ReceiptImportDialog(scan::ReceiptScan *scan, const QList<scan::ReceiptScan::PageResult> &pages,
                        QWidget *parent = nullptr);

    QTableWidget *tblPages;
    QLabel *lblSummary;
    QLabel *lblPreview;
    QPushButton *btnStore;
    QPushButton *btnClose;

    const QList<scan::ReceiptScan::PageResult> &pages() const { return m_pages; }
    /// Types a number into the row of a page (as the user does in its 单号 cell).
    void setTypedNumber(int row, const QString &number);

public Q_SLOTS:
    /// Every page that needs its number and has one typed: signed back and stored.
    void storeTyped();

Q_SIGNALS:
    /// A typed number signed a note back.
    void notesSignedBack();

private:
    void fillRow(int row);
    void updateSummary();
    void showPreview();

    scan::ReceiptScan *m_scan;
    QList<scan::ReceiptScan::PageResult> m_pages;
};

} // namespace shd
