/*
 * A batch window for delivery notes. The filter bar (customer name, number, hand number, date
 * range) fills a checkable grid through NoteBatch::listSql. The ticks are kept in the grid's model
 * and read back as fID keys. "批量处理" takes the checked radio action and the ticked ids and applies
 * them through NoteBatch on the current database. After a successful batch it emits
 * batchProcessed, queries again and closes. A query must have filled the list before select-all or
 * processing do anything.
 */
#include "tfrmplcl.h"

#include "forms/datagrid.h"
#include "forms/formerror.h"
#include "forms/gridfooter.h"
#include "forms/prompter.h"
#include "forms/resulttablemodel.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "delivery/deliverynotequery.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmPLCL::TfrmPLCL(QWidget *parent)
    : TfrmLookupBase(parent)
{
    setObjectName(u"frmPLCL"_s);
    setWindowTitle(u"批量处理"_s);
    // Shown beside its owner, not modally; a window of its own size.
    setWindowModality(Qt::NonModal);
    // Any size limits from the base are cleared before the window is fixed at 920 by 580.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setFixedSize(920, 580);
    // The frame's own buttons are not this window's: 查询 is the default button.
    bitbtnOk->hide();
    bitbtnClear->hide();
    bitbtnClose->hide();
    bitbtnOk->setDefault(false);

    auto *filter = new QFrame(Panel1);
    filter->setObjectName(u"Panel2"_s);
    cbxCustomer = new QComboBox(filter);
    cbxCustomer->setObjectName(u"cbxCustomer"_s);
    // The customer box is editable and never adds typed text as an item. Its completer matches
    // anywhere in a name, and the typed text is what the query filters on.
    cbxCustomer->setEditable(true);
    cbxCustomer->setInsertPolicy(QComboBox::NoInsert);
    cbxCustomer->setMinimumWidth(180);
    cbxCustomer->completer()->setFilterMode(Qt::MatchContains);
    cbxCustomer->completer()->setCompletionMode(QCompleter::PopupCompletion);
    edtNO = new QLineEdit(filter);
    edtNO->setObjectName(u"edtNO"_s);
    edtHandNO = new QLineEdit(filter);
    edtHandNO->setObjectName(u"edtHandNO"_s);
    dtpBegin = new QDateEdit(filter);
    dtpBegin->setObjectName(u"dtpBegin"_s);
    dtpEnd = new QDateEdit(filter);
    dtpEnd->setObjectName(u"dtpEnd"_s);
    // Both dates start at today, so a first query lists today's notes.
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    btnQuery = new QPushButton(u"查询"_s, filter);
    btnQuery->setObjectName(u"btnQuery"_s);
    btnQuery->setDefault(true);
    btnQuery->setAutoDefault(true);
    auto *g = new QGridLayout(filter);
    g->setContentsMargins(4, 4, 4, 4);
    g->addWidget(new QLabel(u"客户名称："_s, filter), 0, 0);
    g->addWidget(cbxCustomer, 0, 1);
    g->addWidget(new QLabel(u"单　　号："_s, filter), 0, 2);
    g->addWidget(edtNO, 0, 3);
    g->addWidget(new QLabel(u"手工单号："_s, filter), 0, 4);
    g->addWidget(edtHandNO, 0, 5);
    g->addWidget(new QLabel(u"制单日期："_s, filter), 1, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(dtpBegin);
    dates->addWidget(new QLabel(u"至"_s, filter));
    dates->addWidget(dtpEnd);
    dates->addStretch(1);
    g->addLayout(dates, 1, 1, 1, 3);
    g->addWidget(btnQuery, 1, 5, Qt::AlignRight);

    QNotes = new ResultSet(this);
    QNotes->setObjectName(u"QNotes"_s);
    // fID is the key, so the grid's checked keys are note ids, which tickedIds converts.
    QNotes->setKeyField(u"fID"_s);
    grdNotes = new DataGrid(Panel1);
    grdNotes->setObjectName(u"grdNotes"_s);
    grdNotes->setGroupPanelVisible(false);
    grdNotes->setFooterVisible(true);
    grdNotes->setResultSet(QNotes);
    // The leading check-box column holds the ticks. The footer of the state column counts the
    // listed notes.
    grdNotes->setColumns({GridColumn::checkBox(u"选择"_s, 4),
                          {u"Fstate"_s, u"状态"_s, 7, {}, GridColumn::FooterCount},
                          {u"fNO"_s, u"单号"_s, 14},
                          {u"fDate"_s, u"日期"_s, 10, u"yyyy-MM-dd"_s},
                          {u"fkhmc"_s, u"客户"_s, 16},
                          {u"Fsendtype"_s, u"送货方式"_s, 8},
                          {u"fShch"_s, u"送货车号"_s, 8},
                          {u"fseller"_s, u"业务员"_s, 7},
                          {u"fRemarks"_s, u"备注"_s, 14},
                          {u"fMaker"_s, u"制单人"_s, 7}});

    auto *actions = new QFrame(Panel1);
    actions->setObjectName(u"Panel3"_s);
    actions->setFrameShape(QFrame::StyledPanel);
    rbUnprinted = new QRadioButton(u"未打印"_s, actions);
    rbPrinted = new QRadioButton(u"已打印"_s, actions);
    rbSignedBack = new QRadioButton(u"已签回"_s, actions);
    rbVoided = new QRadioButton(u"已作废"_s, actions);
    rbDelete = new QRadioButton(u"批量删除"_s, actions);
    // The button ids are the NoteBatch::Action values as ints, so chosenAction can turn checkedId
    // back into an action.
    m_actions = new QButtonGroup(this);
    m_actions->setExclusive(true);
    m_actions->addButton(rbUnprinted, int(NoteBatch::Action::Unprinted));
    m_actions->addButton(rbPrinted, int(NoteBatch::Action::Printed));
    m_actions->addButton(rbSignedBack, int(NoteBatch::Action::SignedBack));
    m_actions->addButton(rbVoided, int(NoteBatch::Action::Voided));
    m_actions->addButton(rbDelete, int(NoteBatch::Action::Delete));
    // 已签回 is checked from the start, so an action is normally always chosen.
    rbSignedBack->setChecked(true);
    auto *note = new QLabel(u"注:批处理将调整您所选择的送货单状态!"_s, actions);
    note->setStyleSheet(u"color: #c00000"_s);
    auto *a = new QHBoxLayout(actions);
    a->addWidget(note);
    a->addSpacing(16);
    for (QRadioButton *rb : {rbUnprinted, rbPrinted, rbSignedBack, rbVoided, rbDelete})
        a->addWidget(rb);
    a->addStretch(1);

    auto *p = new QVBoxLayout(Panel1);
    p->setContentsMargins(4, 4, 4, 4);
    p->addWidget(filter);
    p->addWidget(grdNotes, 1);
    p->addWidget(actions);

    btnSelectAll = new QPushButton(u"全选"_s, this);
    btnSelectAll->setObjectName(u"btnSelectAll"_s);
    btnSelectNone = new QPushButton(u"全不选"_s, this);
    btnSelectNone->setObjectName(u"btnSelectNone"_s);
    btnProcess = new QPushButton(u"批量处理"_s, this);
    btnProcess->setObjectName(u"btnProcess"_s);
    btnCancel = new QPushButton(u"取消"_s, this);
    btnCancel->setObjectName(u"btnCancel"_s);
    // With auto-default off, Enter in the filter bar triggers btnQuery rather than one of these
    // buttons.
    for (QPushButton *b : {btnSelectAll, btnSelectNone, btnProcess, btnCancel})
        b->setAutoDefault(false);
    setCancelButton(btnCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnSelectAll, btnSelectNone, btnProcess, btnCancel})
        buttons->addWidget(b);
    // The base's top-level layout is a vertical box; the button row is added below the panel.
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);

    QCustomer = new Dataset(this);
    QCustomer->setSql(DeliveryNoteQuery::customers());

    connect(btnQuery, &QPushButton::clicked, this, [this] { runGuarded([this] { btnQueryClick(); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSelectAllClick(); }); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSelectNoneClick(); }); });
    connect(btnProcess, &QPushButton::clicked, this, [this] { runGuarded([this] { btnProcessClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmPLCL::FormCreate()
{
    if (!QCustomer->isActive() && !QCustomer->open())
        throw FormError(u"操作失败！\r\n"_s + QCustomer->lastError().description);
    // The drop-down shows code and name; the chosen name is the filter.
    cbxCustomer->clear();
    for (int r = 0; r < QCustomer->recordCount(); ++r) {
        const QString name = QCustomer->value(r, u"fName"_s).toString().trimmed();
        cbxCustomer->addItem(name);
        cbxCustomer->setItemData(r, QCustomer->value(r, u"fCode"_s).toString().trimmed() + u"  "_s + name,
                                 Qt::ToolTipRole);
    }
    // Index -1 and empty edit text leave currentText empty, so the first query is not limited to a
    // customer.
    cbxCustomer->setCurrentIndex(-1);
    cbxCustomer->setEditText(QString());
    // Each FormCreate resets the range to today.
    dtpBegin->setDate(QDate::currentDate());
    dtpEnd->setDate(QDate::currentDate());
}

void TfrmPLCL::btnQueryClick()
{
    NoteBatch::Filter f;
    f.customer = cbxCustomer->currentText();
    f.number = edtNO->text();
    f.handNumber = edtHandNO->text();
    f.from = dtpBegin->date();
    f.to = dtpEnd->date();
    QVariantList values;
    const QString sql = NoteBatch::listSql(f, &values);
    QNotes->setSql(sql, values);
    // An open list is refreshed and a new one is opened; the result is checked only after the grid
    // is reset.
    const bool opened = QNotes->isActive() ? QNotes->refresh() : QNotes->open();
    // A new list starts without ticks.
    btnSelectNoneClick();
    grdNotes->footer()->update();
    if (!opened)
        throw FormError(u"操作失败！\r\n"_s + QNotes->lastError().description);
}

void TfrmPLCL::btnSelectAllClick()
{
    // Before the first query there is nothing to tick.
    if (!QNotes->isActive())
        return;
    ResultTableModel *m = grdNotes->resultModel();
    for (int r = 0; r < QNotes->rowCount(); ++r)
        m->setChecked(r, true);
}

void TfrmPLCL::btnSelectNoneClick()
{
    grdNotes->resultModel()->clearChecks();
    grdNotes->tableView()->viewport()->update();
}

bool TfrmPLCL::chosenAction(NoteBatch::Action *action) const
{
    // checkedId is -1 when no button is checked; the action is then left untouched and false is
    // returned.
    const int id = m_actions->checkedId();
    if (id < 0)
        return false;
    *action = NoteBatch::Action(id);
    return true;
}

QList<qint64> TfrmPLCL::tickedIds() const
{
    QList<qint64> ids;
    // Each checked key is a fID value; the ids are converted to qint64 and sorted in ascending
    // order.
    for (const QVariant &key : grdNotes->checkedKeys())
        ids.append(key.toLongLong());
    std::sort(ids.begin(), ids.end());
    return ids;
}

void TfrmPLCL::btnProcessClick()
{
    // There is no list yet, or it is empty: the message is shown and nothing is applied.
    if (!QNotes->isActive() || QNotes->rowCount() == 0) {
        Prompter::inform(u"对不起,无相应数据!"_s, this);
        return;
    }
    NoteBatch::Action action;
    const QList<qint64> ids = tickedIds();
    // Both an action and at least one ticked note are needed.
    if (!chosenAction(&action) || ids.isEmpty()) {
        Prompter::inform(u"请选择要处理的项目!"_s, this);
        return;
    }
    // One click could delete a month of notes: asked first.
    if (action == NoteBatch::Action::Delete && !Prompter::confirm(u"您真的要删除吗!"_s, this))
        return;
    // The batch runs on the current database. A rejected verdict shows its message and leaves the
    // window open with its ticks.
    NoteBatch batch(*Database::current());
    const RuleVerdict v = batch.apply(action, ids);
    if (!v.accepted) {
        Prompter::error(v.message, this);
        return;
    }
    // The owner reloads first. The query then runs again, which also clears the ticks before the
    // window closes.
    Q_EMIT batchProcessed();
    // The list as it is now, for the next time the window is shown.
    btnQueryClick();
    close();
}

} // namespace shd
