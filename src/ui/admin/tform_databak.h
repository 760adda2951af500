#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QProgressBar;
class QPushButton;

namespace shd {

/// The backup window (数据库备份): a folder, and a consistent copy of the database written
/// there through the online backup, with its progress; and the settings of the automatic
/// backups (when, where, how many kept). Held by the main window and reused.
class TForm_DataBak : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_DataBak(QWidget *parent = nullptr);

    QLineEdit *folderEdit() const { return m_folder; }
    QProgressBar *progressBar() const { return m_progress; }
    /// The backup the last "开始备份" wrote (empty when it failed).
    QString lastBackup() const { return m_lastBackup; }

    // The automatic backups' settings.
    QCheckBox *dailyBox() const { return m_daily; }
    QCheckBox *onExitBox() const { return m_onExit; }
    QLineEdit *autoFolderEdit() const { return m_autoFolder; }
    QSpinBox *keepBox() const { return m_keep; }
    QLabel *sameDiskLabel() const { return m_sameDisk; }

public Q_SLOTS:
    void BtnChooseClick(); ///< "选择"
    void BtnStartClick();  ///< "开始备份"
    void BtnCancelClick(); ///< "取消"
    void BtnSaveAutoClick(); ///< "保存设置" of the automatic backups

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildAutoBackupGroup();
    void showAutoBackupSettings();
    void showSameDisk();
    QString autoFolder() const;

    QLineEdit *m_folder;
    QCheckBox *m_daily = nullptr;
    QCheckBox *m_onExit = nullptr;
    QLineEdit *m_autoFolder = nullptr;
    QSpinBox *m_keep = nullptr;
    QLabel *m_sameDisk = nullptr;
    QProgressBar *m_progress;
    QPushButton *m_choose;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QString m_lastBackup;
    bool m_running = false;
    bool m_stop = false;
};

} // namespace shd
