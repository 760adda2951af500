/*
 * Builds and runs the modal product picker. The type tree fills the picker, and "检索[&F]" turns the
 * boxes into search criteria and reopens QResult, which the grid shows. "确定[&O]" hands the current
 * row to ProductQuery::takeSelection before accepting. Closing is allowed only once "确定[&O]" or
 * "取消[&E]" has set m_canClose, which FormCloseQuery returns. Each showing resets both the session
 * selection and that flag.
 */
#include "tfrmproductfilter.h"

#include "forms/datagrid.h"
#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "masterdata/productquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmProductFilter::TfrmProductFilter(QWidget *owner)
    : TfrmDailogBase(owner)
{
    setObjectName(u"frmProductFilter"_s);
    setWindowTitle(u"产品检索"_s);

    QProductType = new Dataset(this);
    QProductType->setObjectName(u"QProductType"_s);
    QProductType->setSql(ProductQuery::typePickerSql());
    QResult = new ResultSet(this);
    QResult->setObjectName(u"QResult"_s);
    QResult->setKeyField(u"fid"_s);

    grpConditions = new QGroupBox(u"检索条件"_s, this);
    auto *g = new QGridLayout(grpConditions);
    // This helper makes a named line edit inside the condition box, so the five text boxes share
    // one parent.
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(grpConditions);
        e->setObjectName(name);
        return e;
    };
    cbxType = new TreeComboBox(grpConditions);
    cbxType->setObjectName(u"cbxType"_s);
    cbxType->setList(QProductType, u"fID"_s, u"fParentID"_s, u"fName"_s);
    edtCode = edit(u"edtCode"_s);
    edtName = edit(u"edtName"_s);
    edtBarcode = edit(u"edtBarcode"_s);
    edtSpec = edit(u"edtSpec"_s);
    edtColor = edit(u"edtColor"_s);
    // In this layout table each control sits one grid column right of its label. That gives three
    // label-control pairs per row, in columns 0 to 5, over two rows.
    const struct
    {
        const char16_t *label;
        QWidget *control;
        int row, col;
    } cells[] = {
        {u"类　　别：", cbxType, 0, 0},  {u"产品代码：", edtCode, 0, 2}, {u"名　　称：", edtName, 0, 4},
        {u"条形码：", edtBarcode, 1, 0}, {u"规  格：", edtSpec, 1, 2},   {u"颜  色：", edtColor, 1, 4},
    };
    for (const auto &c : cells) {
        auto *label = new QLabel(QString::fromUtf16(c.label), grpConditions);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(label, c.row, c.col);
        g->addWidget(c.control, c.row, c.col + 1);
    }
    // Only the control columns 1, 3 and 5 stretch, so the labels keep their width when the window
    // grows.
    for (int col : {1, 3, 5})
        g->setColumnStretch(col, 1);

    btnSearch = plainButton(u"btnSearch"_s, u"检索[&F]"_s, grpConditions);
    btnSearch->setDefault(true); // Enter in a box searches
    btnClear = plainButton(u"btnClear"_s, u"清除[&C]"_s, grpConditions);
    g->addWidget(btnSearch, 0, 6);
    g->addWidget(btnClear, 1, 6);

    grdResult = new DataGrid(this);
    grdResult->setObjectName(u"grdResult"_s);
    grdResult->setGroupPanelVisible(false);
    grdResult->setFooterVisible(false);
    grdResult->setResultSet(QResult);
    // The type code travels with each found row but is not shown.
    GridColumn typeCode(u"fTypeCode"_s, u"fTypeCode"_s);
    typeCode.visible = false;
    grdResult->setColumns({
        {u"fCode"_s, u"产品代码"_s, 12},
        {u"fName"_s, u"产品名称"_s, 22},
        {u"fSpec"_s, u"规格"_s, 12},
        {u"fColor"_s, u"颜色"_s, 8},
        {u"fUnitsName"_s, u"单位"_s, 6},
        {u"fbarcode"_s, u"条形码"_s, 14},
        {u"fretailprice"_s, u"预设单价"_s, 10, u"0.00"_s},
        typeCode,
    });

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
    resize(762, 408);

    connect(btnSearch, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSearchClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { runGuarded([this] { btnClearClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { runGuarded([this] { btnCancelClick(); }); });
    // Activating a result row does the same as "确定[&O]".
    connect(grdResult, &DataGrid::rowActivated, this, [this] { runGuarded([this] { btnOkClick(); }); });
}

void TfrmProductFilter::FormCreate()
{
    // The type list is opened only when it is not already open. A failure is reported, and the
    // window carries on with an empty picker.
    if (!QProductType->isActive() && !QProductType->open())
        Prompter::error(u"操作失败！"_s + QProductType->lastError().text(), this);
}

void TfrmProductFilter::showEvent(QShowEvent *event)
{
    TfrmDailogBase::showEvent(event);
    // Nothing chosen yet in this showing, whatever an earlier one chose.
    ProductQuery::resetSelection();
    // The flag goes back to false, so the window's own close request is refused again until
    // "确定[&O]" or "取消[&E]".
    m_canClose = false;
    edtName->setFocus();
}

void TfrmProductFilter::btnSearchClick()
{
    ProductQuery::SearchCriteria c;
    // With a blank type picker, typeCode stays empty; otherwise it is the chosen node's fCode,
    // trimmed.
    if (!cbxType->isBlank())
        c.typeCode = cbxType->currentValue(u"fCode"_s).toString().trimmed();
    c.name = edtName->text();
    c.spec = edtSpec->text();
    c.color = edtColor->text();
    c.barcode = edtBarcode->text();
    // The old result is closed before the new statement is applied and the result set reopened.
    QResult->close();
    ProductQuery::search(c).applyTo(*QResult);
    if (!QResult->open())
        throw FormError(u"操作失败！"_s + QResult->lastError().text());
    // The cursor goes to the first hit so "确定[&O]" can take it at once; it is -1 when nothing was
    // found.
    grdResult->setCurrentRow(QResult->rowCount() > 0 ? 0 : -1);
}

void TfrmProductFilter::btnClearClick()
{
    // The 规格 (size), colour and barcode boxes keep their text.
    cbxType->clearChoice();
    edtCode->clear();
    edtName->clear();
    // Closing the result empties the grid of the previous hits.
    QResult->close();
}

void TfrmProductFilter::btnOkClick()
{
    // When takeSelection refuses the current row, the dialog stays open and m_canClose stays
    // false.
    if (!ProductQuery::takeSelection(*QResult, grdResult->currentRow()))
        return;
    // The flag must be set before accept(), or FormCloseQuery would refuse the close.
    m_canClose = true;
    accept();
}

void TfrmProductFilter::btnCancelClick()
{
    // As in btnOkClick, the flag comes first so that reject() can close the window.
    m_canClose = true;
    reject();
}

} // namespace shd
