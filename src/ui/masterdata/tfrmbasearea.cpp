/*
 * Builds the region-tree editor: a tree bound to QBaseInfo by fID and fParentID sits beside a
 * detail panel with code, name and notes boxes and three add buttons. Each add action asks the
 * CodeTreeRules object m_rules for a new row (top level, sibling or child), and afterAdd then
 * reports that row's code check and places the caret. The same rules judge a typed code through
 * the fCode validator, refuse deletes in acDeleteExecute and refuse saves in QBaseInfoBeforePost.
 * dsBaseInfoStateChange turns the add actions and the tree off while a row is edited.
 */
#include "tfrmbasearea.h"

#include "forms/actionbutton.h"
#include "forms/formerror.h"
#include "forms/lineeditbinder.h"
#include "forms/memobinder.h"
#include "forms/prompter.h"
#include "forms/treebinder.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace shd {

// The initializer dereferences QBaseInfo, so the TfrmBaseInfoBase constructor must already have
// created it with a database.
TfrmBaseArea::TfrmBaseArea(QWidget *parent)
    : TfrmBaseInfoBase(parent)
    , m_rules(*QBaseInfo->database(), CodeTreeRules::areas())
{
    setObjectName(u"frmBaseArea"_s);
    setWindowTitle(u"地区基础资料"_s);
    resize(780, 500);

    QBaseInfo->setSql(m_rules.listSql());
    // Looks up an existing row by the :Code parameter, for the base form's uniqueness check of a
    // code.
    QIsUnique->setSql(u"select fid from tArea where fcode=:Code"_s);
    setFindColumns({{u"fCode"_s, u"编号"_s, 15}, {u"fName"_s, u"名称"_s, 15}});

    // New regions come only from the three add actions.
    acNew->setVisible(false);
    // The three add actions are window actions named after their object names; each runs its slot
    // through bindAction.
    acParent = makeAddAction(u"acParent"_s, u"增加基类"_s);
    acSelf = makeAddAction(u"acSelf"_s, u"增加同级类"_s);
    acChild = makeAddAction(u"acChild"_s, u"增加子类"_s);
    bindAction(acParent, [this] { acParentExecute(); });
    bindAction(acSelf, [this] { acSelfExecute(); });
    bindAction(acChild, [this] { acChildExecute(); });

    tvArea = new QTreeWidget(pnlClient);
    tvArea->setObjectName(u"tvArea"_s);
    tvArea->setRootIsDecorated(true);
    tvArea->setAlternatingRowColors(true);
    tvArea->header()->setStretchLastSection(true);
    // The tree is built from QBaseInfo's rows, nesting each row under the row whose fID equals its
    // fParentID, with code and name columns.
    tvAreaBinder = new TreeBinder(tvArea, QBaseInfo, u"fID"_s, u"fParentID"_s,
                                  {{u"fCode"_s, u"编号"_s, 15}, {u"fName"_s, u"名称"_s, 15}});

    pnlDetail = new QWidget(pnlClient);
    pnlDetail->setObjectName(u"pnlDetail"_s);
    pnlDetail->setFixedWidth(380);
    auto *grid = new QGridLayout(pnlDetail);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    // Right-aligned captions with a buddy, so a caption's mnemonic moves focus to its box.
    auto caption = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, pnlDetail);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    edtCode = new QLineEdit(pnlDetail);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(pnlDetail);
    edtName->setObjectName(u"edtName"_s);
    memNotes = new QPlainTextEdit(pnlDetail);
    memNotes->setObjectName(u"memNotes"_s);
    memNotes->setFixedHeight(110);
    memNotes->setTabChangesFocus(true);
    grid->addWidget(caption(u"地区编号："_s, edtCode), 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(caption(u"地区名称："_s, edtName), 1, 0);
    grid->addWidget(edtName, 1, 1);
    // The notes caption is top-aligned because the memo beside it is 110 pixels tall.
    QLabel *lblNotes = caption(u"备    注："_s, memNotes);
    lblNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(lblNotes, 2, 0);
    grid->addWidget(memNotes, 2, 1);

    btnParent = new ActionButton(acParent, pnlDetail);
    btnParent->setObjectName(u"btnParent"_s);
    btnSelf = new ActionButton(acSelf, pnlDetail);
    btnSelf->setObjectName(u"btnSelf"_s);
    btnChild = new ActionButton(acChild, pnlDetail);
    btnChild->setObjectName(u"btnChild"_s);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(btnParent);
    buttons->addWidget(btnSelf);
    buttons->addWidget(btnChild);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    auto *client = new QHBoxLayout(pnlClient);
    client->setContentsMargins(4, 4, 4, 4);
    client->setSpacing(4);
    client->addWidget(tvArea, 1);
    client->addWidget(pnlDetail);

    // Codes and names are stored without surrounding blanks (" C004 " is the code C004).
    QBaseInfo->setTrimmed(u"fCode"_s);
    QBaseInfo->setTrimmed(u"fName"_s);
    // Typed codes are shown and stored in upper case.
    new LineEditBinder(edtCode, QBaseInfo, u"fCode"_s, /*upperCase*/ true);
    new LineEditBinder(edtName, QBaseInfo, u"fName"_s);
    new MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);

    setTabOrder(edtCode, edtName);
    setTabOrder(edtName, memNotes);
    setTabOrder(memNotes, btnParent);
    setTabOrder(btnParent, btnSelf);
    setTabOrder(btnSelf, btnChild);

    // A code is checked against the parent code in fParentCode. An Error verdict hands its message
    // back through the pointer, which may be null; any other refusal is shown here through tell.
    // Either way false keeps the value out.
    QBaseInfo->setValidator(u"fCode"_s, [this](const QVariant &v, QString *message) {
        const RuleVerdict r = m_rules.checkCode(v.toString(), QBaseInfo->text(u"fParentCode"_s));
        if (r.accepted)
            return true;
        if (r.box == RuleVerdict::Error) {
            if (message)
                *message = r.message;
        } else {
            tell(r);
        }
        return false;
    });
}

TfrmBaseArea::~TfrmBaseArea() = default;

QAction *TfrmBaseArea::makeAddAction(const QString &name, const QString &caption)
{
    // Parented to the window and added to its action list.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    addAction(a);
    return a;
}

void TfrmBaseArea::tell(const RuleVerdict &verdict)
{
    // Accepted verdicts and verdicts without text show nothing; Error verdicts use an error box,
    // all others an information box.
    if (verdict.accepted || verdict.message.isEmpty())
        return;
    if (verdict.box == RuleVerdict::Error)
        Prompter::error(verdict.message, this);
    else
        Prompter::inform(verdict.message, this);
}

void TfrmBaseArea::acParentExecute()
{
    // Each add action hands its proposal to afterAdd.
    afterAdd(m_rules.addTopLevel(*QBaseInfo));
}

void TfrmBaseArea::acSelfExecute()
{
    afterAdd(m_rules.addSibling(*QBaseInfo));
}

void TfrmBaseArea::acChildExecute()
{
    afterAdd(m_rules.addChild(*QBaseInfo));
}

void TfrmBaseArea::afterAdd(const CodeTreeRules::Proposal &p)
{
    // When the rules did not put QBaseInfo into Insert, no row was added and nothing is shown.
    if (QBaseInfo->state() != Dataset::Insert)
        return;
    tell(p.codeCheck);
    edtCode->setFocus(Qt::OtherFocusReason);
    // Deselecting before placing the caret keeps the first keystroke from replacing the proposed
    // code.
    edtCode->deselect();
    edtCode->setCursorPosition(p.caret);
}

void TfrmBaseArea::acDeleteExecute()
{
    // With no rows there is nothing to delete, and no message.
    if (QBaseInfo->recordCount() < 1)
        return;
    const RuleVerdict r = m_rules.checkDelete(*QBaseInfo);
    // The refusal is thrown as FormError, so the base delete never runs.
    if (!r.accepted)
        throw FormError(r.message);
    TfrmBaseInfoBase::acDeleteExecute();
}

void TfrmBaseArea::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    lockEditingPanel(pnlDetail);
    // Adding is offered only with the right to add and while no save is pending.
    const bool canAdd = FCanNew && !acSave->isEnabled();
    acParent->setEnabled(canAdd);
    acSelf->setEnabled(canAdd);
    acChild->setEnabled(canAdd);
    const bool editing = QBaseInfo->isEditing();
    // While a row is edited the tree is off and stops moving the current record, so a click cannot
    // leave an unsaved edit.
    tvArea->setEnabled(!editing);
    tvAreaBinder->setNavigates(!editing);
}

bool TfrmBaseArea::QBaseInfoBeforePost()
{
    // The base checks run first; the rules' save check runs only when they pass, and its refusal
    // is shown before the post is stopped.
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    const RuleVerdict r = m_rules.checkSave(*QBaseInfo);
    if (!r.accepted) {
        tell(r);
        return false;
    }
    return true;
}

} // namespace shd
