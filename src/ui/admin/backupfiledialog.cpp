/*
 * Runs Qt's own non-native file dialog for the backup windows. Its icon provider looks only at
 * what a directory listing reports, so choosing a folder or a backup file opens no file. run sets
 * the dialog up for one of the two modes and returns the first selection with native separators.
 * It then puts the process's current folder back.
 */
#include "backupfiledialog.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// Icons and type names from what a directory listing already tells: folder or file, and the
/// name's suffix. Never opens a file.
class NameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override
    {
        // Drives get the folder icon too; every other type gets the plain file icon.
        return QApplication::style()->standardIcon(type == Folder || type == Drive ? QStyle::SP_DirIcon
                                                                                   : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo &info) const override
    {
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return u"文件夹"_s;
        // For example, "data.bak" shows as "BAK 文件", and a name without a suffix shows as "文件".
        return info.suffix().isEmpty() ? u"文件"_s : info.suffix().toUpper() + u" 文件"_s;
    }
};

QString run(QWidget *parent, const QString &caption, const QString &start, bool folder)
{
    // Static, so it outlives every dialog that points to it; setIconProvider does not take
    // ownership.
    static NameOnlyIconProvider provider;
    // Read before the dialog exists, because the dialog may change the current folder while the
    // user browses.
    const QString before = QDir::currentPath();
    QFileDialog dlg(parent, caption, start);
    // A native dialog would use the platform's own icons and previews instead of this provider.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontResolveSymlinks);
    dlg.setIconProvider(&provider);
    if (folder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setNameFilters({u"备份文件 (*.bak)"_s, u"所有文件 (*)"_s});
    }
    QString chosen;
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        chosen = QDir::toNativeSeparators(dlg.selectedFiles().constFirst());
    // The program's relative paths rely on the current folder.
    QDir::setCurrent(before);
    return chosen;
}

} // namespace

QString BackupFileDialog::chooseFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return run(parent, caption, start, true);
}

QString BackupFileDialog::chooseFile(QWidget *parent, const QString &caption, const QString &start)
{
    return run(parent, caption, start, false);
}

} // namespace shd
