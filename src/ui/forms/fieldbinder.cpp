#include "fieldbinder.h"

#include "formerror.h"
#include "formparts.h"
#include "prompter.h"

#include "data/dataset.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QWidget>

namespace shd {

namespace {
// Every live binder; the windows are few and all on the UI thread.
QList<FieldBinder *> &allBinders()
{
    static QList<FieldBinder *> list;
    return list;
}
} // namespace

FieldBinder::FieldBinder(QWidget *w, Dataset *ds, const QString &field)
    : QObject(w)
    , m_widget(w)
    , m_dataset(ds)
    , m_field(field)
{
    allBinders().append(this);
    w->installEventFilter(this);
    if (ds) {
        connect(ds, &Dataset::dataChanged, this, &FieldBinder::onDataChanged);
        // Every change of state (an edit beginning, a post, a cancel, a close) shows the stored
        // value again, so nothing typed outside edit state is carried into an edit.
        connect(ds, &Dataset::stateChanged, this, &FieldBinder::refresh);
        connect(ds, &Dataset::rowsReset, this, &FieldBinder::refresh);
    }
}

FieldBinder::~FieldBinder()
{
    allBinders().removeOne(this);
}

FieldBinder *FieldBinder::of(const QWidget *w)
{
    if (!w)
        return nullptr;
    return w->findChild<FieldBinder *>(QString(), Qt::FindDirectChildrenOnly);
}

bool FieldBinder::commitAll(const Dataset *ds)
{
    bool ok = true;
    const QList<FieldBinder *> binders = allBinders();
    for (FieldBinder *b : binders) {
        if (b->m_dataset == ds && b->m_modified && !b->commit())
            ok = false;
    }
    return ok;
}

void FieldBinder::markModified()
{
    if (!m_showing)
        m_modified = true;
}

void FieldBinder::watch(QWidget *w)
{
    if (w)
        w->installEventFilter(this);
}

void FieldBinder::refresh()
{
    if (!m_widget)
        return;
    QScopedValueRollback<bool> guard(m_showing, true);
    QVariant v;
    if (m_dataset && m_dataset->isActive() && m_dataset->currentRow() >= 0)
        v = m_dataset->value(m_field);
    showValue(v);
    m_modified = false;
}

bool FieldBinder::commit()
{
    if (!m_modified || m_committing || !m_widget)
        return true;
    QScopedValueRollback<bool> guard(m_committing, true);
    Dataset *ds = m_dataset;
    if (!ds || !ds->isEditing() || ds->currentRow() < 0) {
        // Typing never starts an edit: what was typed outside edit state is not data.
        refresh();
        return true;
    }
    caption(); // the column's limits name the field as the screen does
    bool ok = true;
    QString message;
    const QVariant v = controlValue(&ok, &message);
    if (ok) {
        try {
            ok = ds->setValue(m_field, v, &message);
        } catch (const FormError &e) {
            ok = false;
            message = e.text();
        }
    }
    if (!ok) {
        if (!message.isEmpty())
            Prompter::error(message, m_widget->window());
        refresh();
        return false;
    }
    refresh(); // shows the value as stored (rounded, upper case …)
    return true;
}

namespace {
QString g_lastLimitNotice;
}

void FieldBinder::tellLengthLimit(int length)
{
    g_lastLimitNotice = tr("%1 最多 %2 个字符").arg(caption()).arg(length);
    if (m_widget && m_widget->isVisible())
        QToolTip::showText(m_widget->mapToGlobal(QPoint(0, m_widget->height())), g_lastLimitNotice, m_widget);
}

QString FieldBinder::lastLimitNotice()
{
    return g_lastLimitNotice;
}

QString FieldBinder::caption() const
{
    if (!m_dataset)
        return m_field;
    if (!m_dataset->hasDisplayLabel(m_field)) {
        const QString c = FormParts::captionOf(m_widget);
        if (!c.isEmpty())
            m_dataset->setDisplayLabel(m_field, c);
    }
    return m_dataset->displayLabel(m_field);
}

void FieldBinder::onDataChanged(const QString &field)
{
    if (m_committing)
        return;
    if (field.isEmpty() || field.compare(m_field, Qt::CaseInsensitive) == 0)
        refresh();
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A popup (a combo's list, a context menu) or another application taking the focus is
        // not the user leaving the control.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            commit();
        break;
    }
    case QEvent::KeyPress: {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && commitsOnEnter())
            commit();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shd
