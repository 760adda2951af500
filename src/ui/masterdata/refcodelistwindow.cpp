#include "refcodelistwindow.h"

#include "forms/formparts.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/formerror.h"
#include "forms/prompter.h"

#include "data/dataset.h"
#include "masterdata/refcodelist.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

RefCodeListWindow::RefCodeListWindow(const QString &domainNo, const QList<GridColumn> &columns, QWidget *owner)
    : TfrmLookupBase(owner)
    , m_domainNo(domainNo)
{
    // A window beside the main window or the editor, not a modal dialog.
    setWindowModality(Qt::NonModal);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(649, 416);

    QMaster = new Dataset(this);
    QMaster->setObjectName(u"QMaster"_s);
    RefCodeList::applyTo(*QMaster, domainNo);
    RefCodeList::setNewRowDomain(*QMaster, domainNo);
    QMaster->onPostError = [this](const DbError &e) { Prompter::error(u"存盘失败!"_s + e.text(), this); };
    QMaster->onDeleteError = [this](const DbError &e) { Prompter::error(u"删除失败!"_s + e.text(), this); };

    auto action = [this](const QString &name, const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        auto *a = new QAction(FormParts::standardIcon(style(), icon), caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    acAdd = action(u"acAdd"_s, u"增加"_s, u"增加"_s, QStyle::SP_FileIcon);
    acDelete = action(u"acDelete"_s, u"删除"_s, u"删除"_s, QStyle::SP_TrashIcon);
    acSave = action(u"acSave"_s, u"保存"_s, u"保存"_s, QStyle::SP_DialogSaveButton);
    acRefresh = action(u"acRefresh"_s, u"刷新"_s, u"刷新"_s, QStyle::SP_BrowserReload);
    acClose = action(u"acClose"_s, u"关闭"_s, u"退出窗口"_s, QStyle::SP_DialogCloseButton);
    bindAction(acAdd, [this] { acAddExecute(); });
    bindAction(acDelete, [this] { acDeleteExecute(); });
    bindAction(acSave, [this] { acSaveExecute(); });
    bindAction(acRefresh, [this] { acRefreshExecute(); });
    connect(acClose, &QAction::triggered, this, &QWidget::close);

    ToolBar1 = new QToolBar(Panel1);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->addAction(acAdd);
    ToolBar1->addAction(acDelete);
    ToolBar1->addAction(acSave);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acRefresh);
    ToolBar1->addSeparator();
    ToolBar1->addAction(acClose);

    DBGridEh1 = new DataGrid(Panel1);
    DBGridEh1->setObjectName(u"DBGridEh1"_s);
    DBGridEh1->setGroupPanelVisible(false);
    DBGridEh1->setDataset(QMaster);
    QList<GridColumn> cols = columns;
    for (GridColumn &c : cols)
        c.readOnly = false;
    if (!cols.isEmpty())
        cols.first().footer = GridColumn::FooterCount;
    DBGridEh1->setColumns(cols);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setEditable(true);
    // Typing into a cell starts the row's edit; the row is written when the cursor leaves it.
    DBGridEh1->model()->setAutoEdit(true);
    // Enter moves to the next cell, from the last cell of the last row to a new row; Insert
    // adds a row, Ctrl+Del deletes one (with its question).
    DBGridEh1->setKeyboardEntry(true);
    connect(DBGridEh1, &DataGrid::newLineRequested, this, [this] { runGuarded([this] { acAddExecute(); }); });
    connect(DBGridEh1, &DataGrid::deleteLineRequested, this, [this] { runGuarded([this] { acDeleteExecute(); }); });

    auto *l = new QVBoxLayout(Panel1);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ToolBar1);
    l->addWidget(DBGridEh1, 1);
    Panel1->setFrameShape(QFrame::NoFrame);

    // The base's OK and Clear ("全不选") take no part here; its Cancel closes the window (Esc).
    bitbtnOk->hide();
    bitbtnOk->setDefault(false);
    bitbtnClear->setText(u"全不选"_s);
    bitbtnClear->hide();
    bitbtnClose->disconnect(this);
    connect(bitbtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void RefCodeListWindow::FormCreate()
{
    if (!QMaster->isActive() && !QMaster->open())
        Prompter::error(u"操作失败！"_s + QMaster->lastError().text(), this);
}

void RefCodeListWindow::showEvent(QShowEvent *event)
{
    TfrmLookupBase::showEvent(event);
    if (!QMaster->isActive() && !QMaster->open())
        Prompter::error(u"操作失败！"_s + QMaster->lastError().text(), this);
}

void RefCodeListWindow::acAddExecute()
{
    DBGridEh1->commitEdit();
    if (!QMaster->isActive() && !QMaster->open())
        throw FormError(u"操作失败！"_s + QMaster->lastError().text());
    if (!QMaster->append())
        return;
    QTableView *view = DBGridEh1->tableView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(QMaster->currentRow(), 0));
}

void RefCodeListWindow::acDeleteExecute()
{
    DBGridEh1->commitEdit();
    if (!QMaster->isActive() || QMaster->currentRow() < 0)
        return;
    const QString question = RefCodeList::deleteQuestion(QMaster->text(u"low_value"_s));
    if (Prompter::instance().ask(this, question, u"提示"_s, Prompter::Question, Prompter::Ok | Prompter::Cancel,
                                 Prompter::Ok)
        != Prompter::Ok)
        return;
    if (QMaster->state() == Dataset::Insert) {
        QMaster->cancel(); // a row never written has nothing to delete
        return;
    }
    if (QMaster->isEditing())
        QMaster->cancel();
    QMaster->remove();
}

void RefCodeListWindow::acSaveExecute()
{
    DBGridEh1->commitEdit();
    if (QMaster->isEditing())
        QMaster->post();
}

void RefCodeListWindow::acRefreshExecute()
{
    DBGridEh1->commitEdit();
    if (QMaster->isEditing() && !QMaster->post())
        return; // the row stays as typed; the error box has told why
    const bool ok = QMaster->isActive() ? QMaster->refresh() : QMaster->open();
    if (!ok)
        throw FormError(u"操作失败！"_s + QMaster->lastError().text());
}

bool RefCodeListWindow::FormCloseQuery()
{
    // What is typed in the grid is written like on leaving the row; a row that cannot be
    // written keeps the window open with the row as typed.
    DBGridEh1->commitEdit();
    if (QMaster->isEditing())
        return QMaster->post();
    return true;
}

void RefCodeListWindow::FormClose(CloseAction &action)
{
    if (RefCodeList::takeCallerMarker())
        Q_EMIT callerListChanged(m_domainNo);
    // Each opening makes a new window: this one is done with.
    action = caFree;
}

} // namespace shd
