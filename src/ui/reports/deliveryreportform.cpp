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
#include "forms/treecombobox.h"
#include "masterdata/productquery.h"
#include "masterdata/tfrmcustomerfilter.h"
#include "masterdata/tfrmproductfilter.h"
#include "reportfiletemplate.h"
#include "tracking/notelistquery.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

DeliveryReportForm::DeliveryReportForm(DeliveryReportQuery::Report report, QWidget *parent)
    : Tbaseform(parent)
    , QResult(new ResultSet(this))
    , m_report(report)
    , m_customers(new Dataset(this))
    , m_sellers(new Dataset(this))
    , m_vehicles(new Dataset(this))
{
    using R = DeliveryReportQuery;
    setWindowTitle(R::title(report));

    // Of the base's toolbar: 查询, 导出EXCEL and 关闭; the statements print through their template.
    const QList<QAction *> actions = ToolBar1->actions();
    QAction *closeAction = nullptr;
    for (int i = 0; i < actions.size(); ++i) {
        QWidget *w = ToolBar1->widgetForAction(actions.at(i));
        if (w == ToolButton1 || w == ToolButton2 || w == ToolButton3 || w == ToolButton5) {
            actions.at(i)->setVisible(false);
            if (i > 0 && actions.at(i - 1)->isSeparator())
                actions.at(i - 1)->setVisible(false);
        }
        if (w == ToolButton9)
            closeAction = i > 0 && actions.at(i - 1)->isSeparator() ? actions.at(i - 1) : actions.at(i);
    }
    if (!R::templateFile(report).isEmpty()) {
        this->report = new ReportFileTemplate(R::templateFile(report), Session::instance().programFolder, this);
        this->report->setRows(QResult);
        this->report->setTitle(R::title(report));
        // 对帐单不显示单价与金额: the customer statement's copy without prices and amounts.
        if (report == DeliveryReportQuery::Statement) {
            this->report->blankFields = [] {
                Database *db = Database::current();
                return db && NoteOptions::read(*db).statementWithoutPrices ? QStringList{u"funitprice"_s, u"fMoney"_s}
                                                                           : QStringList();
            };
        }
        QStringList columns;
        for (const R::Column &c : R::columns(report))
            columns << c.field;
        this->report->setColumns(columns);
        this->report->printAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
        this->report->designAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        for (QAction *a : {this->report->printAction(), this->report->designAction()}) {
            ToolBar1->insertSeparator(closeAction);
            ToolBar1->insertAction(closeAction, a);
        }
    }

    // The filter panel.
    auto *filter = new QFrame(Panel1);
    filter->setObjectName(u"Panel2"_s);
    filter->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(filter);
    g->setContentsMargins(8, 6, 8, 6);
    dtpStart = new QDateEdit(filter);
    dtpStart->setObjectName(u"dtpStart"_s);
    dtpEnd = new QDateEdit(filter);
    dtpEnd->setObjectName(u"dtpEnd"_s);
    for (QDateEdit *d : {dtpStart, dtpEnd}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
        d->installEventFilter(this);
    }
    auto combo = [filter](const QString &name, int width = 140) {
        auto *c = new QComboBox(filter);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(width);
        return c;
    };
    auto edit = [filter](const QString &name) {
        auto *e = new QLineEdit(filter);
        e->setObjectName(name);
        return e;
    };
    cbxCustomer = combo(u"cbxCustomer"_s, 200);
    cbxCustomer->lineEdit()->installEventFilter(this);
    cbxSeller = combo(u"cbxSeller"_s, 90);
    edtSeller = edit(u"edtSeller"_s);
    cbxShch = combo(u"cbxShch"_s, 120);
    edtDdh = edit(u"edtDdh"_s);
    cbxState = new QComboBox(filter);
    cbxState->setObjectName(u"cbxState"_s);
    cbxState->addItems(R::stateChoices());
    chkHideVoid = new QCheckBox(u"不显示作废单据"_s, filter);
    chkHideVoid->setObjectName(u"chkHideVoid"_s);
    chkHideVoid->setChecked(true);
    if (report != R::MonthlyStatement) {
        cbxProduct = combo(u"cbxProduct"_s, 160);
        cbxProduct->lineEdit()->installEventFilter(this);
        edtProductCode = edit(u"edtProductCode"_s);
        edtProductCode->setReadOnly(true);
        edtSpec = edit(u"edtSpec"_s);
        m_products = new Dataset(this);
        connect(cbxProduct, &QComboBox::activated, this, [this](int index) { productChosen(index); });
        connect(cbxProduct, &QComboBox::editTextChanged, this, [this](const QString &text) {
            if (text.trimmed().isEmpty()) {
                edtProductCode->clear();
                edtSpec->clear();
            }
        });
    }
    if (report == R::Detail) {
        m_types = new Dataset(this);
        m_types->setSql(ProductQuery::typePickerSql());
        cbxType = new TreeComboBox(filter);
        cbxType->setObjectName(u"cbxType"_s);
        cbxType->setMinimumWidth(160);
        cbxType->setList(m_types, u"fID"_s, u"fParentID"_s, u"fName"_s);
    }
    auto label = [filter](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, filter);
        l->setBuddy(buddy);
        return l;
    };
    auto *dates = new QHBoxLayout;
    dates->addWidget(dtpStart);
    dates->addWidget(new QLabel(u"到"_s, filter));
    dates->addWidget(dtpEnd);
    dates->addStretch();
    auto *seller = new QHBoxLayout;
    seller->addWidget(cbxSeller);
    seller->addWidget(edtSeller);
    g->addWidget(label(u"日期:"_s, dtpStart), 0, 0);
    g->addLayout(dates, 0, 1);
    g->addWidget(label(u"客户:"_s, cbxCustomer), 0, 2);
    g->addWidget(cbxCustomer, 0, 3);
    g->addWidget(label(u"业务员："_s, cbxSeller), 0, 4);
    g->addLayout(seller, 0, 5);
    g->addWidget(label(u"送货车号："_s, cbxShch), 0, 6);
    g->addWidget(cbxShch, 0, 7);
    int row = 1;
    if (cbxProduct) {
        auto *product = new QHBoxLayout;
        product->addWidget(cbxProduct);
        product->addWidget(edtProductCode);
        // The detail keeps the code to itself; the statement shows it beside the name.
        edtProductCode->setVisible(report == R::Statement);
        g->addWidget(label(u"品名:"_s, cbxProduct), row, 0);
        g->addLayout(product, row, 1);
        g->addWidget(label(u"规  格:"_s, edtSpec), row, 2);
        g->addWidget(edtSpec, row, 3);
    }
    g->addWidget(label(u"订单号："_s, edtDdh), row, cbxProduct ? 4 : 0);
    g->addWidget(edtDdh, row, cbxProduct ? 5 : 1);
    if (cbxType) {
        g->addWidget(label(u"类 　别："_s, cbxType), row, 6);
        g->addWidget(cbxType, row, 7);
    }
    ++row;
    auto *state = new QHBoxLayout;
    state->addWidget(cbxState);
    state->addSpacing(12);
    state->addWidget(chkHideVoid);
    state->addStretch();
    g->addWidget(label(u"状态:"_s, cbxState), row, 0);
    g->addLayout(state, row, 1, 1, 3);
    g->setColumnStretch(8, 1);
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, filter);

    connect(cbxCustomer, &QComboBox::activated, this, [this](int index) {
        cbxCustomer->setToolTip(cbxCustomer->itemData(index).toString());
    });
    connect(cbxSeller, &QComboBox::activated, this, [this](int index) {
        edtSeller->setText(cbxSeller->itemText(index).trimmed().isEmpty() ? QString()
                                                                           : cbxSeller->itemData(index).toString());
    });
    connect(cbxSeller, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (text.trimmed().isEmpty())
            edtSeller->clear();
    });

    // The rows and their footers.
    QResult->setPageSize(200);
    dxDBGrid1->setResultSet(QResult);
    QList<GridColumn> columns;
    for (const R::Column &c : R::columns(report)) {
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
    static_cast<QVBoxLayout *>(layout())->addWidget(lblStatus);

    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
}

void DeliveryReportForm::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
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
    m_vehicles->setParams({u"送货车号"_s});
    fillChoices(cbxCustomer, m_customers, u"fname"_s, u"fcode"_s);
    fillChoices(cbxSeller, m_sellers, u"fcode"_s, u"fname"_s);
    fillChoices(cbxShch, m_vehicles, u"low_value"_s, {});
    if (m_products) {
        m_products->setSql(DeliveryReportQuery::products());
        fillChoices(cbxProduct, m_products, u"fName"_s, u"fCode"_s);
    }
    if (m_types && (m_types->isActive() ? !m_types->refresh() : !m_types->open()))
        Prompter::error(m_types->lastError().text(), this);
}

void DeliveryReportForm::fillChoices(QComboBox *box, Dataset *list, const QString &textField, const QString &dataField)
{
    // Opened again when already open (the lists may have changed elsewhere); what is typed stays.
    if (list->isActive() ? !list->refresh() : !list->open()) {
        Prompter::error(list->lastError().text(), this);
        return;
    }
    const QString typed = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    for (int r = 0; r < list->recordCount(); ++r) {
        box->addItem(list->value(r, textField).toString().trimmed(),
                     dataField.isEmpty() ? QVariant() : QVariant(list->value(r, dataField).toString().trimmed()));
    }
    box->setCurrentIndex(-1);
    box->setEditText(typed);
}

QString DeliveryReportForm::typeCode() const
{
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
    if (q.isRefused()) {
        // Nothing is queried: the grid keeps what it shows.
        Prompter::inform(q.refusal, this);
        return;
    }
    q.applyTo(*QResult);
    setPrintVariables(f);
    const bool opened = QResult->open();
    dxDBGrid1->footer()->update();
    queried();
    if (!opened) {
        lblStatus->setText(u"查询失败"_s);
        Prompter::error(QResult->lastError().text(), this);
        return;
    }
    dxDBGrid1->setCurrentRow(0);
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
    if (id.isNull() || id.toString().isEmpty())
        return;
    if (!m_noteView)
        m_noteView = new TfrmQueryCustomerOut(this);
    m_noteView->showNote(id.toLongLong());
    m_noteView->show();
    m_noteView->raise();
    m_noteView->activateWindow();
}

void DeliveryReportForm::chooseCustomer()
{
    // The customer search reports the chosen id; 0 after 取消.
    Session::instance().selectedId = 0;
    const qint64 id = TfrmCustomerFilter::choose(this);
    if (id <= 0)
        return;
    Dataset one(Database::current());
    one.setSql(NoteListQuery::customerById());
    one.setParams({id});
    if (!one.open()) {
        Prompter::error(one.lastError().text(), this);
        return;
    }
    if (one.recordCount() == 0)
        return;
    cbxCustomer->setEditText(one.value(0, u"fname"_s).toString().trimmed());
    cbxCustomer->setToolTip(one.value(0, u"fcode"_s).toString().trimmed());
}

void DeliveryReportForm::chooseProduct()
{
    Session::instance().selectedId = 0;
    auto *search = new TfrmProductFilter(this);
    search->exec();
    const qint64 id = Session::instance().selectedId;
    if (id <= 0)
        return;
    Dataset one(Database::current());
    one.setSql(DeliveryReportQuery::productById());
    one.setParams({id});
    if (!one.open()) {
        Prompter::error(one.lastError().text(), this);
        return;
    }
    if (one.recordCount() == 0)
        return;
    edtProductCode->setText(one.value(0, u"fCode"_s).toString().trimmed());
    cbxProduct->setEditText(one.value(0, u"fName"_s).toString().trimmed());
    edtSpec->setText(one.value(0, u"fSpec"_s).toString().trimmed());
}

void DeliveryReportForm::productChosen(int index)
{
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
    if ((watched == dtpStart || watched == dtpEnd) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ToolButton6Click();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == cbxCustomer->lineEdit()) {
            chooseCustomer();
            return true;
        }
        if (cbxProduct && watched == cbxProduct->lineEdit()) {
            chooseProduct();
            return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

} // namespace shd
