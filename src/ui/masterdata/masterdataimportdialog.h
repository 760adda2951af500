#pragma once

#include "forms/tfrmdailogbase.h"
#include "masterdata/masterdataimport.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace shd {

class TfrmInfoBase;

/// "导入…" of the customer and product windows: the user picks a CSV file, the dialog shows
/// its first rows as read (so a wrong file or a wrong encoding shows before anything is
/// stored) and the check of every row (the problems with their lines and columns, or how many
/// rows would be imported and how many codes are already stored), and "导入" stores them, all
/// or nothing.
class MasterDataImportDialog : public TfrmDailogBase
{
    Q_OBJECT
public:
    MasterDataImportDialog(MasterDataImport::Kind kind, QWidget *owner = nullptr);

    /// Adds "导入…" to a master-data window's toolbar (before 关闭); after an import the
    /// window's list is read again.
    static QAction *addImportAction(TfrmInfoBase *window, MasterDataImport::Kind kind);

    /// Reads and checks a file; the report is shown and "导入" enabled when there is something
    /// to store and no problem.
    void checkFile(const QString &path);
    const MasterDataImport::Report &report() const { return m_report; }

    QLabel *lblFile;
    QTableWidget *grdPreview;
    QPlainTextEdit *memReport;

    /// Rows of the file the preview shows.
    static constexpr int kPreviewRows = 20;
    QPushButton *btnChoose, *btnImport, *btnClose;

    void btnChooseClick();
    void btnImportClick();

protected:
    /// The open dialog for the CSV file; empty when cancelled. Tests replace it.
    virtual QString chooseFile();

private:
    void showPreview();

    MasterDataImport::Kind m_kind;
    QString m_path;
    QByteArray m_bytes;
    MasterDataImport::Report m_report;
};

} // namespace shd
