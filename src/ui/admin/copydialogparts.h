#pragma once

#include <QString>

class QDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace shd {

/// The face the backup and the restore window share: a prompt, a path box with 选择 beside it,
/// a progress bar shown while copying, and the start and 取消 buttons.
struct CopyDialogParts
{
    QLineEdit *path = nullptr;
    QPushButton *choose = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *start = nullptr;
    QPushButton *cancel = nullptr;

    /// Builds the parts into the dialog and lays them out at a fixed size.
    static CopyDialogParts build(QDialog *dialog, const QString &prompt, const QString &startCaption);
};

} // namespace shd
