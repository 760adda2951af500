/*
 * Builds and runs the summary report windows. Each window has a filter panel whose controls depend
 * on the kind (dates or a year, a product or a customer), a read-only grid of the kind's columns
 * with footers, and a bar chart beside the grid or below it. Print and design go through a
 * ReportFileTemplate bound to the same QResult. ToolButton6Click turns the panel into
 * SummaryReportQuery filters, runs the built statement under a progress dialog, and then refreshes
 * the footers, the chart and the status line. updateChart recomputes the figures in m_chart, and
 * showChart, copy, PNG save and the report's Chart1 picture all draw from them; the choice lists
 * are filled once, on the first show.
 */
#include "summaryreportform.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "forms/datagrid.h"
#include "forms/filechooser.h"
#include "forms/gridfooter.h"
#include "forms/gridtablemodel.h"
#include "forms/prompter.h"
#include "forms/queryprogress.h"
#include "forms/reportfilterpanel.h"
#include "forms/workprogress.h"
#include "reportfiletemplate.h"
#include "tracking/notelistquery.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

using SQ = SummaryReportQuery;

// The chart as the window shows it: the same figures BarChart draws for the copy, the PNG and
// the print. The view keeps its one chart, and the chart its one series and two axes while it
// has figures: a query gives them its bars, names and scale, and an empty one removes them.
void showChart(QChartView *view, const report::BarChart &data)
{
    QChart *chart = view->chart();
    chart->setTitle(data.title);
    if (data.isEmpty()) {
        // Nothing queried yet, or no rows: the title alone, no empty axes.
        chart->removeAllSeries();
        // Axes are removed and deleted one by one: removeAllSeries leaves them on the chart, and
        // removeAxis hands ownership back to the caller.
        const QList<QAbstractAxis *> axes = chart->axes();
        for (QAbstractAxis *axis : axes) {
            chart->removeAxis(axis);
            delete axis;
        }
        return;
    }
    // The first series and the first horizontal and vertical axes are the ones an earlier call
    // made below, so they are reused rather than rebuilt.
    auto *series = chart->series().isEmpty() ? nullptr : static_cast<QBarSeries *>(chart->series().first());
    QBarCategoryAxis *axisX = nullptr;
    QValueAxis *axisY = nullptr;
    if (!series) {
        series = new QBarSeries;
        chart->addSeries(series);
        axisX = new QBarCategoryAxis;
        // Long category names are kept whole instead of being cut short.
        axisX->setTruncateLabels(false);
        chart->addAxis(axisX, Qt::AlignBottom);
        series->attachAxis(axisX);
        axisY = new QValueAxis;
        chart->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisY);
    } else {
        axisX = static_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        axisY = static_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
    }
    auto *set = new QBarSet(u"金额"_s);
    set->setColor(QColor(0x3b, 0x7d, 0xd8));
    // top starts at 0, so the upper end of the scale is never below 0.
    double top = 0;
    for (double v : data.values) {
        *set << v;
        top = std::max(top, v);
    }
    // clear deletes the previous bar set, which is why a new set is built on each call.
    series->clear();
    series->append(set);
    axisX->setCategories(data.labels);
    // More than 12 labels, for example 13 product names, are tilted to -60 degrees; twelve months
    // stay level.
    axisX->setLabelsAngle(data.labels.size() > 12 ? -60 : 0);
    // For example, a top of 2500 is labelled in whole numbers and a top of 45.5 with two decimals.
    axisY->setLabelFormat(top >= 100 ? u"%.0f"_s : u"%.2f"_s);
    // The scale from 0 to the largest bar, rounded as a new axis would round it: from its
    // first count of ticks, not the count the last figures were given.
    static const int firstTickCount = QValueAxis().tickCount();
    axisY->setTickCount(firstTickCount);
    // For example, a top of 1000 asks for 0–1050, which applyNiceNumbers widens to round ticks.
    // When nothing is above 0 the range is 0–1, so the axis still has a span.
    axisY->setRange(0, top > 0 ? top * 1.05 : 1);
    axisY->applyNiceNumbers();
    // The axes are placed now, before the next paint: the chart's own deferred layout comes
    // after it and would have the chart painted a second time.
    QCoreApplication::sendPostedEvents(chart, QEvent::LayoutRequest);
}

} // namespace

// Everything is built up front. Data is read only later, in showEvent and ToolButton6Click.
SummaryReportForm::SummaryReportForm(SummaryReportQuery::Report kind, QWidget *parent)
    : Tbaseform(parent)
    , QResult(new Dataset(this))
    , m_report(kind)
    , m_panel(new ReportFilterPanel(Panel1))
    , m_sellers(new Dataset(this))
{
    // Annual kinds replace the date range with a year and stack the chart under the grid.
    const bool annual = SQ::isAnnual(kind);
    setWindowTitle(SQ::title(kind));

    // 查询, 导出EXCEL, 打   印, 模板设计, 关闭.
    report = new ReportFileTemplate(SQ::templateFile(kind), Session::instance().programFolder, this);
    // The template prints QResult itself, so it sees whatever the last query left open.
    report->setRows(QResult);
    report->setTitle(SQ::title(kind));
    QStringList fields;
    for (const SQ::Column &c : SQ::columns(kind))
        fields << c.field;
    report->setColumns(fields);
    // The picture is rendered from m_chart at print time, so the report shows the chart as last
    // computed.
    report->pictures = [this] { return QHash<QString, QByteArray>{{u"Chart1"_s, m_chart.png()}}; };
    report->printAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    report->designAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    useReportToolbar({report->printAction(), report->designAction()});

    // The filter panel.
    ReportFilterPanel *p = m_panel;
    cbxSeller = p->combo(u"cbxSeller"_s, 90);
    edtSeller = p->edit(u"edtSeller"_s);
    p->pairSalesman(cbxSeller, edtSeller);
    chkHideVoid = new QCheckBox(u"作废送货单不汇总"_s, p);
    chkHideVoid->setObjectName(u"chkHideVoid"_s);
    chkHideVoid->setChecked(true);
    if (annual) {
        cbxYear = p->combo(u"cbxYear"_s, 80);
        // The list runs from 2011 to 2030. The current year goes in as edit text, so a year
        // outside the list can still stand in the box.
        for (int y = 2011; y <= 2030; ++y)
            cbxYear->addItem(QString::number(y));
        cbxYear->setEditText(QString::number(QDate::currentDate().year()));
        p->place(0, 0, u"年份:"_s, cbxYear, cbxYear);
    } else {
        QHBoxLayout *dates = p->dateRange(&dtpStart, &dtpEnd);
        p->place(0, 0, u"日期:"_s, dtpStart, dates);
        // The panel's query request is connected only in the date form; the annual form queries
        // through the button.
        connect(p, &ReportFilterPanel::queryRequested, this, [this] { ToolButton6Click(); });
    }
    if (kind == SQ::Goods) {
        cbxProduct = p->combo(u"cbxProduct"_s, 180);
        m_products = new Dataset(this);
        // Picking a list item puts that item's data in the tooltip, and typing clears it. The
        // tooltip therefore holds a value only for a product that was chosen.
        connect(cbxProduct, &QComboBox::activated, this,
                [this](int index) { cbxProduct->setToolTip(cbxProduct->itemData(index).toString()); });
        // Double-clicks on the text reach eventFilter, which opens the product search.
        cbxProduct->lineEdit()->installEventFilter(this);
        connect(cbxProduct->lineEdit(), &QLineEdit::textEdited, this, [this] { cbxProduct->setToolTip(QString()); });
        p->place(0, 2, u"产品名称:"_s, cbxProduct, cbxProduct);
    } else {
        cbxCustomer = p->combo(u"cbxCustomer"_s, 200);
        m_customers = new Dataset(this);
        p->watchCustomer(cbxCustomer);
        p->place(0, 2, u"客户:"_s, cbxCustomer, cbxCustomer);
    }
    p->place(0, 4, u"业务员："_s, cbxSeller, ReportFilterPanel::row({cbxSeller, edtSeller}));
    QList<QWidget *> boxes{chkHideVoid};
    if (kind == SQ::Goods) {
        chkHideZero = new QCheckBox(u"不显求销量为0的货品"_s, p);
        chkHideZero->setObjectName(u"chkHideZero"_s);
        chkHideZero->setChecked(true);
        boxes << chkHideZero;
    }
    auto *checks = new QHBoxLayout;
    for (QWidget *w : boxes)
        checks->addWidget(w);
    p->grid()->addLayout(checks, 0, 6);
    // Column 7 takes the spare width, which keeps the filters packed to the left.
    p->grid()->setColumnStretch(7, 1);
    // The panel is placed above whatever Panel1 already holds.
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, p);

    // The rows, held in memory as the report's one statement gave them, and their footers.
    QResult->setResultOnly(true);
    dxDBGrid1->setDataset(QResult);
    QList<GridColumn> columns;
    for (const SQ::Column &c : SQ::columns(kind)) {
        // Each column's footer kind maps one to one: Sum, Count, or none.
        GridColumn gc(c.field, c.caption, c.width, c.format,
                      c.footer == SQ::Column::Sum     ? GridColumn::FooterSum
                      : c.footer == SQ::Column::Count ? GridColumn::FooterCount
                                                      : GridColumn::NoFooter);
        gc.visible = c.visible;
        gc.band = c.band;
        columns << gc;
    }
    dxDBGrid1->setColumns(columns);
    dxDBGrid1->setFooterVisible(true);
    if (kind == SQ::AnnualGoods)
        dxDBGrid1->setFrozenColumns(5);

    // The chart: beside a summary, under an annual summary's month table.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    // The view takes ownership of the chart, whose single series and axes showChart manages.
    chartView = new QChartView(chart);
    chartView->setObjectName(u"chartView"_s);
    // Bars, grid lines and ticks are all upright: smoothing their edges only blurs them, and
    // it multiplies the cost of every line the chart draws. The labels keep their smooth text.
    chartView->setRenderHint(QPainter::Antialiasing, false);
    chartView->setMinimumSize(annual ? QSize(300, 220) : QSize(320, 200));
    auto *copy = new QAction(u"复制图表"_s, chartView);
    connect(copy, &QAction::triggered, this, [this] { copyChart(); });
    auto *save = new QAction(u"保存图表(PNG)..."_s, chartView);
    connect(save, &QAction::triggered, this, [this] {
        saveTo([this] { return askChartFileName(); }, u".png"_s,
               [this](const QString &path, QString *error, WorkProgress &) { return saveChart(path, error); });
    });
    chartView->addActions({copy, save});
    chartView->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *split = new QSplitter(annual ? Qt::Vertical : Qt::Horizontal);
    // Panel3 is taken out of Panel1's layout and put first in the splitter. The splitter is then
    // added with stretch 1, so it takes the spare height.
    Panel1->layout()->removeWidget(Panel3);
    split->addWidget(Panel3);
    split->addWidget(chartView);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, annual ? 1 : 2);
    // The sizes are proportions that the splitter scales to its space; for example, 3000:1000
    // gives the grid three quarters in the annual form.
    split->setSizes(annual ? QList<int>{3000, 1000} : QList<int>{3000, 2000});
    static_cast<QVBoxLayout *>(Panel1->layout())->addWidget(split, 1);
    if (annual) {
        // Only annual forms follow the selection, since their chart shows the selected row's
        // months.
        connect(dxDBGrid1->tableView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { updateChart(); });
    }

    lblStatus = new QLabel(u"请先查询"_s, this);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setContentsMargins(8, 2, 8, 2);
    static_cast<QVBoxLayout *>(layout())->addWidget(lblStatus);
    // Draws the chart with its title alone, because QResult is not active yet.
    updateChart();

    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
}

void SummaryReportForm::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
    // Dates, choice lists and print variables are set once, on the first show; later shows keep
    // the user's filters.
    if (m_shown)
        return;
    m_shown = true;
    // Only the non-annual forms have dtpStart; both of their dates start at today.
    if (dtpStart) {
        dtpStart->setDate(QDate::currentDate());
        dtpEnd->setDate(QDate::currentDate());
    }
    openChoices();
    // The print variables match the panel before any query, so a print before the first query
    // shows today's filters over an empty report.
    setPrintVariables(filters());
}

void SummaryReportForm::openChoices()
{
    // Each list is filled from its own dataset, and only for the controls this kind created.
    m_sellers->setSql(NoteListQuery::salesmen());
    m_panel->fill(cbxSeller, m_sellers, u"fcode"_s, u"fname"_s);
    if (m_customers) {
        m_customers->setSql(NoteListQuery::customers());
        m_panel->fill(cbxCustomer, m_customers, u"fname"_s, u"fcode"_s);
    }
    if (m_products) {
        m_products->setSql(DeliveryReportQuery::products());
        m_panel->fill(cbxProduct, m_products, u"fName"_s, u"fCode"_s);
    }
}

bool SummaryReportForm::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double-click, so the line edit does not handle it as well.
    if (cbxProduct && watched == cbxProduct->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        chooseProduct();
        return true;
    }
    return Tbaseform::eventFilter(watched, event);
}

void SummaryReportForm::chooseProduct()
{
    QString code, name, spec;
    // A cancelled search leaves the text and the tooltip as they are.
    if (!m_panel->chooseProduct(&code, &name, &spec))
        return;
    // The name goes in as edit text and the code goes in the tooltip, the same place a picked item
    // puts its data.
    cbxProduct->setEditText(name);
    cbxProduct->setToolTip(code);
}

SummaryReportQuery::Filters SummaryReportForm::filters() const
{
    SQ::Filters f;
    // Filters for controls this kind lacks keep their default values.
    if (dtpStart) {
        f.from = dtpStart->date();
        f.to = dtpEnd->date();
    }
    if (cbxYear)
        f.year = cbxYear->currentText();
    if (cbxProduct)
        f.product = cbxProduct->currentText();
    if (cbxCustomer)
        f.customer = cbxCustomer->currentText();
    f.salesman = edtSeller->text();
    f.hideVoided = chkHideVoid->isChecked();
    // Without the checkbox, which only the goods kind has, hideZero stays true.
    f.hideZero = !chkHideZero || chkHideZero->isChecked();
    return f;
}

void SummaryReportForm::setPrintVariables(const SummaryReportQuery::Filters &f)
{
    const auto variables = SQ::printVariables(m_report, f);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        report->setVariable(it.key(), it.value());
}

void SummaryReportForm::ToolButton6Click()
{
    const SQ::Filters f = filters();
    // The statement and its parameters come from the kind and the filters alone.
    const SQ::Query q = SQ::build(m_report, f);
    if (q.isRefused()) {
        // Nothing is run: the table keeps what it holds.
        Prompter::inform(q.refusal, this);
        return;
    }
    // The old result is closed before the new statement is set. A failed or cancelled query
    // therefore leaves an inactive result and an empty chart, not the previous figures.
    QResult->close();
    QResult->setSql(q.sql);
    QResult->setParams(q.params);
    // The variables follow this query's filters even if it then fails.
    setPrintVariables(f);
    bool cancelled = false;
    // The open runs under QueryProgress, which also reports a cancel; cancelled and failed are
    // told apart below.
    const bool opened = QueryProgress::run(this, QResult->database(), [this] { return QResult->open(); }, &cancelled);
    // Footers are recomputed whether or not the open succeeded.
    dxDBGrid1->footer()->update();
    if (!opened) {
        updateChart();
        if (cancelled) {
            lblStatus->setText(queryCancelledText());
            return;
        }
        lblStatus->setText(u"查询失败"_s);
        Prompter::error(QResult->lastError().text(), this);
        return;
    }
    // The annual chart shows the totals until a row is chosen.
    if (SQ::isAnnual(m_report)) {
        // Clearing both the selection and the current index makes updateChart fall back to the
        // footer totals.
        dxDBGrid1->tableView()->clearSelection();
        dxDBGrid1->tableView()->setCurrentIndex(QModelIndex());
    }
    updateChart();
    // The rows are laid out now: the view's own deferred layout would come at its next paint
    // and have the whole window painted a second time.
    dxDBGrid1->tableView()->doItemsLayout();
    // For example, 37 rows show "共 37 行". Zero rows also bring up the no-rows message.
    lblStatus->setText(u"共 %1 行"_s.arg(QResult->recordCount()));
    if (QResult->recordCount() == 0)
        Prompter::inform(SQ::noRowsMessage(), this);
}

void SummaryReportForm::updateChart()
{
    // An inactive result, before any query or after a failure, resets m_chart, so copy, save and
    // print then use an empty chart.
    if (!QResult->isActive()) {
        m_chart = {};
        showChart(chartView, m_chart);
        return;
    }
    if (!SQ::isAnnual(m_report)) {
        // The label and amount columns are resolved to indexes once; the callbacks then read them
        // by row number in QResult's own order, not the grid's sort.
        QList<int> labelFields;
        for (const QString &f : SQ::labelFields(m_report))
            labelFields << QResult->fieldIndex(f);
        const int amountField = QResult->fieldIndex(SQ::amountField(m_report));
        m_chart = report::BarChart::top(
            u"金额前20名"_s, QResult->recordCount(), [&](int r) { return QResult->valueAt(r, amountField).toDouble(); },
            [&](int r) {
                QStringList texts;
                for (int f : std::as_const(labelFields))
                    texts << QResult->valueAt(r, f).toString();
                return SQ::chartLabel(texts);
            });
    } else {
        QVariantList months;
        QString title = u"合计 各月金额"_s;
        // Only rows selected in full count, and only the first is charted.
        const QModelIndexList rows = dxDBGrid1->tableView()->selectionModel()->selectedRows();
        const QStringList fields = SQ::monthFields(u'm');
        if (QResult->isActive() && !rows.isEmpty()) {
            // The selected row as the grid shows it (its order may be the user's own).
            const auto cell = [&](const QString &field) {
                // Values are read through the grid's model at the field's column, so a sorted grid
                // still gives the selected row's own figures.
                return rows.first().siblingAtColumn(dxDBGrid1->columnOf(field)).data(GridTableModel::ValueRole);
            };
            QStringList texts;
            for (const QString &f : SQ::labelFields(m_report))
                texts << cell(f).toString();
            title = SQ::chartLabel(texts) + u" 各月金额"_s;
            for (const QString &f : fields)
                months << cell(f);
        } else {
            // With no selection, each month shows its column's footer value from the grid.
            for (const QString &f : fields)
                months << dxDBGrid1->footerValue(dxDBGrid1->columnOf(f));
        }
        m_chart = report::BarChart::months(title, months);
    }
    showChart(chartView, m_chart);
}

void SummaryReportForm::copyChart()
{
    // The clipboard gets an image rendered from m_chart, not a grab of the view.
    QGuiApplication::clipboard()->setImage(m_chart.image());
}

bool SummaryReportForm::saveChart(const QString &path, QString *error)
{
    // Writes the same figures as a PNG; writePng fills error when the write fails.
    return m_chart.writePng(path, error);
}

QString SummaryReportForm::askChartFileName()
{
    // Offers only PNG, starting from the documents location.
    return FileChooser::saveFile(this, QString(), u"PNG图片 (*.png)"_s, FileChooser::Documents);
}

} // namespace shd
