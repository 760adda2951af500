#pragma once

#include "receiptimportdialog.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace shd {

class DataGrid;
class ResultSet;
namespace scan {
class ReceiptScan;
}

/// "回单扫描": signs delivery notes back as their signed copies come back. The user types a
/// note number and Enter, or a scanner reads the barcode on the note and sends its whole input
/// with Enter: each number is signed back at once (SignBackService: one conditional statement,
/// so two workstations cannot both accept one note), and the grid lists this operator's
/// sign-backs of the chosen date. No mouse is needed: the cursor stays in the entry field.
class Tfrm_hdsm : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_hdsm(QWidget *parent = nullptr);
    ~Tfrm_hdsm() override;

    QPlainTextEdit *edtNO;
    QDateEdit *dtpDate;
    DataGrid *grdSigned;
    ResultSet *QSigned;
    QPushButton *btnImport;

    /// The operator whose sign-backs are recorded and listed: the signed-in one, trimmed.
    QString operatorName() const;

public Q_SLOTS:
    /// Enter in the entry field: the whole text, without blanks and line breaks around it, is
    /// the number; signed back, or "单号不对或已签回!". The field is emptied either way.
    void scanEntered();
    /// The grid: this operator's sign-backs of the chosen date.
    void refreshList();
    /// "导入扫描件…": a menu of 选择文件… and 选择文件夹…; then importPaths.
    void btnImportClick();
    /// Signs back and keeps the scanned pages of these files and folders (on the chosen date),
    /// then shows what became of each page in the import dialog (not modally; importDialog()).
    void importPaths(const QStringList &paths);
    ReceiptImportDialog *importDialog() const { return m_importDialog; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    std::unique_ptr<scan::ReceiptScan> m_scan;
    QPointer<ReceiptImportDialog> m_importDialog;
};

} // namespace shd
