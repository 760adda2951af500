#pragma once

#include "forms/tfrmbase.h"

class QPushButton;
class QTableWidget;

namespace shd {

class Dataset;
class NoteTemplatePrinter;

/// "送货单打印": every delivery-note template, in code order, with its default mark; "打印"
/// previews the note the caller hands over through the chosen template. The note's state is
/// not touched.
class Tfrm_printselect : public TfrmBase
{
    Q_OBJECT
public:
    explicit Tfrm_printselect(QWidget *parent = nullptr);

    /// The note to print: the delivery-note editor's header and line datasets.
    void setNoteDatasets(Dataset *master, Dataset *detail);
    /// The note to print, by internal id, read from the database.
    void setNoteId(qint64 noteId);

    /// Re-reads the template list.
    void refreshList();
    void btnPrintClick();

    QTableWidget *DBGrid1 = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();
    NoteTemplatePrinter *m_printer;
};

} // namespace shd
