/*
 * Builds every file dialog through create(), which sets up Qt's non-native dialog with a name-only
 * icon provider and a computed start folder. run() then shows the dialog and remembers the chosen
 * folder per Start kind in a process-wide table. startFolder tries candidates in order and skips
 * any folder holding the live database, meaning the open database file's folder or the program
 * folder. openFile, chooseFolder and saveFile are short setups between create and run.
 */
#include "filechooser.h"

#include "nameonlyiconprovider.h"

#include "data/database.h"
#include "data/session.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

NameOnlyIconProvider &nameOnlyIcons()
{
    // One provider serves every dialog; it is made on first use and lives for the process, and
    // dialogs only point at it.
    static NameOnlyIconProvider provider;
    return provider;
}

QHash<int, QString> &lastFolders()
{
    // Keyed by the Start value; it is kept only in memory for the life of the process.
    static QHash<int, QString> folders;
    return folders;
}

QString canonical(const QString &path)
{
    // canonicalFilePath resolves links but is empty for a path that does not exist. The cleaned
    // absolute path then stands in, so comparisons still work.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : c;
}

// The folders that hold the live database: the open file's and the home's.
bool holdsDatabase(const QString &folder)
{
    const QString f = canonical(folder);
    if (const Database *db = Database::current(); db && !db->filePath().isEmpty()
        && f == canonical(QFileInfo(db->filePath()).absolutePath()))
        return true;
    // An empty program folder means there is no home folder to avoid.
    const QString home = Session::instance().programFolder;
    return !home.isEmpty() && f == canonical(home);
}

} // namespace

QString FileChooser::startFolder(Start start, const QString &preferred)
{
    // Preference order: the caller's folder, the last one chosen for this kind, the DataBackup
    // folder for backups, the user's Pictures or Documents, then home. The first that exists as a
    // folder and holds no database wins, and the root path is the last resort. Example: Documents
    // with nothing preferred and nothing remembered gives the Documents location if it exists.
    QStringList candidates{preferred, lastFolders().value(start)};
    if (start == Backups && !Session::instance().programFolder.isEmpty())
        candidates << QDir(Session::instance().programFolder).filePath(u"DataBackup"_s);
    candidates << QStandardPaths::writableLocation(start == Pictures ? QStandardPaths::PicturesLocation
                                                                     : QStandardPaths::DocumentsLocation)
               << QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    for (const QString &c : std::as_const(candidates)) {
        if (!c.isEmpty() && QFileInfo(c).isDir() && !holdsDatabase(c))
            return c;
    }
    return QDir::rootPath();
}

std::unique_ptr<QFileDialog> FileChooser::create(QWidget *parent, const QString &caption, const QString &filter,
                                                 Start start, const QString &preferred)
{
    // The dialog starts listing its folder as soon as it exists, still with Qt's provider: that
    // folder is never the database's.
    auto dialog = std::make_unique<QFileDialog>(parent, caption, startFolder(start, preferred), filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // Stops per-folder custom icons from being looked up, in line with the name-only provider.
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons, true);
    dialog->setIconProvider(&nameOnlyIcons());
    // The kind travels on the dialog so run() can file the chosen folder under it. On a dialog not
    // made by create, toInt fails and nothing is remembered.
    dialog->setProperty("shdStart", int(start));
    return dialog;
}

QString FileChooser::run(QFileDialog &dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString file = dialog.selectedFiles().value(0);
    bool ok = false;
    const int start = dialog.property("shdStart").toInt(&ok);
    if (ok && !file.isEmpty())
        lastFolders().insert(start, dialog.fileMode() == QFileDialog::Directory ? file : QFileInfo(file).absolutePath());
    return file;
}

QString FileChooser::openFile(QWidget *parent, const QString &caption, const QString &filter, Start start,
                              const QString &preferred)
{
    auto dialog = create(parent, caption, filter, start, preferred);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return run(*dialog);
}

QString FileChooser::chooseFolder(QWidget *parent, const QString &caption, Start start, const QString &preferred)
{
    auto dialog = create(parent, caption, QString(), start, preferred);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    return run(*dialog);
}

QString FileChooser::saveFile(QWidget *parent, const QString &caption, const QString &filter, Start start,
                              const QString &proposedName, bool confirmOverwrite)
{
    // No preferred folder is passed, so a save dialog starts where startFolder puts that kind.
    auto dialog = create(parent, caption, filter, start);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    // Prefills the name box with the proposed name.
    if (!proposedName.isEmpty())
        dialog->selectFile(proposedName);
    return run(*dialog);
}

} // namespace shd
