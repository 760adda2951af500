/*
 * Builds the product-type editor. A tree bound to QBaseInfo on the left moves the current record,
 * and a panel of bound boxes on the right edits it. Records are added only through the three add
 * actions; each asks CodeTreeRules for a proposal, and afterAdd then reports that proposal's code
 * check and places the caret. The fCode validator, QBaseInfoBeforePost and acDeleteExecute each
 * get a RuleVerdict from m_rules and refuse when it is not accepted, while tell shows a refusal in
 * the kind of box the verdict asks for. dsBaseInfoStateChange keeps the add actions, the panel
 * lock and the tree in step with the dataset's state.
 */
#include "tfrmbaseproducttype.h"

#include "forms/actionbutton.h"
#include "forms/formerror.h"
#include "forms/labelbinder.h"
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

TfrmBaseProductType::TfrmBaseProductType(QWidget *parent)
    : TfrmBaseInfoBase(parent)
    , m_rules(*QBaseInfo->database(), CodeTreeRules::productTypes())
{
    setObjectName(u"frmBaseProductType"_s);
    setWindowTitle(u"产品类型基础资料"_s);
    resize(780, 500);

    // The rows listed come from m_rules' own SQL, and the tree below nests them by fID and
    // fParentID.
    QBaseInfo->setSql(m_rules.listSql());
    setFindColumns({{u"fCode"_s, u"类型代码"_s, 15}, {u"fName"_s, u"类型名称"_s, 15}});

    // New types come only from the three add actions below.
    acNew->setVisible(false);
    acParent = makeAddAction(u"acParent"_s, u"增加基类"_s);
    acSelf = makeAddAction(u"acSelf"_s, u"增加同级类"_s);
    acChild = makeAddAction(u"acChild"_s, u"增加子类"_s);
    bindAction(acParent, [this] { acParentExecute(); });
    bindAction(acSelf, [this] { acSelfExecute(); });
    bindAction(acChild, [this] { acChildExecute(); });

    // Left: the type tree over QBaseInfo itself.
    tvType = new QTreeWidget(pnlClient);
    tvType->setObjectName(u"tvType"_s);
    tvType->setRootIsDecorated(true);
    tvType->setAlternatingRowColors(true);
    tvType->header()->setStretchLastSection(true);
    // The binder links each tree node to a QBaseInfo row through fID and places it under its
    // fParentID; dsBaseInfoStateChange switches its navigation off while a record is edited.
    tvTypeBinder = new TreeBinder(tvType, QBaseInfo, u"fID"_s, u"fParentID"_s,
                                  {{u"fCode"_s, u"类型代码"_s, 15}, {u"fName"_s, u"类型名称"_s, 15}});

    // Right: the detail panel; the bound boxes sit directly on it for the editing-panel lock.
    pnlDetail = new QWidget(pnlClient);
    pnlDetail->setObjectName(u"pnlDetail"_s);
    pnlDetail->setFixedWidth(380);
    auto *grid = new QGridLayout(pnlDetail);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, pnlDetail);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    lblParentCode = new QLabel(pnlDetail);
    lblParentCode->setObjectName(u"lblParentCode"_s);
    QFont bold = lblParentCode->font();
    bold.setBold(true);
    lblParentCode->setFont(bold);

    QLabel *lblCode = caption(u"类型代码："_s);
    QLabel *lblName = caption(u"类型名称："_s);
    QLabel *lblNotes = caption(u"备    注："_s);
    // Top-aligned so the caption stays level with the first line of the 110-pixel-high notes box.
    lblNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QLabel *lblParent = caption(u"父类代码："_s);
    lblCode->setBuddy(edtCode);
    lblName->setBuddy(edtName);
    lblNotes->setBuddy(memNotes);

    grid->addWidget(lblCode, 0, 0);
    grid->addWidget(edtCode, 0, 1);
    grid->addWidget(lblName, 1, 0);
    grid->addWidget(edtName, 1, 1);
    grid->addWidget(lblNotes, 2, 0);
    grid->addWidget(memNotes, 2, 1);
    grid->addWidget(lblParent, 3, 0);
    grid->addWidget(lblParentCode, 3, 1);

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
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);

    auto *client = new QHBoxLayout(pnlClient);
    client->setContentsMargins(4, 4, 4, 4);
    client->setSpacing(4);
    client->addWidget(tvType, 1);
    client->addWidget(pnlDetail);

    // upperCase: a typed code is kept in upper case by the binder.
    new LineEditBinder(edtCode, QBaseInfo, u"fCode"_s, /*upperCase*/ true);
    QBaseInfo->setTrimmed(u"fCode"_s); // " A01" is the code A01
    QBaseInfo->setTrimmed(u"fName"_s);
    new LineEditBinder(edtName, QBaseInfo, u"fName"_s);
    new MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);
    // Read-only display of fParentCode, the same field the fCode validator below reads as the
    // required prefix.
    new LabelBinder(lblParentCode, QBaseInfo, u"fParentCode"_s);

    setTabOrder(edtCode, edtName);
    setTabOrder(edtName, memNotes);
    setTabOrder(memNotes, btnParent);
    setTabOrder(btnParent, btnSelf);
    setTabOrder(btnSelf, btnChild);

    // Every new code, typed or proposed: it must begin with the parent's code (an error) and
    // be unused (a plain box, then refused without a second box).
    QBaseInfo->setValidator(u"fCode"_s, [this](const QVariant &v, QString *message) {
        const RuleVerdict r = m_rules.checkCode(v.toString(), QBaseInfo->text(u"fParentCode"_s));
        if (r.accepted)
            return true;
        // An Error verdict hands its text back through message, and only when the caller passed
        // one; the caller then reports it.
        if (r.box == RuleVerdict::Error) {
            if (message)
                *message = r.message;
        } else {
            // Any other verdict shows its own box at once and leaves message untouched, so the
            // caller has no text to show a second time.
            tell(r);
        }
        return false;
    });
}

TfrmBaseProductType::~TfrmBaseProductType() = default;

QAction *TfrmBaseProductType::makeAddAction(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    // Adding the action to the window makes its shortcut work while the window has focus, even
    // without a menu or toolbar entry.
    addAction(a);
    return a;
}

void TfrmBaseProductType::tell(const RuleVerdict &verdict)
{
    // Accepted verdicts and verdicts without text show nothing, so afterAdd can pass on every
    // proposal's check without testing it first.
    if (verdict.accepted || verdict.message.isEmpty())
        return;
    if (verdict.box == RuleVerdict::Error)
        Prompter::error(verdict.message, this);
    else
        Prompter::inform(verdict.message, this);
}

void TfrmBaseProductType::acParentExecute()
{
    afterAdd(m_rules.addTopLevel(*QBaseInfo));
}

void TfrmBaseProductType::acSelfExecute()
{
    afterAdd(m_rules.addSibling(*QBaseInfo));
}

void TfrmBaseProductType::acChildExecute()
{
    afterAdd(m_rules.addChild(*QBaseInfo));
}

void TfrmBaseProductType::afterAdd(const CodeTreeRules::Proposal &p)
{
    // The rule may not have appended a record; in that case the focus and caret are left alone.
    if (QBaseInfo->state() != Dataset::Insert)
        return; // the append did not happen
    // An appended proposal can still carry a failing code check; it is shown, and the insert stays
    // open so the user can change the code.
    tell(p.codeCheck);
    edtCode->setFocus(Qt::OtherFocusReason);
    // Deselect first, so focus does not leave the whole proposed code selected and the caret lands
    // at p.caret.
    edtCode->deselect();
    edtCode->setCursorPosition(p.caret);
}

void TfrmBaseProductType::acDeleteExecute()
{
    // With no records there is nothing to delete, and the method returns without a message.
    if (QBaseInfo->recordCount() < 1)
        return;
    const RuleVerdict r = m_rules.checkDelete(*QBaseInfo);
    // A refusal is thrown as a FormError with the rule's text, so the inherited delete never runs.
    if (!r.accepted)
        throw FormError(r.message);
    TfrmBaseInfoBase::acDeleteExecute();
}

void TfrmBaseProductType::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // The lock is applied after the base handler, so the panel follows the state the base has just
    // applied.
    lockEditingPanel(pnlDetail);
    // The add actions stand in for the hidden acNew: enabled when it would be. (A hidden action
    // always reads as disabled, so its own state cannot be copied.)
    const bool canAdd = FCanNew && !acSave->isEnabled();
    acParent->setEnabled(canAdd);
    acSelf->setEnabled(canAdd);
    acChild->setEnabled(canAdd);
    // While a type is edited the tree neither takes clicks nor moves the record.
    const bool editing = QBaseInfo->isEditing();
    tvType->setEnabled(!editing);
    tvTypeBinder->setNavigates(!editing);
}

bool TfrmBaseProductType::QBaseInfoBeforePost()
{
    // The base checks run first; the code-tree rules are consulted only once those pass.
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    const RuleVerdict r = m_rules.checkSave(*QBaseInfo);
    if (!r.accepted) {
        // The refusal is shown here, and returning false stops the post.
        tell(r);
        return false;
    }
    return true;
}

} // namespace shd
