/*
 * Builds the 送货单列表 form on Tbaseform. The filter panel sits above a category tree, which stands
 * beside two tabs: the note grid with the lines of its current note below it, and a summary of
 * notes waiting for their signed receipt, grouped by age. ToolButton6Click collects the filters
 * and has NoteListQuery write the statement into QNotes. It opens QNotes under QueryProgress and
 * makes the first row current. A category click then narrows the open QNotes through
 * NoteListQuery::applyCategory and refreshes it. readLines keeps QLines on the note under the
 * cursor, and m_linesRead and m_linesKey ensure each note's lines are read once. exportTo streams
 * QNotes's rows into an xlsx file with progress and cancel.
 */
#include "tfrm_shdlb.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "forms/datagrid.h"
#include "forms/filechooser.h"
#include "forms/gridfooter.h"
#include "forms/prompter.h"
#include "forms/queryprogress.h"
#include "forms/reportfilterpanel.h"
#include "forms/workprogress.h"
#include "report/excelexport.h"
#include "reports/reportfiletemplate.h"
#include "tracking/notelistquery.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

// m_panel is created inside Panel1, which the Tbaseform base has already built before these
// members are initialised.
Tfrm_shdlb::Tfrm_shdlb(QWidget *parent)
    : Tbaseform(parent)
    , QNotes(new ResultSet(this))
    , QLines(new ResultSet(this))
    , QAgeing(new ResultSet(this))
    , m_panel(new ReportFilterPanel(Panel1))
    , m_customers(new Dataset(this))
    , m_sellers(new Dataset(this))
    , m_vehicles(new Dataset(this))
    , m_logistics(new Dataset(this))
    , m_payModes(new Dataset(this))
{
    setObjectName(u"frm_shdlb"_s);
    setWindowTitle(u"送货单列表"_s);

    // 查询, 导出EXCEL and 关闭; printing goes through the template file.
    report = new ReportFileTemplate(u"shdlb.rmf"_s, Session::instance().programFolder, this);
    // Print and design take their rows from QNotes, so a print shows what the note grid currently
    // holds.
    report->setRows(QNotes);
    report->setCompanySourceName(u"RMDBDataSet1"_s);
    report->setDesignCaption(u" 打印设置"_s);
    report->setTitle(u"送货单列表"_s);
    report->printAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    report->designAction()->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // The template's print and design actions go on the form's report toolbar.
    useReportToolbar({report->printAction(), report->designAction()});

    // The filter panel.
    ReportFilterPanel *p = m_panel;
    QHBoxLayout *dates = p->dateRange(&dtpStart, &dtpEnd);
    cbxCustomer = p->combo(u"cbxCustomer"_s, 200);
    p->watchCustomer(cbxCustomer);
    cbxSeller = p->combo(u"cbxSeller"_s);
    cbxShch = p->combo(u"cbxShch"_s);
    cbxWlgs = p->combo(u"cbxWlgs"_s);
    cbxPayMode = p->combo(u"cbxPayMode"_s);
    edtDdh = p->edit(u"edtDdh"_s);
    p->place(0, 0, u"日  期:"_s, dtpStart, dates);
    p->place(0, 2, u"客  户:"_s, cbxCustomer, cbxCustomer);
    p->place(0, 4, u"业务员："_s, cbxSeller, cbxSeller);
    p->place(0, 6, u"送货车号："_s, cbxShch, cbxShch);
    p->place(1, 0, u"订单号："_s, edtDdh, edtDdh);
    p->place(1, 2, u"物流公司："_s, cbxWlgs, cbxWlgs);
    p->place(1, 4, u"付款方式："_s, cbxPayMode, cbxPayMode);
    // Column 8 takes all the spare width, which keeps the label and box pairs packed to the left.
    p->grid()->setColumnStretch(8, 1);
    connect(p, &ReportFilterPanel::queryRequested, this, [this] { ToolButton6Click(); });

    // The category tree.
    tvCategory = new QTreeWidget;
    tvCategory->setObjectName(u"tvCategory"_s);
    tvCategory->setHeaderHidden(true);
    // 所有送货单 is top-level item 0, which ToolButton6Click and clickCategory fall back to.
    // applyCategory is given the text of the clicked node, so each node's text is also its
    // category key.
    auto *all = new QTreeWidgetItem(tvCategory, {u"所有送货单"_s});
    const QList<QPair<QString, QStringList>> groups = {
        {u"送货单状态"_s, {u"待签回"_s, u"已签回"_s, u"已作废"_s}},
        {u"送货方式"_s, {u"公司配送"_s, u"第三方物流配送"_s, u"客户自提"_s}},
        {u"打印状态"_s, {u"未打印"_s, u"已打印"_s}},
    };
    for (const auto &[group, nodes] : groups) {
        auto *gi = new QTreeWidgetItem(all, {group});
        for (const QString &n : nodes)
            new QTreeWidgetItem(gi, {n});
    }
    tvCategory->expandAll();
    connect(tvCategory, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { categoryClicked(item); });

    // The notes over their lines.
    QNotes->setPageSize(200);
    dxDBGrid1->setResultSet(QNotes);
    dxDBGrid1->setColumns({
        GridColumn::rowNumber(u"序号"_s),
        {u"Fstate"_s, u"状态"_s, 8, {}, GridColumn::FooterCount},
        {u"fNO"_s, u"单号"_s, 16},
        {u"fDate"_s, u"日期"_s, 11, u"yyyy-MM-dd"_s},
        {u"fkhmc"_s, u"客户"_s, 20},
        {NoteListQuery::waitDaysField(), u"未签回天数"_s, 9, u"0"_s},
        {u"fseller"_s, u"业务员"_s, 8},
        {u"fpaymode"_s, u"付款方式"_s, 8},
        {u"FfreightMoney"_s, u"运费"_s, 10, u"0.00"_s, GridColumn::FooterSum},
        {u"famountmoney"_s, u"总金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
        {u"Fsendtype"_s, u"送货方式"_s, 12},
        {u"fShch"_s, u"送货车号"_s, 10},
        {u"fwlgs"_s, u"物流公司"_s, 12},
        {u"fwldh"_s, u"物流单号"_s, 14},
        {u"fRemarks"_s, u"备注"_s, 20},
        {u"fMaker"_s, u"制单人"_s, 8},
    });
    // The first five columns (row number, state, number, date, customer) stay in view when the
    // grid scrolls sideways.
    dxDBGrid1->setFrozenColumns(5);
    dxDBGrid1->setFooterVisible(true);
    // Every change of current row goes through readLines, which skips the read when the note has
    // not changed.
    connect(dxDBGrid1, &DataGrid::currentRowChanged, this, [this] { readLines(); });

    grdLines = new DataGrid;
    grdLines->setObjectName(u"grdLines"_s);
    grdLines->setResultSet(QLines);
    grdLines->setColumns({
        {u"fcode"_s, u"产品编码"_s, 12},
        {u"FNAME"_s, u"品名"_s, 16},
        {u"FSPEC"_s, u"规格"_s, 10},
        {u"FCOLOR"_s, u"颜色"_s, 8},
        {u"FUNITS"_s, u"单位"_s, 6},
        {u"fSOQty"_s, u"件数"_s, 8, u"0.##"_s, GridColumn::FooterSum},
        {u"fQty"_s, u"数量"_s, 10, u"0.####"_s, GridColumn::FooterSum},
        {u"fUnitPrice"_s, u"单价"_s, 10, u"0.0000"_s},
        {u"fMoney"_s, u"金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
        {u"fddh"_s, u"订单号"_s, 12},
        {u"fnotes"_s, u"备注"_s, 16},
    });
    grdLines->setFooterVisible(true);
    grdLines->setGroupPanelVisible(false);

    auto *notesAndLines = new QSplitter(Qt::Vertical);
    // Panel3 is taken out of Panel1's layout and put into the splitter above the lines grid. The
    // notes get three parts of the height and the lines one.
    Panel1->layout()->removeWidget(Panel3);
    notesAndLines->addWidget(Panel3);
    notesAndLines->addWidget(grdLines);
    notesAndLines->setStretchFactor(0, 3);
    notesAndLines->setStretchFactor(1, 1);

    // The notes waiting for their receipt, by age.
    auto *ageing = new QWidget;
    ageing->setObjectName(u"tsAgeing"_s);
    cbxAgeBy = new QComboBox(ageing);
    cbxAgeBy->setObjectName(u"cbxAgeBy"_s);
    // The item data holds the AgeGrouping value as an int, which refreshAgeing casts back.
    cbxAgeBy->addItem(u"客户"_s, int(NoteListQuery::ByCustomer));
    cbxAgeBy->addItem(u"业务员"_s, int(NoteListQuery::BySalesman));
    cbxAgeBy->addItem(u"送货车号"_s, int(NoteListQuery::ByVehicle));
    auto *refresh = new QPushButton(u"刷新"_s, ageing);
    refresh->setObjectName(u"btnAgeRefresh"_s);
    auto *ageRow = new QHBoxLayout;
    ageRow->addWidget(new QLabel(u"待签回送货单，按"_s, ageing));
    ageRow->addWidget(cbxAgeBy);
    ageRow->addWidget(new QLabel(u"汇总（天数自送货日期起算）"_s, ageing));
    ageRow->addWidget(refresh);
    ageRow->addStretch();
    grdAgeing = new DataGrid(ageing);
    grdAgeing->setObjectName(u"grdAgeing"_s);
    grdAgeing->setResultSet(QAgeing);
    grdAgeing->setGroupPanelVisible(false);
    grdAgeing->setFooterVisible(true);
    auto *ageLayout = new QVBoxLayout(ageing);
    ageLayout->setContentsMargins(4, 4, 4, 4);
    ageLayout->addLayout(ageRow);
    ageLayout->addWidget(grdAgeing, 1);
    // activated fires only on a choice by the user, not when the index is set in code.
    connect(cbxAgeBy, &QComboBox::activated, this, [this] { refreshAgeing(); });
    connect(refresh, &QPushButton::clicked, this, [this] { refreshAgeing(); });

    pgcPages = new QTabWidget;
    pgcPages->setObjectName(u"pgcPages"_s);
    pgcPages->addTab(notesAndLines, u"送货单"_s);
    pgcPages->addTab(ageing, u"未签回账龄"_s);
    // The ageing tab is read lazily, when it is first shown; after that, only the 刷新 button or a
    // new grouping reads it again.
    connect(pgcPages, &QTabWidget::currentChanged, this, [this, ageing](int) {
        if (pgcPages->currentWidget() == ageing && !QAgeing->isActive())
            refreshAgeing();
    });

    auto *body = new QSplitter(Qt::Horizontal);
    body->addWidget(tvCategory);
    body->addWidget(pgcPages);
    body->setStretchFactor(0, 0);
    body->setStretchFactor(1, 1);
    // The tree starts at 180 pixels and the tabs at 1000; with stretch 0 and 1, any extra width
    // goes to the tabs only.
    body->setSizes({180, 1000});
    auto *panel1Layout = static_cast<QVBoxLayout *>(Panel1->layout());
    panel1Layout->addWidget(p);
    panel1Layout->addWidget(body, 1);

    // The toolbar's 查询 button and the panel's queryRequested both run the same query.
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
}

void Tfrm_shdlb::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
    // Dates, report variables and drop-down choices are set on the first show only, so a later
    // show keeps the user's filters.
    if (m_shown)
        return;
    m_shown = true;
    tvCategory->expandAll();
    dtpStart->setDate(QDate::currentDate());
    dtpEnd->setDate(QDate::currentDate());
    // The report variables start with today's range, so a print made before any query still
    // carries dates.
    report->setVariable(u"DateFrom"_s, dtpStart->date().toString(u"yyyy-MM-dd"_s));
    report->setVariable(u"DateTo"_s, dtpEnd->date().toString(u"yyyy-MM-dd"_s));
    openChoices();
}

void Tfrm_shdlb::openChoices()
{
    m_customers->setSql(NoteListQuery::customers());
    m_sellers->setSql(NoteListQuery::salesmen());
    const QList<QPair<Dataset *, QString>> lists = {
        {m_vehicles, u"送货车号"_s}, {m_logistics, u"快递物流"_s}, {m_payModes, u"付款方式"_s}};
    // The three reference lists share one statement and differ only in their single parameter, the
    // domain text.
    for (const auto &[ds, domain] : lists) {
        ds->setSql(NoteListQuery::referenceList());
        ds->setParams({domain});
    }
    m_panel->fill(cbxCustomer, m_customers, u"fname"_s, u"fcode"_s);
    m_panel->fill(cbxSeller, m_sellers, u"fname"_s, u"fcode"_s);
    // Customers and salesmen are filled with a shown field and a code field; the reference lists
    // only with low_value.
    m_panel->fill(cbxShch, m_vehicles, u"low_value"_s);
    m_panel->fill(cbxWlgs, m_logistics, u"low_value"_s);
    m_panel->fill(cbxPayMode, m_payModes, u"low_value"_s);
}

void Tfrm_shdlb::ToolButton6Click()
{
    NoteListQuery::Filters f;
    f.customer = cbxCustomer->currentText();
    f.orderNo = edtDdh->text();
    f.salesman = cbxSeller->currentText();
    f.vehicle = cbxShch->currentText();
    f.logistics = cbxWlgs->currentText();
    f.payMode = cbxPayMode->currentText();
    f.from = dtpStart->date();
    f.to = dtpEnd->date();
    // A new query shows all its notes: the category goes back to 所有送货单.
    tvCategory->setCurrentItem(tvCategory->topLevelItem(0));
    // applyTo writes the statement into QNotes. clearFilters then drops any category narrowing
    // left from before, which matches the tree having just gone back to its top node.
    NoteListQuery::list(f).applyTo(*QNotes);
    QNotes->clearFilters();
    report->setVariable(u"DateFrom"_s, f.from.toString(u"yyyy-MM-dd"_s));
    report->setVariable(u"DateTo"_s, f.to.toString(u"yyyy-MM-dd"_s));
    bool cancelled = false;
    // QueryProgress runs the open and sets cancelled when the user stopped it, which decides below
    // whether an error is shown.
    const bool opened = QueryProgress::run(this, QNotes->database(), [this] { return QNotes->open(); }, &cancelled);
    if (!opened) {
        // Stopped with 取消: the list stays empty, and nothing needs saying.
        if (!cancelled)
            Prompter::error(QNotes->lastError().text(), this);
        // Clearing m_linesRead forces readLines to run. With QNotes not open the key is empty, so
        // QLines is closed and no lines of an earlier note remain on screen.
        m_linesRead = false;
        readLines();
        return;
    }
    m_linesRead = false; // the query may have changed the lines of the same note
    // Whether or not making row 0 current emits currentRowChanged, the lines are read only once.
    // The first readLines records m_linesKey, and the second sees the same key and returns.
    dxDBGrid1->setCurrentRow(0);
    readLines();
    dxDBGrid1->footer()->update();
    // A query that succeeded with no rows is reported; a failed or cancelled one returned earlier.
    if (QNotes->rowCount() == 0)
        Prompter::inform(u"对不起,无相应数据!"_s, this);
}

void Tfrm_shdlb::clickCategory(const QString &nodeText)
{
    // The node is found by exact text, anywhere in the tree; the first match is used. Text that
    // matches no node falls back to item 0, 所有送货单.
    const QList<QTreeWidgetItem *> found = tvCategory->findItems(nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    QTreeWidgetItem *item = found.isEmpty() ? tvCategory->topLevelItem(0) : found.first();
    tvCategory->setCurrentItem(item);
    categoryClicked(item);
}

void Tfrm_shdlb::categoryClicked(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The category is written into QNotes before the check below; only a QNotes that is already
    // open is read again at once.
    NoteListQuery::applyCategory(*QNotes, item->text(0));
    if (!QNotes->isActive())
        return; // before the first query there is nothing to narrow
    if (!QNotes->refresh()) {
        Prompter::error(QNotes->lastError().text(), this);
        m_linesRead = false;
        readLines();
        return;
    }
    m_linesRead = false;
    dxDBGrid1->setCurrentRow(0);
    readLines();
    dxDBGrid1->footer()->update();
}

void Tfrm_shdlb::readLines()
{
    // The key is the current note's fID. It is null, and so empty, when QNotes is not open or the
    // grid has no current row.
    const QVariant id = QNotes->isActive() ? dxDBGrid1->currentValue(u"fID"_s) : QVariant();
    const QString key = id.isNull() ? QString() : id.toString();
    // Once per note made current (a query or a category makes the first row current, which
    // already read its lines).
    if (m_linesRead && key == m_linesKey)
        return;
    m_linesRead = true;
    m_linesKey = key;
    // An empty key closes QLines, so the lines grid shows nothing rather than another note's
    // lines.
    if (key.isEmpty()) {
        QLines->close();
    } else {
        const NoteListQuery::Statement s = NoteListQuery::lines(id);
        QLines->setSql(s.sql, s.params);
        // The key field is set again for each new statement that QLines opens.
        QLines->setKeyField(u"id"_s);
        if (!QLines->open())
            Prompter::error(QLines->lastError().text(), this);
    }
    grdLines->footer()->update();
}

void Tfrm_shdlb::refreshAgeing()
{
    // Reads back the grouping stored as item data when the combo was filled.
    const auto by = NoteListQuery::AgeGrouping(cbxAgeBy->currentData().toInt());
    const NoteListQuery::Statement s = NoteListQuery::waitingByAge(by);
    QAgeing->setSql(s.sql, s.params);
    QAgeing->setKeyField(u"fGroup"_s);
    // The columns are set on every refresh because the first column's title follows the chosen
    // grouping, for example 业务员.
    grdAgeing->setColumns({
        {u"fGroup"_s, cbxAgeBy->currentText(), 20},
        {u"fCount"_s, u"待签回单数"_s, 10, u"0"_s, GridColumn::FooterSum},
        {u"fAmount"_s, u"待签回金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
        {u"fCount7"_s, u"超7天单数"_s, 10, u"0"_s, GridColumn::FooterSum},
        {u"fAmount7"_s, u"超7天金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
        {u"fCount30"_s, u"超30天单数"_s, 10, u"0"_s, GridColumn::FooterSum},
        {u"fAmount30"_s, u"超30天金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
        {u"fCount90"_s, u"超90天单数"_s, 10, u"0"_s, GridColumn::FooterSum},
        {u"fAmount90"_s, u"超90天金额"_s, 12, u"0.00"_s, GridColumn::FooterSum},
    });
    if (!QAgeing->open())
        Prompter::error(QAgeing->lastError().text(), this);
    grdAgeing->footer()->update();
}

void Tfrm_shdlb::ToolButton4Click()
{
    // Gives saveTo a way to ask for the file name, the .xlsx suffix and the writer; the writer
    // passes WorkProgress's callback on to exportTo.
    saveTo([this] { return askExportFileName(); }, u".xlsx"_s,
           [this](const QString &path, QString *error, WorkProgress &work) {
               return exportTo(path, error, work.callback());
           });
}

bool Tfrm_shdlb::exportTo(const QString &path, QString *error, const Progress &progress)
{
    const QList<NoteListQuery::ExportColumn> columns = NoteListQuery::exportColumns();
    ExcelExport out;
    // Columns marked yesNo are written as YesNo cells and all others as text; the customer name is
    // 24 wide and every other column 14.
    for (const auto &c : columns)
        out.addColumn(c.title, c.yesNo ? ExcelExport::YesNo : ExcelExport::Text, {}, c.field == u"fkhmc"_s ? 24 : 14);
    // The file is started even when QNotes is not open; in that case nothing is written between
    // begin and finish.
    if (!out.begin(path, error))
        return false;
    if (QNotes->isActive()) {
        QList<int> at;
        // A field that QNotes does not have gets index -1 and is written as an empty cell in every
        // row.
        for (const auto &c : columns)
            at.append(QNotes->fieldIndex(c.field));
        // One forward statement in the order shown; every row goes to the file as it comes.
        qint64 written = 0;
        bool cancelled = false;
        const bool read = QNotes->forEachRow([&](const QVector<QVariant> &row) {
            QVariantList values;
            for (int i : at)
                values.append(i >= 0 ? row.value(i) : QVariant());
            out.writeRow(values);
            // Progress is rows written against QNotes's row count, for example 50 of 200. A false
            // from tellProgress stops the row loop.
            cancelled = !tellProgress(progress, ++written, QNotes->rowCount());
            return !cancelled;
        });
        if (cancelled) {
            // A cancelled export abandons the file and reports 已取消导出.
            out.abandon();
            if (error)
                *error = u"已取消导出"_s;
            return false;
        }
        if (!read) {
            // After a read failure the file is still finished, but its own error is discarded, so
            // the read error is the one reported.
            QString ignored;
            out.finish(&ignored);
            if (error)
                *error = QNotes->lastError().text();
            return false;
        }
    }
    // With every row written, the result of finishing the file is the result of the export.
    return out.finish(error);
}

} // namespace shd
