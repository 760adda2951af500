/*
 * Keeps the delivery-note templates held by report::TemplateStore: a grid lists them, side buttons
 * act on the selected row, and two hidden panels collect a new template's name and notes or a new
 * name. Every button handler is wrapped in runGuarded, and handlers report a failed store call by
 * throwing FormError with the store's error text. Each command opens a fresh TemplateStore on the
 * current database and acts on the id from currentId(). Commands that change rows then call
 * refreshList(), so the grid and the enabled buttons match what is stored. Previews and the
 * designer go through the NoteTemplatePrinter, which holds the note given by setNoteDatasets or
 * setNoteId.
 */
#include "tfrm_printdesgin.h"

#include "notetemplateprinter.h"

#include "data/database.h"
#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "report/templatestore.h"
#include "report/ui/reportdesigner.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tfrm_printDesgin::Tfrm_printDesgin(QWidget *parent)
    : TfrmBase(parent)
    , m_printer(new NoteTemplatePrinter(this))
{
    setObjectName(u"frm_printDesgin"_s);
    setWindowTitle(u"自定义打印模板"_s);
    resize(560, 420);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The grid comes from NoteTemplatePrinter, as in the print-select form; stretch factor 1 gives
    // it the spare width beside the button column.
    DBGrid1 = NoteTemplatePrinter::makeGrid(this);
    top->addWidget(DBGrid1, 1);
    auto *side = new QVBoxLayout;
    btnNew = plainButton(u"btnNew"_s, u"新建模板"_s, this);
    btnRename = plainButton(u"btnRename"_s, u"修改名称"_s, this);
    btnDelete = plainButton(u"btnDelete"_s, u"删除模板"_s, this);
    btnDefault = plainButton(u"btnDefault"_s, u"设为默认"_s, this);
    btnImport = plainButton(u"btnImport"_s, u"导入模板"_s, this);
    btnExport = plainButton(u"btnExport"_s, u"导出模板"_s, this);
    btnPreview = plainButton(u"btnPreview"_s, u"打印预览"_s, this);
    btnDesign = plainButton(u"btnDesign"_s, u"设计模板"_s, this);
    btnClose = plainButton(u"btnClose"_s, u"关闭"_s, this);
    // Close is left out of this loop so it can sit below the stretch, at the bottom of the column.
    for (QPushButton *b : {btnNew, btnRename, btnDelete, btnDefault, btnImport, btnExport, btnPreview, btnDesign})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btnClose);
    top->addLayout(side);
    outer->addLayout(top, 1);

    // The new-template panel starts hidden; btnNewClick shows it, and a successful btnSaveClick or
    // btnCancelNewClick hides it.
    pnlNew = new QGroupBox(this);
    pnlNew->setObjectName(u"pnlNew"_s);
    auto *nf = new QFormLayout(pnlNew);
    edtName = new QLineEdit(pnlNew);
    edtName->setObjectName(u"edtName"_s);
    // New and renamed names share the same cap, report::TemplateStore::MaxNameLength.
    edtName->setMaxLength(report::TemplateStore::MaxNameLength);
    edtNotes = new QLineEdit(pnlNew);
    edtNotes->setObjectName(u"edtNotes"_s);
    edtNotes->setMaxLength(200);
    nf->addRow(u"报表模板名称:"_s, edtName);
    nf->addRow(u"报表模板说明:"_s, edtNotes);
    auto *nb = new QHBoxLayout;
    nb->addStretch();
    btnSave = plainButton(u"btnSave"_s, u"保存模板"_s, pnlNew);
    btnCancelNew = plainButton(u"btnCancelNew"_s, u"取消新增"_s, pnlNew);
    nb->addWidget(btnSave);
    nb->addWidget(btnCancelNew);
    nf->addRow(nb);
    outer->addWidget(pnlNew);
    pnlNew->hide();

    // The rename group starts hidden; btnRenameClick shows it with the selected name filled in.
    grpRename = new QGroupBox(u"修改打印模板名称"_s, this);
    grpRename->setObjectName(u"grpRename"_s);
    auto *rf = new QHBoxLayout(grpRename);
    rf->addWidget(new QLabel(u"请输入新的模板名称"_s, grpRename));
    edtNewName = new QLineEdit(grpRename);
    edtNewName->setObjectName(u"edtNewName"_s);
    edtNewName->setMaxLength(report::TemplateStore::MaxNameLength);
    rf->addWidget(edtNewName, 1);
    btnRenameOk = plainButton(u"btnRenameOk"_s, u"确定"_s, grpRename);
    btnRenameCancel = plainButton(u"btnRenameCancel"_s, u"取消"_s, grpRename);
    rf->addWidget(btnRenameOk);
    rf->addWidget(btnRenameCancel);
    outer->addWidget(grpRename);
    grpRename->hide();

    setCancelButton(btnClose);
    // Every command goes through connectButton, so each one runs inside runGuarded.
    connectButton(btnNew, &Tfrm_printDesgin::btnNewClick);
    connectButton(btnSave, &Tfrm_printDesgin::btnSaveClick);
    connectButton(btnCancelNew, &Tfrm_printDesgin::btnCancelNewClick);
    connectButton(btnRename, &Tfrm_printDesgin::btnRenameClick);
    connectButton(btnRenameOk, &Tfrm_printDesgin::btnRenameOkClick);
    connectButton(btnRenameCancel, &Tfrm_printDesgin::btnRenameCancelClick);
    connectButton(btnDelete, &Tfrm_printDesgin::btnDeleteClick);
    connectButton(btnDefault, &Tfrm_printDesgin::btnDefaultClick);
    connectButton(btnImport, &Tfrm_printDesgin::btnImportClick);
    connectButton(btnExport, &Tfrm_printDesgin::btnExportClick);
    connectButton(btnPreview, &Tfrm_printDesgin::btnPreviewClick);
    connectButton(btnDesign, &Tfrm_printDesgin::btnDesignClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Moving the selection re-evaluates which commands are enabled.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, &Tfrm_printDesgin::updateButtons);

    // The dialogs and the designer run through these replaceable members; the export dialog
    // filters for .rmf files.
    chooseImportFile = [this] { return QFileDialog::getOpenFileName(this, u"导入模板"_s); };
    chooseExportFile = [this] {
        return QFileDialog::getSaveFileName(this, u"导出模板"_s, QString(), u"打印模板文件(*.rmf)"_s);
    };
    runDesigner = [](report::ReportDesigner *d) { d->exec(); };
    // Sets the buttons for the grid as built, before the first refreshList runs on show.
    updateButtons();
}

void Tfrm_printDesgin::connectButton(QPushButton *b, void (Tfrm_printDesgin::*handler)())
{
    // The lambda captures the pointer-to-member by value and calls it on this inside runGuarded.
    connect(b, &QPushButton::clicked, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

void Tfrm_printDesgin::setNoteDatasets(Dataset *master, Dataset *detail) { m_printer->setNoteDatasets(master, detail); }

void Tfrm_printDesgin::setNoteId(qint64 noteId) { m_printer->setNoteId(noteId); }

void Tfrm_printDesgin::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Each show re-reads the list, so the grid is current every time the form is opened.
    refreshList();
}

// 0 means no row is selected.
qint64 Tfrm_printDesgin::currentId() const { return NoteTemplatePrinter::currentId(DBGrid1); }

void Tfrm_printDesgin::refreshList()
{
    bool ok = false;
    report::TemplateStore store(*Database::current());
    const auto rows = store.list(report::TemplateStore::Order::ById, &ok);
    // If listing fails, ok stays false and the grid keeps its earlier rows; the buttons are still
    // re-evaluated.
    if (ok)
        NoteTemplatePrinter::fillGrid(DBGrid1, rows);
    updateButtons();
}

void Tfrm_printDesgin::updateButtons()
{
    // Nothing that works on "the selected template" may run without one: it would write a row
    // that nobody asked for.
    const bool has = currentId() != 0;
    for (QPushButton *b : {btnRename, btnDelete, btnDefault, btnImport, btnExport, btnPreview, btnDesign})
        b->setEnabled(has);
    // btnRenameOk lives in the rename group, not the side column, so it is switched on its own.
    btnRenameOk->setEnabled(has);
}

void Tfrm_printDesgin::btnNewClick()
{
    // Starts with empty fields and hides the rename group, so only one editor shows at a time.
    edtName->clear();
    edtNotes->clear();
    grpRename->hide();
    pnlNew->show();
    edtName->setFocus();
}

void Tfrm_printDesgin::btnSaveClick()
{
    // A blank or whitespace-only name is refused before the store is touched; the name that is
    // saved is the untrimmed text.
    if (edtName->text().trimmed().isEmpty()) {
        Prompter::inform(u"请输入报表模板名称!"_s, this);
        edtName->setFocus();
        return;
    }
    report::TemplateStore store(*Database::current());
    QString error;
    // create returns the new row's id, or 0 with the reason in error.
    const qint64 id = store.create(edtName->text(), edtNotes->text(), &error);
    if (!id)
        throw FormError(error);
    // These lines run only after a successful create, so after a failure the panel stays open with
    // the typed values.
    pnlNew->hide();
    edtName->clear();
    edtNotes->clear();
    refreshList();
    // Selects the new row by matching the id kept under Qt::UserRole in column 0; if no row
    // matches, the selection stays as refreshList left it.
    for (int r = 0; r < DBGrid1->rowCount(); ++r)
        if (DBGrid1->item(r, 0)->data(Qt::UserRole).toLongLong() == id)
            DBGrid1->setCurrentCell(r, 0);
}

void Tfrm_printDesgin::btnCancelNewClick() { pnlNew->hide(); }

void Tfrm_printDesgin::btnRenameClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    pnlNew->hide();
    // Prefills the new name from the selected row's column-0 text, trimmed, and hides the
    // new-template panel first.
    edtNewName->setText(DBGrid1->item(DBGrid1->currentRow(), 0)->text().trimmed());
    grpRename->show();
    edtNewName->setFocus();
}

void Tfrm_printDesgin::btnRenameOkClick()
{
    if (edtNewName->text().trimmed().isEmpty()) {
        Prompter::inform(u"请输入报表模板名称!"_s, this);
        edtNewName->setFocus();
        return;
    }
    // The id is read again at confirm time, so the rename applies to the row selected now, not the
    // one selected when the group was opened.
    const qint64 id = currentId();
    if (!id)
        return;
    report::TemplateStore store(*Database::current());
    QString error;
    if (!store.rename(id, edtNewName->text(), &error))
        throw FormError(error);
    // When the store fails, the throw skips this, so the group stays open.
    grpRename->hide();
    refreshList();
}

void Tfrm_printDesgin::btnRenameCancelClick() { grpRename->hide(); }

void Tfrm_printDesgin::btnDeleteClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    // Cancel is the default answer, and anything other than Ok leaves the template in place.
    if (Prompter::instance().ask(this, u"您真的要删除吗!"_s, QString(), Prompter::Warning,
                                 Prompter::Ok | Prompter::Cancel, Prompter::Cancel)
        != Prompter::Ok)
        return;
    report::TemplateStore store(*Database::current());
    QString error;
    if (!store.remove(id, &error))
        throw FormError(error);
    refreshList();
}

void Tfrm_printDesgin::btnDefaultClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    report::TemplateStore store(*Database::current());
    QString error;
    if (!store.setDefault(id, &error))
        throw FormError(error);
    // Re-reads the rows so the grid shows the new default.
    refreshList();
}

void Tfrm_printDesgin::btnImportClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    // An empty path from chooseImportFile is a cancel, so nothing is written.
    const QString file = chooseImportFile();
    if (file.isEmpty())
        return;
    report::TemplateStore store(*Database::current());
    QString error;
    if (!store.importFile(id, file, &error))
        throw FormError(error);
    refreshList();
    // Shown only after the store reports success.
    Prompter::inform(u"导入成功!"_s, this);
}

void Tfrm_printDesgin::btnExportClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    const QString file = chooseExportFile();
    if (file.isEmpty())
        return;
    report::TemplateStore store(*Database::current());
    QString error;
    // No refresh follows, since exporting does not change the stored rows.
    if (!store.exportFile(id, file, nullptr, &error))
        throw FormError(error);
}

void Tfrm_printDesgin::btnPreviewClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    report::TemplateStore store(*Database::current());
    // The row is looked up again; if it is gone, no preview is shown.
    const auto row = store.find(id);
    if (row)
        m_printer->preview(store.layout(id), row->name, this);
}

void Tfrm_printDesgin::btnDesignClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    report::TemplateStore store(*Database::current());
    const auto row = store.find(id);
    if (!row)
        return;
    report::ReportDesigner designer(this);
    QString error;
    // A layout that fails to load is reported, but the designer still opens with what loaded.
    if (!designer.loadTemplate(store.layout(id), &error))
        Prompter::error(u"打印模板有误：%1"_s.arg(error), this);
    designer.setWindowTitle(u"设计模板 - "_s + row->name.trimmed());
    // The designer's data sources come from the printer's fields for the note.
    designer.setDataSources(m_printer->fieldSources());
    // The designer's save writes the row's layout; flastdate stays as it was.
    designer.setSaveHandler([id](const QByteArray &bytes, QString *err) {
        // Each save opens its own store on the current database.
        report::TemplateStore s(*Database::current());
        return s.storeLayout(id, bytes, false, err);
    });
    // The name is copied so the preview lambda holds its own title, untrimmed, unlike the window
    // title.
    const QString title = row->name;
    designer.setPreviewHandler([this, title](const QByteArray &bytes, QWidget *parent) {
        m_printer->preview(bytes, title, parent);
    });
    // The designer, a local, must be run to completion here, because its handlers capture this and
    // id and it is destroyed when the method returns.
    runDesigner(&designer);
}

} // namespace shd
