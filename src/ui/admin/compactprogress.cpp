/*
 * Shows a window-modal progress dialog with a 0 to 1000 scale while DatabaseMaintenance compacts,
 * and blocks other windows with OtherWindowsGate for the whole call. The callback updates the bar,
 * lets events run, and returns false once 取消 was pressed.
 */
#include "compactprogress.h"

#include "otherwindowsgate.h"

#include <QCoreApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace shd {

DatabaseMaintenance::Result CompactProgress::run(QWidget *parent, const QString &backupFolder)
{
    QProgressDialog dialog(u"正在备份并压缩数据库，请稍候…"_s, u"取消"_s, 0, 1000, parent);
    dialog.setObjectName(u"CompactProgress"_s);
    dialog.setWindowTitle(u"数据库压缩与修复"_s);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // Auto-close and auto-reset are off, so reaching the maximum neither hides nor rewinds the
    // dialog before compact returns.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    OtherWindowsGate gate(&dialog);
    return DatabaseMaintenance().compact(backupFolder, [&dialog](qint64 done, qint64 total) {
        // For example, 300 of 1200 gives 250; the product is formed in 64 bits before the
        // division.
        if (total > 0)
            dialog.setValue(int(done * 1000 / total));
        else
            dialog.setRange(0, 0); // a server tells no amount: the bar shows only that work goes on
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    });
}

} // namespace shd
