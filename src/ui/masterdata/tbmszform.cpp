/*
 * Salesman list window: a grid over the Qdepartment dataset, a search bar that re-runs its query
 * with code and name filters, and toolbar buttons to add, edit and delete. Qdepartment is the
 * shared data module's dataset when there is one, otherwise a dataset of this window's own built
 * from SellerQuery::listSql. Adding and editing go through a modal Tbmszeditform on the same
 * dataset, and editing puts the dataset into edit state first. Every action starts with
 * ensureOpen, which opens the dataset on demand and reports a failure.
 */
#include "tbmszform.h"

#include "tbmszeditform.h"

#include "forms/datagrid.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"

#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "masterdata/sellerquery.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tbmszform::Tbmszform(QWidget *parent)
    : Tbaseform(parent)
{
    setObjectName(u"bmszform"_s);
    setWindowTitle(u"业务员资料"_s);
    // Centred on the main window rather than maximised.
    setWindowState(Qt::WindowNoState);
    resize(720, 480);

    // With a data module the dataset is shared and not owned here; otherwise it is parented to
    // this window.
    if (TDM *dm = TDM::instance()) {
        Qdepartment = dm->Qdepartment;
    } else {
        Qdepartment = new Dataset(Database::current(), this);
        Qdepartment->setObjectName(u"Qdepartment"_s);
        Qdepartment->setSql(SellerQuery::listSql());
    }

    // 查询 and 打印 take no part here.
    for (QAction *a : ToolBar1->actions()) {
        QWidget *w = ToolBar1->widgetForAction(a);
        // Hiding the action hides its tool button as well, so those two buttons disappear from the
        // toolbar.
        if (w == ToolButton6 || w == ToolButton5)
            a->setVisible(false);
    }
    ToolButton1->setToolTip(u"增加"_s);

    pnlSearch = new QFrame(Panel1);
    pnlSearch->setObjectName(u"pnlSearch"_s);
    pnlSearch->setFrameShape(QFrame::StyledPanel);
    edtCode = new QLineEdit(pnlSearch);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(pnlSearch);
    edtName->setObjectName(u"edtName"_s);
    btnSearch = plainButton(u"btnSearch"_s, u"查询"_s, pnlSearch);
    auto *s = new QHBoxLayout(pnlSearch);
    s->addWidget(new QLabel(u"编码:"_s, pnlSearch));
    s->addWidget(edtCode);
    s->addSpacing(12);
    s->addWidget(new QLabel(u"名称:"_s, pnlSearch));
    s->addWidget(edtName);
    s->addSpacing(12);
    s->addWidget(btnSearch);
    s->addStretch(1);
    // Panel1's layout is taken to be a QVBoxLayout; index 0 puts the search bar above the grid.
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, pnlSearch);

    dxDBGrid1->setDataset(Qdepartment);
    dxDBGrid1->setColumns({{u"fcode"_s, u"编码"_s, 14}, {u"fname"_s, u"名称"_s, 20}, {u"fnotes"_s, u"备注"_s, 40}});

    connect(ToolButton1, &QToolButton::clicked, this, &Tbmszform::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &Tbmszform::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &Tbmszform::ToolButton3Click);
    connect(btnSearch, &QPushButton::clicked, this, &Tbmszform::btnSearchClick);
    connect(edtCode, &QLineEdit::returnPressed, this, &Tbmszform::btnSearchClick);
    connect(edtName, &QLineEdit::returnPressed, this, &Tbmszform::btnSearchClick);
    // Activating a grid row opens it for editing, the same as ToolButton2.
    connect(dxDBGrid1, &DataGrid::rowActivated, this, &Tbmszform::ToolButton2Click);
}

bool Tbmszform::ensureOpen()
{
    // An already active dataset gives no message; a failed open shows lastError and returns false
    // so callers stop.
    if (Qdepartment->isActive() || Qdepartment->open())
        return true;
    Prompter::error(u"操作失败！"_s + Qdepartment->lastError().text(), this);
    return false;
}

void Tbmszform::showEvent(QShowEvent *event)
{
    // m_placed limits the placement to the first show; later shows keep wherever the window was
    // moved.
    if (!m_placed) {
        // Centred on the window it was opened from (the main window), else on the screen.
        m_placed = true;
        QWidget *from = QApplication::activeWindow();
        // The window active at first show is used unless it is this window or there is none; then
        // the screen's available area is used, and an invalid area leaves the position alone.
        const QRect area = from && from != this ? from->frameGeometry()
                                                : (screen() ? screen()->availableGeometry() : QRect());
        if (area.isValid())
            move(area.center() - rect().center());
    }
    Tbaseform::showEvent(event);
    // The dataset is opened after the base's showEvent, on every show.
    ensureOpen();
}

void Tbmszform::execEditForm(Tbmszeditform *form)
{
    // exec() runs the form modally; the callers set WA_DeleteOnClose, so the form is deleted once
    // it closes.
    form->exec();
}

void Tbmszform::ToolButton1Click()
{
    if (!ensureOpen())
        return;
    editForm = new Tbmszeditform(Qdepartment, Tbmszeditform::AddMode, this);
    editForm->setAttribute(Qt::WA_DeleteOnClose, true);
    execEditForm(editForm);
}

void Tbmszform::ToolButton2Click()
{
    if (!ensureOpen() || Qdepartment->currentRow() < 0)
        return;
    // The edit state begins here, before the form opens; if the form is left with 退出 and no save,
    // the edit stays open.
    if (!Qdepartment->isEditing() && !Qdepartment->edit())
        return;
    editForm = new Tbmszeditform(Qdepartment, Tbmszeditform::EditMode, this);
    editForm->setAttribute(Qt::WA_DeleteOnClose, true);
    execEditForm(editForm);
}

void Tbmszform::ToolButton3Click()
{
    if (!ensureOpen() || Qdepartment->currentRow() < 0)
        return;
    // The question is built from the current row's name.
    const QString question = SellerQuery::deleteQuestion(Qdepartment->text(u"fname"_s));
    if (Prompter::instance().ask(this, question, u"提示"_s, Prompter::Question, Prompter::Ok | Prompter::Cancel,
                                 Prompter::Ok)
        != Prompter::Ok)
        return;
    if (Qdepartment->isEditing())
        Qdepartment->cancel(); // an edit left open by 退出 goes with the row
    // A failed delete is reported with the dataset's last error.
    if (!Qdepartment->remove())
        Prompter::error(u"删除失败!"_s + Qdepartment->lastError().text(), this);
}

void Tbmszform::btnSearchClick()
{
    // An edit still open is cancelled first, so unsaved values are discarded before the query
    // changes.
    if (Qdepartment->isEditing())
        Qdepartment->cancel();
    // The query is changed while the dataset is closed, and ensureOpen then runs it with the new
    // filters.
    Qdepartment->close();
    SellerQuery::applySearch(*Qdepartment, edtCode->text(), edtName->text());
    ensureOpen();
}

} // namespace shd
