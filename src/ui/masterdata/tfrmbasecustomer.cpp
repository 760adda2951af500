/*
 * Customer master data: a region tree (QTypeTree) on the left, and tabs on the right with the
 * customer's fields and a list that scrolls through the customers. QBaseInfo holds the customer
 * being edited, bound to boxes across four pages; QArea feeds the region picker and supplies the
 * region code stored with the region id. Once FormCreate has set m_ready, moving in the region
 * tree posts any open edit and shows the list for that region's code. New customers take their
 * region from the tree, codes are checked by CustomerRules through the fCode validator and whole
 * rows by CustomerRules::checkSave before a post. The filter action opens a TfrmLookupProCus
 * window, created once and reused.
 */
#include "tfrmbasecustomer.h"

#include "masterdataimportdialog.h"
#include "tfrmlookupprocus.h"

#include "forms/formparts.h"
#include "forms/checkboxbinder.h"
#include "forms/datagrid.h"
#include "forms/dateeditbinder.h"
#include "forms/fieldbinder.h"
#include "forms/formerror.h"
#include "forms/lineeditbinder.h"
#include "forms/memobinder.h"
#include "forms/numberbinder.h"
#include "forms/prompter.h"
#include "forms/treebinder.h"
#include "forms/treecombobox.h"
#include "forms/treepickerbinder.h"

#include "data/database.h"
#include "data/dataset.h"
#include "masterdata/customerquery.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Creates a line box with an object name, for the page builders.
QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TfrmBaseCustomer::TfrmBaseCustomer(QWidget *parent)
    : TfrmBaseInfoBase(parent)
    , m_rules(FormParts::currentDatabase())
{
    setObjectName(u"frmBaseCustomer"_s);
    setWindowTitle(u"客户基础资料"_s);
    resize(1100, 720);
    setWindowState(Qt::WindowMaximized);
    setFindColumns({{u"fCode"_s, u"客户代码"_s, 15}, {u"fName"_s, u"客户名称"_s, 25}});
    // Looks up an existing customer by the :Code parameter, for the base form's uniqueness check
    // of a code.
    QIsUnique->setSql(u"select fID from tCustomer where fcode =:Code"_s);

    // Both region datasets are created here but opened only in FormCreate.
    QTypeTree = new Dataset(this);
    QTypeTree->setObjectName(u"QTypeTree"_s);
    QTypeTree->setSql(CustomerQuery::areaTreeSql());
    QArea = new Dataset(this);
    QArea->setObjectName(u"QArea"_s);
    QArea->setSql(CustomerQuery::areaPickerSql());

    // The code is checked together with the row's fID. A refusal is shown here as information and
    // the message pointer is not used.
    QBaseInfo->setValidator(u"fCode"_s, [this](const QVariant &v, QString *) {
        const RuleVerdict r = m_rules.checkCode(v.toString(), QBaseInfo->value(u"fID"_s));
        if (!r.accepted)
            Prompter::inform(r.message, this);
        return r.accepted;
    });
    // fAreaCode follows fAreaID whenever the id changes; an id with no region keeps the code.
    connect(QBaseInfo, &Dataset::dataChanged, this, [this](const QString &field) {
        // Only fAreaID changes made while the row is edited are followed; changes outside editing
        // are ignored.
        if (field.compare(u"fAreaID"_s, Qt::CaseInsensitive) != 0 || !QBaseInfo->isEditing())
            return;
        const QVariant id = QBaseInfo->value(u"fAreaID"_s);
        // A linear search of QArea. For example, setting fAreaID to 7 copies the fCode of QArea's
        // row whose fID is 7; a null id or an id missing from QArea leaves fAreaCode unchanged.
        for (int r = 0; r < QArea->recordCount(); ++r) {
            if (!id.isNull() && QArea->value(r, u"fID"_s).toLongLong() == id.toLongLong()) {
                QBaseInfo->setValue(u"fAreaCode"_s, QArea->value(r, u"fCode"_s));
                return;
            }
        }
    });

    // The filter action is made visible and opens the filter window through acFilterExecute.
    acFilter->setVisible(true);
    bindAction(acFilter, [this] { acFilterExecute(); });
    // Adds the import action for customers to this window.
    acImport = MasterDataImportDialog::addImportAction(this, MasterDataImport::Customers);

    auto *outer = new QHBoxLayout(pnlClient);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, pnlClient);
    outer->addWidget(split);

    tvArea = new QTreeWidget(split);
    tvArea->setObjectName(u"tvArea"_s);
    new TreeBinder(tvArea, QTypeTree, u"fID"_s, u"fParentID"_s, {{u"fCode"_s, u"代码"_s, 10}, {u"fName"_s, u"名称"_s, 14}});
    // Before m_ready is set at the end of FormCreate, tree moves do not reload the list, so
    // opening the region tree does not filter a list that is not set up yet.
    connect(QTypeTree, &Dataset::afterScroll, this, [this] {
        if (m_ready)
            runGuarded([this] { applyRegionFilter(); });
    });

    pgcCustomer = new QTabWidget(split);
    pgcCustomer->setObjectName(u"pgcCustomer"_s);
    // The first tab holds pnlBase1 above the list; the other three panels are tabs themselves.
    auto *page1 = new QWidget;
    pnlBase1 = new QWidget(page1);
    pnlBase1->setObjectName(u"pnlBase1"_s);
    pnlBase2 = new QWidget;
    pnlBase2->setObjectName(u"pnlBase2"_s);
    pnlFinance = new QWidget;
    pnlFinance->setObjectName(u"pnlFinance"_s);
    pnlNotes = new QWidget;
    pnlNotes->setObjectName(u"pnlNotes"_s);
    pgcCustomer->addTab(page1, u"基础资料1"_s);
    pgcCustomer->addTab(pnlBase2, u"基础资料2"_s);
    pgcCustomer->addTab(pnlFinance, u"财务资料"_s);
    pgcCustomer->addTab(pnlNotes, u"备注"_s);
    // buildPage1 hands QArea to the region picker, so QArea must already exist here.
    buildPage1(pnlBase1);
    buildPage2(pnlBase2);
    buildFinancePage(pnlFinance);

    memNotes = new QPlainTextEdit(pnlNotes);
    memNotes->setObjectName(u"memNotes"_s);
    memNotes->setTabChangesFocus(true);
    auto *notes = new QGridLayout(pnlNotes);
    auto *lblNotes = FormParts::fieldLabel(u"备注："_s, pnlNotes);
    lblNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);
    notes->addWidget(lblNotes, 0, 0);
    notes->addWidget(memNotes, 0, 1);
    new MemoBinder(memNotes, QBaseInfo, u"fNotes"_s);

    // First page: the fields above the list.
    grdList = new DataGrid(page1);
    grdList->setObjectName(u"grdList"_s);
    grdList->setGroupPanelVisible(false);
    grdList->setFooterVisible(false);
    // The list is read as it scrolls; QBaseInfo holds the customer being edited.
    setRecordList(grdList, u"fID"_s, CustomerQuery::recordSql());
    // Read-only list columns; editing happens in the boxes above.
    grdList->setColumns({
        {u"fCode"_s, u"客户代码"_s, 12},
        {u"fName"_s, u"客户名称"_s, 20},
        {u"fFullName"_s, u"客户全称"_s, 24},
        {u"fAddress"_s, u"地址"_s, 24},
        {u"fPostCode"_s, u"邮编"_s, 8},
        {u"fTel"_s, u"电话"_s, 14},
        {u"fFax"_s, u"传真"_s, 14},
        {u"fRelation"_s, u"联系人"_s, 10},
    });
    auto *p1 = new QVBoxLayout(page1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(pnlBase1);
    p1->addWidget(grdList, 1);

    split->addWidget(tvArea);
    split->addWidget(pgcCustomer);
    split->setStretchFactor(1, 1);
    // Starts with 240 pixels for the tree; extra width goes to the tabs.
    split->setSizes({240, 860});
}

TfrmBaseCustomer::~TfrmBaseCustomer() = default;

TfrmLookupProCus *TfrmBaseCustomer::customerFilterWindow() const
{
    return m_filterWindow;
}

void TfrmBaseCustomer::buildPage1(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 6);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    edtCode = lineEdit(u"edtCode"_s, page);
    edtName = lineEdit(u"edtName"_s, page);
    edtFullName = lineEdit(u"edtFullName"_s, page);
    cbxArea = new TreeComboBox(page);
    cbxArea->setObjectName(u"cbxArea"_s);
    edtAddress = lineEdit(u"edtAddress"_s, page);
    edtPostCode = lineEdit(u"edtPostCode"_s, page);
    edtTel = lineEdit(u"edtTel"_s, page);
    edtFax = lineEdit(u"edtFax"_s, page);
    edtRelation = lineEdit(u"edtRelation"_s, page);
    chkStatus1 = new QCheckBox(u"是否启用"_s, page);
    chkStatus1->setObjectName(u"chkStatus1"_s);
    // Each entry places a caption at column col and its control at col + 1, so two caption and
    // control pairs share a grid row.
    const struct
    {
        const char16_t *label;
        QWidget *control;
        int row, col;
    } cells[] = {
        {u"客户代码：", edtCode, 0, 0},    {u"客户名称：", edtName, 0, 2},  {u"客户简称：", edtFullName, 1, 0},
        {u"所属地区：", cbxArea, 1, 2},    {u"地    址：", edtAddress, 2, 0}, {u"邮    编：", edtPostCode, 2, 2},
        {u"电    话：", edtTel, 3, 0},     {u"传    真：", edtFax, 3, 2},     {u"联 系 人：", edtRelation, 4, 0},
        {u"状　　态：", chkStatus1, 4, 2},
    };
    for (const auto &c : cells) {
        g->addWidget(FormParts::fieldLabel(QString::fromUtf16(c.label), page), c.row, c.col);
        g->addWidget(c.control, c.row, c.col + 1);
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // Codes and names are stored without surrounding blanks (" C004 " is the code C004).
    QBaseInfo->setTrimmed(u"fCode"_s);
    QBaseInfo->setTrimmed(u"fName"_s);
    new LineEditBinder(edtCode, QBaseInfo, u"fCode"_s, /*upperCase*/ true);
    new LineEditBinder(edtName, QBaseInfo, u"fName"_s);
    new LineEditBinder(edtFullName, QBaseInfo, u"fFullName"_s);
    // The picker nests QArea's rows by fID and fParentID and shows their fName.
    cbxArea->setList(QArea, u"fID"_s, u"fParentID"_s, u"fName"_s);
    // Choosing a node stores its id; the code follows in the same step.
    new TreePickerBinder(cbxArea, QBaseInfo, u"fAreaID"_s, u"fID"_s, {{u"fAreaCode"_s, u"fCode"_s}});
    new LineEditBinder(edtAddress, QBaseInfo, u"fAddress"_s);
    new LineEditBinder(edtPostCode, QBaseInfo, u"fPostCode"_s);
    new LineEditBinder(edtTel, QBaseInfo, u"fTel"_s);
    new LineEditBinder(edtFax, QBaseInfo, u"fFax"_s);
    new LineEditBinder(edtRelation, QBaseInfo, u"fRelation"_s);
    new CheckBoxBinder(chkStatus1, QBaseInfo, u"fStatus"_s);
}

void TfrmBaseCustomer::buildPage2(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 12);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    edtMobilePhone = lineEdit(u"edtMobilePhone"_s, page);
    edtPosition = lineEdit(u"edtPosition"_s, page);
    edtEmail = lineEdit(u"edtEmail"_s, page);
    edtTaxAccount = lineEdit(u"edtTaxAccount"_s, page);
    edtBank = lineEdit(u"edtBank"_s, page);
    edtBankAccount = lineEdit(u"edtBankAccount"_s, page);
    dtBeginDate = new QDateEdit(page);
    dtBeginDate->setObjectName(u"dtBeginDate"_s);
    dtBeginDate->setCalendarPopup(true);
    dtBeginDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    chkStatus2 = new QCheckBox(u"是否启用"_s, page);
    chkStatus2->setObjectName(u"chkStatus2"_s);
    edtHomePage = lineEdit(u"edtHomePage"_s, page);
    edtEnglishName = lineEdit(u"edtEnglishName"_s, page);
    const struct
    {
        const char16_t *label;
        QWidget *control;
        int row, col;
    } cells[] = {
        {u"手　　机：", edtMobilePhone, 0, 0}, {u"职　　务：", edtPosition, 0, 2},
        {u"Email：", edtEmail, 1, 0},          {u"税　　号：", edtTaxAccount, 1, 2},
        {u"开户银行：", edtBank, 2, 0},        {u"银行帐号：", edtBankAccount, 2, 2},
        {u"启用日期：", dtBeginDate, 3, 0},    {u"状　　态：", chkStatus2, 3, 2},
        {u"主　　页：", edtHomePage, 4, 0},    {u"英文名称：", edtEnglishName, 4, 2},
    };
    for (const auto &c : cells) {
        g->addWidget(FormParts::fieldLabel(QString::fromUtf16(c.label), page), c.row, c.col);
        g->addWidget(c.control, c.row, c.col + 1);
    }
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(5, 1);
    new LineEditBinder(edtMobilePhone, QBaseInfo, u"fMobilePhone"_s);
    new LineEditBinder(edtPosition, QBaseInfo, u"fPosition"_s);
    new LineEditBinder(edtEmail, QBaseInfo, u"fEmail"_s);
    new LineEditBinder(edtTaxAccount, QBaseInfo, u"fTaxAccount"_s);
    new LineEditBinder(edtBank, QBaseInfo, u"fBank"_s);
    new LineEditBinder(edtBankAccount, QBaseInfo, u"fBankAccount"_s);
    new DateEditBinder(dtBeginDate, QBaseInfo, u"fBeginDate"_s);
    // chkStatus2 is bound to the same fStatus as chkStatus1, so the two pages show one value.
    new CheckBoxBinder(chkStatus2, QBaseInfo, u"fStatus"_s);
    new LineEditBinder(edtHomePage, QBaseInfo, u"fHomePage"_s);
    new LineEditBinder(edtEnglishName, QBaseInfo, u"fEnglishName"_s);
}

void TfrmBaseCustomer::buildFinancePage(QWidget *page)
{
    auto *g = new QGridLayout(page);
    g->setContentsMargins(12, 12, 12, 12);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    edtMaxPaySum = lineEdit(u"edtMaxPaySum"_s, page);
    edtMaxRemain = lineEdit(u"edtMaxRemain"_s, page);
    edtRate = lineEdit(u"edtRate"_s, page);
    g->addWidget(FormParts::fieldLabel(u"允许最大应付："_s, page), 0, 0);
    g->addWidget(edtMaxPaySum, 0, 1);
    g->addWidget(FormParts::fieldLabel(u"允许最大余额："_s, page), 1, 0);
    g->addWidget(edtMaxRemain, 1, 1);
    g->addWidget(FormParts::fieldLabel(u"定金比例："_s, page), 2, 0);
    g->addWidget(edtRate, 2, 1);
    // The opening receivable and balance boxes sit in their own group box.
    grpOpening = new QGroupBox(u"帐套启用前有效"_s, page);
    grpOpening->setObjectName(u"grpOpening"_s);
    edtOriginSum = lineEdit(u"edtOriginSum"_s, grpOpening);
    edtRemain = lineEdit(u"edtRemain"_s, grpOpening);
    auto *og = new QGridLayout(grpOpening);
    og->addWidget(FormParts::fieldLabel(u"期初应收："_s, grpOpening), 0, 0);
    og->addWidget(edtOriginSum, 0, 1);
    og->addWidget(FormParts::fieldLabel(u"期初余额："_s, grpOpening), 1, 0);
    og->addWidget(edtRemain, 1, 1);
    g->addWidget(grpOpening, 3, 0, 1, 2);
    g->setColumnStretch(2, 1);
    g->setRowStretch(4, 1);
    // The five money fields are bound through NumberBinder with the same format argument.
    for (const auto &[edit, field] : {std::pair{edtMaxPaySum, u"fMaxPaySum"_s}, std::pair{edtMaxRemain, u"fMaxRemain"_s},
                                      std::pair{edtRate, u"fRate"_s}, std::pair{edtOriginSum, u"fOriginSum"_s},
                                      std::pair{edtRemain, u"fRemain"_s}})
        new NumberBinder(edit, QBaseInfo, field, u"0.00"_s);
}

// --- creation and the region filter ------------------------------------------------------------

void TfrmBaseCustomer::FormCreate()
{
    for (Dataset *ds : {QArea, QTypeTree}) {
        // A failed open is reported with the database error text and creation goes on.
        if (!ds->isActive() && !ds->open())
            Prompter::error(u"操作失败！"_s + GetDBErrorText(ds->lastError()), this);
    }
    // The list opens filtered by the first region (the tree starts on it).
    CustomerQuery::customerList(currentRegionCode()).applyTo(*QBaseList);
    // The list statement is set above, before the base FormCreate runs.
    TfrmBaseInfoBase::FormCreate();
    // FBaseSQL is set only after the base FormCreate has run.
    FBaseSQL = CustomerQuery::baseSql();
    // A single filter window belongs to the form and is reused by acFilterExecute.
    if (!m_filterWindow)
        m_filterWindow = new TfrmLookupProCus(this);
    // From here on, moving in the region tree filters the list.
    m_ready = true;
    edtCode->setFocus();
}

QVariant TfrmBaseCustomer::currentRegionId() const
{
    // An empty value when the tree is not open or has no current row.
    if (!QTypeTree->isActive() || QTypeTree->currentRow() < 0)
        return {};
    return QTypeTree->value(u"fID"_s);
}

QString TfrmBaseCustomer::currentRegionCode() const
{
    // The code is trimmed; with no open tree or no current row the result is an empty string.
    if (!QTypeTree->isActive() || QTypeTree->currentRow() < 0)
        return {};
    return QTypeTree->text(u"fCode"_s).trimmed();
}

void TfrmBaseCustomer::applyRegionFilter()
{
    // A customer being edited is completed the usual way first; a refused save keeps it, and
    // the list stays as it is.
    if (QBaseInfo->isEditing()) {
        // Pending box text is written into the row before the post; when either step fails the
        // method returns here.
        if (!FieldBinder::commitAll(QBaseInfo) || !QBaseInfo->post())
            return;
    }
    // The list statement is built from the current region code and shown through showList with its
    // parameters.
    const CustomerQuery::Statement list = CustomerQuery::customerList(currentRegionCode());
    showList(list.sql, list.params);
}

void TfrmBaseCustomer::acFilterExecute()
{
    // The window is also created here when the action runs before FormCreate; an existing window
    // is shown, raised and activated.
    if (!m_filterWindow)
        m_filterWindow = new TfrmLookupProCus(this);
    m_filterWindow->show();
    m_filterWindow->raise();
    m_filterWindow->activateWindow();
}

// --- the customer --------------------------------------------------------------------------------

void TfrmBaseCustomer::acNewExecute()
{
    // The defaults come from the tree's current region id and code and are handed to QBaseInfo
    // before the base new runs.
    QBaseInfo->setDefaults(CustomerRules::newCustomerDefaults(currentRegionId(), currentRegionCode()));
    TfrmBaseInfoBase::acNewExecute();
    // When the base form did not start an insert, the page and focus stay as they are.
    if (QBaseInfo->state() != Dataset::Insert)
        return;
    pgcCustomer->setCurrentIndex(0);
    edtCode->setFocus();
}

bool TfrmBaseCustomer::QBaseInfoBeforePost()
{
    // The base checks run first; CustomerRules::checkSave runs only when they pass, and its
    // refusal is shown as information.
    if (!TfrmBaseInfoBase::QBaseInfoBeforePost())
        return false;
    const RuleVerdict v = CustomerRules::checkSave(*QBaseInfo);
    if (!v.accepted)
        Prompter::inform(v.message, this);
    return v.accepted;
}

void TfrmBaseCustomer::dsBaseInfoStateChange()
{
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Each of the four page panels gets the base form's editing lock.
    for (QWidget *panel : {pnlBase1, pnlBase2, pnlFinance, pnlNotes})
        lockEditingPanel(panel);
    // The opening balances sit in a group box, out of the panel lock's reach.
    const bool editing = acSave->isEnabled();
    edtOriginSum->setReadOnly(!editing);
    edtRemain->setReadOnly(!editing);
}

} // namespace shd
