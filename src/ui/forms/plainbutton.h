#pragma once

#include <QIcon>
#include <QString>

class QPushButton;
class QWidget;

namespace shd {

/// A named push button that Enter never presses by itself: in the system's windows Enter
/// belongs to the boxes beside it, and a window that wants a default button says so.
QPushButton *plainButton(const QString &name, const QString &text, QWidget *parent, const QIcon &icon = {});

} // namespace shd
