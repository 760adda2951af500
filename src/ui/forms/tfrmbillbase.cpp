/*
 * Base bill window: a toolbar of shortcut-bearing actions, a header panel whose pnlMaster holds a
 * descendant's fields, a detail DataGrid and a bottom panel of maker, auditor and voider fields.
 * QMaster holds the bill headers, and QDetail holds the lines of the current header, opened in
 * FormCreate with its fID parameter. A BillService built over both datasets carries out new, edit,
 * post, cancel, remove, audit, void, sign-back and line operations. Each returns a RuleVerdict
 * that showVerdict turns into a message and a yes/no. Each master state or data change reruns
 * dsMasterStateChange, which recomputes what every action may do.
 */
#include "tfrmbillbase.h"

#include "formparts.h"
#include "datagrid.h"
#include "datasettablemodel.h"
#include "dateeditbinder.h"
#include "fieldbinder.h"
#include "formerror.h"
#include "gridfooter.h"
#include "labelbinder.h"
#include "lineeditbinder.h"
#include "prompter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/textrules.h"
#include "delivery/billservice.h"
#include "masterdata/productquery.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// The override cursor is restored when the object leaves scope, even if the service call raises.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QDateEdit *makeDate(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    // Dates are shown year-month-day, and a calendar drops down for picking.
    d->setDisplayFormat(u"yyyy-MM-dd"_s);
    d->setCalendarPopup(true);
    return d;
}
} // namespace

TfrmBillBase::TfrmBillBase(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowTitle(u"所有单据管理的基类"_s);

    // makeAction adds each action to the window itself, so its shortcut works whether or not it
    // has a toolbar button.
    acNew = makeAction(u"acNew"_s, u"新建"_s, u"新建单据"_s, QKeySequence(Qt::CTRL | Qt::Key_Insert), QStyle::SP_FileIcon);
    acModify = makeAction(u"acModify"_s, u"编辑"_s, u"编辑"_s, QKeySequence(Qt::CTRL | Qt::Key_E),
                          QStyle::SP_FileDialogDetailedView);
    acDelete = makeAction(u"acDelete"_s, u"删除"_s, u"删除单据"_s, QKeySequence(Qt::CTRL | Qt::Key_Delete),
                          QStyle::SP_TrashIcon);
    acSave = makeAction(u"acSave"_s, u"保存"_s, u"保存"_s, QKeySequence(Qt::CTRL | Qt::Key_S), QStyle::SP_DialogSaveButton);
    acCancel = makeAction(u"acCancel"_s, u"取消"_s, u"取消"_s, QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                          QStyle::SP_DialogCancelButton);
    acFirst = makeAction(u"acFirst"_s, u"首张"_s, u"首张"_s, QKeySequence(Qt::Key_F2), QStyle::SP_MediaSkipBackward);
    acPrior = makeAction(u"acPrior"_s, u"上张"_s, u"上张"_s, QKeySequence(Qt::Key_F3), QStyle::SP_MediaSeekBackward);
    acNext = makeAction(u"acNext"_s, u"下张"_s, u"下张"_s, QKeySequence(Qt::Key_F4), QStyle::SP_MediaSeekForward);
    acLast = makeAction(u"acLast"_s, u"末张"_s, u"末张"_s, QKeySequence(Qt::Key_F5), QStyle::SP_MediaSkipForward);
    acFind = makeAction(u"acFind"_s, u"查找"_s, u"查找"_s, QKeySequence(Qt::CTRL | Qt::Key_F),
                        QStyle::SP_FileDialogContentsView);
    acPrint = makeAction(u"acPrint"_s, u"打印"_s, u"打印"_s, QKeySequence(Qt::CTRL | Qt::Key_P), QStyle::SP_FileDialogStart);
    acExit = makeAction(u"acExit"_s, u"关闭"_s, u"关闭"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), QStyle::SP_DialogCloseButton);
    acAddLine = makeAction(u"acAddLine"_s, u"增加"_s, u"增加明细"_s, QKeySequence(Qt::CTRL | Qt::Key_I),
                           QStyle::SP_FileDialogNewFolder);
    acDelLine = makeAction(u"acDelLine"_s, u"删除"_s, u"删除明细"_s, QKeySequence(Qt::CTRL | Qt::Key_D),
                           QStyle::SP_DialogDiscardButton);
    // An empty key sequence means no shortcut, and the tooltip is then just the hint.
    acConfirm = makeAction(u"acConfirm"_s, u"审核"_s, u"审核"_s, QKeySequence(), QStyle::SP_DialogApplyButton);
    acCounteract = makeAction(u"acCounteract"_s, u"冲销"_s, u"冲销"_s, QKeySequence(), QStyle::SP_BrowserStop);
    acBegin = makeAction(u"acBegin"_s, u"启动"_s, QString(), QKeySequence());
    acFinish = makeAction(u"acFinish"_s, u"结单"_s, u"结单"_s, QKeySequence());
    acImport = makeAction(u"acImport"_s, u"引入"_s, u"引入"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    acqd = makeAction(u"acqd"_s, u"签回"_s, QString(), QKeySequence(), QStyle::SP_DialogYesButton);
    acplcl = makeAction(u"acplcl"_s, u"批量处理"_s, QString(), QKeySequence(), QStyle::SP_FileDialogListView);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(u"ToolBar"_s);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(20, 20));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    tbtNew = addButton(acNew, u"tbtNew"_s);
    tbtModify = addButton(acModify, u"tbtModify"_s);
    tbtDelete = addButton(acDelete, u"tbtDelete"_s);
    ToolBar->addSeparator();
    tbtFirst = addButton(acFirst, u"tbtFirst"_s);
    tbtPrior = addButton(acPrior, u"tbtPrior"_s);
    tbtNext = addButton(acNext, u"tbtNext"_s);
    tbtLast = addButton(acLast, u"tbtLast"_s);
    ToolBar->addSeparator();
    ToolButton1 = addButton(acConfirm, u"ToolButton1"_s);
    ToolButton2 = addButton(acCounteract, u"ToolButton2"_s);
    // The void button says what it does; the action's own caption is its hint.
    ToolButton2->setText(u"作废"_s);
    ToolButton2->setToolTip(u"冲销"_s);
    // A QToolButton copies its action's text again whenever the action changes, for example on
    // each setEnabled in dsMasterStateChange, so 作废 is put back every time.
    connect(acCounteract, &QAction::changed, ToolButton2, [this] { ToolButton2->setText(u"作废"_s); });
    ToolButton9 = addButton(acplcl, u"ToolButton9"_s);
    ToolButton8 = addButton(acqd, u"ToolButton8"_s);
    // acBegin, acFinish and acImport are hidden: they are not on the toolbar, but as actions of
    // the window they keep their shortcuts.
    sepImport = ToolBar->addSeparator();
    sepLines = ToolBar->addSeparator();
    // Stays hidden here; a descendant can show it together with the line buttons.
    sepLines->setVisible(false);
    tbtAddLine = addButton(acAddLine, u"tbtAddLine"_s);
    tbtDelLine = addButton(acDelLine, u"tbtDelLine"_s);
    ToolBar->addSeparator();
    tbtSave = addButton(acSave, u"tbtSave"_s);
    tbtCancel = addButton(acCancel, u"tbtCancel"_s);
    ToolButton5 = addButton(acPrint, u"ToolButton5"_s);
    tbtFind = addButton(acFind, u"tbtFind"_s);
    ToolBar->addSeparator();
    tbtExit = addButton(acExit, u"tbtExit"_s);

    // Header panel: caption line, then the descendant's fields.
    pnlHeader = new QFrame(this);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    pnlHeader->setFrameShape(QFrame::StyledPanel);
    lblBillCaption = makeLabel(u"lblBillCaption"_s, u"单 据 名"_s, pnlHeader);
    QFont big = lblBillCaption->font();
    // Only the bill caption is enlarged to 22 pixels and bold; the status labels below get a bold
    // copy of the normal font.
    big.setPixelSize(22);
    big.setBold(true);
    lblBillCaption->setFont(big);
    lblNOCaption = makeLabel(u"lblNOCaption"_s, u"单号："_s, pnlHeader);
    lblNO = makeLabel(u"lblNO"_s, QString(), pnlHeader);
    lblNO->setMinimumWidth(140);
    QFont status = lblNO->font();
    status.setBold(true);
    lblSubmit = makeLabel(u"lblSubmit"_s, u"*已审核*"_s, pnlHeader);
    lblCancel = makeLabel(u"lblCancel"_s, u"*已冲销*"_s, pnlHeader);
    lblCancelInfo = makeLabel(u"lblCancelInfo"_s, QString(), pnlHeader);
    lblFinish = makeLabel(u"lblFinish"_s, u"*已完成*"_s, pnlHeader);
    // The status marks are red and start hidden; dsMasterStateChange shows the audited and voided
    // ones from the current header.
    for (QLabel *l : {lblSubmit, lblCancel, lblCancelInfo, lblFinish}) {
        l->setFont(status);
        l->setStyleSheet(u"color: #c00000"_s);
        l->hide();
    }
    // pnlMaster is where a descendant places its header fields. dsMasterStateChange switches every
    // bound edit box found inside it between read-only and editable.
    pnlMaster = new QWidget(pnlHeader);
    pnlMaster->setObjectName(u"pnlMaster"_s);
    auto *captionLine = new QHBoxLayout;
    captionLine->addWidget(lblNOCaption);
    captionLine->addWidget(lblNO);
    captionLine->addStretch(1);
    captionLine->addWidget(lblBillCaption);
    captionLine->addStretch(1);
    captionLine->addWidget(lblSubmit);
    captionLine->addWidget(lblCancel);
    captionLine->addWidget(lblCancelInfo);
    captionLine->addWidget(lblFinish);
    auto *headerLayout = new QVBoxLayout(pnlHeader);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    headerLayout->addLayout(captionLine);
    headerLayout->addWidget(pnlMaster);

    grdDetail = new DataGrid(this);
    grdDetail->setObjectName(u"grdDetail"_s);
    grdDetail->setGroupPanelVisible(false);
    grdDetail->setFooterVisible(true);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(u"pnlBottom"_s);
    pnlBottom->setFrameShape(QFrame::StyledPanel);
    lblMaker = makeLabel(u"lblMaker"_s, u"制 单 人："_s, pnlBottom);
    edtMaker = new QLineEdit(pnlBottom);
    edtMaker->setObjectName(u"edtMaker"_s);
    edtMaker->setReadOnly(true);
    lblDate = makeLabel(u"lblDate"_s, u"制单日期："_s, pnlBottom);
    dtpDate = makeDate(u"dtpDate"_s, pnlBottom);
    lblSubmitUser = makeLabel(u"lblSubmitUser"_s, u"审 核 人："_s, pnlBottom);
    edtSubmitUser = new QLineEdit(pnlBottom);
    lblSubmitDate = makeLabel(u"lblSubmitDate"_s, u"审核日期："_s, pnlBottom);
    dtpSubmitDate = makeDate(u"dtpSubmitDate"_s, pnlBottom);
    lblCancelUser = makeLabel(u"lblCancelUser"_s, u"冲 销 人："_s, pnlBottom);
    edtCancelUser = new QLineEdit(pnlBottom);
    lblCancelDate = makeLabel(u"lblCancelDate"_s, u"冲销日期："_s, pnlBottom);
    dtpCancelDate = makeDate(u"dtpCancelDate"_s, pnlBottom);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    // All twelve widgets go into the bottom row in this order; hidden ones take no room.
    for (QWidget *w : std::initializer_list<QWidget *>{lblMaker, edtMaker, lblDate, dtpDate, lblSubmitUser, edtSubmitUser,
                                                       lblSubmitDate, dtpSubmitDate, lblCancelUser, edtCancelUser,
                                                       lblCancelDate, dtpCancelDate})
        bottom->addWidget(w);
    bottom->addStretch(1);
    // The auditor and voider are kept but not shown; the maker is hidden until a descendant
    // shows it.
    for (QWidget *w : std::initializer_list<QWidget *>{lblMaker, edtMaker, lblSubmitUser, edtSubmitUser, lblSubmitDate,
                                                       dtpSubmitDate, lblCancelUser, edtCancelUser, lblCancelDate,
                                                       dtpCancelDate})
        w->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(pnlHeader);
    layout->addWidget(grdDetail, 1);
    layout->addWidget(pnlBottom);

    QMaster = new Dataset(this);
    QMaster->setObjectName(u"QMaster"_s);
    QDetail = new Dataset(this);
    QDetail->setObjectName(u"QDetail"_s);
    QProducts = new ResultSet(this);
    QProducts->setObjectName(u"QProducts"_s);
    // The product lookup's SQL comes from ProductQuery, and rows are keyed by fID.
    QProducts->setSql(ProductQuery::partsSql());
    QProducts->setKeyField(u"fID"_s);
    Database *db = Database::current();
    // The assert only stops debug builds; the service needs a current database to be built.
    Q_ASSERT(db);
    // The service works on the two datasets and the bill type as FBillTypeID holds it at this
    // moment.
    m_service = std::make_unique<BillService>(*db, QMaster, QDetail, FBillTypeID);
    // A line the service refuses is reported through the same verdict display as the actions.
    m_service->lineRefused = [this](const RuleVerdict &v) { showVerdict(v); };

    // Each binder ties a widget to a master field. FieldBinder::of finds them later, for
    // committing typed values and for the read-only switch.
    new LabelBinder(lblNO, QMaster, u"fNO"_s);
    new LineEditBinder(edtMaker, QMaster, u"fMaker"_s);
    new DateEditBinder(dtpDate, QMaster, u"fDate"_s);
    new LineEditBinder(edtSubmitUser, QMaster, u"fSubmitUser"_s);
    new DateEditBinder(dtpSubmitDate, QMaster, u"fSubmitDate"_s);
    new LineEditBinder(edtCancelUser, QMaster, u"fCancelUser"_s);
    new DateEditBinder(dtpCancelDate, QMaster, u"fCancelDate"_s);

    grdDetail->setDataset(QDetail);
    // Column 0 of the footer reads 合计： and every other column shows the model's footer text for
    // that column.
    grdDetail->footer()->setTextProvider([this](int column) {
        return column == 0 ? u"合计："_s : grdDetail->model()->footerText(column);
    });

    // Both a state change and any field change rerun the enable rules, guarded so a FormError
    // becomes an error box.
    connect(QMaster, &Dataset::stateChanged, this, [this] { runGuarded([this] { dsMasterStateChange(); }); });
    connect(QMaster, &Dataset::dataChanged, this, [this](const QString &) { runGuarded([this] { dsMasterStateChange(); }); });

    // Every handler runs through bindAction, so a FormError raised inside it is shown instead of
    // escaping the slot.
    bindAction(acNew, [this] { acNewExecute(); });
    bindAction(acModify, [this] { acModifyExecute(); });
    bindAction(acDelete, [this] { acDeleteExecute(); });
    bindAction(acSave, [this] { acSaveExecute(); });
    bindAction(acCancel, [this] { acCancelExecute(); });
    bindAction(acFirst, [this] { acFirstExecute(); });
    bindAction(acPrior, [this] { acPriorExecute(); });
    bindAction(acNext, [this] { acNextExecute(); });
    bindAction(acLast, [this] { acLastExecute(); });
    bindAction(acConfirm, [this] { acConfirmExecute(); });
    bindAction(acCounteract, [this] { acCounteractExecute(); });
    bindAction(acqd, [this] { acqdExecute(); });
    bindAction(acAddLine, [this] { acAddLineExecute(); });
    bindAction(acDelLine, [this] { acDelLineExecute(); });
    bindAction(acFind, [this] { acFindExecute(); });
    bindAction(acPrint, [this] { acPrintExecute(); });
    bindAction(acImport, [this] { acImportExecute(); });
    bindAction(acplcl, [this] { acplclExecute(); });
    bindAction(acExit, [this] { acExitExecute(); });
}

TfrmBillBase::~TfrmBillBase()
{
    // The service hangs rules on the datasets; it goes before them.
    m_service.reset();
}

QAction *TfrmBillBase::makeAction(const QString &name, const QString &caption, const QString &hint,
                                  const QKeySequence &shortcut, int icon)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    // The tooltip names the keys as well: the toolbar buttons take no focus, the keys do it all.
    const QString tip = hint.isEmpty() ? caption : hint;
    a->setToolTip(shortcut.isEmpty() ? tip : u"%1 (%2)"_s.arg(tip, shortcut.toString(QKeySequence::NativeText)));
    a->setStatusTip(hint);
    a->setShortcut(shortcut);
    // The shortcut fires while any widget of this window has the focus.
    a->setShortcutContext(Qt::WindowShortcut);
    // A negative icon number leaves the action without an icon.
    if (icon >= 0)
        a->setIcon(FormParts::standardIcon(style(), QStyle::StandardPixmap(icon)));
    addAction(a);
    return a;
}

QToolButton *TfrmBillBase::addButton(QAction *a, const QString &name)
{
    ToolBar->addAction(a);
    // The toolbar makes a QToolButton for each added action; this looks it up to name it and take
    // away its focus.
    auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(a));
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumSize(33, 36);
    return b;
}

bool TfrmBillBase::showVerdict(const RuleVerdict &v)
{
    // True only for an accepted verdict. A refusal with an empty message is silent, a Plain one is
    // an information box and any other is an error box.
    if (v.accepted)
        return true;
    if (v.message.isEmpty())
        return false;
    if (v.box == RuleVerdict::Plain)
        Prompter::inform(v.message, this);
    else
        Prompter::error(v.message, this);
    return false;
}

void TfrmBillBase::InitRights()
{
    // Every right starts granted; FormCreate calls this before dsMasterStateChange reads the
    // flags.
    FCanNew = FCanModify = FCanDelete = FCanPrint = FCanConfirm = FCanCounteract = true;
}

void TfrmBillBase::FormCreate()
{
    InitRights();
    // The master opens only when it is not already open and has SQL. A failure raises FormError,
    // which ensureCreated's guard shows, and the detail is then not opened.
    if (!QMaster->isActive() && !QMaster->sql().trimmed().isEmpty() && !QMaster->open())
        throw FormError(u"连接数据表失败!"_s + u"\r\n"_s + QMaster->lastError().description);
    dsMasterStateChange();
    if (!QDetail->isActive()) {
        // The detail's fID parameter is taken from the master's current row, so it opens on that
        // bill's lines.
        QDetail->setParam(u"fID"_s, QMaster->value(u"fID"_s));
        if (!QDetail->sql().trimmed().isEmpty() && !QDetail->open())
            throw FormError(u"连接数据表失败!"_s + u"\r\n"_s + QDetail->lastError().description);
    }
}

void TfrmBillBase::setLinesEditable(bool on)
{
    // The grid accepts edits only while the header is being edited, since dsMasterStateChange
    // passes the editing state.
    grdDetail->setEditable(on);
}

void TfrmBillBase::dsMasterStateChange()
{
    const bool editing = QMaster->isEditing();
    // Active needs an open master with a current row; the audit, void and id tests are all false
    // without one.
    const bool active = QMaster->isActive() && QMaster->currentRow() >= 0;
    const bool audited = active && QMaster->toBool(u"fSubmitFlag"_s);
    const bool voided = active && QMaster->toBool(u"fCancelFlag"_s);
    const bool hasId = active && !QMaster->isNull(u"fID"_s);
    acSave->setEnabled(editing);
    acCancel->setEnabled(editing);
    acAddLine->setEnabled(editing);
    acDelLine->setEnabled(editing);
    setLinesEditable(editing);
    acNew->setEnabled(FCanNew && !editing);
    // Example: a saved, unaudited bill at rest enables New, Modify, Delete and, when it has an id
    // and is not voided, Confirm; Save, Cancel and the line actions stay off.
    acModify->setEnabled(FCanModify && !editing && !audited && active);
    acDelete->setEnabled(FCanDelete && !audited && active);
    acPrint->setEnabled(FCanPrint);
    acConfirm->setEnabled(FCanConfirm && !audited && hasId && !voided && !editing);
    acConfirm->setText(audited ? u"弃审"_s : u"审核"_s);
    // Void is offered only on an audited bill that is not yet voided.
    acCounteract->setEnabled(FCanCounteract && audited && !voided);
    acFind->setEnabled(!editing);
    acplcl->setEnabled(!editing);
    acqd->setEnabled(!editing && active);
    // First and prior go dark at the start of the list; next and last go dark at its end.
    acFirst->setEnabled(!editing && !QMaster->bof());
    acPrior->setEnabled(!editing && !QMaster->bof());
    acLast->setEnabled(!editing && !QMaster->eof());
    acNext->setEnabled(!editing && !QMaster->eof());
    // Bound edit boxes on the header are read-only unless the bill is being edited.
    const QList<QWidget *> fields = pnlMaster->findChildren<QWidget *>();
    for (QWidget *w : fields) {
        if (!FieldBinder::of(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!editing);
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->setReadOnly(!editing);
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->setReadOnly(!editing);
    }
    dtpDate->setReadOnly(!editing);
    lblSubmit->setVisible(audited);
    lblCancel->setVisible(voided);
    lblCancelInfo->setVisible(voided);
    if (voided) {
        lblCancel->setText(u"*已冲销*"_s);
        // The cancel number is trimmed on both sides, and fBeCancel picks the wording: with
        // fCancelNO "X001  " and fBeCancel true, the label reads 被 X001单 冲销.
        const QString no = TextRules::rtrimmed(QMaster->text(u"fCancelNO"_s)).trimmed();
        lblCancelInfo->setText(QMaster->toBool(u"fBeCancel"_s) ? u"被 "_s + no + u"单 冲销"_s
                                                              : u"冲销 "_s + no + u"单"_s);
    }
    // The finished mark is always hidden by these rules.
    lblFinish->hide();
}

bool TfrmBillBase::commitControls()
{
    // The grid's open editor is committed first, so its value reaches QDetail before the binders
    // commit.
    grdDetail->commitEdit();
    // The detail binders are committed only when the master ones succeeded.
    return FieldBinder::commitAll(QMaster) && FieldBinder::commitAll(QDetail);
}

// --- actions ---------------------------------------------------------------------------------

void TfrmBillBase::acNewExecute()
{
    showVerdict(m_service->newBill());
}

void TfrmBillBase::acModifyExecute()
{
    // The row and audit flag are checked again here, so a direct call gets the same refusal as the
    // disabled action.
    if (QMaster->currentRow() < 0 || QMaster->toBool(u"fSubmitFlag"_s))
        return;
    if (!showVerdict(m_service->checkEditable()))
        return;
    QMaster->edit();
}

void TfrmBillBase::acDeleteExecute()
{
    if (QMaster->recordCount() < 1)
        return;
    if (!Prompter::confirm(u"您确定要删除当前单据吗?"_s, this))
        return;
    showVerdict(m_service->remove());
    // The enable rules are recomputed after a removal, whatever verdict came back.
    dsMasterStateChange();
}

bool TfrmBillBase::postBill()
{
    if (!commitControls())
        return false;
    WaitCursor wait;
    // True only when every typed value was committed and the service accepted the post.
    return showVerdict(m_service->post());
}

void TfrmBillBase::acSaveExecute()
{
    // Saving does nothing unless the header is in edit state.
    if (!QMaster->isEditing())
        return;
    if (!postBill())
        return;
    // The saved bill by its id, whatever the list shows.
    showVerdict(m_service->showNote(QMaster->value(u"fID"_s).toLongLong()));
}

void TfrmBillBase::acCancelExecute()
{
    if (!Prompter::confirm(u"您确定要取消修改吗?"_s, this))
        return;
    // The grid's pending edit is committed before the service cancels the header and its lines.
    grdDetail->commitEdit();
    m_service->cancel();
}

void TfrmBillBase::acFirstExecute()
{
    QMaster->first();
}

void TfrmBillBase::acPriorExecute()
{
    QMaster->prior();
}

void TfrmBillBase::acNextExecute()
{
    QMaster->next();
}

void TfrmBillBase::acLastExecute()
{
    QMaster->last();
}

void TfrmBillBase::acConfirmExecute()
{
    // Un-auditing is not offered: the rules never enable the action on an audited bill.
    if (QMaster->currentRow() < 0 || QMaster->toBool(u"fSubmitFlag"_s))
        return;
    if (!Prompter::confirm(u"你确定要审核当前单据吗?"_s, this))
        return;
    // The verdict is taken inside the block, so the cursor is restored before any message box
    // appears.
    RuleVerdict v;
    {
        WaitCursor wait;
        v = m_service->audit();
    }
    showVerdict(v);
}

void TfrmBillBase::acCounteractExecute()
{
    if (!Prompter::confirm(u"你确定要作废当前单据吗?"_s, this))
        return;
    RuleVerdict v;
    {
        WaitCursor wait;
        v = m_service->voidBill();
    }
    showVerdict(v);
}

void TfrmBillBase::acqdExecute()
{
    if (QMaster->currentRow() < 0)
        return;
    // The state is compared after trimming both ends, while the message quotes the bill number as
    // stored.
    if (TextRules::rtrimmed(QMaster->text(u"fstate"_s)).trimmed() == u"已签回"_s) {
        Prompter::inform(u"单据号:["_s + QMaster->text(u"fno"_s) + u"]已签回"_s, this);
        return;
    }
    if (!Prompter::confirm(u"你确定要签回当前单据吗?"_s, this))
        return;
    QString receiver;
    // The receiver's name is asked for only when the service's options request it; declining the
    // question cancels the sign-back, otherwise the receiver stays empty.
    if (m_service->options().askReceiver) {
        bool ok = false;
        receiver = Prompter::askText(u"签收人姓名："_s, this, &ok);
        if (!ok)
            return;
    }
    RuleVerdict v;
    {
        WaitCursor wait;
        v = m_service->signBack(receiver);
    }
    showVerdict(v);
}

void TfrmBillBase::acAddLineExecute()
{
    grdDetail->commitEdit();
    if (!showVerdict(m_service->addLine()))
        return;
    // The cursor goes to the first column of the new line.
    QTableView *view = grdDetail->tableView();
    // The new line is taken to be the view's last row.
    const QModelIndex at = view->model()->index(view->model()->rowCount() - 1, 0);
    view->setCurrentIndex(at);
    view->setFocus();
}

void TfrmBillBase::acDelLineExecute()
{
    grdDetail->commitEdit();
    // With no current detail row nothing is removed.
    if (QDetail->currentRow() >= 0)
        QDetail->remove();
}

void TfrmBillBase::acExitExecute()
{
    close();
}

bool TfrmBillBase::FormCloseQuery()
{
    // A header that is not being edited closes without asking.
    if (!QMaster->isEditing())
        return true;
    switch (Prompter::yesNoCancel(u"是否保存当前的修改？"_s, this)) {
    case Prompter::Cancel:
        return false;
    case Prompter::Yes:
        // The header post with its lines alone, without the descendant's further save steps.
        postBill();
        break;
    case Prompter::No:
        grdDetail->commitEdit();
        m_service->cancel();
        break;
    default:
        // Any other answer lets the window close.
        return true;
    }
    // The window closes only if the header left edit state, so a failed post keeps it open with
    // the user's changes.
    return !QMaster->isEditing();
}

} // namespace shd
