/*
 * Runs a window that maintains one table's records: toolbar actions call virtual handlers that act
 * on the current-record dataset QBaseInfo, and dsBaseInfoStateChange re-enables the actions on
 * each state or data change. After setRecordList, a grid over the ResultSet QBaseList picks the
 * record: moving the grid's cursor opens QBaseInfo by key, and m_syncingList stops the window's
 * own cursor moves from doing the same. A save or delete begins a transaction in the before-hook
 * and commits it in the after-hook; the list is then read again at once, or, through
 * ListCommitWatch, only when an outer transaction commits. Closing asks whether an open edit
 * should be saved.
 */
#include "tfrminfobase.h"

#include "formparts.h"
#include "datagrid.h"
#include "fieldbinder.h"
#include "finddialog.h"
#include "formerror.h"
#include "prompter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/masterdatanotifier.h"
#include "data/resultset.h"
#include "data/transactionlistener.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace shd {

TfrmInfoBase::TfrmInfoBase(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(u"资料维护的基类"_s);

    // makeAction also adds each action to the window itself, so its window-wide shortcut works
    // wherever focus is, even though the toolbar buttons never take focus.
    acNew = makeAction(u"acNew"_s, u"新增"_s, QKeySequence(Qt::CTRL | Qt::Key_Insert), QStyle::SP_FileIcon);
    acModify = makeAction(u"acModify"_s, u"编辑"_s, QKeySequence(Qt::CTRL | Qt::Key_E),
                          QStyle::SP_FileDialogDetailedView);
    acDelete = makeAction(u"acDelete"_s, u"删除"_s, QKeySequence(Qt::CTRL | Qt::Key_Delete), QStyle::SP_TrashIcon);
    acFirst = makeAction(u"acFirst"_s, u"首条"_s, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(u"acPrior"_s, u"上条"_s, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward);
    acNext = makeAction(u"acNext"_s, u"下条"_s, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward);
    acLast = makeAction(u"acLast"_s, u"末条"_s, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward);
    acSave = makeAction(u"acSave"_s, u"保存"_s, QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton);
    acCancel = makeAction(u"acCancel"_s, u"取消"_s, QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                          QStyle::SP_DialogCancelButton);
    acFind = makeAction(u"acFind"_s, u"查找"_s, QKeySequence(Qt::CTRL | Qt::Key_F), QStyle::SP_FileDialogContentsView);
    acFilter = makeAction(u"acFilter"_s, u"过滤"_s, QKeySequence(), QStyle::SP_FileDialogListView);
    acPrint = makeAction(u"acPrint"_s, u"打印"_s, QKeySequence(Qt::CTRL | Qt::Key_P), -1);
    acExit = makeAction(u"acExit"_s, u"关闭"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton);
    // acFilter gets a button but no handler binding here and starts hidden; dsBaseInfoStateChange
    // still sets whether it is enabled.
    acFilter->setVisible(false);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(u"ToolBar"_s);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    // widgetForAction returns the button the toolbar made for the action; with NoFocus, a click
    // leaves keyboard focus in the control being typed in.
    auto add = [this](QAction *a, const QString &name) {
        ToolBar->addAction(a);
        auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(a));
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(33, 36);
        return b;
    };
    tbtNew = add(acNew, u"tbtNew"_s);
    tbtModify = add(acModify, u"tbtModify"_s);
    tbtDelete = add(acDelete, u"tbtDelete"_s);
    ToolBar->addSeparator();
    tbtFirst = add(acFirst, u"tbtFirst"_s);
    tbtPrior = add(acPrior, u"tbtPrior"_s);
    tbtNext = add(acNext, u"tbtNext"_s);
    tbtLast = add(acLast, u"tbtLast"_s);
    ToolBar->addSeparator();
    tbtSave = add(acSave, u"tbtSave"_s);
    tbtCancel = add(acCancel, u"tbtCancel"_s);
    tbtFind = add(acFind, u"tbtFind"_s);
    tbtFilter = add(acFilter, u"tbtFilter"_s);
    ToolBar->addSeparator();
    tbtExit = add(acExit, u"tbtExit"_s);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(u"pnlClient"_s);
    // The toolbar sits on top and pnlClient, with stretch 1, takes all the remaining height.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(pnlClient, 1);

    // Each binding calls the virtual handler, so a descendant's redefinition is what the button
    // and the shortcut reach.
    bindAction(acNew, [this] { acNewExecute(); });
    bindAction(acModify, [this] { acModifyExecute(); });
    bindAction(acDelete, [this] { acDeleteExecute(); });
    bindAction(acSave, [this] { acSaveExecute(); });
    bindAction(acCancel, [this] { acCancelExecute(); });
    bindAction(acFirst, [this] { acFirstExecute(); });
    bindAction(acPrior, [this] { acPriorExecute(); });
    bindAction(acNext, [this] { acNextExecute(); });
    bindAction(acLast, [this] { acLastExecute(); });
    bindAction(acFind, [this] { acFindExecute(); });
    bindAction(acExit, [this] { acExitExecute(); });

    // The dataset works on the shared connection (Database::current()).
    QBaseInfo = new Dataset(this);
    QBaseInfo->setObjectName(u"QBaseInfo"_s);
    QIsUnique = new Dataset(this);
    QIsUnique->setObjectName(u"QIsUnique"_s);
    // hookDataset reads QBaseInfo, so it must run after that dataset exists; QIsUnique gets no
    // hooks.
    hookDataset();
}

// Tells the window when the transaction a record was written in ends: the list is read again
// only once the write is committed (a rolled-back save leaves the list as it was).
class TfrmInfoBase::ListCommitWatch : public TransactionListener
{
public:
    explicit ListCommitWatch(TfrmInfoBase *window)
        : m_window(window)
    {
    }
    // transactionEnded clears m_db, so only a watch still enlisted withdraws itself when the
    // window is destroyed.
    ~ListCommitWatch()
    {
        if (m_db)
            m_db->withdraw(this);
    }
    // Called by listWritten when a record was written inside an open transaction; the reread then
    // waits for transactionEnded.
    void watch(Database *db)
    {
        m_db = db;
        db->enlist(this);
    }
    void transactionEnded(bool committed) override
    {
        m_db = nullptr;
        // On a rollback the remembered deleted row is dropped, so a later reread does not place
        // the cursor as after a delete.
        if (committed)
            m_window->runGuarded([this] { m_window->relistAfterWrite(); });
        else
            m_window->m_deletedRow = -1;
    }

private:
    TfrmInfoBase *m_window;
    Database *m_db = nullptr;
};

TfrmInfoBase::~TfrmInfoBase() = default;

QAction *TfrmInfoBase::makeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int icon)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    // A negative icon means no icon (acPrint); any other value is taken as a QStyle standard
    // pixmap.
    if (icon >= 0)
        a->setIcon(FormParts::standardIcon(style(), QStyle::StandardPixmap(icon)));
    addAction(a);
    return a;
}

void TfrmInfoBase::hookDataset()
{
    Dataset *ds = QBaseInfo;
    connect(ds, &Dataset::stateChanged, this, [this] { runGuarded([this] { dsBaseInfoStateChange(); }); });
    connect(ds, &Dataset::dataChanged, this,
            [this](const QString &field) { runGuarded([this, field] { dsBaseInfoDataChange(field); }); });

    // The post stops if a control's value is refused or if the window's check returns false.
    ds->beforePost = [this] {
        // What is still in a control is part of the record (its field check runs here).
        if (!FieldBinder::commitAll(QBaseInfo))
            return false;
        return runBeforeCheck([this] { return QBaseInfoBeforePost(); });
    };
    // Other windows' lists of this table read it again when they are next activated.
    const auto tellOthers = [this] { MasterDataNotifier::instance().notifyChanged(QBaseInfo->targetTable()); };
    // QBaseInfoAfterPost runs before listWritten, so a transaction this window began is already
    // committed and the list is read at once; a transaction an outer save began is still open, and
    // the reread waits for its end.
    ds->afterPost = [this, tellOthers] {
        tellOthers();
        runGuarded([this] { QBaseInfoAfterPost(); });
        listWritten();
    };
    ds->beforeDelete = [this] {
        // The list row is taken before the delete so that relistAfterWrite can put the cursor on
        // the row that takes its place; without a list it is -1.
        m_deletedRow = m_listGrid ? m_listGrid->currentRow() : -1;
        return runBeforeCheck([this] { return QBaseInfoBeforeDelete(); });
    };
    ds->afterDelete = [this, tellOthers] {
        tellOthers();
        // A delete is committed through the same after-post handler as a save.
        runGuarded([this] { QBaseInfoAfterPost(); });
        listWritten();
    };
    ds->onPostError = [this](const DbError &e) { QBaseInfoPostError(e); };
    ds->onDeleteError = [this](const DbError &e) { QBaseInfoDeleteError(e); };
}

// m_beganTransaction is reset first so that only a transaction begun during this check is rolled
// back on refusal; a false return from runGuarded counts as a refusal.
bool TfrmInfoBase::runBeforeCheck(const std::function<bool()> &check)
{
    m_beganTransaction = false;
    bool ok = false;
    if (!runGuarded([&] { ok = check(); }))
        ok = false;
    // A refused check leaves no transaction open on the shared connection.
    if (!ok && m_beganTransaction)
        QBaseInfo->database()->rollbackIfOpen();
    return ok;
}

void TfrmInfoBase::InitRights()
{
    // Grants the four rights; a descendant may redefine this to narrow them, and the enabling
    // rules read them.
    FCanNew = true;
    FCanModify = true;
    FCanDelete = true;
    FCanPrint = true;
}

void TfrmInfoBase::FormCreate()
{
    // Rights come before any reading because opening the data fires the enabling rules, which read
    // them.
    InitRights();
    if (m_listGrid) {
        // The list is read only when it has SQL and is not yet open; showList also opens the first
        // record.
        if (!QBaseList->isActive() && !QBaseList->sql().trimmed().isEmpty())
            runGuarded([this] { showList(QBaseList->sql(), QBaseList->params()); });
        dsBaseInfoStateChange();
        return;
    }
    // A dataset already open, or one with no SQL, only gets the enabling rules.
    if (QBaseInfo->isActive() || QBaseInfo->sql().trimmed().isEmpty()) {
        dsBaseInfoStateChange();
    } else if (!QBaseInfo->open()) {
        // Opening fires the rules; a dataset that cannot open still gets them (all off).
        dsBaseInfoStateChange();
        Prompter::error(u"操作失败！"_s + GetDBErrorText(QBaseInfo->lastError()), this);
    }
}

void TfrmInfoBase::dsBaseInfoStateChange()
{
    const bool editing = QBaseInfo->isEditing();
    // acSave's enabled state stands for editing in the lines below, so it is set first. While
    // editing, Save and Cancel are on and New, Modify, Find, Filter and all moves are off; Delete
    // and Print follow only the rights.
    acSave->setEnabled(editing);
    acNew->setEnabled(FCanNew && !acSave->isEnabled());
    acModify->setEnabled(FCanModify && !acSave->isEnabled());
    acCancel->setEnabled(acSave->isEnabled());
    acDelete->setEnabled(FCanDelete);
    acPrint->setEnabled(FCanPrint);
    acFind->setEnabled(!acSave->isEnabled());
    acFilter->setEnabled(!acSave->isEnabled());
    // With a list the moves follow the grid's cursor, otherwise the dataset's bof and eof.
    const bool atStart = m_listGrid ? listAtStart() : QBaseInfo->bof();
    const bool atEnd = m_listGrid ? listAtEnd() : QBaseInfo->eof();
    acFirst->setEnabled(!atStart && !acSave->isEnabled());
    acLast->setEnabled(!atEnd && !acSave->isEnabled());
    // Prior and Next copy First and Last: on the first record both First and Prior are off.
    acPrior->setEnabled(acFirst->isEnabled() && !acSave->isEnabled());
    acNext->setEnabled(acLast->isEnabled() && !acSave->isEnabled());
}

void TfrmInfoBase::dsBaseInfoDataChange(const QString &)
{
    dsBaseInfoStateChange();
}

void TfrmInfoBase::lockEditingPanel(QWidget *panel)
{
    // Only direct children that carry a FieldBinder change; nested panels and unbound widgets keep
    // their state, and date/time edits are left out although they are spin boxes.
    if (!panel)
        return;
    const bool readOnly = !acSave->isEnabled();
    const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children) {
        if (!FieldBinder::of(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(readOnly);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setReadOnly(readOnly);
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->setReadOnly(readOnly);
        else if (auto *s = qobject_cast<QAbstractSpinBox *>(w); s && !qobject_cast<QDateTimeEdit *>(w))
            s->setReadOnly(readOnly); // a number box is an edit box with a format
    }
}

bool TfrmInfoBase::IsUnique(const QString &param, const QVariant &value)
{
    // The descendant supplies QIsUnique's SQL; the value counts as unique when the query returns
    // no row, and a failed open throws instead of returning false.
    QIsUnique->setParam(param, value);
    if (!QIsUnique->open())
        throw FormError(u"操作失败！"_s + GetDBErrorText(QIsUnique->lastError()));
    return QIsUnique->isEmpty();
}

QString TfrmInfoBase::GetDBErrorText(const DbError &e) const
{
    return e.text();
}

// --- actions ----------------------------------------------------------------------------------

void TfrmInfoBase::acNewExecute()
{
    QBaseInfo->append();
}

void TfrmInfoBase::acModifyExecute()
{
    QBaseInfo->edit();
}

void TfrmInfoBase::acDeleteExecute()
{
    // With no record the action does nothing, without asking.
    if (QBaseInfo->recordCount() < 1)
        return;
    if (Prompter::confirm(u"您确定要删除当前记录吗?"_s, this))
        QBaseInfo->remove();
}

void TfrmInfoBase::acSaveExecute()
{
    // A closed dataset is opened instead; an open one not being edited is left alone.
    if (!QBaseInfo->isActive())
        QBaseInfo->open();
    else if (QBaseInfo->isEditing())
        QBaseInfo->post();
}

void TfrmInfoBase::acCancelExecute()
{
    if (Prompter::confirm(u"您确定要取消修改吗?"_s, this))
        QBaseInfo->cancel();
}

void TfrmInfoBase::acFirstExecute()
{
    // With a list, moves go through the grid, whose cursor change then opens the record.
    if (m_listGrid)
        moveInList(ListMove::First);
    else
        QBaseInfo->first();
}

void TfrmInfoBase::acPriorExecute()
{
    if (m_listGrid)
        moveInList(ListMove::Prior);
    else
        QBaseInfo->prior();
}

void TfrmInfoBase::acNextExecute()
{
    if (m_listGrid)
        moveInList(ListMove::Next);
    else
        QBaseInfo->next();
}

void TfrmInfoBase::acLastExecute()
{
    if (m_listGrid)
        moveInList(ListMove::Last);
    else
        QBaseInfo->last();
}

int TfrmInfoBase::execFindDialog()
{
    std::unique_ptr<FindDialog> dlg;
    // With a list the dialog searches QBaseList starting from the grid's current row, otherwise
    // QBaseInfo; the result is the chosen row, or -1 when cancelled.
    if (m_listGrid)
        dlg = std::make_unique<FindDialog>(QBaseList, m_findColumns, m_listGrid->currentRow(), this);
    else
        dlg = std::make_unique<FindDialog>(QBaseInfo, m_findColumns, this);
    dlg->setFont(font());
    return dlg->exec() == QDialog::Accepted ? dlg->chosenRow() : -1;
}

void TfrmInfoBase::acFindExecute()
{
    const int row = execFindDialog();
    if (row < 0)
        return;
    if (!m_listGrid) {
        QBaseInfo->moveTo(row);
        return;
    }
    if (!m_listGrid->isGrouped()) {
        // Ungrouped, moving the grid's cursor is enough, because listRowChanged then opens the
        // record.
        m_listGrid->setCurrentRow(row);
        return;
    }
    // Grouped: the record is opened and shown in its group.
    const QVariant key = QBaseList->value(row, m_listKey);
    if (openRecord(key))
        selectInList(key);
    dsBaseInfoStateChange();
}

// --- the record list ---------------------------------------------------------------------------

void TfrmInfoBase::setRecordList(DataGrid *grid, const QString &keyField, const QString &recordSql)
{
    // Setting m_listGrid switches on every list branch in this class.
    m_listGrid = grid;
    m_listKey = keyField;
    QBaseList = new ResultSet(this);
    QBaseList->setObjectName(u"QBaseList"_s);
    QBaseList->setKeyField(keyField);
    grid->setResultSet(QBaseList);
    // QBaseInfo then reads one record by key, starting with a single null key.
    QBaseInfo->setSql(recordSql);
    QBaseInfo->setParams({QVariant()});
    m_commitWatch = std::make_unique<ListCommitWatch>(this);
    // Every cursor change, including one the user makes, goes to listRowChanged, which ignores it
    // while m_syncingList is set.
    connect(grid, &DataGrid::currentRowChanged, this, [this] { runGuarded([this] { listRowChanged(); }); });
}

bool TfrmInfoBase::showList(const QString &sql, const QVariantList &params)
{
    // Reading the list again must never drop what is being typed.
    if (QBaseInfo->isEditing())
        return false;
    if (!m_listGrid) {
        // Without a list, the given SQL and parameters go straight to QBaseInfo.
        QBaseInfo->setSql(sql);
        QBaseInfo->setParams(params);
        if (!QBaseInfo->open())
            throw FormError(u"操作失败！"_s + GetDBErrorText(QBaseInfo->lastError()));
        return true;
    }
    {
        // m_syncingList is true until the end of this block, so the cursor move below does not
        // open a record through listRowChanged.
        const QScopedValueRollback guard(m_syncingList, true);
        QBaseList->setSql(sql, params);
        if (!QBaseList->open())
            throw FormError(u"操作失败！"_s + GetDBErrorText(QBaseList->lastError()));
        m_listGrid->setCurrentRow(QBaseList->rowCount() > 0 ? 0 : -1);
    }
    // The first row's record is opened directly; an empty list opens with a null key. The result
    // says whether it opened.
    const QVariant key = QBaseList->rowCount() > 0 ? QBaseList->value(0, m_listKey) : QVariant();
    const bool opened = openRecord(key);
    dsBaseInfoStateChange();
    return opened;
}

bool TfrmInfoBase::refreshList()
{
    if (!m_listGrid)
        return QBaseInfo->refresh();
    if (QBaseInfo->isEditing())
        return false;
    // Remembers the current record's key so that the cursor can return to it after the reread.
    const QVariant key = QBaseInfo->currentRow() >= 0 ? QBaseInfo->value(m_listKey) : QVariant();
    {
        const QScopedValueRollback guard(m_syncingList, true);
        if (!QBaseList->refresh())
            throw FormError(u"操作失败！"_s + GetDBErrorText(QBaseList->lastError()));
    }
    bool listed = false;
    {
        const QScopedValueRollback guard(m_syncingList, true);
        // selectKey fails when the row is no longer in the list, which sends the code to the first
        // row.
        listed = !key.isNull() && m_listGrid->selectKey(key);
    }
    if (listed) {
        // The record itself is read again so that changes made elsewhere show.
        if (!QBaseInfo->refresh())
            throw FormError(u"操作失败！"_s + GetDBErrorText(QBaseInfo->lastError()));
    } else {
        // The record is gone (or there was none): the first one.
        {
            const QScopedValueRollback guard(m_syncingList, true);
            m_listGrid->setCurrentRow(QBaseList->rowCount() > 0 ? 0 : -1);
        }
        openRecord(QBaseList->rowCount() > 0 ? QBaseList->value(0, m_listKey) : QVariant());
    }
    dsBaseInfoStateChange();
    return true;
}

void TfrmInfoBase::listRowChanged()
{
    // Ignores cursor moves made by the window itself, and any move while the list is closed.
    if (m_syncingList || !QBaseList->isActive())
        return;
    const QVariant key = m_listGrid->currentValue(m_listKey);
    // Keys are compared as text, so 5 and "5" count as the same record.
    const bool same = QBaseInfo->currentRow() >= 0 && QBaseInfo->value(m_listKey).toString() == key.toString();
    // No record under the cursor (a group row, a list being read again): the record stays.
    if (!key.isNull() && !same) {
        // If openRecord posts an edited record, m_wantedKey lets relistAfterWrite place the cursor
        // on the row being moved to rather than on the saved one.
        m_wantedKey = key;
        const bool opened = openRecord(key);
        m_wantedKey = QVariant();
        // Refused (an edit that could not be saved): the list goes back to the record.
        if (!opened)
            selectInList(QBaseInfo->currentRow() >= 0 ? QBaseInfo->value(m_listKey) : QVariant());
    }
    dsBaseInfoStateChange();
}

bool TfrmInfoBase::openRecord(const QVariant &key)
{
    // A record being edited is completed the usual way first; a refused save keeps it.
    if (QBaseInfo->isEditing() && !QBaseInfo->post())
        return false;
    // Keeps the old key so that a failed open leaves the parameters pointing at the record still
    // shown.
    const QVariantList before = {QBaseInfo->currentRow() >= 0 ? QBaseInfo->value(m_listKey) : QVariant()};
    QBaseInfo->setParams({key});
    if (!QBaseInfo->open()) {
        QBaseInfo->setParams(before);
        // No box is shown when the open failed without a database error.
        if (QBaseInfo->lastError().isValid())
            Prompter::error(u"操作失败！"_s + GetDBErrorText(QBaseInfo->lastError()), this);
        return false;
    }
    return true;
}

void TfrmInfoBase::selectInList(const QVariant &key)
{
    // Selecting by key must not reopen the record, hence the guard.
    const QScopedValueRollback guard(m_syncingList, true);
    m_listGrid->selectKey(key);
}

void TfrmInfoBase::listWritten()
{
    // Without a list there is nothing to read again.
    if (!m_listGrid)
        return;
    Database *db = QBaseInfo->database();
    if (db && db->inTransaction())
        m_commitWatch->watch(db);
    else
        runGuarded([this] { relistAfterWrite(); });
}

void TfrmInfoBase::relistAfterWrite()
{
    // The record heading for (a move that saved the one left), else the one just saved.
    QVariant key = m_wantedKey;
    if (key.isNull() && QBaseInfo->currentRow() >= 0)
        key = QBaseInfo->value(m_listKey);
    // The deleted row is used once and reset here, whatever branch follows.
    const int deletedRow = std::exchange(m_deletedRow, -1);
    {
        const QScopedValueRollback guard(m_syncingList, true);
        if (!QBaseList->refresh())
            throw FormError(u"操作失败！"_s + GetDBErrorText(QBaseList->lastError()));
    }
    // After a delete the current record has no key. Deleting index 4 of 5 rows leaves 4, and
    // qMin(4, 3) = 3 selects the new last row; deleting index 2 selects index 2, the row that
    // followed it.
    if (deletedRow >= 0 && key.isNull() && !m_listGrid->isGrouped()) {
        // After a delete the record that took its place, or the new last one.
        const int row = qMin(deletedRow, QBaseList->rowCount() - 1);
        {
            const QScopedValueRollback guard(m_syncingList, true);
            m_listGrid->setCurrentRow(row);
        }
        // An emptied list opens with a null key.
        openRecord(row >= 0 ? QBaseList->value(row, m_listKey) : QVariant());
    } else {
        selectInList(key);
    }
    dsBaseInfoStateChange();
}

void TfrmInfoBase::moveInList(ListMove move)
{
    // Grouped, moves follow the visible tree order: First is the top item, Last goes down through
    // expanded last branches to the lowest visible row, and Prior/Next step to the item above or
    // below.
    if (m_listGrid->isGrouped()) {
        QTreeView *tree = m_listGrid->groupView();
        QAbstractItemModel *model = tree->model();
        QModelIndex at = tree->currentIndex();
        switch (move) {
        case ListMove::First:
            at = model->index(0, 0);
            break;
        case ListMove::Last:
            at = model->index(model->rowCount() - 1, 0);
            while (at.isValid() && tree->isExpanded(at) && model->rowCount(at) > 0)
                at = model->index(model->rowCount(at) - 1, 0, at);
            break;
        case ListMove::Prior:
            at = tree->indexAbove(at);
            break;
        case ListMove::Next:
            // With no current item, Next starts at the top.
            at = at.isValid() ? tree->indexBelow(at) : model->index(0, 0);
            break;
        }
        if (at.isValid()) {
            tree->setCurrentIndex(at);
            tree->scrollTo(at);
        }
        return;
    }
    const int rows = QBaseList->rowCount();
    const int cur = m_listGrid->currentRow();
    // Flat list: the target is clamped to the rows. Prior on row 0 stays at 0, and the cursor is
    // not moved when nothing changes or the list is empty.
    int row = cur;
    switch (move) {
    case ListMove::First:
        row = 0;
        break;
    case ListMove::Last:
        row = rows - 1;
        break;
    case ListMove::Prior:
        row = qMax(cur - 1, 0);
        break;
    case ListMove::Next:
        row = qMin(cur + 1, rows - 1);
        break;
    }
    if (row >= 0 && row != cur)
        m_listGrid->setCurrentRow(row);
}

bool TfrmInfoBase::listAtStart() const
{
    // A closed or empty list counts as both start and end, which turns every move off.
    if (!QBaseList->isActive() || QBaseList->rowCount() == 0)
        return true;
    if (m_listGrid->isGrouped()) {
        const QTreeView *tree = m_listGrid->groupView();
        return !tree->indexAbove(tree->currentIndex()).isValid();
    }
    return m_listGrid->currentRow() <= 0;
}

bool TfrmInfoBase::listAtEnd() const
{
    if (!QBaseList->isActive() || QBaseList->rowCount() == 0)
        return true;
    if (m_listGrid->isGrouped()) {
        const QTreeView *tree = m_listGrid->groupView();
        // With no current item the grouped list is not at its end, so Next stays available and
        // starts at the top.
        return tree->currentIndex().isValid() && !tree->indexBelow(tree->currentIndex()).isValid();
    }
    return m_listGrid->currentRow() >= QBaseList->rowCount() - 1;
}

void TfrmInfoBase::acExitExecute()
{
    close();
}

// --- save path ---------------------------------------------------------------------------------

bool TfrmInfoBase::QBaseInfoBeforePost()
{
    // The save runs in a transaction that this window begins only if none is open.
    return beginTransaction();
}

bool TfrmInfoBase::beginTransaction()
{
    Database *db = QBaseInfo->database();
    // True only when no transaction was open before, so a save inside an outer transaction neither
    // commits nor rolls back that transaction in QBaseInfoAfterPost or runBeforeCheck.
    m_beganTransaction = !db->inTransaction();
    if (!db->beginIfNone()) {
        m_beganTransaction = false;
        Prompter::error(u"删除失败!"_s + GetDBErrorText(db->lastError()), this);
        return false;
    }
    return true;
}

void TfrmInfoBase::QBaseInfoAfterPost()
{
    // Only the transaction this window began: a save that brackets the record with its lines
    // (HeaderLinesSave) commits its own. A failed commit rolls back, and the record is again
    // being edited as the user left it.
    if (!std::exchange(m_beganTransaction, false))
        return;
    Database *db = QBaseInfo->database();
    // Commits only if the transaction is still open.
    if (db->inTransaction() && !db->commitIfOpen())
        Prompter::error(u"删除失败!"_s + GetDBErrorText(db->lastError()), this);
}

bool TfrmInfoBase::QBaseInfoBeforeDelete()
{
    return beginTransaction();
}

void TfrmInfoBase::QBaseInfoPostError(const DbError &e)
{
    // A failed save shows the same words as a failed delete.
    Prompter::error(u"删除失败!"_s + GetDBErrorText(e), this);
    // rollbackIfOpen is called whether or not this window began the transaction.
    QBaseInfo->database()->rollbackIfOpen();
}

void TfrmInfoBase::QBaseInfoDeleteError(const DbError &e)
{
    QBaseInfoPostError(e);
}

// --- closing -------------------------------------------------------------------------------------

bool TfrmInfoBase::FormCloseQuery()
{
    return QuerySaveChanges();
}

bool TfrmInfoBase::QuerySaveChanges()
{
    // With no edit open the window may close at once.
    if (!QBaseInfo->isEditing())
        return true;
    switch (Prompter::yesNoCancel(u"是否保存当前的修改？"_s, this)) {
    case Prompter::Cancel:
        return false;
    case Prompter::Yes:
        // The window's own save, so what it writes beside the record (lines, pictures) is
        // saved too; a refusal has told the user already.
        acSaveExecute();
        break;
    case Prompter::No:
        QBaseInfo->cancel();
        break;
    // Any other answer lets the window close.
    default:
        return true;
    }
    // After Yes the window closes only if the save left the dataset browsing; after No the cancel
    // is expected to do the same.
    return QBaseInfo->state() == Dataset::Browse;
}

} // namespace shd
