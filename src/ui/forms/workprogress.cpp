/*
 * Wraps a QProgressDialog scaled 0 to 1000 and hands out a Progress callback that moves the bar,
 * pumps events and answers false once the user has cancelled.
 */
#include "workprogress.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace shd {

WorkProgress::WorkProgress(QWidget *parent, const QString &title, const QString &label)
    : m_dialog(label, u"取消"_s, 0, 1000, parent)
{
    m_dialog.setObjectName(u"WorkProgress"_s);
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

Progress WorkProgress::callback()
{
    return [this](qint64 done, qint64 total) {
        if (total > 0) {
            // Example: done 1000 of total 4000 gives 1000*1000/4000 = 250; a done beyond total is
            // capped at 1000.
            m_dialog.setValue(int(qMin<qint64>(done * 1000 / total, 1000)));
        } else {
            // No amount told: the bar shows only that work goes on (the dialog counts the time).
            if (m_dialog.maximum() != 0)
                m_dialog.setRange(0, 0);
            m_dialog.setValue(0);
        }
        // Pumping events here lets the dialog appear and notice a 取消 click while the work runs on
        // this thread.
        QCoreApplication::processEvents();
        return !m_dialog.wasCanceled();
    };
}

} // namespace shd
