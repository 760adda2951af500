#pragma once

#include "forms/tfrmbase.h"

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace shd {

namespace report {
class ReportDesigner;
}

class Dataset;
class NoteTemplatePrinter;

/// "自定义打印模板": keeps the delivery-note templates (rows of treportfile in creation order):
/// new, rename, delete, set as default, import from and export to a file, preview the caller's
/// note through a template, and design it. Commands that work on a template are off while the
/// list is empty.
class Tfrm_printDesgin : public TfrmBase
{
    Q_OBJECT
public:
    explicit Tfrm_printDesgin(QWidget *parent = nullptr);

    void setNoteDatasets(Dataset *master, Dataset *detail);
    void setNoteId(qint64 noteId);

    void refreshList();
    /// The id of the selected template, or 0.
    qint64 currentId() const;

    void btnNewClick();
    void btnSaveClick();
    void btnCancelNewClick();
    void btnRenameClick();
    void btnRenameOkClick();
    void btnRenameCancelClick();
    void btnDeleteClick();
    void btnDefaultClick();
    void btnImportClick();
    void btnExportClick();
    void btnPreviewClick();
    void btnDesignClick();

    /// The file dialogs; tests put their own answer here. An empty answer is a cancel.
    std::function<QString()> chooseImportFile;
    std::function<QString()> chooseExportFile;
    /// Runs the designer modally (tests drive it and close it themselves).
    std::function<void(report::ReportDesigner *)> runDesigner;

    QTableWidget *DBGrid1 = nullptr;
    QPushButton *btnNew = nullptr, *btnRename = nullptr, *btnDelete = nullptr, *btnDefault = nullptr;
    QPushButton *btnImport = nullptr, *btnExport = nullptr, *btnPreview = nullptr, *btnDesign = nullptr;
    QPushButton *btnClose = nullptr;
    QGroupBox *pnlNew = nullptr;
    QLineEdit *edtName = nullptr, *edtNotes = nullptr;
    QPushButton *btnSave = nullptr, *btnCancelNew = nullptr;
    QGroupBox *grpRename = nullptr;
    QLineEdit *edtNewName = nullptr;
    QPushButton *btnRenameOk = nullptr, *btnRenameCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();
    void connectButton(QPushButton *b, void (Tfrm_printDesgin::*handler)());
    NoteTemplatePrinter *m_printer;
};

} // namespace shd
