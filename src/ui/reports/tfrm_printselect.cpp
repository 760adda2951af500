/*
 * Lists the delivery-note templates in code order and previews the caller's note through the
 * chosen one. 打印 and a double-click on a row both run btnPrintClick inside runGuarded. The list is
 * re-read on every show, and 打印 is enabled only while the grid has rows. The note itself is held
 * by the NoteTemplatePrinter, set through setNoteDatasets or setNoteId.
 */
#include "tfrm_printselect.h"

#include "notetemplateprinter.h"

#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "data/database.h"
#include "report/templatestore.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tfrm_printselect::Tfrm_printselect(QWidget *parent)
    : TfrmBase(parent)
    , m_printer(new NoteTemplatePrinter(this))
{
    setObjectName(u"frm_printselect"_s);
    setWindowTitle(u"送货单打印"_s);
    resize(360, 300);
    auto *layout = new QVBoxLayout(this);
    DBGrid1 = NoteTemplatePrinter::makeGrid(this);
    layout->addWidget(DBGrid1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = plainButton(u"btnPrint"_s, u"打印"_s, this);
    btnClose = plainButton(u"btnClose"_s, u"关闭"_s, this);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    setCancelButton(btnClose);
    connect(btnPrint, &QPushButton::clicked, this, [this] { runGuarded([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // A double-click on a row prints just as the button does.
    connect(DBGrid1, &QTableWidget::doubleClicked, this, [this] { runGuarded([this] { btnPrintClick(); }); });
    updateButtons();
}

void Tfrm_printselect::setNoteDatasets(Dataset *master, Dataset *detail) { m_printer->setNoteDatasets(master, detail); }

void Tfrm_printselect::setNoteId(qint64 noteId) { m_printer->setNoteId(noteId); }

void Tfrm_printselect::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    refreshList();
}

void Tfrm_printselect::refreshList()
{
    bool ok = false;
    report::TemplateStore store(*Database::current());
    // Listed by code, where the design form lists by id.
    const auto rows = store.list(report::TemplateStore::Order::ByCode, &ok);
    if (ok)
        NoteTemplatePrinter::fillGrid(DBGrid1, rows);
    updateButtons();
}

// Enabled by the row count, not the selection, so btnPrintClick still checks for a selected id.
void Tfrm_printselect::updateButtons() { btnPrint->setEnabled(DBGrid1->rowCount() > 0); }

void Tfrm_printselect::btnPrintClick()
{
    const qint64 id = NoteTemplatePrinter::currentId(DBGrid1);
    if (!id)
        return;
    report::TemplateStore store(*Database::current());
    const auto row = store.find(id);
    // If the template was deleted after the list was read, the list is re-read and nothing is
    // printed.
    if (!row) {
        refreshList();
        return;
    }
    m_printer->preview(store.layout(id), row->name, this);
}

} // namespace shd
