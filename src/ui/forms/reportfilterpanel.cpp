/*
 * Builds the filter strip of report windows: a grid of caption-and-box pairs, whose boxes it
 * creates as its own children. Helpers fill combo boxes from datasets and open the customer and
 * product searches. The panel filters its date edits, turning Enter into queryRequested, and the
 * customer box's line edit, where a double click opens the customer search. A chosen customer's
 * code rides in the box's tooltip, which typing clears. A salesman box copies its item data into a
 * paired filter edit.
 */
#include "reportfilterpanel.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/session.h"
#include "masterdata/tfrmcustomerfilter.h"
#include "masterdata/tfrmproductfilter.h"
#include "reports/deliveryreportquery.h"
#include "prompter.h"
#include "tracking/notelistquery.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace shd {

ReportFilterPanel::ReportFilterPanel(QWidget *parent)
    : QFrame(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"Panel2"_s);
    setFrameShape(QFrame::StyledPanel);
    m_grid->setContentsMargins(8, 6, 8, 6);
}

QHBoxLayout *ReportFilterPanel::dateRange(QDateEdit **start, QDateEdit **end)
{
    *start = new QDateEdit(this);
    (*start)->setObjectName(u"dtpStart"_s);
    *end = new QDateEdit(this);
    (*end)->setObjectName(u"dtpEnd"_s);
    // Both dates start at today and are registered for the Enter handling in the event filter.
    for (QDateEdit *d : {*start, *end}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
        d->installEventFilter(this);
        m_dates << d;
    }
    // The trailing stretch keeps both dates and the 到 label packed to the left at their natural
    // width.
    auto *dates = row({*start, new QLabel(u"到"_s, this), *end}, true);
    return dates;
}

QComboBox *ReportFilterPanel::combo(const QString &name, int minimumWidth)
{
    auto *c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(true);
    // Typed text stays in the edit and is never added as an item.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(minimumWidth);
    return c;
}

QLineEdit *ReportFilterPanel::edit(const QString &name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
}

QLabel *ReportFilterPanel::label(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, this);
    // A mnemonic in the caption moves focus to the buddy.
    l->setBuddy(buddy);
    return l;
}

void ReportFilterPanel::place(int row, int column, const QString &caption, QWidget *buddy, QWidget *box)
{
    m_grid->addWidget(label(caption, buddy), row, column);
    // The box takes the column right of its caption, so each pair spans two grid columns.
    m_grid->addWidget(box, row, column + 1);
}

void ReportFilterPanel::place(int row, int column, const QString &caption, QWidget *buddy, QHBoxLayout *boxes)
{
    m_grid->addWidget(label(caption, buddy), row, column);
    m_grid->addLayout(boxes, row, column + 1);
}

QHBoxLayout *ReportFilterPanel::row(std::initializer_list<QWidget *> widgets, bool stretch)
{
    auto *r = new QHBoxLayout;
    for (QWidget *w : widgets)
        r->addWidget(w);
    if (stretch)
        r->addStretch();
    return r;
}

void ReportFilterPanel::watchCustomer(QComboBox *box)
{
    m_customer = box;
    // The filter goes on the line edit, since double clicks land there rather than on the combo
    // box.
    box->lineEdit()->installEventFilter(this);
    // The tooltip carries the chosen item's data, such as the code that fill stores with each
    // name.
    connect(box, &QComboBox::activated, this, [box](int index) { box->setToolTip(box->itemData(index).toString()); });
    // Typed text is no chosen customer.
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [box] { box->setToolTip(QString()); });
}

void ReportFilterPanel::pairSalesman(QComboBox *names, QLineEdit *filter)
{
    connect(names, &QComboBox::activated, this, [names, filter](int index) {
        // A blank item clears the filter; any other item puts its data, not its shown name, into
        // the filter.
        filter->setText(names->itemText(index).trimmed().isEmpty() ? QString() : names->itemData(index).toString());
    });
    // Clearing the typed name clears the filter too; other typing leaves the filter as it was.
    connect(names, &QComboBox::editTextChanged, this, [filter](const QString &text) {
        if (text.trimmed().isEmpty())
            filter->clear();
    });
}

bool ReportFilterPanel::fill(QComboBox *box, Dataset *list, const QString &textField, const QString &dataField)
{
    // An open list is refreshed and a closed one opened; either failure is shown and leaves the
    // box untouched.
    if (list->isActive() ? !list->refresh() : !list->open()) {
        Prompter::error(list->lastError().text(), window());
        return false;
    }
    // The typed text is kept across the refill. Signals are blocked so that clearing and adding
    // emit no editTextChanged, which would clear a paired salesman filter.
    const QString typed = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    for (int r = 0; r < list->recordCount(); ++r) {
        box->addItem(list->value(r, textField).toString().trimmed());
        if (!dataField.isEmpty()) {
            const QString data = list->value(r, dataField).toString().trimmed();
            // The data goes both into the item's user data and into its tooltip.
            box->setItemData(box->count() - 1, data);
            box->setItemData(box->count() - 1, data, Qt::ToolTipRole);
        }
    }
    // No item is selected after the refill, and the edit shows again what was typed.
    box->setCurrentIndex(-1);
    box->setEditText(typed);
    return true;
}

bool ReportFilterPanel::readChosen(Dataset &one, const QString &sql, qint64 id)
{
    one.setSql(sql);
    one.setParams({id});
    if (!one.open()) {
        Prompter::error(one.lastError().text(), window());
        return false;
    }
    // True only when the id found a row; an open that returns no rows gives false without a
    // message.
    return one.recordCount() > 0;
}

bool ReportFilterPanel::chooseCustomer(QComboBox *box)
{
    // The customer search reports the chosen id; 0 after 取消.
    Session::instance().selectedId = 0;
    // An id of 0 or less means nothing was chosen and ends here, before any query.
    const qint64 id = TfrmCustomerFilter::choose(window());
    if (id <= 0)
        return false;
    Dataset one(Database::current());
    if (!readChosen(one, NoteListQuery::customerById(), id))
        return false;
    // The name is shown and the code goes into the tooltip, as it would for an item chosen from
    // the list.
    box->setEditText(one.value(0, u"fname"_s).toString().trimmed());
    box->setToolTip(one.value(0, u"fcode"_s).toString().trimmed());
    return true;
}

bool ReportFilterPanel::chooseProduct(QString *code, QString *name, QString *spec)
{
    Session::instance().selectedId = 0;
    auto *search = new TfrmProductFilter(window());
    search->exec();
    // The search answers through the session's selectedId, which was reset above, so a cancelled
    // search reads 0.
    const qint64 id = Session::instance().selectedId;
    if (id <= 0)
        return false;
    Dataset one(Database::current());
    if (!readChosen(one, DeliveryReportQuery::productById(), id))
        return false;
    *code = one.value(0, u"fCode"_s).toString().trimmed();
    *name = one.value(0, u"fName"_s).toString().trimmed();
    *spec = one.value(0, u"fSpec"_s).toString().trimmed();
    return true;
}

bool ReportFilterPanel::eventFilter(QObject *watched, QEvent *event)
{
    // qobject_cast gives null for any other object, and null is never in m_dates.
    if (event->type() == QEvent::KeyPress && m_dates.contains(qobject_cast<QDateEdit *>(watched))) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT queryRequested();
            // Returning true stops the key from reaching the date edit.
            return true;
        }
    }
    if (m_customer && watched == m_customer->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        chooseCustomer(m_customer);
        // The double click is consumed whether or not a customer is chosen.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace shd
