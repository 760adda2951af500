#pragma once

#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace shd {

/// The backup window (数据库备份): a folder, and a consistent copy of the database written
/// there through the online backup, with its progress. Held by the main window and reused.
class TForm_DataBak : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_DataBak(QWidget *parent = nullptr);

    QLineEdit *folderEdit() const { return m_folder; }
    QProgressBar *progressBar() const { return m_progress; }
    /// The backup the last "开始备份" wrote (empty when it failed).
    QString lastBackup() const { return m_lastBackup; }

public Q_SLOTS:
    void BtnChooseClick(); ///< "选择"
    void BtnStartClick();  ///< "开始备份"
    void BtnCancelClick(); ///< "取消"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QLineEdit *m_folder;
    QProgressBar *m_progress;
    QPushButton *m_choose;
    QPushButton *m_start;
    QPushButton *m_cancel;
    QString m_lastBackup;
    bool m_running = false;
    bool m_stop = false;
};

} // namespace shd
