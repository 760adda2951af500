#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace shd {

/// The restore window (数据库恢复): a backup file put in place of the database. The file is
/// checked first, the database as it was is kept in DataBackup/, and the open windows show the
/// restored data afterwards. The backups found are listed (time, size, notes), newest first.
/// Held by the main window and reused.
class TForm_DataBak2 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_DataBak2(QWidget *parent = nullptr);

    QLineEdit *fileEdit() const { return m_file; }
    QProgressBar *progressBar() const { return m_progress; }
    /// The backups found in the backup folders, newest first (time, size, notes, file).
    QTreeWidget *backupList() const { return m_list; }
    /// Where the last successful restore kept the database it replaced.
    QString previousBackup() const { return m_previousBackup; }

    /// The failure message of a restore: the system's words, then the reason.
    static QString failureText(const QString &reason);

public Q_SLOTS:
    void BtnChooseClick(); ///< "选择"
    void BtnStartClick();  ///< "开始恢复"
    void BtnCancelClick(); ///< "取消"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QString backupFolder() const;
    void listBackups();

    QLineEdit *m_file;
    QTreeWidget *m_list;
    QProgressBar *m_progress;
    QPushButton *m_choose;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QString m_previousBackup;
    bool m_running = false;
};

} // namespace shd
