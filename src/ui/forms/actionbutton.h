#pragma once

#include <QPointer>
#include <QPushButton>

class QAction;

namespace shd {

/// A push button that stands for an action, as a button on a detail panel does: it shows the
/// action's caption and hint, is enabled and visible exactly when the action is, and pressing it
/// triggers the action (so the action's own rules and guard apply).
class ActionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ActionButton(QAction *action, QWidget *parent = nullptr);
    QAction *action() const { return m_action; }

private:
    void follow();

    QPointer<QAction> m_action;
};

} // namespace shd
