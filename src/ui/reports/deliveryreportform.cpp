/*
 * Drives one delivery report, chosen by the Report value. The constructor builds that report's
 * filter panel, grid columns and, when it has a template file, the print template. The first
 * showing sets today's dates, fills the pickers and sets the print variables. "查询" gathers the
 * panel into Filters, asks DeliveryReportQuery::build for a statement and opens QResult under a
 * progress dialog, then updates footer and status line. Activating a row opens its note in one
 * reused viewer. Double-clicking the product box opens the product chooser.
 */
#include "deliveryreportform.h"

#include "admin/noteoptions.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "delivery/tfrmquerycustomerout.h"
#include "forms/datagrid.h"
#include "forms/gridfooter.h"
#include "forms/prompter.h"
#include "forms/queryprogress.h"
#include "forms/reportfilterpanel.h"
#include "forms/treecombobox.h"
#include "masterdata/productquery.h"
#include "reportfiletemplate.h"
#include "tracking/notelistquery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

DeliveryReportForm::DeliveryReportForm(DeliveryReportQuery::Report report, QWidget *parent)
    : Tbaseform(parent)
    , QResult(new ResultSet(this))
    , m_report(report)
    , m_panel(new ReportFilterPanel(Panel1))
    , m_customers(new Dataset(this))
    , m_sellers(new Dataset(this))
    , m_vehicles(new Dataset(this))
{
    using R = DeliveryReportQuery;
    setWindowTitle(R::title(report));

    // 查询, 导出EXCEL and 关闭; the statements print through their template.
    QList<QAction *> printActions;
    // A report without a template file gets no print or design actions.
    if (!R::templateFile(report).isEmpty()) {
        this->report = new ReportFileTemplate(R::templateFile(report), Session::instance().programFolder, this);
        this->report->setRows(QResult);
        this->report->setTitle(R::title(report));
        // 对帐单不显示单价与金额: the customer statement's copy without prices and amounts.
        if (report == DeliveryReportQuery::Statement) {
            // The lambda reads NoteOptions each time it is called, so a changed option applies
            // without reopening the form. With no current database, no field is blanked.
            this->report->blankFields = [] {
                Database *db = Database::current();
                return db && NoteOptions::read(*db).statementWithoutPrices ? QStringList{u"funitprice"_s, u"fMoney"_s}
                                                                           : QStringList();
            };
        }
        QStringList columns;
        // The template's columns follow the report's column list, in the same order as the grid's.
        for (const R::Column &c : R::columns(report))
            columns << c.field;
        this->report->setColumns(columns);
        this->report->printAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
        this->report->designAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        printActions = {this->report->printAction(), this->report->designAction()};
    }
    useReportToolbar(printActions);

    // The filter panel.
    ReportFilterPanel *p = m_panel;
    QHBoxLayout *dates = p->dateRange(&dtpStart, &dtpEnd);
    cbxCustomer = p->combo(u"cbxCustomer"_s, 200);
    p->watchCustomer(cbxCustomer);
    cbxSeller = p->combo(u"cbxSeller"_s, 90);
    edtSeller = p->edit(u"edtSeller"_s);
    p->pairSalesman(cbxSeller, edtSeller);
    cbxShch = p->combo(u"cbxShch"_s, 120);
    edtDdh = p->edit(u"edtDdh"_s);
    cbxState = new QComboBox(p);
    cbxState->setObjectName(u"cbxState"_s);
    cbxState->addItems(R::stateChoices());
    chkHideVoid = new QCheckBox(u"不显示作废单据"_s, p);
    chkHideVoid->setObjectName(u"chkHideVoid"_s);
    chkHideVoid->setChecked(true);
    // The monthly statement has no product filters. Later code checks cbxProduct or m_products
    // before using them.
    if (report != R::MonthlyStatement) {
        cbxProduct = p->combo(u"cbxProduct"_s, 160);
        // The event filter catches double clicks in the product text to open the chooser.
        cbxProduct->lineEdit()->installEventFilter(this);
        edtProductCode = p->edit(u"edtProductCode"_s);
        // The code cannot be typed; it is filled only by a list choice or the chooser.
        edtProductCode->setReadOnly(true);
        edtSpec = p->edit(u"edtSpec"_s);
        m_products = new Dataset(this);
        connect(cbxProduct, &QComboBox::activated, this, [this](int index) { productChosen(index); });
        // Emptying the product text also clears code and spec, so they never describe a product no
        // longer named.
        connect(cbxProduct, &QComboBox::editTextChanged, this, [this](const QString &text) {
            if (text.trimmed().isEmpty()) {
                edtProductCode->clear();
                edtSpec->clear();
            }
        });
    }
    // Only the detail report has a type picker, over the same type tree as the product picker.
    if (report == R::Detail) {
        m_types = new Dataset(this);
        m_types->setSql(ProductQuery::typePickerSql());
        cbxType = new TreeComboBox(p);
        cbxType->setObjectName(u"cbxType"_s);
        cbxType->setMinimumWidth(160);
        cbxType->setList(m_types, u"fID"_s, u"fParentID"_s, u"fName"_s);
    }
    p->place(0, 0, u"日期:"_s, dtpStart, dates);
    p->place(0, 2, u"客户:"_s, cbxCustomer, cbxCustomer);
    p->place(0, 4, u"业务员："_s, cbxSeller, ReportFilterPanel::row({cbxSeller, edtSeller}));
    p->place(0, 6, u"送货车号："_s, cbxShch, cbxShch);
    // Row 0 holds date, customer, salesman and vehicle in columns 0, 2, 4 and 6. The rows below
    // depend on which filters the report has.
    int row = 1;
    if (cbxProduct) {
        // The detail keeps the code to itself; the statement shows it beside the name.
        edtProductCode->setVisible(report == R::Statement);
        p->place(row, 0, u"品名:"_s, cbxProduct, ReportFilterPanel::row({cbxProduct, edtProductCode}));
        p->place(row, 2, u"规  格:"_s, edtSpec, edtSpec);
    }
    // Without product filters the order number moves to column 0 of row 1. In the monthly
    // statement it is the only entry on that row.
    p->place(row, cbxProduct ? 4 : 0, u"订单号："_s, edtDdh, edtDdh);
    if (cbxType)
        p->place(row, 6, u"类 　别："_s, cbxType, cbxType);
    ++row;
    auto *state = ReportFilterPanel::row({cbxState, chkHideVoid}, true);
    // This puts 12 pixels between the state box and the checkbox.
    state->insertSpacing(1, 12);
    p->grid()->addWidget(p->label(u"状态:"_s, cbxState), row, 0);
    p->grid()->addLayout(state, row, 1, 1, 3);
    // Column 8, past the last label-control pair in columns 6 and 7, takes the spare width.
    p->grid()->setColumnStretch(8, 1);
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, p);
    connect(p, &ReportFilterPanel::queryRequested, this, [this] { ToolButton6Click(); });

    // The rows and their footers.
    QResult->setPageSize(200);
    dxDBGrid1->setResultSet(QResult);
    QList<GridColumn> columns;
    for (const R::Column &c : R::columns(report)) {
        // The report's footer kind maps onto the grid's: Sum and Count keep their meaning, and
        // anything else gets no footer.
        GridColumn gc(c.field, c.caption, c.width, c.format,
                      c.footer == R::Column::Sum     ? GridColumn::FooterSum
                      : c.footer == R::Column::Count ? GridColumn::FooterCount
                                                     : GridColumn::NoFooter);
        gc.visible = c.visible;
        columns << gc;
    }
    dxDBGrid1->setColumns(columns);
    dxDBGrid1->setFooterVisible(true);
    connect(dxDBGrid1, &DataGrid::rowActivated, this, [this] { rowActivated(); });

    lblStatus = new QLabel(u"请先查询"_s, this);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setContentsMargins(8, 2, 8, 2);
    // The status line sits below everything in the form's own layout.
    static_cast<QVBoxLayout *>(layout())->addWidget(lblStatus);

    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
}

void DeliveryReportForm::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
    // Dates, pickers and print variables are set up only on the first showing; later showings keep
    // the user's filters.
    if (m_shown)
        return;
    m_shown = true;
    dtpStart->setDate(QDate::currentDate());
    dtpEnd->setDate(QDate::currentDate());
    openChoices();
    setPrintVariables(filters());
}

void DeliveryReportForm::setPrintVariables(const DeliveryReportQuery::Filters &f)
{
    // A print before the first query names the panel's customer and days too.
    if (!report || !Database::current())
        return;
    const auto variables = DeliveryReportQuery::printVariables(f, *Database::current());
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        report->setVariable(it.key(), it.value());
}

void DeliveryReportForm::openChoices()
{
    m_customers->setSql(NoteListQuery::customers());
    m_sellers->setSql(NoteListQuery::salesmen());
    m_vehicles->setSql(NoteListQuery::referenceList());
    // The vehicle picker reads the reference list under "送货车号".
    m_vehicles->setParams({u"送货车号"_s});
    m_panel->fill(cbxCustomer, m_customers, u"fname"_s, u"fcode"_s);
    m_panel->fill(cbxSeller, m_sellers, u"fcode"_s, u"fname"_s);
    m_panel->fill(cbxShch, m_vehicles, u"low_value"_s);
    if (m_products) {
        m_products->setSql(DeliveryReportQuery::products());
        m_panel->fill(cbxProduct, m_products, u"fName"_s, u"fCode"_s);
    }
    // An open type list is refreshed, a closed one opened; either failure is reported with the
    // dataset's error text.
    if (m_types && (m_types->isActive() ? !m_types->refresh() : !m_types->open()))
        Prompter::error(m_types->lastError().text(), this);
}

QString DeliveryReportForm::typeCode() const
{
    // A blank picker, or a chosen node without a key, gives an empty type code.
    if (!cbxType || cbxType->isBlank() || cbxType->currentKey().isNull())
        return {};
    return cbxType->currentValue(u"fCode"_s).toString().trimmed();
}

DeliveryReportQuery::Filters DeliveryReportForm::filters() const
{
    DeliveryReportQuery::Filters f;
    f.from = dtpStart->date();
    f.to = dtpEnd->date();
    f.customer = cbxCustomer->currentText();
    f.vehicle = cbxShch->currentText();
    f.orderNo = edtDdh->text();
    if (cbxProduct) {
        f.product = cbxProduct->currentText();
        f.spec = edtSpec->text();
    }
    // The salesman comes from the edit paired with cbxSeller, not from the combo itself.
    f.salesman = edtSeller->text();
    f.typeCode = typeCode();
    f.state = cbxState->currentText();
    f.hideVoided = chkHideVoid->isChecked();
    return f;
}

void DeliveryReportForm::ToolButton6Click()
{
    const DeliveryReportQuery::Filters f = filters();
    const DeliveryReportQuery::Query q = DeliveryReportQuery::build(m_report, f);
    // A refused query touches nothing: QResult, the print variables and the status line keep their
    // state.
    if (q.isRefused()) {
        // Nothing is queried: the grid keeps what it shows.
        Prompter::inform(q.refusal, this);
        return;
    }
    q.applyTo(*QResult);
    // The print variables are set before opening, so they describe these filters even if the query
    // fails or is cancelled.
    setPrintVariables(f);
    bool cancelled = false;
    // cancelled tells a cancel by the user apart from a failure when open() returns false.
    const bool opened = QueryProgress::run(this, QResult->database(), [this] { return QResult->open(); }, &cancelled);
    // The footer refresh and queried() run whatever the outcome, so the sums follow what QResult
    // now holds.
    dxDBGrid1->footer()->update();
    queried();
    if (!opened) {
        if (cancelled) {
            lblStatus->setText(queryCancelledText());
            return;
        }
        lblStatus->setText(u"查询失败"_s);
        Prompter::error(QResult->lastError().text(), this);
        return;
    }
    dxDBGrid1->setCurrentRow(0);
    // With 37 rows, for example, the status reads "共 37 行".
    lblStatus->setText(u"共 %1 行"_s.arg(QResult->rowCount()));
    if (QResult->rowCount() == 0)
        Prompter::inform(DeliveryReportQuery::noRowsMessage(), this);
}

TfrmQueryCustomerOut *DeliveryReportForm::noteView() const
{
    return m_noteView;
}

void DeliveryReportForm::rowActivated()
{
    const QVariant id = dxDBGrid1->currentValue(u"fID"_s);
    // Rows without an fID open no viewer.
    if (id.isNull() || id.toString().isEmpty())
        return;
    // The viewer is created once, owned by the form, and reused; a later activation shows its note
    // in the same window.
    if (!m_noteView)
        m_noteView = new TfrmQueryCustomerOut(this);
    m_noteView->showNote(id.toLongLong());
    m_noteView->show();
    m_noteView->raise();
    m_noteView->activateWindow();
}

void DeliveryReportForm::chooseProduct()
{
    QString code, name, spec;
    // If the chooser returns false, the three product fields keep their text.
    if (!m_panel->chooseProduct(&code, &name, &spec))
        return;
    edtProductCode->setText(code);
    cbxProduct->setEditText(name);
    edtSpec->setText(spec);
}

void DeliveryReportForm::productChosen(int index)
{
    // The index is used directly as a record number of m_products. An empty entry, or an index
    // past its rows, clears code and spec.
    if (cbxProduct->itemText(index).trimmed().isEmpty() || !m_products || index >= m_products->recordCount()) {
        edtProductCode->clear();
        edtSpec->clear();
        return;
    }
    edtProductCode->setText(m_products->value(index, u"fCode"_s).toString().trimmed());
    edtSpec->setText(m_products->value(index, u"fSpec"_s).toString().trimmed());
}

bool DeliveryReportForm::eventFilter(QObject *watched, QEvent *event)
{
    if (cbxProduct && watched == cbxProduct->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        chooseProduct();
        // Returning true keeps the line edit from also handling the double click itself.
        return true;
    }
    return Tbaseform::eventFilter(watched, event);
}

} // namespace shd
