/*
 * The product master-data window: a type tree on the left filters a paged product list, and tabs
 * above the list edit the current product in QBaseInfo, its bill-of-materials lines in QBOM and a
 * JPEG picture. The constructor builds datasets, actions and pages; FormCreate opens them and sets
 * m_ready, after which scrolling the tree reruns applyTypeFilter and scrolling QBaseInfo reruns
 * productChanged. Part details shown on the lines are cached in m_parts by loadParts. A picture
 * chosen while editing waits in m_pendingPicture until acSaveExecute writes it with the product
 * and its lines through one HeaderLinesSave, and cancelling drops it. dsBaseInfoStateChange allows
 * line and picture changes only while a saved product is edited, and disables the tree and list
 * during any edit.
 */
#include "tfrmbaseproduct.h"

#include "masterdataimportdialog.h"
#include "tfrmlookupproduct.h"
#include "tfrmproductfilter.h"

#include "forms/formparts.h"
#include "forms/checkboxbinder.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/fieldbinder.h"
#include "forms/filechooser.h"
#include "forms/formerror.h"
#include "forms/lineeditbinder.h"
#include "forms/lookupcombobinder.h"
#include "forms/lookupgriddelegate.h"
#include "forms/masterdatawatch.h"
#include "forms/memobinder.h"
#include "forms/numberbinder.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treebinder.h"
#include "forms/treecombobox.h"
#include "forms/treepickerbinder.h"
#include "forms/workprogress.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/headerlinessave.h"
#include "data/session.h"
#include "masterdata/productquery.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// An empty message shows nothing, so a verdict can accept or refuse silently; otherwise the
// message goes to an error box when the verdict asks for one and to an information box in every
// other case.
void showVerdict(const RuleVerdict &v, QWidget *parent)
{
    if (v.message.isEmpty())
        return;
    if (v.box == RuleVerdict::Error)
        Prompter::error(v.message, parent);
    else
        Prompter::inform(v.message, parent);
}

// The waiting cursor while a batch is written, put back however the write ends.
struct WaitCursor
{
    // The destructor undoes this even when the write throws, as saveBom's refusal does in
    // acSaveLineExecute.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Builds datasets, actions and pages but opens nothing; reading starts in FormCreate, and both
// afterScroll handlers stay idle until FormCreate sets m_ready.
TfrmBaseProduct::TfrmBaseProduct(QWidget *parent)
    : TfrmBaseInfoBase(parent)
    , m_rules(FormParts::currentDatabase())
    , m_bom(FormParts::currentDatabase())
    , m_pics(FormParts::currentDatabase())
{
    setObjectName(u"frmBaseProduct"_s);
    setWindowTitle(u"产品基础资料"_s);
    resize(1100, 720);
    setWindowState(Qt::WindowMaximized);
    setFindColumns({{u"fCode"_s, u"存货代码"_s, 15}, {u"fName"_s, u"存货名称"_s, 25}});

    // --- datasets ---------------------------------------------------------------------------
    auto makeDataset = [this](const QString &name, const QString &sql) {
        // Each dataset is owned by the window and only gets its statement here; none is opened.
        auto *ds = new Dataset(this);
        ds->setObjectName(name);
        ds->setSql(sql);
        return ds;
    };
    QTypeTree = makeDataset(u"QTypeTree"_s, ProductQuery::typeTreeSql());
    QProductType = makeDataset(u"QProductType"_s, ProductQuery::typePickerSql());
    adoqUnits = makeDataset(u"adoqUnits"_s, ProductQuery::unitsSql());
    // The part picker's list for the line grid's code column, refreshed after each product save so
    // new codes and changed names appear in it.
    QProducts = new ResultSet(this);
    QProducts->setObjectName(u"QProducts"_s);
    QProducts->setSql(ProductQuery::partPickerSql());
    QBOM = makeDataset(u"QBOM"_s, ProductQuery::bomLinesSql());
    // Line changes stay in memory until the product's save writes them, saveBom writes them alone,
    // or cancelUpdates drops them.
    QBOM->setCachedUpdates(true);
    // The lines follow QBaseInfo: their fID parameter is taken from the current product's fID.
    QBOM->setMaster(QBaseInfo, u"fID"_s, u"fID"_s);
    // Types and units added in their own windows appear here when this window is next activated.
    new MasterDataWatch(this, {u"tProductType"_s}, {QTypeTree, QProductType});
    new MasterDataWatch(this, {u"tUnits"_s}, {adoqUnits});

    // A typed code is stored without surrounding blanks and tested at once; a duplicate is
    // refused in a plain box.
    QBaseInfo->setTrimmed(u"fCode"_s);
    // Both code and name are stored without surrounding blanks, so a code differing only by spaces
    // is tested as the same code.
    QBaseInfo->setTrimmed(u"fName"_s);
    // checkCode gets the product's own fID with the code, so it can tell the record itself from
    // another product holding that code; a false return refuses the typed value.
    QBaseInfo->setValidator(u"fCode"_s, [this](const QVariant &v, QString *) {
        const RuleVerdict r = m_rules.checkCode(v.toString(), QBaseInfo->value(u"fID"_s));
        showVerdict(r, this);
        return r.accepted;
    });
    // The callable reads productId when a part is checked, not now, so the check always uses the
    // product currently shown.
    QBOM->setValidator(u"fPartID"_s, m_bom.partValidator(*QBOM, [this] { return productId(); }));
    // A product never saved has no key for its lines.
    QBOM->beforeInsert = [this] { return !QBaseInfo->isNull(u"fID"_s); };
    // A new line points at the product through fParentID and starts with a quantity of 1.
    QBOM->afterInsert = [this] {
        QBOM->setValue(u"fParentID"_s, QBaseInfo->value(u"fID"_s));
        QBOM->setValue(u"fQty"_s, 1);
    };
    // The part picker reads only the pages its drop-down shows, when a line's drop-down opens;
    // the lines shown read just their own parts, so opening the window reads the products once
    // (the list's pages).
    connect(QBOM, &Dataset::rowsReset, this, &TfrmBaseProduct::loadParts);
    // An empty field name is handled like a change of fPartID; changes to other fields, such as
    // fQty, need no new part details.
    connect(QBOM, &Dataset::dataChanged, this, [this](const QString &field) {
        if (field.isEmpty() || field.compare(u"fPartID"_s, Qt::CaseInsensitive) == 0)
            loadParts();
    });

    // --- actions ------------------------------------------------------------------------------
    acCopy = new QAction(u"复制"_s, this);
    acCopy->setObjectName(u"acCopy"_s);
    acCopy->setToolTip(u"复制"_s);
    // Ctrl+L works anywhere in this window, not only when the toolbar has focus.
    acCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acCopy->setShortcutContext(Qt::WindowShortcut);
    addAction(acCopy);
    auto *newMenu = new QMenu(tbtNew);
    newMenu->addAction(acCopy);
    tbtNew->setMenu(newMenu);
    // MenuButtonPopup keeps a click on the New button itself running New, while its arrow offers
    // Copy.
    tbtNew->setPopupMode(QToolButton::MenuButtonPopup);
    bindAction(acCopy, [this] { acCopyExecute(); });
    // The filter action is shown in this window and opens the single filter window, creating it
    // again if it was closed and deleted.
    acFilter->setVisible(true);
    bindAction(acFilter, [this] { acFilterExecute(); });
    acImport = MasterDataImportDialog::addImportAction(this, MasterDataImport::Products);
    // "导出EXCEL": the list as shown (filter, order), written as it is read.
    acExport = new QAction(FormParts::standardIcon(style(), QStyle::SP_DriveFDIcon), u"导出EXCEL"_s, this);
    acExport->setObjectName(u"acExport"_s);
    acExport->setToolTip(u"导出数据到EXCEL"_s);
    // The export button sits just before the import button on the toolbar.
    ToolBar->insertAction(acImport, acExport);
    // The cast is checked because the widget for an action need not be a tool button; when it is,
    // it gets the toolbar's usual look and never takes focus.
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(acExport))) {
        b->setObjectName(u"tbtExport"_s);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    bindAction(acExport, [this] { acExportExecute(); });

    // Each line action uses its hint both as tool tip and as status-bar text.
    auto bomAction = [this](const QString &name, const QString &caption, const QString &hint, QStyle::StandardPixmap icon) {
        auto *a = new QAction(FormParts::standardIcon(style(), icon), caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    acAddLine = bomAction(u"acAddLine"_s, u"增加"_s, u"增加子件"_s, QStyle::SP_FileIcon);
    acCopyBom = bomAction(u"acCopyBom"_s, u"复制"_s, u"复制BOM"_s, QStyle::SP_FileDialogNewFolder);
    acDelLine = bomAction(u"acDelLine"_s, u"删除"_s, u"删除子件"_s, QStyle::SP_TrashIcon);
    acSaveLine = bomAction(u"acSaveLine"_s, u"保存"_s, u"保存BOM"_s, QStyle::SP_DialogSaveButton);
    acCancelLine = bomAction(u"acCancelLine"_s, u"取消"_s, u"取消"_s, QStyle::SP_DialogCancelButton);
    bindAction(acAddLine, [this] { acAddLineExecute(); });
    bindAction(acCopyBom, [this] { acCopyBomExecute(); });
    bindAction(acDelLine, [this] { acDelLineExecute(); });
    bindAction(acSaveLine, [this] { acSaveLineExecute(); });
    bindAction(acCancelLine, [this] { acCancelLineExecute(); });

    // --- layout: the type tree | the pages over the list ---------------------------------------
    auto *outer = new QHBoxLayout(pnlClient);
    // The splitter fills the client panel without a margin.
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, pnlClient);
    outer->addWidget(split);

    tvType = new QTreeWidget(split);
    tvType->setObjectName(u"tvType"_s);
    // The tree is built from QTypeTree's fID/fParentID links, showing type code and name.
    new TreeBinder(tvType, QTypeTree, u"fID"_s, u"fParentID"_s,
                   {{u"fCode"_s, u"类别代码"_s, 10}, {u"fName"_s, u"类别名称"_s, 14}});
    // Before FormCreate the tree can scroll while it is first opened; m_ready keeps that from
    // refiltering, and FormCreate sets the first type's filter itself.
    connect(QTypeTree, &Dataset::afterScroll, this, [this] {
        if (m_ready)
            runGuarded([this] { applyTypeFilter(); });
    });

    auto *right = new QSplitter(Qt::Vertical, split);
    pgcProduct = new QTabWidget(right);
    pgcProduct->setObjectName(u"pgcProduct"_s);
    // Pages are created without a parent; addTab takes them into the tab widget.
    pnlBase1 = new QWidget;
    pnlBase1->setObjectName(u"pnlBase1"_s);
    pnlBase2 = new QWidget;
    pnlBase2->setObjectName(u"pnlBase2"_s);
    pnlBase3 = new QWidget;
    pnlBase3->setObjectName(u"pnlBase3"_s);
    auto *bomPage = new QWidget;
    auto *picturePage = new QWidget;
    auto *infoPage = new QWidget;
    pgcProduct->addTab(pnlBase1, u"基础资料1"_s);
    pgcProduct->addTab(pnlBase2, u"基础资料2"_s);
    pgcProduct->addTab(pnlBase3, u"基础资料3"_s);
    pgcProduct->addTab(bomPage, u"产品BOM"_s);
    pgcProduct->addTab(picturePage, u"产品图样"_s);
    pgcProduct->addTab(infoPage, u"产品信息"_s);
    buildPage1(pnlBase1);
    buildPage2(pnlBase2);
    buildBomPage(bomPage);
    buildPicturePage(picturePage);

    grdList = new DataGrid(right);
    grdList->setObjectName(u"grdList"_s);
    // The list is read as it scrolls (sorting and grouping by statements); QBaseInfo holds the
    // product being edited. Dragging a title onto the panel above groups by it (类别: by type).
    grdList->setFooterVisible(false);
    // The list is keyed by fID, which the base class uses to find the product to load into
    // QBaseInfo.
    setRecordList(grdList, u"fID"_s, ProductQuery::recordSql());
    grdList->setColumns({
        {u"fCode"_s, u"产品代码"_s, 14},
        {u"fName"_s, u"产品名称"_s, 24},
        {u"fSpec"_s, u"规格"_s, 14},
        {u"fColor"_s, u"颜色"_s, 10},
        {u"fUnitsName"_s, u"单位"_s, 6},
        {u"fRetailPrice"_s, u"单价"_s, 10, u"0.00"_s},
        {u"fbarcode"_s, u"条形码"_s, 16},
        {u"fxs"_s, u"系数"_s, 8},
        {u"fTypeCode"_s, u"类别"_s, 10},
    });

    split->addWidget(tvType);
    split->addWidget(right);
    // Only the right side grows with the window; the tree keeps its width.
    split->setStretchFactor(1, 1);
    split->setSizes({260, 840});
    // Inside the right side the pages keep their height and the list takes any extra space.
    right->setStretchFactor(0, 0);
    right->setStretchFactor(1, 1);
    right->setSizes({330, 390});

    // FormCreate calls productChanged once itself, since this handler ignores scrolls until
    // m_ready is set.
    connect(QBaseInfo, &Dataset::afterScroll, this, [this] {
        if (m_ready)
            productChanged();
    });
}

TfrmBaseProduct::~TfrmBaseProduct() = default;

// Null before FormCreate or acFilterExecute creates the window, and again after it is deleted,
// since the QPointer clears itself.
TfrmLookupProduct *TfrmBaseProduct::productFilterWindow() const
{
    return m_filterWindow;
}

// Labels sit in columns 0 and 2 and their controls in columns 1 and 3, two pairs per row, with the
// notes spanning columns 1 to 3 on the last row.
void TfrmBaseProduct::buildPage1(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 12);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    auto edit = [page](const QString &name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(name);
        return e;
    };
    // Created in the order Enter walks through them.
    edtCode = edit(u"edtCode"_s);
    cbxType = new TreeComboBox(page);
    cbxType->setObjectName(u"cbxType"_s);
    edtName = edit(u"edtName"_s);
    edtSpec = edit(u"edtSpec"_s);
    edtColor = edit(u"edtColor"_s);
    edtModel = edit(u"edtModel"_s);
    edtBarcode = edit(u"edtBarcode"_s);
    edtXs = edit(u"edtXs"_s);
    cbxUnits = new QComboBox(page);
    cbxUnits->setObjectName(u"cbxUnits"_s);
    edtDcf = edit(u"edtDcf"_s);
    memNotes = new QPlainTextEdit(page);
    memNotes->setObjectName(u"memNotes"_s);
    // Tab moves on to the next control instead of typing a tab into the notes.
    memNotes->setTabChangesFocus(true);

    const struct
    {
        const char16_t *label;
        QWidget *control;
        int row, col;
    } cells[] = {
        {u"产品代码：", edtCode, 0, 0},      {u"产品类别：", cbxType, 0, 2},
        {u"产品名称：", edtName, 1, 0},      {u"规    格：", edtSpec, 1, 2},
        {u"颜    色：", edtColor, 2, 0},     {u"产    地：", edtModel, 2, 2},
        {u"条形码：", edtBarcode, 3, 0},     {u"包装系数：", edtXs, 3, 2},
        {u"计量单位：", cbxUnits, 4, 0},     {u"预设单价：", edtDcf, 4, 2},
        {u"备    注：", memNotes, 5, 0},
    };
    for (const auto &c : cells) {
        g->addWidget(FormParts::fieldLabel(QString::fromUtf16(c.label), page), c.row, c.col);
        // Only the notes box spans three columns; every other control takes one cell.
        if (c.control == memNotes)
            g->addWidget(c.control, c.row, c.col + 1, 1, 3);
        else
            g->addWidget(c.control, c.row, c.col + 1);
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The notes row takes spare height, but the box itself never grows beyond 90 pixels.
    g->setRowStretch(5, 1);
    memNotes->setMaximumHeight(90);

    // Typed codes are turned to upper case as they go into fCode.
    new LineEditBinder(edtCode, QBaseInfo, u"fCode"_s, /*upperCase*/ true);
    cbxType->setList(QProductType, u"fID"_s, u"fParentID"_s, u"fName"_s);
    // The code and the id of the type go in together.
    new TreePickerBinder(cbxType, QBaseInfo, u"fTypeCode"_s, u"fCode"_s, {{u"fTypeID"_s, u"fID"_s}});
    new LineEditBinder(edtName, QBaseInfo, u"fName"_s);
    new LineEditBinder(edtSpec, QBaseInfo, u"fSpec"_s);
    new LineEditBinder(edtColor, QBaseInfo, u"fColor"_s);
    new LineEditBinder(edtModel, QBaseInfo, u"fmodel"_s);
    new LineEditBinder(edtBarcode, QBaseInfo, u"fbarcode"_s);
    new NumberBinder(edtXs, QBaseInfo, u"fxs"_s);
    // The unit's name, not an id, is stored in fUnitsName, picked from adoqUnits; typing is off.
    new LookupComboBinder(cbxUnits, QBaseInfo, u"fUnitsName"_s, adoqUnits, u"fName"_s, u"fName"_s, /*typing*/ false);
    // fdcf is shown with the format "0"; the price fields on the second page use other formats.
    new NumberBinder(edtDcf, QBaseInfo, u"fdcf"_s, u"0"_s);
    new MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);
}

// Eight number fields fill rows 0 to 3, two per row: entry i goes to row i/2, its label to column
// (i%2)*2 and its box one column right. For i = 5 (最大库存) that is row 2, label in column 2, box in
// column 3; the two check boxes then take row 4.
void TfrmBaseProduct::buildPage2(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 12);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    const struct
    {
        const char16_t *label;
        QLineEdit **edit;
        const char16_t *name;
        const char16_t *field;
        const char16_t *format;
    } numbers[] = {
        {u"零 售 价：", &edtRetailPrice, u"edtRetailPrice", u"fRetailPrice", u"0.00"},
        {u"成 本 价：", &edtPrePrice, u"edtPrePrice", u"fPrePrice", u"0.0000"},
        {u"批 发 价：", &edtWholePrice, u"edtWholePrice", u"fWholePrice", u"0.00"},
        {u"参 考 价：", &edtRefPrice, u"edtRefPrice", u"fRefPrice", u"0.00"},
        {u"最小库存：", &edtMinNum, u"edtMinNum", u"fMinNum", u"0.00"},
        {u"最大库存：", &edtMaxNum, u"edtMaxNum", u"fMaxNum", u"0.00"},
        {u"最小金额：", &edtMinSum, u"edtMinSum", u"fMinSum", u"0.00"},
        {u"最大金额：", &edtMaxSum, u"edtMaxSum", u"fMaxSum", u"0.00"},
    };
    int i = 0;
    for (const auto &n : numbers) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromUtf16(n.name));
        *n.edit = e;
        g->addWidget(FormParts::fieldLabel(QString::fromUtf16(n.label), page), i / 2, (i % 2) * 2);
        g->addWidget(e, i / 2, (i % 2) * 2 + 1);
        // Cost price keeps four decimals; every other field here keeps two.
        new NumberBinder(e, QBaseInfo, QString::fromUtf16(n.field), QString::fromUtf16(n.format));
        ++i;
    }
    chkStatus = new QCheckBox(u"启用"_s, page);
    chkStatus->setObjectName(u"chkStatus"_s);
    chkIsPackage = new QCheckBox(u"组装"_s, page);
    chkIsPackage->setObjectName(u"chkIsPackage"_s);
    g->addWidget(FormParts::fieldLabel(u"状    态："_s, page), 4, 0);
    g->addWidget(chkStatus, 4, 1);
    g->addWidget(FormParts::fieldLabel(u"是否组装："_s, page), 4, 2);
    g->addWidget(chkIsPackage, 4, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(5, 1);
    new CheckBoxBinder(chkStatus, QBaseInfo, u"fStatus"_s);
    new CheckBoxBinder(chkIsPackage, QBaseInfo, u"fIsPackage"_s);
}

void TfrmBaseProduct::buildBomPage(QWidget *page)
{
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    tbBom = new QToolBar(page);
    tbBom->setObjectName(u"tbBom"_s);
    tbBom->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbBom->setIconSize(QSize(16, 16));
    tbBom->addAction(acAddLine);
    tbBom->addAction(acCopyBom);
    tbBom->addAction(acDelLine);
    tbBom->addSeparator();
    tbBom->addAction(acSaveLine);
    tbBom->addAction(acCancelLine);
    l->addWidget(tbBom);

    grdBom = new DataGrid(page);
    grdBom->setObjectName(u"grdBom"_s);
    grdBom->setGroupPanelVisible(false);
    grdBom->setFooterVisible(false);
    grdBom->setDataset(QBOM);
    // Typing into a line starts its edit; whether typing is possible at all follows the product.
    grdBom->model()->setAutoEdit(true);
    // Every looked-up column shows a field of the line's part from m_parts, by lower-case name
    // because loadParts stores names that way; a line with no part, or a part not yet cached,
    // shows empty text until loadParts fills the cache.
    auto part = [this](const QString &field) {
        return [this, field](const QVariant &partId) {
            return partId.isNull() ? QString()
                                   : m_parts.value(partId.toLongLong()).value(field.toLower()).toString().trimmed();
        };
    };
    // All these columns bind fPartID; only the code column is editable, where the lookup delegate
    // picks a part, and the others just show the chosen part's details.
    auto lookedUp = [&](const QString &title, const QString &field, int width, bool editable = false) {
        GridColumn c(u"fPartID"_s, title, width);
        c.displayText = part(field);
        c.readOnly = !editable;
        return c;
    };
    // The quantity is the only column edited as its own value, shown with two decimals.
    GridColumn qty(u"fQty"_s, u"用量"_s, 8, u"0.00"_s);
    qty.readOnly = false;
    grdBom->setColumns({
        lookedUp(u"子产品代码"_s, u"fCode"_s, 14, true),
        lookedUp(u"名称"_s, u"fName"_s, 22),
        lookedUp(u"颜色"_s, u"fColor"_s, 10),
        qty,
        lookedUp(u"规格"_s, u"fSpec"_s, 14),
        lookedUp(u"单位"_s, u"fUnitsName"_s, 6),
    });
    // The code column's editor lists QProducts and writes the chosen row's fID into fPartID.
    grdBom->setColumnDelegate(
        0, new LookupGridDelegate(QProducts, u"fID"_s,
                                  {{u"fCode"_s, u"编码"_s, 12},
                                   {u"fName"_s, u"名称"_s, 20},
                                   {u"fColor"_s, u"颜色"_s, 8},
                                   {u"fSpec"_s, u"规格"_s, 12},
                                   {u"fUnitsName"_s, u"单位"_s, 6}},
                                  grdBom));
    l->addWidget(grdBom, 1);
}

// The window filters the label's events so a resize can scale the picture again; saving stays off
// until showPicture finds a picture that decodes.
void TfrmBaseProduct::buildPicturePage(QWidget *page)
{
    auto *l = new QVBoxLayout(page);
    imgPicture = new QLabel(page);
    imgPicture->setObjectName(u"imgPicture"_s);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    imgPicture->setMinimumSize(160, 120);
    // With Ignored the pixmap never enlarges the label: the layout decides its size and
    // renderPicture scales to it.
    imgPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    imgPicture->installEventFilter(this);
    l->addWidget(imgPicture, 1);
    auto *buttons = new QHBoxLayout;
    btnSelectPicture = plainButton(u"btnSelectPicture"_s, u"选择图片[&S]"_s, page);
    btnDeletePicture = plainButton(u"btnDeletePicture"_s, u"删除图片[&D]"_s, page);
    btnSavePicture = plainButton(u"btnSavePicture"_s, u"图片另存[&O]"_s, page);
    buttons->addStretch(1);
    buttons->addWidget(btnSelectPicture);
    buttons->addWidget(btnDeletePicture);
    buttons->addWidget(btnSavePicture);
    l->addLayout(buttons);
    // Each button's work runs through runGuarded, as the tree's refiltering does.
    connect(btnSelectPicture, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSelectPictureClick(); }); });
    connect(btnDeletePicture, &QPushButton::clicked, this, [this] { runGuarded([this] { btnDeletePictureClick(); }); });
    connect(btnSavePicture, &QPushButton::clicked, this, [this] { runGuarded([this] { btnSavePictureClick(); }); });
    btnSavePicture->setEnabled(false);
}

// --- creation and the type filter ----------------------------------------------------------------

void TfrmBaseProduct::FormCreate()
{
    // The tree is opened first so currentTypeCode can read its first row for the list's starting
    // filter, which is put on QBaseList before the base class's FormCreate runs.
    if (!QTypeTree->isActive() && !QTypeTree->open())
        Prompter::error(u"操作失败！"_s + GetDBErrorText(QTypeTree->lastError()), this);
    // The list opens already filtered by the first type (the tree starts on it).
    ProductQuery::productList(currentTypeCode()).applyTo(*QBaseList);
    TfrmBaseInfoBase::FormCreate();
    FBaseSQL = ProductQuery::baseSql();
    // A lookup that fails to open is reported, but creation goes on.
    for (Dataset *ds : {QProductType, adoqUnits}) {
        if (!ds->isActive() && !ds->open())
            Prompter::error(u"操作失败！"_s + GetDBErrorText(ds->lastError()), this);
    }
    // The lines follow the product from its first record on; read only if they are not yet.
    if (!QBOM->isActive())
        QBOM->attachMaster();
    // The filter window is created with this window, so customerFilterWindow-style access through
    // productFilterWindow works before the user first opens it.
    if (!m_filterWindow)
        m_filterWindow = new TfrmLookupProduct(this);
    // Only now do scrolls drive productChanged and applyTypeFilter; the two calls below bring the
    // lines, picture and enabled states into line with the first record by hand.
    m_ready = true;
    productChanged();
    dsBaseInfoStateChange();
}

// A null value when the tree is closed or has no current row; startNewProduct passes it on as is.
QVariant TfrmBaseProduct::currentTypeId() const
{
    if (!QTypeTree->isActive() || QTypeTree->currentRow() < 0)
        return {};
    return QTypeTree->value(u"fID"_s);
}

// An empty code under the same conditions; applyTypeFilter and FormCreate pass that empty code on
// to productList.
QString TfrmBaseProduct::currentTypeCode() const
{
    if (!QTypeTree->isActive() || QTypeTree->currentRow() < 0)
        return {};
    return QTypeTree->text(u"fCode"_s).trimmed();
}

void TfrmBaseProduct::applyTypeFilter()
{
    // The tree is disabled while editing; showList never drops an edit.
    const ProductQuery::Statement list = ProductQuery::productList(currentTypeCode());
    // Called only from the tree's scroll handler, after FormCreate.
    showList(list.sql, list.params);
}

QString TfrmBaseProduct::chooseExportFile()
{
    return FileChooser::saveFile(this, QString(), u"Excel文件 (*.xlsx)"_s, FileChooser::Documents);
}

// A blank name means the dialog was cancelled. The suffix is added only when missing, ignoring
// case: "stock" becomes "stock.xlsx", "stock.XLSX" stays. A failure is reported unless the user
// cancelled the progress window.
void TfrmBaseProduct::acExportExecute()
{
    QString name = chooseExportFile();
    if (name.trimmed().isEmpty())
        return;
    if (!name.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        name += u".xlsx"_s;
    QString error;
    WorkProgress work(this, u"导出"_s, u"正在导出，请稍候…"_s);
    if (!grdList->exportToXlsx(name, &error, work.callback()) && !work.wasCanceled())
        Prompter::error(u"操作失败！"_s + u"\n"_s + error, this);
}

// Reuses the window if it still exists; otherwise a new one is made.
void TfrmBaseProduct::acFilterExecute()
{
    if (!m_filterWindow)
        m_filterWindow = new TfrmLookupProduct(this);
    m_filterWindow->show();
    m_filterWindow->raise();
    m_filterWindow->activateWindow();
}

// --- the product -----------------------------------------------------------------------------------

qint64 TfrmBaseProduct::productId() const
{
    // A null fID, as on a product not yet saved, gives 0, which is why callers test id > 0.
    return QBaseInfo->value(u"fID"_s).toLongLong();
}

// Gathers the distinct part ids on the lines that are not cached yet and reads them in one query.
// For lines with parts 5, 5 and 8 where 8 is cached, only 5 is read. Nothing is read when every
// part is cached or QBOM is closed; a failed read leaves the cache as it was.
void TfrmBaseProduct::loadParts()
{
    QList<qint64> missing;
    for (int r = 0; QBOM->isActive() && r < QBOM->recordCount(); ++r) {
        const QVariant id = QBOM->value(r, u"fPartID"_s);
        if (!id.isNull() && !m_parts.contains(id.toLongLong()) && !missing.contains(id.toLongLong()))
            missing.append(id.toLongLong());
    }
    if (missing.isEmpty())
        return;
    Dataset parts(QBOM->database());
    ProductQuery::partsById(missing).applyTo(parts);
    if (!parts.open()) {
        Prompter::error(u"操作失败！"_s + GetDBErrorText(parts.lastError()), this);
        return;
    }
    for (int r = 0; r < parts.recordCount(); ++r) {
        QVariantHash values;
        for (const QString &f : parts.fieldNames())
            values.insert(f.toLower(), parts.value(r, f));
        m_parts.insert(parts.value(r, u"fID"_s).toLongLong(), values);
    }
    // The grid's display text comes from the cache, so the view is repainted to pick up the new
    // details.
    grdBom->tableView()->viewport()->update();
}

// Runs on each move of QBaseInfo after FormCreate, and once from FormCreate.
void TfrmBaseProduct::productChanged()
{
    // A new product has no lines yet; the link to the lines follows saved products only.
    if (QBaseInfo->state() == Dataset::Insert) {
        // The lines are reopened with a null fID while a new product is inserted.
        QBOM->setParam(u"fID"_s, QVariant());
        QBOM->open();
    }
    // A pending picture survives only while an edit is open; any other move drops it.
    if (!QBaseInfo->isEditing()) {
        m_picturePending = false;
        m_pendingPicture.clear();
    }
    const qint64 id = productId();
    // Only a saved product on a current row has a stored picture; otherwise the stored bytes are
    // empty.
    m_storedPicture = (QBaseInfo->currentRow() >= 0 && id > 0) ? m_pics.load(id) : QByteArray();
    showPicture();
}

// When the rules refuse the new record nothing else changes; on success the first page is shown
// with the cursor at the start of the code.
void TfrmBaseProduct::startNewProduct(bool copy)
{
    edtCode->setFocus();
    const bool added = copy ? ProductRules::appendCopy(*QBaseInfo, currentTypeId(), currentTypeCode())
                            : ProductRules::appendNew(*QBaseInfo, currentTypeId(), currentTypeCode());
    if (!added)
        return;
    pgcProduct->setCurrentIndex(0);
    edtCode->setFocus();
    edtCode->setCursorPosition(0);
}

void TfrmBaseProduct::acNewExecute()
{
    startNewProduct(false);
}

void TfrmBaseProduct::acCopyExecute()
{
    startNewProduct(true);
}

// The base class's checks run first; the save rules run only if those pass, and their message is
// shown whether or not they accept.
bool TfrmBaseProduct::QBaseInfoBeforePost()
{
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    const RuleVerdict v = m_rules.checkSave(*QBaseInfo);
    showVerdict(v, this);
    return v.accepted;
}

// The whole part cache is dropped because a saved product can be a part on these lines with a
// changed name; the lines' parts are then read again.
void TfrmBaseProduct::QBaseInfoAfterPost()
{
    TfrmBaseInfoBase::QBaseInfoAfterPost();
    // The part list shows new products and changed names.
    if (QProducts->isActive() && !QProducts->refresh())
        Prompter::error(u"操作失败！"_s + GetDBErrorText(QProducts->lastError()), this);
    m_parts.clear();
    loadParts();
}

// Without an open edit the base class's save is used unchanged.
void TfrmBaseProduct::acSaveExecute()
{
    if (!QBaseInfo->isActive() || !QBaseInfo->isEditing()) {
        TfrmBaseInfoBase::acSaveExecute();
        return;
    }
    // A value still in a line's editor goes into its row before anything is checked or written.
    grdBom->commitEdit();
    // What is still in a box belongs to the record, and the checks come before anything is
    // written: a refused product must not take the lines through a transaction rolled back.
    if (!FieldBinder::commitAll(QBaseInfo))
        return;
    // checkSave runs here, before any write, and again through QBaseInfoBeforePost when the header
    // is posted.
    if (const RuleVerdict v = m_rules.checkSave(*QBaseInfo); !v.accepted) {
        showVerdict(v, this);
        return;
    }
    // Product, lines and picture in one transaction; a failure leaves all three as the user had them.
    const bool editing = QBaseInfo->state() == Dataset::Edit;
    // Lines and picture are written only for a product being edited, which already has an fID; a
    // new product saves its header alone.
    if (editing) {
        if (QBOM->isEditing() && !QBOM->post())
            return;
        // Lines are checked after an open line is posted, so the check sees the last typed row.
        if (const RuleVerdict v = ProductRules::checkBom(*QBOM); !v.accepted) {
            showVerdict(v, this);
            return;
        }
    }
    const qint64 id = productId();
    // The id is read before the save so the picture step writes under the product being saved.
    HeaderLinesSave save(*QBaseInfo);
    if (editing) {
        save.addLines(*QBOM);
        if (m_picturePending) {
            save.addStep([this, id](DbError *error) {
                if (m_pics.save(id, m_pendingPicture))
                    return true;
                *error = m_pics.lastError();
                return false;
            });
        }
    }
    const HeaderLinesSave::Outcome outcome = save.save();
    // A refusal has already been shown by the checks, so nothing more is said.
    if (outcome == HeaderLinesSave::Refused)
        return;
    if (outcome == HeaderLinesSave::Failed) {
        if (save.headerFailed())
            return; // the record's own error handler has told the user
        throw FormError(u"存盘失败！"_s + GetDBErrorText(save.lastError()));
    }
    // Only after a successful save does the pending picture become the stored one.
    if (m_picturePending) {
        m_storedPicture = m_pendingPicture;
        m_picturePending = false;
        m_pendingPicture.clear();
    }
    showPicture();
}

// Nothing changes if the user does not confirm.
void TfrmBaseProduct::acCancelExecute()
{
    if (!Prompter::confirm(u"您确定要取消修改吗?"_s, this))
        return;
    grdBom->commitEdit();
    // Only an edited, saved product can have cached line changes; a new one has none.
    if (QBaseInfo->state() == Dataset::Edit)
        QBOM->cancelUpdates();
    // A picture chosen in this edit goes with it.
    m_picturePending = false;
    m_pendingPicture.clear();
    QBaseInfo->cancel();
    showPicture();
}

// The three base pages are locked or unlocked with the record's state.
void TfrmBaseProduct::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    lockEditingPanel(pnlBase1);
    lockEditingPanel(pnlBase2);
    lockEditingPanel(pnlBase3);
    const bool editing = QBaseInfo->isEditing();
    // Copy is offered only when adding is allowed and no edit is open.
    acCopy->setEnabled(FCanNew && !editing);
    // Lines and the picture belong to a product already saved, and change only while it is edited.
    acAddLine->setEnabled(editing && !QBaseInfo->isNull(u"fID"_s));
    // The line actions, the picture buttons and typing in the grid all follow one test: an open
    // edit of a product that has an fID. A new product being inserted gets none of them.
    const bool lines = acAddLine->isEnabled();
    for (QAction *a : {acCopyBom, acSaveLine, acCancelLine, acDelLine})
        a->setEnabled(lines);
    btnSelectPicture->setEnabled(lines);
    btnDeletePicture->setEnabled(lines);
    grdBom->setEditable(lines);
    // The tree and list are disabled during any edit, so neither can move QBaseInfo away from an
    // unsaved record.
    tvType->setEnabled(!editing);
    grdList->setEnabled(!editing);
}

// --- bill of materials ------------------------------------------------------------------------------

void TfrmBaseProduct::acAddLineExecute()
{
    // The typed cell goes into its row before another row is appended; focus moves to the grid
    // only if the append is accepted, which beforeInsert refuses for a product without an fID.
    grdBom->commitEdit();
    if (QBOM->append())
        grdBom->tableView()->setFocus();
}

void TfrmBaseProduct::acDelLineExecute()
{
    grdBom->commitEdit();
    // Removes the current line only when there is one.
    if (QBOM->isActive() && QBOM->currentRow() >= 0)
        QBOM->remove();
}

// Writes the lines alone, without the product; a refusal is raised as a FormError carrying the
// verdict's message.
void TfrmBaseProduct::acSaveLineExecute()
{
    grdBom->commitEdit();
    WaitCursor wait;
    const RuleVerdict r = ProductRules::saveBom(*QBOM);
    if (!r.accepted)
        throw FormError(r.message);
}

// The typed cell is committed first, so a confirmed cancel drops it along with the other line
// changes.
void TfrmBaseProduct::acCancelLineExecute()
{
    grdBom->commitEdit();
    if (Prompter::confirm(u"您确定要取消BOM的修改吗?"_s, this))
        QBOM->cancelUpdates();
}

// A source of 0 or less means no product was chosen; the copy's stop verdict is shown only when it
// has a message.
void TfrmBaseProduct::acCopyBomExecute()
{
    grdBom->commitEdit();
    const qint64 source = chooseProduct();
    if (source <= 0)
        return;
    const BomPartCheck::CopyResult r = m_bom.copyInto(*QBOM, productId(), source);
    showVerdict(r.stop, this);
}

// The dialog is modal; the chosen id is read from the session after it closes.
qint64 TfrmBaseProduct::chooseProduct()
{
    auto *search = new TfrmProductFilter(this);
    search->exec();
    return Session::instance().selectedId;
}

// --- picture ---------------------------------------------------------------------------------------

QByteArray TfrmBaseProduct::shownPictureBytes() const
{
    // A picture chosen in this edit takes precedence over the stored one.
    return m_picturePending ? m_pendingPicture : m_storedPicture;
}

bool TfrmBaseProduct::hasPictureShown() const
{
    return !m_image.isNull();
}

// The save button is enabled only while a decoded picture is shown.
void TfrmBaseProduct::showPicture()
{
    // Anything but a JPEG that decodes shows as no picture, without a message.
    m_image = ProductPictureStore::toImage(shownPictureBytes());
    renderPicture();
    btnSavePicture->setEnabled(!m_image.isNull());
}

// Scaling starts from m_image each time, never from an already scaled pixmap.
void TfrmBaseProduct::renderPicture()
{
    if (m_image.isNull()) {
        imgPicture->clear();
        return;
    }
    // Shown whole: a picture larger than the area is scaled down, a smaller one kept as it is.
    const QSize area = imgPicture->contentsRect().size();
    // For an 800×600 picture in a 400×400 area the result is 400×300; a 100×80 picture stays
    // 100×80, and an area not yet laid out leaves it unscaled.
    QPixmap pm = QPixmap::fromImage(m_image);
    if (area.isValid() && (pm.width() > area.width() || pm.height() > area.height()))
        pm = pm.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgPicture->setPixmap(pm);
}

// An empty path means the dialog was cancelled; an unreadable file throws a FormError.
void TfrmBaseProduct::btnSelectPictureClick()
{
    const QString path = choosePictureFile();
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (!ProductPictureStore::readFile(path, &bytes))
        throw FormError(u"读取文件失败！"_s);
    // Kept as the file's bytes and written with the product.
    m_pendingPicture = bytes;
    // The bytes are not checked here: a file that does not decode as a JPEG shows as no picture.
    m_picturePending = true;
    showPicture();
}

// Without a stored or pending picture nothing happens. After confirmation a stored picture is
// removed from the database at once, not with the product's save, unlike a newly chosen one.
void TfrmBaseProduct::btnDeletePictureClick()
{
    const qint64 id = productId();
    const bool stored = id > 0 && m_pics.hasPicture(id);
    if (!stored && !m_picturePending)
        return;
    if (!Prompter::confirm(u"您确定要删除当前图片吗?"_s, this))
        return;
    m_picturePending = false;
    m_pendingPicture.clear();
    if (stored && !m_pics.remove(id))
        throw FormError(u"删除失败!"_s + GetDBErrorText(m_pics.lastError()));
    m_storedPicture.clear();
    showPicture();
}

// Writes the shown bytes as they are, proposing the product's code as the file name; nothing is
// asked when nothing decodes.
void TfrmBaseProduct::btnSavePictureClick()
{
    const QByteArray bytes = shownPictureBytes();
    if (ProductPictureStore::toImage(bytes).isNull())
        return;
    const QString path = choosePictureSaveFile(QBaseInfo->text(u"fCode"_s).trimmed());
    if (path.isEmpty())
        return;
    if (QFileInfo::exists(path) && !Prompter::confirm(u"文件已经存在，是否覆盖？"_s, this))
        return;
    if (!ProductPictureStore::saveAs(bytes, path))
        Prompter::error(u"保存文件失败！"_s, this);
}

QString TfrmBaseProduct::choosePictureFile()
{
    return FileChooser::openFile(this, u"选择图片"_s, u"图片文件(*.jpg *.jpeg)"_s, FileChooser::Pictures);
}

// The default suffix turns a proposed "A001" into "A001.jpg".
QString TfrmBaseProduct::choosePictureSaveFile(const QString &proposedName)
{
    auto dlg = FileChooser::create(this, u"保存图片"_s, u"图片文件(*.jpg)"_s, FileChooser::Pictures);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setDefaultSuffix(u"jpg"_s);
    // The window asks about an existing file itself, in its own words.
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg->selectFile(proposedName);
    return FileChooser::run(*dlg);
}

// A resize of the picture label scales the picture again; the event always goes on to the base
// class.
bool TfrmBaseProduct::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgPicture && event->type() == QEvent::Resize)
        renderPicture();
    return TfrmBaseInfoBase::eventFilter(watched, event);
}

} // namespace shd
