/*
 * A modal customer search dialog. The user picks an area from a tree combo over QArea and types
 * code and name text, and btnSearchClick reloads QResult through CustomerQuery::search. btnOkClick
 * passes the current row to CustomerQuery::takeSelection and accepts only when that succeeds.
 * choose runs the dialog and returns Session::instance().selectedId as it stands afterwards, and
 * showEvent calls CustomerQuery::resetSelection before each showing. Every button click and row
 * activation runs inside runGuarded.
 */
#include "tfrmcustomerfilter.h"

#include "forms/datagrid.h"
#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "masterdata/customerquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmCustomerFilter::TfrmCustomerFilter(QWidget *owner)
    : TfrmDailogBase(owner)
{
    setObjectName(u"frmCustomerFilter"_s);
    setWindowTitle(u"客户检索"_s);

    QArea = new Dataset(this);
    QArea->setObjectName(u"QArea"_s);
    QArea->setSql(CustomerQuery::areaPickerSql());
    QResult = new ResultSet(this);
    QResult->setObjectName(u"QResult"_s);
    QResult->setKeyField(u"fid"_s);

    grpConditions = new QGroupBox(u"检索条件"_s, this);
    auto *g = new QGridLayout(grpConditions);
    cbxArea = new TreeComboBox(grpConditions);
    cbxArea->setObjectName(u"cbxArea"_s);
    // The area tree nests QArea's rows by fID and fParentID and shows fName; FormCreate opens
    // QArea.
    cbxArea->setList(QArea, u"fID"_s, u"fParentID"_s, u"fName"_s);
    edtCode = new QLineEdit(grpConditions);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(grpConditions);
    edtName->setObjectName(u"edtName"_s);
    btnSearch = plainButton(u"btnSearch"_s, u"检索[&F]"_s, grpConditions);
    btnSearch->setDefault(true); // Enter in the code or name box searches
    btnClear = plainButton(u"btnClear"_s, u"清除[&C]"_s, grpConditions);
    g->addWidget(new QLabel(u"地　　区："_s, grpConditions), 0, 0);
    g->addWidget(cbxArea, 0, 1);
    g->addWidget(btnSearch, 0, 2);
    g->addWidget(new QLabel(u"客户代码："_s, grpConditions), 1, 0);
    g->addWidget(edtCode, 1, 1);
    g->addWidget(btnClear, 1, 2);
    g->addWidget(new QLabel(u"名　　称："_s, grpConditions), 2, 0);
    g->addWidget(edtName, 2, 1);
    g->setColumnStretch(1, 1);

    grdResult = new DataGrid(this);
    grdResult->setObjectName(u"grdResult"_s);
    grdResult->setGroupPanelVisible(false);
    grdResult->setFooterVisible(false);
    grdResult->setResultSet(QResult);
    grdResult->setColumns({{u"fCode"_s, u"代码"_s, 12}, {u"fAreaCode"_s, u"地区码"_s, 10}, {u"fName"_s, u"名称"_s, 24}});

    btnOk = plainButton(u"btnOk"_s, u"确定[&O]"_s, this);
    btnCancel = plainButton(u"btnCancel"_s, u"取消[&E]"_s, this);
    setCancelButton(btnCancel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpConditions);
    layout->addWidget(grdResult, 1);
    layout->addLayout(buttons);
    resize(478, 385);

    connect(btnSearch, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSearchClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { runGuarded([this] { btnClearClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { runGuarded([this] { btnCancelClick(); }); });
    // Activating a result row does the same as pressing OK.
    connect(grdResult, &DataGrid::rowActivated, this, [this] { runGuarded([this] { btnOkClick(); }); });
}

qint64 TfrmCustomerFilter::choose(QWidget *owner)
{
    // The QPointer becomes null if the dialog deletes itself when closed, so the delete below then
    // gets a null pointer and does nothing.
    QPointer<TfrmCustomerFilter> w = new TfrmCustomerFilter(owner);
    w->exec();
    delete w.data(); // closing frees it already; a window that never closed goes too
    // This is read after the dialog is deleted, so the chosen id has to live in the session and
    // not in the dialog.
    return Session::instance().selectedId;
}

void TfrmCustomerFilter::FormCreate()
{
    // QArea is opened only when it is not active yet, and a failure is shown in an error box
    // rather than thrown.
    if (!QArea->isActive() && !QArea->open())
        Prompter::error(u"操作失败！"_s + QArea->lastError().text(), this);
}

void TfrmCustomerFilter::showEvent(QShowEvent *event)
{
    TfrmDailogBase::showEvent(event);
    // Nothing chosen yet in this showing, whatever an earlier one chose.
    CustomerQuery::resetSelection();
    // m_canClose starts false on each showing; only a successful OK and Cancel set it to true.
    m_canClose = false;
    edtName->setFocus();
}

void TfrmCustomerFilter::btnSearchClick()
{
    // A blank area passes an empty QString; otherwise the chosen node's fCode is passed, trimmed.
    const QString area = cbxArea->isBlank() ? QString() : cbxArea->currentValue(u"fCode"_s).toString().trimmed();
    // The previous result is closed before the new query is applied to it.
    QResult->close();
    CustomerQuery::search(area, edtCode->text(), edtName->text()).applyTo(*QResult);
    if (!QResult->open())
        throw FormError(u"操作失败！"_s + QResult->lastError().text());
    // The first row becomes current when there are results, and none (-1) when there are none, so
    // OK then has no row to take.
    grdResult->setCurrentRow(QResult->rowCount() > 0 ? 0 : -1);
}

void TfrmCustomerFilter::btnClearClick()
{
    cbxArea->clearChoice();
    edtCode->clear();
    edtName->clear();
    // Only the conditions and the result are reset; QArea stays open for the next search.
    QResult->close();
}

void TfrmCustomerFilter::btnOkClick()
{
    // When takeSelection fails, for example with no current row, the dialog stays open.
    if (!CustomerQuery::takeSelection(*QResult, grdResult->currentRow()))
        return;
    m_canClose = true;
    accept();
}

void TfrmCustomerFilter::btnCancelClick()
{
    m_canClose = true;
    // Neither OK nor Cancel: the caller reads the selected id, which stays 0.
    done(-1);
}

} // namespace shd
