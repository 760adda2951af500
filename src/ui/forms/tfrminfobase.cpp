#include "tfrminfobase.h"

#include "fieldbinder.h"
#include "finddialog.h"
#include "formerror.h"
#include "prompter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/masterdatanotifier.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace shd {

TfrmInfoBase::TfrmInfoBase(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(u"资料维护的基类"_s);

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
    acFilter->setVisible(false);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(u"ToolBar"_s);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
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
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(pnlClient, 1);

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
    hookDataset();
}

TfrmInfoBase::~TfrmInfoBase() = default;

QAction *TfrmInfoBase::makeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int icon)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    if (icon >= 0)
        a->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    addAction(a);
    return a;
}

void TfrmInfoBase::hookDataset()
{
    Dataset *ds = QBaseInfo;
    connect(ds, &Dataset::stateChanged, this, [this] { runGuarded([this] { dsBaseInfoStateChange(); }); });
    connect(ds, &Dataset::dataChanged, this,
            [this](const QString &field) { runGuarded([this, field] { dsBaseInfoDataChange(field); }); });

    ds->beforePost = [this] {
        // What is still in a control is part of the record (its field check runs here).
        if (!FieldBinder::commitAll(QBaseInfo))
            return false;
        return runBeforeCheck([this] { return QBaseInfoBeforePost(); });
    };
    // Other windows' lists of this table read it again when they are next activated.
    const auto tellOthers = [this] { MasterDataNotifier::instance().notifyChanged(QBaseInfo->targetTable()); };
    ds->afterPost = [this, tellOthers] {
        tellOthers();
        runGuarded([this] { QBaseInfoAfterPost(); });
    };
    ds->beforeDelete = [this] { return runBeforeCheck([this] { return QBaseInfoBeforeDelete(); }); };
    ds->afterDelete = [this, tellOthers] {
        tellOthers();
        runGuarded([this] { QBaseInfoAfterPost(); });
    };
    ds->onPostError = [this](const DbError &e) { QBaseInfoPostError(e); };
    ds->onDeleteError = [this](const DbError &e) { QBaseInfoDeleteError(e); };
}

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
    FCanNew = true;
    FCanModify = true;
    FCanDelete = true;
    FCanPrint = true;
}

void TfrmInfoBase::FormCreate()
{
    InitRights();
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
    acSave->setEnabled(editing);
    acNew->setEnabled(FCanNew && !acSave->isEnabled());
    acModify->setEnabled(FCanModify && !acSave->isEnabled());
    acCancel->setEnabled(acSave->isEnabled());
    acDelete->setEnabled(FCanDelete);
    acPrint->setEnabled(FCanPrint);
    acFind->setEnabled(!acSave->isEnabled());
    acFilter->setEnabled(!acSave->isEnabled());
    acFirst->setEnabled(!QBaseInfo->bof() && !acSave->isEnabled());
    acLast->setEnabled(!QBaseInfo->eof() && !acSave->isEnabled());
    acPrior->setEnabled(acFirst->isEnabled() && !acSave->isEnabled());
    acNext->setEnabled(acLast->isEnabled() && !acSave->isEnabled());
}

void TfrmInfoBase::dsBaseInfoDataChange(const QString &)
{
    dsBaseInfoStateChange();
}

void TfrmInfoBase::lockEditingPanel(QWidget *panel)
{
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
    if (QBaseInfo->recordCount() < 1)
        return;
    if (Prompter::confirm(u"您确定要删除当前记录吗?"_s, this))
        QBaseInfo->remove();
}

void TfrmInfoBase::acSaveExecute()
{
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
    QBaseInfo->first();
}

void TfrmInfoBase::acPriorExecute()
{
    QBaseInfo->prior();
}

void TfrmInfoBase::acNextExecute()
{
    QBaseInfo->next();
}

void TfrmInfoBase::acLastExecute()
{
    QBaseInfo->last();
}

int TfrmInfoBase::execFindDialog()
{
    FindDialog dlg(QBaseInfo, m_findColumns, this);
    dlg.setFont(font());
    return dlg.exec() == QDialog::Accepted ? dlg.chosenRow() : -1;
}

void TfrmInfoBase::acFindExecute()
{
    const int row = execFindDialog();
    if (row >= 0)
        QBaseInfo->moveTo(row);
}

void TfrmInfoBase::acExitExecute()
{
    close();
}

// --- save path ---------------------------------------------------------------------------------

bool TfrmInfoBase::QBaseInfoBeforePost()
{
    return beginTransaction();
}

bool TfrmInfoBase::beginTransaction()
{
    Database *db = QBaseInfo->database();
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
    default:
        return true;
    }
    return QBaseInfo->state() == Dataset::Browse;
}

} // namespace shd
