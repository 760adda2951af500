/*
 * Edits the units of measure. A grid of QBaseInfo's names on the left moves the current record,
 * and a detail panel with bound name and notes boxes on the right edits it. acNewExecute puts the
 * focus in the name box after an insert that succeeds. dsBaseInfoStateChange locks the panel as
 * the state changes, and QBaseInfoBeforePost refuses an empty name.
 */
#include "tfrmbaseunits.h"

#include "forms/datagrid.h"
#include "forms/lineeditbinder.h"
#include "forms/memobinder.h"
#include "forms/prompter.h"

#include "data/dataset.h"
#include "data/textrules.h"
#include "masterdata/productquery.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace shd {

TfrmBaseUnits::TfrmBaseUnits(QWidget *parent)
    : TfrmBaseInfoBase(parent)
{
    setObjectName(u"frmBaseUnits"_s);
    setWindowTitle(u"计量单位基础资料"_s);
    resize(700, 420);
    QBaseInfo->setSql(ProductQuery::unitsSql());
    setFindColumns({{u"fName"_s, u"名称"_s, 10}});

    grdList = new DataGrid(pnlClient);
    grdList->setObjectName(u"grdList"_s);
    grdList->setGroupPanelVisible(false);
    grdList->setFooterVisible(false);
    grdList->setDataset(QBaseInfo);
    grdList->setColumns({{u"fName"_s, u"名称"_s, 16}});
    // The list keeps a fixed width, and the detail panel takes the remaining space through its
    // stretch of 1 below.
    grdList->setFixedWidth(220);

    pnlDetail = new QWidget(pnlClient);
    pnlDetail->setObjectName(u"pnlDetail"_s);
    auto *g = new QGridLayout(pnlDetail);
    g->setContentsMargins(12, 12, 12, 12);
    g->setVerticalSpacing(10);
    edtName = new QLineEdit(pnlDetail);
    edtName->setObjectName(u"edtName"_s);
    // Typed names stop at 10 characters; values that reach the field by other means are not cut
    // here.
    edtName->setMaxLength(10);
    memNotes = new QPlainTextEdit(pnlDetail);
    memNotes->setObjectName(u"memNotes"_s);
    memNotes->setTabChangesFocus(true);
    memNotes->setFixedHeight(120);
    auto *lblName = new QLabel(u"单位名称："_s, pnlDetail);
    auto *lblNotes = new QLabel(u"备    注："_s, pnlDetail);
    lblName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblName->setBuddy(edtName);
    lblNotes->setBuddy(memNotes);
    g->addWidget(lblName, 0, 0);
    g->addWidget(edtName, 0, 1);
    g->addWidget(lblNotes, 1, 0);
    g->addWidget(memNotes, 1, 1);
    g->setRowStretch(2, 1);

    auto *client = new QHBoxLayout(pnlClient);
    client->setContentsMargins(4, 4, 4, 4);
    client->addWidget(grdList);
    client->addWidget(pnlDetail, 1);

    QBaseInfo->setTrimmed(u"fName"_s); // the unit's name is what products store
    new LineEditBinder(edtName, QBaseInfo, u"fName"_s);
    new MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);
}

void TfrmBaseUnits::acNewExecute()
{
    TfrmBaseInfoBase::acNewExecute();
    // Focus moves only when the base handler actually entered Insert; otherwise the current focus
    // stays where it is.
    if (QBaseInfo->state() == Dataset::Insert)
        edtName->setFocus(Qt::OtherFocusReason);
}

void TfrmBaseUnits::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Applied after the base handler so the panel lock follows the state it has just set.
    lockEditingPanel(pnlDetail);
}

bool TfrmBaseUnits::QBaseInfoBeforePost()
{
    // The base checks come first, and the name is tested only when they pass.
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    // A name that TextRules counts as empty gets an inform box, and returning false stops the
    // post.
    if (TextRules::isEmptyText(QBaseInfo->value(u"fName"_s))) {
        Prompter::inform(u"单位名称不能为空，请重新输入！"_s, this);
        return false;
    }
    return true;
}

} // namespace shd
