/*
 * Runs the 送货单 editor on TfrmBillBase. The constructor prepares the lookup lists and the
 * statements of QProducts and QDetail, then builds and binds the header, the line grid and the
 * print menu. FormCreate must run before the window is used. It applies the field-visibility
 * options, opens the lists and the print options, sets the grid's number formats, and opens
 * QMaster on the last 30 days at its last note; any FormError there closes the window. Header and
 * line cells are bound to QMaster and QDetail. Choosing a customer or a product hands a row of its
 * list, with lower-cased keys, to billService(), which fills the fields. Enter moves through the
 * header and the lines by way of FormKeyPress and nextLineColumn. Saving and printing go through
 * billService() and DeliveryNotePrinter, and afterwards the lists that may have gained entries are
 * read again.
 */
#include "tfrmcustomerout.h"

#include "tfrmplcl.h"

#include "tfrmlookupcustomerout.h"

#include "app/windowregistry.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/fieldbinder.h"
#include "forms/formerror.h"
#include "forms/labelbinder.h"
#include "forms/lineeditbinder.h"
#include "forms/lookupcombobinder.h"
#include "forms/lookupgriddelegate.h"
#include "forms/memobinder.h"
#include "forms/numberbinder.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "masterdata/tfrmcustomerfilter.h"
#include "masterdata/tfrmproductfilter.h"
#include "reports/tfrm_printdesgin.h"
#include "reports/tfrm_printselect.h"

#include "admin/systemparameters.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "delivery/billservice.h"
#include "delivery/deliverynotequery.h"
#include "delivery/noteplaces.h"
#include "report/deliverynoteprinter.h"
#include "report/ui/reportpresenter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// Shows further columns of a list beside the first in a drop-down (code and name, name and
/// code), with titles, whenever the list is read again.
void showListColumns(QComboBox *combo, Dataset *list, const QStringList &extraFields, const QStringList &titles,
                     const QList<int> &widths = {})
{
    // The popup becomes a table view owned by the combo, so it can show more than the combo's own
    // column.
    auto *view = new QTableView(combo);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    // Widths in characters: a name is read whole, not cut at the width of the box.
    const int charWidth = view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int total = 0;
    for (int c = 0; c < titles.size(); ++c)
        total += widths.value(c, 12) * charWidth + 12;
    // Each column is its width in '0' characters plus 12 pixels. With widths {12, 32} and an
    // 8-pixel '0', that is 108 + 268 = 376, plus 24 gives 400, which beats the 240 floor for two
    // columns. Without widths, each column counts as 12 characters.
    view->setMinimumWidth(qMax(total + 24, 120 * int(titles.size())));
    combo->setView(view);
    // Only the columns after the combo's own column 0 are written, and only into rows the model
    // already has, up to the list's record count. Nothing is done unless the model is a
    // QStandardItemModel and the list is open.
    const auto fill = [combo, list, extraFields, titles] {
        auto *model = qobject_cast<QStandardItemModel *>(combo->model());
        if (!model || !list->isActive())
            return;
        model->setColumnCount(1 + int(extraFields.size()));
        model->setHorizontalHeaderLabels(titles);
        for (int r = 0; r < model->rowCount() && r < list->recordCount(); ++r) {
            for (int c = 0; c < extraFields.size(); ++c)
                model->setItem(r, c + 1, new QStandardItem(list->value(r, extraFields.at(c)).toString().trimmed()));
        }
    };
    // The extra columns are written again each time the list is reset.
    QObject::connect(list, &Dataset::rowsReset, combo, fill);
    fill();
    // Widths are applied to every column but the last, which stretches to fill the view.
    const auto widen = [view, widths, charWidth] {
        for (int c = 0; c + 1 < widths.size(); ++c)
            view->setColumnWidth(c, widths.at(c) * charWidth + 12);
    };
    QObject::connect(list, &Dataset::rowsReset, view, widen);
    widen();
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *edit(const QString &name, QWidget *parent, bool tabStop = true)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // Without a tab stop the edit takes focus only by click, so Tab skips it.
    if (!tabStop)
        e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QComboBox *combo(const QString &name, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(120);
    return c;
}

QPushButton *dots(const QString &name, QWidget *parent)
{
    QPushButton *b = plainButton(name, u"..."_s, parent);
    b->setFixedWidth(26);
    // The "..." buttons never take focus and so stay out of the tab chain.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

Dataset *list(QObject *owner, const QString &name, const QString &sql, const QVariantList &values = {})
{
    // The Dataset is created closed and owned by owner; openLists opens it later.
    auto *ds = new Dataset(owner);
    ds->setObjectName(name);
    ds->setSql(sql);
    ds->setParams(values);
    return ds;
}

} // namespace

TfrmCustomerOut::TfrmCustomerOut(QWidget *parent)
    : TfrmBillBase(parent)
{
    setObjectName(u"frmCustomerOut"_s);
    setWindowTitle(u"送货单"_s);
    lblBillCaption->setText(u"送货单"_s);
    FBillTypeID = 2;
    sepImport->setVisible(false);
    lblMaker->show();
    edtMaker->show();

    // The lists are only prepared here and are opened in openLists from FormCreate. The four
    // reference lists share one statement and differ by their domain parameter.
    QCustomers = list(this, u"QCustomers"_s, DeliveryNoteQuery::customers());
    QSeller = list(this, u"QSeller"_s, DeliveryNoteQuery::salesmen());
    QSHCH = list(this, u"QSHCH"_s, DeliveryNoteQuery::referenceList(), {u"送货车号"_s});
    Qwlgs = list(this, u"Qwlgs"_s, DeliveryNoteQuery::referenceList(), {u"快递物流"_s});
    Qfkfs = list(this, u"Qfkfs"_s, DeliveryNoteQuery::referenceList(), {u"付款方式"_s});
    Qshfs = list(this, u"Qshfs"_s, DeliveryNoteQuery::referenceList(), {u"送货方式"_s});
    QSpecs = list(this, u"QSpecs"_s, DeliveryNoteQuery::specs());
    QColors = list(this, u"QColors"_s, DeliveryNoteQuery::colours());
    QUnits = list(this, u"QUnits"_s, DeliveryNoteQuery::units());
    QStorage = list(this, u"QStorage"_s, DeliveryNoteQuery::depots());
    // QProducts and QDetail come from the base; only their statements are set here.
    QProducts->setSql(DeliveryNoteQuery::products());
    QDetail->setSql(DeliveryNoteQuery::lines());

    buildHeader();
    buildGrid();
    buildPrintMenu();
}

TfrmCustomerOut::~TfrmCustomerOut() = default;

void TfrmCustomerOut::buildHeader()
{
    QWidget *p = pnlMaster;
    LB_KHBH = label(u"LB_KHBH"_s, u"客户编号："_s, p);
    dblk_khbh = combo(u"dblk_khbh"_s, p);
    LB_KHXZ = label(u"LB_KHXZ"_s, u"选择客户："_s, p);
    dblk_khxz = combo(u"dblk_khxz"_s, p);
    FlatButton1 = dots(u"FlatButton1"_s, p);
    LB_KHMC = label(u"LB_KHMC"_s, u"客户名称："_s, p);
    // Name, contact, phone and address stay out of the Tab chain. They are reached by a click or
    // through FormKeyPress's Enter chain for a new customer.
    EDT_KHMC = edit(u"EDT_KHMC"_s, p, false);
    LB_LXR = label(u"LB_LXR"_s, u"联系人："_s, p);
    EDT_LXR = edit(u"EDT_LXR"_s, p, false);
    LB_LXDH = label(u"LB_LXDH"_s, u"联系电话："_s, p);
    EDT_LXDH = edit(u"EDT_LXDH"_s, p, false);
    LB_LXDZ = label(u"LB_LXDZ"_s, u"地址："_s, p);
    EDT_LXDZ = edit(u"EDT_LXDZ"_s, p, false);
    LB_YWY = label(u"LB_YWY"_s, u"业务员："_s, p);
    DBLK_SELLER = combo(u"DBLK_SELLER"_s, p);
    LB_SGDH = label(u"LB_SGDH"_s, u"手工单号："_s, p);
    EDT_SGDH = edit(u"EDT_SGDH"_s, p);
    LB_SHCH = label(u"LB_SHCH"_s, u"送货车号："_s, p);
    DBLK_SHCH = combo(u"DBLK_SHCH"_s, p);
    BTN_SHCH = dots(u"BTN_SHCH"_s, p);
    LB_WLGS = label(u"LB_WLGS"_s, u"物流公司："_s, p);
    DBLK_WLGS = combo(u"DBLK_WLGS"_s, p);
    BTN_WLGS = dots(u"BTN_WLGS"_s, p);
    LB_WLDH = label(u"LB_WLDH"_s, u"物流单号："_s, p);
    EDT_WLDH = edit(u"EDT_WLDH"_s, p);
    LB_YF = label(u"LB_YF"_s, u"运费："_s, p);
    EDT_YF = edit(u"EDT_YF"_s, p, false);
    LB_HTH = label(u"LB_HTH"_s, u"合同号："_s, p);
    EDT_HTH = edit(u"EDT_HTH"_s, p);
    LB_FKFS = label(u"LB_FKFS"_s, u"付款方式："_s, p);
    DBLK_FKFS = combo(u"DBLK_FKFS"_s, p);
    BTN_FKFS = dots(u"BTN_FKFS"_s, p);
    LB_SHFS = label(u"LB_SHFS"_s, u"送货方式："_s, p);
    DBLK_SHFS = combo(u"DBLK_SHFS"_s, p);
    LB_ZT = label(u"LB_ZT"_s, u"状态："_s, p);
    lblState = new QLabel(p);
    lblState->setObjectName(u"lblState"_s);
    LB_BZ = label(u"LB_BZ"_s, u"备　　注："_s, p);
    memRemarks = new QPlainTextEdit(p);
    memRemarks->setObjectName(u"memRemarks"_s);
    memRemarks->setMaximumHeight(46);
    // Tab leaves the remarks instead of typing a tab character into them.
    memRemarks->setTabChangesFocus(true);
    chkPreview = new QCheckBox(u"预览"_s, p);
    chkPreview->setObjectName(u"chkPreview"_s);
    chkActualRows = new QCheckBox(u"按实际行数打印"_s, p);
    chkActualRows->setObjectName(u"chkActualRows"_s);
    // Kept but not shown: the depot, the receivable and balance of an imported order, and the
    // buttons whose handlers the editor runs itself.
    LB_CKCK = label(u"LB_CKCK"_s, u"出货仓库："_s, p);
    DBLK_CK = combo(u"DBLK_CK"_s, p);
    LB_YSK = label(u"LB_YSK"_s, u"应 收 款："_s, p);
    lblPaySum = new QLabel(p);
    LB_KYYE = label(u"LB_KYYE"_s, u"可用余额："_s, p);
    lblRemain = new QLabel(p);
    Button2 = plainButton(u"Button2"_s, u"更新产品"_s, p);
    btnSavePrice = plainButton(u"btnSavePrice"_s, u"存价格"_s, p);
    btnGetPrice = plainButton(u"btnGetPrice"_s, u"取价格"_s, p);
    btnOptions = plainButton(u"btnOptions"_s, u"开功能"_s, p);
    for (QWidget *w : std::initializer_list<QWidget *>{LB_CKCK, DBLK_CK, LB_YSK, lblPaySum, LB_KYYE, lblRemain, Button2,
                                                       btnSavePrice, btnGetPrice, btnOptions})
        w->hide();

    auto *g = new QGridLayout(p);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // Puts the label in col and the control in col + 1 spanning span columns. With a button, the
    // control and button share an HBox in which the control takes the spare width.
    const auto pair = [g](int row, int col, QWidget *l, QWidget *c, QWidget *b = nullptr, int span = 1) {
        g->addWidget(l, row, col);
        if (b) {
            auto *h = new QHBoxLayout;
            h->setSpacing(2);
            h->addWidget(c, 1);
            h->addWidget(b);
            g->addLayout(h, row, col + 1, 1, span);
        } else {
            g->addWidget(c, row, col + 1, 1, span);
        }
    };
    pair(0, 0, LB_KHBH, dblk_khbh);
    pair(0, 2, LB_KHXZ, dblk_khxz, FlatButton1);
    pair(0, 4, LB_KHMC, EDT_KHMC);
    pair(0, 6, LB_LXR, EDT_LXR);
    pair(1, 0, LB_LXDH, EDT_LXDH);
    // The address runs over columns 3 to 5, where a box would otherwise stand.
    pair(1, 2, LB_LXDZ, EDT_LXDZ, nullptr, 3);
    pair(1, 6, LB_SGDH, EDT_SGDH);
    pair(2, 0, LB_YWY, DBLK_SELLER);
    pair(2, 2, LB_SHCH, DBLK_SHCH, BTN_SHCH);
    pair(2, 4, LB_WLGS, DBLK_WLGS, BTN_WLGS);
    pair(2, 6, LB_WLDH, EDT_WLDH);
    pair(3, 0, LB_YF, EDT_YF);
    pair(3, 2, LB_HTH, EDT_HTH);
    pair(3, 4, LB_FKFS, DBLK_FKFS, BTN_FKFS);
    pair(3, 6, LB_SHFS, DBLK_SHFS);
    // The remarks span columns 1 to 5, which leaves columns 6 and 7 for the state and the two
    // print flags.
    pair(4, 0, LB_BZ, memRemarks, nullptr, 5);
    g->addWidget(LB_ZT, 4, 6);
    auto *flags = new QHBoxLayout;
    lblState->setMinimumWidth(48);
    flags->addWidget(lblState);
    flags->addSpacing(12);
    flags->addStretch(1);
    flags->addWidget(chkPreview);
    flags->addWidget(chkActualRows);
    g->addLayout(flags, 4, 7);
    // The odd columns hold the controls and share extra width equally; the label columns keep
    // their natural width.
    for (int c : {1, 3, 5, 7})
        g->setColumnStretch(c, 1);

    // Maps each option key to the widgets that BTN_kgnClick shows or hides together. The keys must
    // match the ones in BTN_kgnClick's table.
    m_groups = {{u"YWY"_s, {LB_YWY, DBLK_SELLER}},
                {u"SHCH"_s, {LB_SHCH, DBLK_SHCH, BTN_SHCH}},
                {u"WLGS"_s, {LB_WLGS, DBLK_WLGS, BTN_WLGS}},
                {u"WLDH"_s, {LB_WLDH, EDT_WLDH}},
                {u"YF"_s, {LB_YF, EDT_YF}},
                {u"HTH"_s, {LB_HTH, EDT_HTH}},
                {u"FKFS"_s, {LB_FKFS, DBLK_FKFS, BTN_FKFS}},
                {u"SHFS"_s, {LB_SHFS, DBLK_SHFS}}};

    // Bindings.
    auto *code = new LookupComboBinder(dblk_khbh, QMaster, u"fkhbh"_s, QCustomers, u"fCode"_s, u"fCode"_s, true);
    code->setDropDownOnlyWhileEditing(true);
    code->setCodeMatch(true); // "c001" is the customer C001
    // The code box's popup shows the code (12 characters) and the name (32).
    showListColumns(dblk_khbh, QCustomers, {u"fName"_s}, {u"编码"_s, u"名称"_s}, {12, 32});
    // Every user-triggered handler in this file is run through runGuarded.
    connect(dblk_khbh, &QComboBox::activated, this, [this](int i) { runGuarded([this, i] { chooseCustomerByCode(i); }); });
    // A typed code (Enter, or leaving the box after typing) is written first, which puts the box
    // on that customer without an activation: the header is filled from it here.
    if (dblk_khbh->lineEdit())
        connect(dblk_khbh->lineEdit(), &QLineEdit::editingFinished, this, [this] {
            runGuarded([this] {
                chooseCustomerByCode(dblk_khbh->currentIndex());
                checkCustomerCode();
            });
        });
    // Choosing by name is not bound to a column: it fills the header from the chosen customer.
    dblk_khxz->setEditable(false);
    const auto fillNames = [this] {
        // The blocker keeps clearing and refilling from emitting index-change signals. The index
        // ends at -1, so no name looks chosen.
        const QSignalBlocker block(dblk_khxz);
        dblk_khxz->clear();
        for (int r = 0; QCustomers->isActive() && r < QCustomers->recordCount(); ++r)
            dblk_khxz->addItem(QCustomers->value(r, u"fName"_s).toString().trimmed());
        dblk_khxz->setCurrentIndex(-1);
    };
    // The names are added in QCustomers's row order, so item i of the box is row i of the list;
    // chooseCustomerByName relies on that index.
    connect(QCustomers, &Dataset::rowsReset, dblk_khxz, fillNames);
    // The name box's popup shows the name first, then the code.
    showListColumns(dblk_khxz, QCustomers, {u"fCode"_s}, {u"名称"_s, u"编码"_s}, {32, 12});
    connect(dblk_khxz, &QComboBox::activated, this, [this](int i) { runGuarded([this, i] { chooseCustomerByName(i); }); });
    new LineEditBinder(EDT_KHMC, QMaster, u"fkhmc"_s);
    new LineEditBinder(EDT_LXR, QMaster, u"flxr"_s);
    new LineEditBinder(EDT_LXDH, QMaster, u"flxdh"_s);
    new LineEditBinder(EDT_LXDZ, QMaster, u"flxdz"_s);
    auto *seller = new LookupComboBinder(DBLK_SELLER, QMaster, u"fseller"_s, QSeller, u"fname"_s, u"fname"_s, false);
    seller->setDropDownOnlyWhileEditing(true);
    // The salesman can be cleared; the tooltip tells the user it is the Delete key.
    seller->setClearable(true);
    DBLK_SELLER->setToolTip(u"Delete 键清除业务员"_s);
    showListColumns(DBLK_SELLER, QSeller, {u"fcode"_s}, {u"姓名"_s, u"编号"_s});
    new LineEditBinder(EDT_SGDH, QMaster, u"fHandWorkNO"_s);
    // Each of the four reference boxes is bound to its QMaster field, with low_value both stored
    // and shown.
    for (auto [box, field, ds] : {std::tuple{DBLK_SHCH, u"fShch"_s, QSHCH}, std::tuple{DBLK_WLGS, u"fwlgs"_s, Qwlgs},
                                  std::tuple{DBLK_FKFS, u"fpaymode"_s, Qfkfs}, std::tuple{DBLK_SHFS, u"Fsendtype"_s, Qshfs}}) {
        auto *b = new LookupComboBinder(box, QMaster, field, ds, u"low_value"_s, u"low_value"_s, true);
        b->setDropDownOnlyWhileEditing(true);
    }
    new LineEditBinder(EDT_WLDH, QMaster, u"fwldh"_s);
    new NumberBinder(EDT_YF, QMaster, u"FfreightMoney"_s, u"0.00"_s);
    new LineEditBinder(EDT_HTH, QMaster, u"fddh"_s);
    new LabelBinder(lblState, QMaster, u"Fstate"_s);
    new MemoBinder(memRemarks, QMaster, u"fRemarks"_s);
    // The hidden depot box stores the depot's fId and shows its fName.
    new LookupComboBinder(DBLK_CK, QMaster, u"fOutDepot"_s, QStorage, u"fId"_s, u"fName"_s, false);
    new LabelBinder(lblPaySum, QMaster, u"fPaySum"_s);
    new LabelBinder(lblRemain, QMaster, u"fRemain"_s);

    connect(FlatButton1, &QPushButton::clicked, this, [this] { runGuarded([this] { FlatButton1Click(); }); });
    connect(BTN_SHCH, &QPushButton::clicked, this, [this] { runGuarded([this] { BTN_SHCHClick(); }); });
    connect(BTN_WLGS, &QPushButton::clicked, this, [this] { runGuarded([this] { BTN_WLGSClick(); }); });
    connect(BTN_FKFS, &QPushButton::clicked, this, [this] { runGuarded([this] { BTN_FKFSClick(); }); });
    // The product update runs only on a current note that is not being edited, and it is given
    // that note's fID.
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { if (QMaster->currentRow() >= 0 && !QMaster->isEditing())
            showVerdict(billService()->updateMasterData(QMaster->value(u"fID"_s).toLongLong()));
    }); });
    connect(btnGetPrice, &QPushButton::clicked, this, [this] { runGuarded([this] { bt_getpriceClick(); }); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { runGuarded([this] { BTN_kgnClick(); }); });
    // Entering a quantity looks the customer's price up; a refusal is only a hint.
    billService()->priceRefused = [this](const RuleVerdict &v) { showVerdict(v); };
    // A saved note the list cannot hold (a search narrowed it, or the note is dated before the
    // last 30 days): the editor's own list is opened again from the note's date.
    billService()->reopenListOn = [this](qint64, const QDate &date) {
        // The list starts at the earlier of the note's date and 30 days back. A note dated 45 days
        // back opens the list from its own date; one dated 10 days back opens it from 30 days
        // back.
        const QDate recent = QDate::currentDate().addDays(-30);
        QMaster->close();
        QMaster->setSql(DeliveryNoteQuery::recentNotes());
        QMaster->setParams({std::min(recent, date).toString(u"yyyy-MM-dd"_s)});
        // The result of the open tells the service whether the list could be opened again.
        return QMaster->open();
    };

    // The header in the order of the screen, row by row (the boxes filled from the customer
    // and the freight are reached by a click).
    QWidget *order[] = {dblk_khbh, dblk_khxz, EDT_SGDH, DBLK_SELLER, DBLK_SHCH, DBLK_WLGS, EDT_WLDH,
                        EDT_HTH, DBLK_FKFS, DBLK_SHFS, memRemarks, chkPreview, chkActualRows, grdDetail->tableView()};
    // Chains each widget to the next in order, ending in the line grid's table view.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TfrmCustomerOut::buildGrid()
{
    // The formats here come from a default NotePlaces; applyPlaces in FormCreate replaces them
    // with the ones read from the database.
    QList<GridColumn> cols{
        {u"fcode"_s, u"产品代码"_s, 14},
        {u"FNAME"_s, u"产品名称"_s, 21},
        {u"FSPEC"_s, u"规格型号"_s, 15},
        {u"FCOLOR"_s, u"颜色"_s, 9},
        {u"FUNITS"_s, u"单位"_s, 6},
        {u"fQty"_s, u"数量"_s, 11, NotePlaces().qtyFormat(), GridColumn::FooterSum},
        {u"fUnitPrice"_s, u"单价"_s, 12, NotePlaces().priceFormat()},
        // Room for a ten-digit amount, in the column and in its footer.
        {u"fMoney"_s, u"金额"_s, 15, NotePlaces().amountFormat(), GridColumn::FooterSum},
        {u"fddh"_s, u"订单号"_s, 9},
        {u"fnotes"_s, u"备注"_s, 13},
    };
    // The amount is always quantity × price: it takes no typing that would be thrown away.
    for (GridColumn &c : cols)
        c.readOnly = c.field == u"fMoney"_s;
    grdDetail->setColumns(cols);
    grdDetail->model()->setAutoEdit(true);
    QTableView *view = grdDetail->tableView();
    // The name and the remark take what the window gains in width.
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Indices 1 and 9 are the name and remark columns in the order of cols above; reordering cols
    // must change them too.
    view->horizontalHeader()->setSectionResizeMode(9, QHeaderView::Stretch);

    // Typed from the keyboard: Enter goes code → quantity → price → the next line's code,
    // skipping cells already filled; Insert and Ctrl+Del add and delete lines.
    grdDetail->setKeyboardEntry(true);
    // The grid asks nextLineColumn where Enter goes from each cell.
    grdDetail->nextColumnOnEnter = [this](int row, int column) { return nextLineColumn(row, column); };
    connect(grdDetail, &DataGrid::enterPressed, this, [this](int row, int column) {
        // Enter on the read-only amount recomputes it, but only for the line that QDetail is
        // currently editing.
        if (column == grdDetail->columnOf(u"fMoney"_s) && QDetail->currentRow() == row && QDetail->isEditing())
            billService()->recomputeAmount();
    });
    connect(grdDetail, &DataGrid::newLineRequested, this, [this] {
        // The keyboard adds and deletes lines only when the matching action is enabled, the same
        // condition as the toolbar.
        if (acAddLine->isEnabled())
            runGuarded([this] { acAddLineExecute(); });
    });
    connect(grdDetail, &DataGrid::deleteLineRequested, this, [this] {
        if (acDelLine->isEnabled())
            runGuarded([this] { acDelLineExecute(); });
    });
    connect(grdDetail, &DataGrid::cellDoubleClicked, this, [this](int row, int column) {
        // A double-click on the code or name column (0 or 1) while the note is being edited opens
        // the product search for that row.
        if (column <= 1 && QMaster->isEditing())
            runGuarded([this, row] { searchProduct(row); });
    });

    // The code and name pickers both read QProducts and differ only in the field they match and
    // the column shown first.
    auto *byCode = new LookupGridDelegate(QProducts, u"fCode"_s,
                                          {{u"fCode"_s, u"代码"_s, 10}, {u"fName"_s, u"名称"_s, 16}, {u"fSpec"_s, u"规格"_s, 10},
                                           {u"fcolor"_s, u"颜色"_s, 6}, {u"fUnitsName"_s, u"单位"_s, 4}},
                                          view);
    auto *byName = new LookupGridDelegate(QProducts, u"fName"_s,
                                          {{u"fName"_s, u"名称"_s, 16}, {u"fCode"_s, u"代码"_s, 10}, {u"fSpec"_s, u"规格"_s, 10},
                                           {u"fcolor"_s, u"颜色"_s, 6}, {u"fUnitsName"_s, u"单位"_s, 4}},
                                          view);
    auto *spec = new LookupGridDelegate(QSpecs, u"fspec"_s, {{u"fspec"_s, u"规格型号"_s, 15}}, view);
    auto *colour = new LookupGridDelegate(QColors, u"low_value"_s, {{u"low_value"_s, u"颜色"_s, 9}}, view);
    auto *unit = new LookupGridDelegate(QUnits, u"funits"_s, {{u"funits"_s, u"单位"_s, 6}}, view);
    // Typing is allowed in every picker, so a value that is not in its list can still be entered.
    for (LookupGridDelegate *d : {byCode, byName, spec, colour, unit})
        d->setAllowTyping(true);
    byCode->setCodeMatch(true); // "q01" is the product Q01
    // Delegates go to columns 0 to 4 by position, matching the order of cols in buildGrid.
    view->setItemDelegateForColumn(0, byCode);
    view->setItemDelegateForColumn(1, byName);
    view->setItemDelegateForColumn(2, spec);
    view->setItemDelegateForColumn(3, colour);
    view->setItemDelegateForColumn(4, unit);
    connect(byCode, &LookupGridDelegate::rowChosen, this, [this](int r) { runGuarded([this, r] { chooseProduct(r, false); }); });
    // rowChosen gives a row of QProducts, which chooseProduct reads by name or by code.
    connect(byName, &LookupGridDelegate::rowChosen, this, [this](int r) { runGuarded([this, r] { chooseProduct(r, true); }); });
}

void TfrmCustomerOut::applyPlaces()
{
    Database *db = QMaster->database();
    if (!db)
        return;
    // The number of places is read from the database and turned into the quantity, price and
    // amount formats.
    const NotePlaces places = NotePlaces::read(*db);
    QList<GridColumn> cols = grdDetail->columns();
    for (GridColumn &c : cols) {
        if (c.field == u"fQty"_s)
            c.displayFormat = places.qtyFormat();
        else if (c.field == u"fUnitPrice"_s)
            c.displayFormat = places.priceFormat();
        else if (c.field == u"fMoney"_s)
            c.displayFormat = places.amountFormat();
    }
    grdDetail->setColumns(cols);
    QHeaderView *header = grdDetail->tableView()->horizontalHeader();
    // The stretch of the name and remark columns is set again after setColumns, as in buildGrid.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(9, QHeaderView::Stretch);
    // The option "默认光标位置": where the cursor goes after a product code.
    static const QHash<QString, QString> byCaption{{u"产品名称"_s, u"FNAME"_s}, {u"规格"_s, u"FSPEC"_s},
                                                   {u"颜色"_s, u"FCOLOR"_s},   {u"单位"_s, u"FUNITS"_s},
                                                   {u"数量"_s, u"fQty"_s},     {u"单价"_s, u"fUnitPrice"_s},
                                                   {u"订单号"_s, u"fddh"_s},   {u"备注"_s, u"fnotes"_s}};
    const QString caption = SystemParameters::option(*db, 156).toString().trimmed();
    // An empty or unlisted caption leaves m_cursorColumn at -1, so Enter after a code follows
    // nextLineColumn's default order.
    m_cursorColumn = byCaption.contains(caption) ? grdDetail->columnOf(byCaption.value(caption)) : -1;
}

int TfrmCustomerOut::nextLineColumn(int row, int column) const
{
    const int code = grdDetail->columnOf(u"fcode"_s);
    // A negative column means the start of a line, so the code column is returned.
    if (column < 0)
        return code;
    const auto empty = [this, row](int c) {
        return QDetail->value(row, grdDetail->columns().at(c).field).toString().trimmed().isEmpty();
    };
    // After the code, a configured cursor column wins over the default order.
    if (column == code && m_cursorColumn >= 0)
        return m_cursorColumn;
    // The name only when the code found no product; quantity and price when not filled yet.
    for (const QString &field : {u"FNAME"_s, u"fQty"_s, u"fUnitPrice"_s}) {
        const int c = grdDetail->columnOf(field);
        // Only columns to the right of the current one, and only empty ones, are offered. From the
        // quantity (5) with an empty price the answer is 6; with the price filled it is -1.
        if (c > column && empty(c))
            return c;
    }
    return -1;
}

void TfrmCustomerOut::enterLines()
{
    if (!QMaster->isEditing())
        return;
    QTableView *view = grdDetail->tableView();
    // A note with no lines gets its first line added; otherwise the cursor goes to the code cell
    // of the first line.
    if (QDetail->recordCount() == 0) {
        acAddLineExecute();
        return;
    }
    view->setCurrentIndex(view->model()->index(0, grdDetail->columnOf(u"fcode"_s)));
    view->setFocus();
}

bool TfrmCustomerOut::FormKeyPress(QKeyEvent *event)
{
    QWidget *f = focusedControl();
    // Only keys typed while focus is inside the header panel are handled here; anything else is
    // reported as not handled.
    if (!f || !pnlMaster->isAncestorOf(f))
        return false;
    // Only bare Return or Enter is handled (the keypad modifier is allowed); Shift+Enter and the
    // like fall through.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (f == dblk_khbh || f == dblk_khbh->lineEdit()) {
        // The typed code is committed to QMaster first, so the lookup and the check below see it.
        if (FieldBinder *b = FieldBinder::of(dblk_khbh))
            b->commit();
        chooseCustomerByCode(dblk_khbh->currentIndex());
        checkCustomerCode();
        // A known customer fills the header: on to the lines. An unknown code wants its name.
        if (QMaster->isEditing() && !QMaster->text(u"fkhbh"_s).trimmed().isEmpty()
            && !QMaster->text(u"fkhmc"_s).trimmed().isEmpty()) {
            enterLines();
        } else {
            EDT_KHMC->setFocus(Qt::TabFocusReason);
        }
        return true;
    }
    // A new customer's name, contact, phone and address, one after the other, then the lines.
    const QList<QLineEdit *> newCustomer{EDT_KHMC, EDT_LXR, EDT_LXDH, EDT_LXDZ};
    // qobject_cast gives null for anything that is not a line edit, and indexOf then gives -1.
    if (const qsizetype at = newCustomer.indexOf(qobject_cast<QLineEdit *>(f)); at >= 0) {
        if (FieldBinder *b = FieldBinder::of(f))
            b->commit();
        if (at + 1 < newCustomer.size())
            newCustomer.at(at + 1)->setFocus(Qt::TabFocusReason);
        else
            enterLines();
        return true;
    }
    // The remarks and the two print boxes end the header: Enter commits the remarks and moves to
    // the lines.
    if (f == memRemarks || f == chkPreview || f == chkActualRows) {
        if (FieldBinder *b = FieldBinder::of(memRemarks))
            b->commit();
        enterLines();
        return true;
    }
    // All other header keys are left to the base form.
    return TfrmBillBase::FormKeyPress(event);
}

void TfrmCustomerOut::checkCustomerCode()
{
    if (!QMaster->isEditing())
        return;
    const QString code = dblk_khbh->currentText().trimmed();
    // The code is checked once per distinct text, so pressing Enter and then leaving the box does
    // not warn twice; acNewExecute resets this.
    if (code.isEmpty() || code == m_checkedCode)
        return;
    m_checkedCode = code;
    // An unknown code is only reported; the note stays open for its name to be typed.
    if (billService()->customerByCode(code).isEmpty())
        Prompter::inform(u"客户编号“%1”不存在"_s.arg(code), this);
}

QVariantHash TfrmCustomerOut::listRow(Dataset *ds, int row) const
{
    QVariantHash h;
    if (!ds->isActive() || row < 0 || row >= ds->recordCount())
        return h;
    // Keys are lower-cased, so callers read fcode or fname whatever the case of the list's field.
    // An inactive list or a row out of range gives an empty hash.
    for (const QString &f : ds->fieldNames())
        h.insert(f.toLower(), ds->value(row, f));
    return h;
}

QVariantHash TfrmCustomerOut::listRow(ResultSet *rs, int row) const
{
    QVariantHash h;
    if (!rs->isActive() || row < 0 || row >= rs->rowCount())
        return h;
    const QVector<QVariant> values = rs->row(row);
    // The loop is bounded by both the field count and the row's length, so a short row cannot
    // overrun.
    for (int i = 0; i < rs->fieldCount() && i < values.size(); ++i)
        h.insert(rs->field(i).name.toLower(), values.at(i));
    return h;
}

void TfrmCustomerOut::showEvent(QShowEvent *event)
{
    // The geometry is set and the window maximised on the first show only.
    if (!m_maximised) {
        m_maximised = true;
        // The screen's size first: where nothing maximises the window it still shows its lines
        // (15 and more on 1366×768).
        if (const QScreen *s = screen())
            setGeometry(s->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    TfrmBillBase::showEvent(event);
}

void TfrmCustomerOut::openLists()
{
    // The product pickers are read when a drop-down first shows them.
    for (Dataset *ds : {QCustomers, QSeller, QSHCH, Qwlgs, Qfkfs, Qshfs, QSpecs, QColors, QUnits, QStorage}) {
        // The first list that fails throws, and FormCreate reports it and closes the window.
        if (!ds->open())
            throw FormError(u"连接数据表失败!\r\n"_s + ds->lastError().description);
    }
}

void TfrmCustomerOut::FormCreate()
{
    try {
        // Field visibility is applied before anything is read, so hidden groups never show.
        BTN_kgnClick();
        openLists();
        Dataset company;
        company.setSql(DeliveryNoteQuery::printOptions());
        if (!company.open())
            throw FormError(u"连接数据表失败!\r\n"_s + company.lastError().description);
        // The fsjxs print option sets the starting state of 按实际行数打印.
        chkActualRows->setChecked(company.toBool(u"fsjxs"_s));
        applyPlaces();
        QMaster->setSql(DeliveryNoteQuery::recentNotes());
        // QMaster holds the notes of the last 30 days; reopenListOn widens this for an older saved
        // note.
        QMaster->setParams({QDate::currentDate().addDays(-30).toString(u"yyyy-MM-dd"_s)});
        if (!QMaster->open())
            throw FormError(u"连接数据表失败!\r\n"_s + QMaster->lastError().description);
        // The editor opens on the last note in the list.
        QMaster->last();
        // The base FormCreate runs inside the try, so a FormError from it also closes the window.
        TfrmBillBase::FormCreate();
    } catch (const FormError &e) {
        Prompter::error(e.text(), this);
        // The close is queued to the event loop instead of being done inside FormCreate.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // The master state handler runs only when everything above succeeded.
    dsMasterStateChange();
}

void TfrmCustomerOut::bt_getpriceClick()
{
    showVerdict(billService()->lookupPrice());
}

void TfrmCustomerOut::BTN_kgnClick()
{
    Database *db = QMaster->database();
    if (!db)
        return;
    // Each option code is paired with an m_groups key, and the option alone decides whether that
    // group shows. Without a database every group keeps its visibility.
    const std::pair<int, const char16_t *> options[] = {{127, u"HTH"}, {134, u"YWY"}, {129, u"FKFS"}, {133, u"YF"},
                                                        {131, u"SHFS"}, {130, u"SHCH"}, {128, u"WLGS"}, {132, u"WLDH"}};
    for (const auto &[code, group] : options)
        setFieldGroupVisible(QString::fromUtf16(group), SystemParameters::showsField(*db, code));
}

void TfrmCustomerOut::setFieldGroupVisible(const QString &group, bool visible)
{
    // An unknown key gives an empty list, and nothing changes.
    for (QWidget *w : m_groups.value(group))
        w->setVisible(visible);
}

bool TfrmCustomerOut::setHeaderQuery(const QString &sql, const QVariantList &values)
{
    // QMaster is closed before its statement changes. If the open fails it stays closed, the error
    // is shown and false is returned.
    QMaster->close();
    QMaster->setSql(sql);
    QMaster->setParams(values);
    if (!QMaster->open()) {
        Prompter::error(u"连接数据表失败!\r\n"_s + QMaster->lastError().description, this);
        return false;
    }
    return true;
}

void TfrmCustomerOut::refreshReferenceList(const QString &domain)
{
    const QHash<QString, Dataset *> lists{{u"送货车号"_s, QSHCH}, {u"快递物流"_s, Qwlgs}, {u"付款方式"_s, Qfkfs}, {u"送货方式"_s, Qshfs}};
    // Only the four domains named here are re-read; any other text is ignored.
    if (Dataset *ds = lists.value(domain); ds && !ds->open())
        Prompter::error(u"操作失败！\r\n"_s + ds->lastError().description, this);
}

// --- header ------------------------------------------------------------------------------------

void TfrmCustomerOut::chooseCustomerByCode(int index)
{
    if (!QMaster->isEditing())
        return;
    const QVariantHash c = listRow(QCustomers, index);
    // The box's text must equal the list row's code, so an index left from another text never
    // fills the header.
    if (c.isEmpty() || dblk_khbh->currentText().trimmed() != c.value(u"fcode"_s).toString().trimmed())
        return;
    billService()->fillCustomer(c, false);
}

void TfrmCustomerOut::chooseCustomerByName(int index)
{
    if (!QMaster->isEditing())
        return;
    billService()->fillCustomer(listRow(QCustomers, index), true);
}

void TfrmCustomerOut::FlatButton1Click()
{
    if (!QMaster->isEditing())
        return;
    // The customer search reports the chosen id; 0 after 取消.
    Session::instance().selectedId = 0;
    const qint64 id = TfrmCustomerFilter::choose(this);
    // 0 means the search was cancelled; the header is left as it is.
    if (id == 0)
        return;
    billService()->fillCustomer(billService()->customerById(id), true);
}

// --- reference lists -----------------------------------------------------------------------------

void TfrmCustomerOut::openReferenceWindow(const QString &className, Dataset *ds, QPointer<QWidget> &ref)
{
    // The caller tag is set on every open, even when the window already exists.
    Session::instance().callerTag = u"FH"_s;
    if (!ref) {
        ref = WindowRegistry::create(className, this);
        // If the window cannot be created, the tag is cleared again and nothing opens.
        if (!ref) {
            Session::instance().callerTag.clear();
            return;
        }
        // Entries added there appear in this window's drop-down once it closes.
        connect(ref, &QObject::destroyed, this, [this, ds] {
            // The tag is cleared only if it is still FH, so a tag set by another caller in the
            // meantime stays.
            if (Session::instance().callerTag == u"FH"_s)
                Session::instance().callerTag.clear();
            if (!ds->open())
                Prompter::error(u"操作失败！\r\n"_s + ds->lastError().description, this);
        });
    }
    // An existing window is reused and brought to the front.
    ref->show();
    ref->raise();
    ref->activateWindow();
}

void TfrmCustomerOut::BTN_SHCHClick()
{
    openReferenceWindow(u"Tfrmshch"_s, QSHCH, m_shch);
}

void TfrmCustomerOut::BTN_WLGSClick()
{
    openReferenceWindow(u"Tfrmwlgs"_s, Qwlgs, m_wlgs);
}

void TfrmCustomerOut::BTN_FKFSClick()
{
    openReferenceWindow(u"Tfrmfkfs"_s, Qfkfs, m_fkfs);
}

// --- lines ------------------------------------------------------------------------------------------

void TfrmCustomerOut::chooseProduct(int row, bool byName)
{
    // A product fills a line only while both the note and that line are being edited.
    if (!QMaster->isEditing() || !QDetail->isEditing())
        return;
    const QVariantHash p = listRow(QProducts, row);
    if (p.isEmpty())
        return;
    if (byName) {
        // The name on the line must equal the chosen product's name, so a row left over in the
        // popup cannot overwrite what was typed.
        if (QDetail->text(u"FNAME"_s).trimmed() != p.value(u"fname"_s).toString().trimmed())
            return;
        billService()->fillLineFromProduct(p, true);
    } else {
        if (QDetail->text(u"fcode"_s).trimmed() != p.value(u"fcode"_s).toString().trimmed())
            return;
        billService()->fillLineFromProduct(p, false);
    }
}

void TfrmCustomerOut::searchProduct(int row)
{
    // Reset first so that a cancelled search reads 0.
    Session::instance().selectedId = 0;
    auto *search = new TfrmProductFilter(this);
    search->exec();
    const qint64 id = Session::instance().selectedId;
    if (id == 0)
        return;
    if (row >= 0 && row < QDetail->recordCount())
        QDetail->moveTo(row);
    // The line must exist and be put into editing; if it cannot be, nothing is filled.
    if (QDetail->currentRow() < 0 || (!QDetail->isEditing() && !QDetail->edit()))
        return;
    billService()->fillLineFromProduct(billService()->productById(id), true);
}


// --- actions ------------------------------------------------------------------------------------------

void TfrmCustomerOut::acNewExecute()
{
    TfrmBillBase::acNewExecute();
    // The note starts at its customer.
    m_checkedCode.clear();
    // With m_checkedCode emptied, the first code of this note is checked even when it equals the
    // last note's.
    if (QMaster->isEditing()) {
        dblk_khbh->setFocus(Qt::OtherFocusReason);
        if (dblk_khbh->lineEdit())
            dblk_khbh->lineEdit()->selectAll();
    }
    // The vehicle list is read again for each new note.
    if (!QSHCH->open())
        Prompter::error(u"操作失败！\r\n"_s + QSHCH->lastError().description, this);
}

void TfrmCustomerOut::acSaveExecute()
{
    // Controls are committed before saving; if they cannot be, nothing is saved.
    if (!QMaster->isEditing() || !commitControls())
        return;
    RuleVerdict v = billService()->save();
    // A verdict that showVerdict does not accept stops here, before any notice or print.
    if (!showVerdict(v))
        return;
    // The note is stored; a line without a price only kept its price out of the price table.
    if (!billService()->priceNotice().isEmpty())
        Prompter::inform(billService()->priceNotice(), this);
    // The print offer is given the saved note's id, so it prints that note whatever row is
    // current.
    offerPrint(billService()->savedNoteId());
    // Products and customers added by the save appear in the drop-downs.
    for (Dataset *ds : {QCustomers, QSpecs, QUnits}) {
        if (!ds->open())
            throw FormError(u"操作失败！\r\n"_s + ds->lastError().description);
    }
    // QProducts is refreshed only if it has been opened already; an unopened one is read when its
    // drop-down first shows.
    if (QProducts->isActive() && !QProducts->refresh())
        throw FormError(u"操作失败！\r\n"_s + QProducts->lastError().description);
}

void TfrmCustomerOut::acFindExecute()
{
    // A single lookup window is created once and then reused.
    if (!m_lookup)
        m_lookup = new TfrmLookupCustomerOut(this);
    m_lookup->show();
    m_lookup->raise();
    m_lookup->activateWindow();
}

void TfrmCustomerOut::acplclExecute()
{
    if (!m_plcl) {
        m_plcl = WindowRegistry::create(u"TfrmPLCL"_s, this);
        if (!m_plcl)
            return;
        // The batch signal is connected only when the created window really is a TfrmPLCL.
        if (auto *batch = qobject_cast<TfrmPLCL *>(m_plcl.data()))
            connect(batch, &TfrmPLCL::batchProcessed, this, [this] { runGuarded([this] { batchProcessed(); }); });
    }
    m_plcl->show();
    m_plcl->raise();
}

void TfrmCustomerOut::batchProcessed()
{
    // What is being typed stays; the list follows once it is saved or cancelled.
    if (QMaster->isEditing())
        return;
    // The list is re-read only when nothing is being edited; a failure is thrown as a FormError.
    if (!QMaster->refresh())
        throw FormError(u"操作失败！\r\n"_s + QMaster->lastError().description);
    // Moves to the last note, unless the list came back empty.
    if (!QMaster->isEmpty())
        QMaster->last();
}

// --- printing ---------------------------------------------------------------------------------------

void TfrmCustomerOut::buildPrintMenu()
{
    POPUP_PRINT = new QMenu(this);
    POPUP_PRINT->setObjectName(u"POPUP_PRINT"_s);
    N1 = POPUP_PRINT->addAction(u"选择模板打印"_s);
    N1->setObjectName(u"N1"_s);
    N2 = POPUP_PRINT->addAction(u"打印模板设置"_s);
    N2->setObjectName(u"N2"_s);
    N2->setToolTip(u"打印模板设置"_s);
    N2->setStatusTip(u"打印模板设置"_s);
    connect(N1, &QAction::triggered, this, [this] { runGuarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { runGuarded([this] { N2Click(); }); });
    ToolButton5->setMenu(POPUP_PRINT);
    // MenuButtonPopup: the button's main part runs its own action, and its arrow opens the
    // template menu.
    ToolButton5->setPopupMode(QToolButton::MenuButtonPopup);
}

void TfrmCustomerOut::offerPrint(qint64 noteId)
{
    // The saved note is printed straight away by id, after the same template check and
    // confirmation as any print.
    printNote(noteId);
}

void TfrmCustomerOut::acPrintExecute()
{
    // Nothing to print without a current note or one being written; 0 asks printNote to work out
    // the note.
    if (QMaster->currentRow() < 0 && !QMaster->isEditing())
        return;
    printNote(0);
}

void TfrmCustomerOut::printNote(qint64 noteId)
{
    Database &db = billService()->database();
    report::DeliveryNotePrinter printer(db);
    QString error;
    // Without a usable default template nothing is printed and nothing is marked; the user is
    // told what is missing instead of getting an empty page.
    if (!printer.useDefaultTemplate(&error)) {
        Prompter::inform(error, this);
        return;
    }
    if (!Prompter::confirm(u"您确定要打印吗!"_s, this))
        return;
    if (noteId <= 0) {
        // A note being written is stored (and numbered) first, so the paper carries its number.
        if (QMaster->isEditing()) {
            // If posting fails, nothing is printed or marked.
            if (!postBill())
                return;
            noteId = QMaster->value(u"fID"_s).toLongLong();
            // The posted note is shown again by its id before printing; a refused verdict stops
            // the print.
            if (!showVerdict(billService()->showNote(noteId)))
                return;
        } else {
            noteId = QMaster->value(u"fID"_s).toLongLong();
        }
    }
    // The stored note itself, by its id: what is printed and marked is the note meant.
    printer.setNoteId(noteId);
    printer.setPrintActualRows(chkActualRows->isChecked());
    const bool preview = chkPreview->isChecked();
    // The callback shows a preview or prints directly, as 预览 says.
    const report::DeliveryNotePrinter::Result r = printer.print(
        [this, preview](report::ReportEngine &engine, QString *why) {
            return preview ? report::ReportPresenter::show(engine, this, why)
                           : report::ReportPresenter::printDirect(engine, this, why);
        },
        true);
    // A printing error is shown, and the list is still re-read below if the note was marked.
    if (!r.error.isEmpty())
        Prompter::error(r.error, this);
    // The list is re-read only when nothing is being edited. Whether the cursor was on the printed
    // note is captured before the refresh, and only then is it put back on that note.
    if (r.marked && !QMaster->isEditing()) {
        const bool onIt = QMaster->currentRow() >= 0 && QMaster->value(u"fID"_s).toLongLong() == noteId;
        if (!QMaster->refresh())
            throw FormError(u"操作失败！\r\n"_s + QMaster->lastError().description);
        if (onIt)
            QMaster->locate(u"fID"_s, noteId);
    }
}

void TfrmCustomerOut::openTemplateWindow(const QString &className)
{
    // An existing window of this class is reused; a new one has no parent and deletes itself when
    // closed.
    QWidget *w = WindowRegistry::existForm(WindowRegistry::windowName(className));
    if (!w) {
        w = WindowRegistry::create(className, nullptr);
        if (!w)
            return;
        w->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    // The selection and design windows both get the current QMaster and QDetail, whether new or
    // reused.
    if (auto *select = qobject_cast<Tfrm_printselect *>(w))
        select->setNoteDatasets(QMaster, QDetail);
    else if (auto *design = qobject_cast<Tfrm_printDesgin *>(w))
        design->setNoteDatasets(QMaster, QDetail);
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
}

void TfrmCustomerOut::N1Click()
{
    openTemplateWindow(u"Tfrm_printselect"_s);
}

void TfrmCustomerOut::N2Click()
{
    openTemplateWindow(u"Tfrm_printDesgin"_s);
}

} // namespace shd
