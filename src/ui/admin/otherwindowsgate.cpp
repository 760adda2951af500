/*
 * Installs itself as an application-wide event filter for as long as it lives. It drops input and
 * close events aimed at widgets outside the allowed widget's window. Paint, timer and other events
 * pass, so every window keeps repainting.
 */
#include "otherwindowsgate.h"

#include <QCoreApplication>
#include <QEvent>

namespace shd {

OtherWindowsGate::OtherWindowsGate(QWidget *allowed)
    : m_allowed(allowed)
{
    QCoreApplication::instance()->installEventFilter(this);
}

OtherWindowsGate::~OtherWindowsGate()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool OtherWindowsGate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Close:
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            // Returning true swallows the event. If the allowed widget has been destroyed, the
            // QPointer is null and nothing is blocked.
            if (m_allowed && w->window() != m_allowed->window())
                return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shd
