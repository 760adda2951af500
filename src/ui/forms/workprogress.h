#pragma once

#include "data/progress.h"

#include <QProgressDialog>
#include <QString>

class QWidget;

namespace shd {

/// Long work as the user watches it: a progress dialog with 取消 that shows itself only once the
/// work has run for half a second (short work shows nothing). The work asks callback() as it
/// goes; 取消 makes the next answer false, and the work stops where stopping loses nothing.
class WorkProgress
{
public:
    WorkProgress(QWidget *parent, const QString &title, const QString &label);
    Progress callback();
    bool wasCanceled() const { return m_dialog.wasCanceled(); }
    QProgressDialog &dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
};

} // namespace shd
