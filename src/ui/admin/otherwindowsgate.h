#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace shd {

/// While it lives, the user can work only in one window: input to every other window is
/// swallowed. The backup and restore windows keep painting their progress and answer their own
/// buttons, while nothing else can touch the connection they are working on.
class OtherWindowsGate : public QObject
{
    Q_OBJECT
public:
    explicit OtherWindowsGate(QWidget *allowed);
    ~OtherWindowsGate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_allowed;
};

} // namespace shd
