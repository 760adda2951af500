#pragma once

#include <QString>

class QWidget;

namespace shd {

/// The folder and file choosers of the backup and restore windows. They read no file's content
/// (icons and types come from the name alone): a dialog that opened the live database file
/// through a descriptor of its own would drop SQLite's locks on it when closing it.
class BackupFileDialog
{
public:
    /// A folder chosen by the user, or empty.
    static QString chooseFolder(QWidget *parent, const QString &caption, const QString &start);
    /// A backup file chosen by the user, or empty.
    static QString chooseFile(QWidget *parent, const QString &caption, const QString &start);
};

} // namespace shd
