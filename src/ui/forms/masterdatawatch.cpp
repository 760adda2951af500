/*
 * Marks a window stale when the notifier reports a change to one of its watched tables while
 * another window is active, and runs the refresh on the window's next activation. The notifier's
 * signal only sets the flag; the event filter on the window clears it and calls the refresh.
 * Several changes between two activations therefore cause one refresh.
 */
#include "masterdatawatch.h"

#include "data/dataset.h"
#include "data/masterdatanotifier.h"

#include <QEvent>
#include <QWidget>

namespace shd {

MasterDataWatch::MasterDataWatch(QWidget *window, const QStringList &tables, const QList<Dataset *> &lists)
    : MasterDataWatch(window, tables, [lists = QList<QPointer<Dataset>>(lists.cbegin(), lists.cend())] {
        for (Dataset *ds : lists) {
            if (ds && ds->isActive() && !ds->isEditing())
                ds->refresh();
        }
    })
{
}

MasterDataWatch::MasterDataWatch(QWidget *window, const QStringList &tables, std::function<void()> refresh)
    : QObject(window)
    , m_window(window)
    , m_refresh(std::move(refresh))
{
    // Table names are kept in lower case for comparing with the names the notifier reports.
    for (const QString &t : tables)
        m_tables.append(t.toLower());
    connect(&MasterDataNotifier::instance(), &MasterDataNotifier::changed, this, &MasterDataWatch::changed);
    window->installEventFilter(this);
}

void MasterDataWatch::changed(const QString &table)
{
    if (m_tables.contains(table) && !m_window->isActiveWindow())
        m_stale = true;
}

bool MasterDataWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate && m_stale) {
        m_stale = false;
        m_refresh();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shd
