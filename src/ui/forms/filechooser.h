#pragma once

#include <QString>

#include <memory>

class QFileDialog;
class QWidget;

namespace shd {

/// Every file dialog of the program is made here. Nothing in the process but SQLite may open the
/// live database file, so a dialog is always Qt's own (the desktop's may read file contents), its
/// icons and types come from names only (NameOnlyIconProvider), and it starts in the user's own
/// folders (backups: the home's DataBackup folder), never in the database's folder.
class FileChooser
{
public:
    /// Where a dialog of that kind starts; the folder last chosen in one is remembered for the next.
    enum Start { Pictures, Documents, Backups };

    /// A dialog ready to be set up further (mode, suffix, options) and shown with run(). It
    /// starts in `preferred` when that is a folder other than the database's (a folder typed in
    /// the window), else where a dialog of that kind starts.
    static std::unique_ptr<QFileDialog> create(QWidget *parent, const QString &caption, const QString &filter,
                                               Start start, const QString &preferred = {});
    /// Shows it modally: the chosen file, or empty when cancelled.
    static QString run(QFileDialog &dialog);

    /// An existing file to open.
    static QString openFile(QWidget *parent, const QString &caption, const QString &filter, Start start,
                            const QString &preferred = {});
    /// An existing folder.
    static QString chooseFolder(QWidget *parent, const QString &caption, Start start, const QString &preferred = {});
    /// A file to write; the dialog asks before an existing file is replaced unless told otherwise.
    static QString saveFile(QWidget *parent, const QString &caption, const QString &filter, Start start,
                            const QString &proposedName = {}, bool confirmOverwrite = true);

    /// The folder a dialog of that kind starts in.
    static QString startFolder(Start start, const QString &preferred = {});
};

} // namespace shd
