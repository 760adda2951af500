/*
 * A search dialog for delivery notes. FormCreate fills the customer and depot drop-downs from
 * their datasets. The two date pairs keep each end date on or after its begin date. "确定" copies
 * every box into a DeliveryNoteQuery::Search and hands the resulting SQL and bound values to the
 * owning editor's setHeaderQuery, then closes. "清除" empties the boxes without firing the date-pair
 * handlers.
 */
#include "tfrmlookupcustomerout.h"

#include "tfrmcustomerout.h"

#include "forms/formerror.h"
#include "forms/prompter.h"

#include "data/dataset.h"
#include "delivery/deliverynotequery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// The lowest date any date box accepts. A box at this date reads as empty: it shows the special
// value text, and dateOf returns a null date for it.
const QDate kEmptyDate(1900, 1, 1);

// Builds a date box that starts empty. QDateEdit shows the special value text whenever the date
// equals the minimum, so a box set to kEmptyDate displays a single space.
QDateEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(u"yyyy-MM-dd"_s);
    d->setCalendarPopup(true);
    d->setMinimumDate(kEmptyDate);
    d->setSpecialValueText(u" "_s);
    d->setDate(kEmptyDate);
    return d;
}
} // namespace

TfrmLookupCustomerOut::TfrmLookupCustomerOut(TfrmCustomerOut *owner)
    : TfrmLookupBase(owner)
    , m_owner(owner)
{
    setObjectName(u"frmLookupCustomerOut"_s);
    setWindowTitle(u"查询"_s);
    // Shown beside its owner, not modally.
    setWindowModality(Qt::NonModal);
    setFixedSize(367, 330);

    edtNO = new QLineEdit(Panel1);
    edtNO->setObjectName(u"edtNO"_s);
    edtHandNO = new QLineEdit(Panel1);
    edtHandNO->setObjectName(u"edtHandNO"_s);
    lkcbCustomerCode = new QComboBox(Panel1);
    lkcbCustomerCode->setObjectName(u"lkcbCustomerCode"_s);
    lkcbStorage = new QComboBox(Panel1);
    lkcbStorage->setObjectName(u"lkcbStorage"_s);
    edtDateBegin = dateBox(u"edtDateBegin"_s, Panel1);
    edtDateEnd = dateBox(u"edtDateEnd"_s, Panel1);
    edtSubmitDateBegin = dateBox(u"edtSubmitDateBegin"_s, Panel1);
    edtSubmitDateEnd = dateBox(u"edtSubmitDateEnd"_s, Panel1);
    edtMaker = new QLineEdit(Panel1);
    edtMaker->setObjectName(u"edtMaker"_s);
    edtSubmitUser = new QLineEdit(Panel1);
    edtSubmitUser->setObjectName(u"edtSubmitUser"_s);

    auto *g = new QGridLayout(Panel1);
    // Adds one grid row: the label goes in column 0. A single widget spans columns 1–3. A pair of
    // widgets is split by "至", so row 4 puts the begin date in column 1, "至" in column 2 and the
    // end date in column 3.
    const auto row = [g, this](int r, const QString &text, QWidget *a, QWidget *b = nullptr) {
        g->addWidget(new QLabel(text, Panel1), r, 0);
        if (!b) {
            g->addWidget(a, r, 1, 1, 3);
            return;
        }
        g->addWidget(a, r, 1);
        g->addWidget(new QLabel(u"至"_s, Panel1), r, 2);
        g->addWidget(b, r, 3);
    };
    row(0, u"单　　号："_s, edtNO);
    row(1, u"手工单号："_s, edtHandNO);
    row(2, u"客户编码："_s, lkcbCustomerCode);
    row(3, u"出货仓库："_s, lkcbStorage);
    row(4, u"制单日期："_s, edtDateBegin, edtDateEnd);
    row(5, u"审核日期："_s, edtSubmitDateBegin, edtSubmitDateEnd);
    row(6, u"制 单 人："_s, edtMaker);
    row(7, u"审 核 人："_s, edtSubmitUser);

    // Only the SQL is set here; FormCreate opens the datasets and fills the boxes.
    QCustomer = new Dataset(this);
    QCustomer->setSql(DeliveryNoteQuery::customers());
    QStorage = new Dataset(this);
    QStorage->setSql(DeliveryNoteQuery::depots());

    // Moving a begin date copies it into its end date. An end date earlier than its begin date is
    // reported and set back to the begin.
    connect(edtDateBegin, &QDateEdit::dateChanged, this, [this] { beginChanged(edtDateBegin, edtDateEnd); });
    connect(edtDateEnd, &QDateEdit::dateChanged, this, [this] { endChanged(edtDateBegin, edtDateEnd); });
    connect(edtSubmitDateBegin, &QDateEdit::dateChanged, this,
            [this] { beginChanged(edtSubmitDateBegin, edtSubmitDateEnd); });
    connect(edtSubmitDateEnd, &QDateEdit::dateChanged, this, [this] { endChanged(edtSubmitDateBegin, edtSubmitDateEnd); });
    connect(bitbtnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { bitbtnOkClick(); }); });
    connect(bitbtnClear, &QPushButton::clicked, this, [this] { runGuarded([this] { bitbtnClearClick(); }); });
}

void TfrmLookupCustomerOut::FormCreate()
{
    // A dataset that is already open is used as it is. One that fails to open stops the form with
    // the database's reason.
    if (!QCustomer->isActive() && !QCustomer->open())
        throw FormError(u"操作失败！\r\n"_s + QCustomer->lastError().description);
    if (!QStorage->isActive() && !QStorage->open())
        throw FormError(u"操作失败！\r\n"_s + QStorage->lastError().description);
    // The customer box shows "code  name" and carries the code. The storage box shows "name  code"
    // and carries fId. For example, "C001" and "Acme" give the text "C001  Acme" with data "C001".
    for (auto [box, ds, first, second, key] :
         {std::tuple{lkcbCustomerCode, QCustomer, u"fCode"_s, u"fName"_s, u"fCode"_s},
          std::tuple{lkcbStorage, QStorage, u"fName"_s, u"fCode"_s, u"fId"_s}}) {
        box->clear();
        for (int r = 0; r < ds->recordCount(); ++r)
            box->addItem(ds->value(r, first).toString().trimmed() + u"  "_s + ds->value(r, second).toString().trimmed(),
                         ds->value(r, key));
        // Starting with nothing chosen means no customer or depot filter, since bitbtnOkClick only
        // reads a box whose index is 0 or more.
        box->setCurrentIndex(-1);
    }
}

QDate TfrmLookupCustomerOut::dateOf(const QDateEdit *box)
{
    // Any date at or before kEmptyDate gives an invalid QDate, which the search and the date-pair
    // checks treat as "no date".
    return box->date() <= kEmptyDate ? QDate() : box->date();
}

void TfrmLookupCustomerOut::clearDate(QDateEdit *box)
{
    // Signals are blocked so that clearing one box runs neither beginChanged nor endChanged on its
    // partner.
    const QSignalBlocker block(box);
    box->setDate(kEmptyDate);
}

void TfrmLookupCustomerOut::beginChanged(QDateEdit *begin, QDateEdit *end)
{
    const QDate d = dateOf(begin);
    // An empty begin date leaves the end date as it is.
    if (!d.isValid())
        return;
    // Blocking the end box keeps endChanged from firing on this programmatic change and checking
    // it again.
    const QSignalBlocker block(end);
    end->setDate(d);
}

void TfrmLookupCustomerOut::endChanged(QDateEdit *begin, QDateEdit *end)
{
    const QDate from = dateOf(begin);
    const QDate to = dateOf(end);
    // There is nothing to correct when either date is empty or the end is on or after the begin.
    if (!from.isValid() || !to.isValid() || to >= from)
        return;
    Prompter::error(u"不能小于起始日期！"_s, this);
    const QSignalBlocker block(end);
    // The message comes first; the end date is then set back to the begin without re-triggering
    // this handler.
    end->setDate(from);
}

void TfrmLookupCustomerOut::bitbtnClearClick()
{
    edtNO->clear();
    edtHandNO->clear();
    // Index -1 drops the choice, so the next search has no customer or depot filter.
    lkcbCustomerCode->setCurrentIndex(-1);
    lkcbStorage->setCurrentIndex(-1);
    edtMaker->clear();
    edtSubmitUser->clear();
    // clearDate blocks signals, so clearing a begin date does not copy into its end date or raise
    // the error message.
    for (QDateEdit *d : {edtDateBegin, edtDateEnd, edtSubmitDateBegin, edtSubmitDateEnd})
        clearDate(d);
}

void TfrmLookupCustomerOut::bitbtnOkClick()
{
    // Text fields go in as typed, even when empty, and empty dates go in as null dates.
    // DeliveryNoteQuery::search decides which of them filter and fills values with the bound
    // parameters.
    DeliveryNoteQuery::Search s;
    s.number = edtNO->text();
    s.handNumber = edtHandNO->text();
    // Notes carry their customer by code (fkhbh); the chosen customer is found by it.
    if (lkcbCustomerCode->currentIndex() >= 0)
        s.customerCode = lkcbCustomerCode->currentData().toString();
    // The storage box's data is the depot's fId, not the code shown in its text.
    if (lkcbStorage->currentIndex() >= 0)
        s.depotId = lkcbStorage->currentData();
    s.dateFrom = dateOf(edtDateBegin);
    s.dateTo = dateOf(edtDateEnd);
    s.submitFrom = dateOf(edtSubmitDateBegin);
    s.submitTo = dateOf(edtSubmitDateEnd);
    s.maker = edtMaker->text();
    s.submitUser = edtSubmitUser->text();
    QVariantList values;
    const QString sql = DeliveryNoteQuery::search(s, &values);
    // The owner replaces its header query and shows the first matching note before this dialog
    // closes.
    m_owner->setHeaderQuery(sql, values);
    close();
}

} // namespace shd
