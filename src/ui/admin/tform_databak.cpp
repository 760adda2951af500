/*
 * Implements the backup window: the shared copy parts for a manual backup to a chosen folder, plus
 * a group for the automatic-backup settings that AutoBackup keeps under the program folder.
 * BtnStartClick runs DatabaseBackup::backupTo synchronously with a progress callback, and other
 * windows take no input meanwhile. While a backup runs, 取消, Escape and the close box only set
 * m_stop, which the callback returns to stop the copy. After each backup or cancel the window
 * hides rather than closes, and showEvent refills its fields only when no backup is running.
 */
#include "tform_databak.h"

#include "copydialogparts.h"

#include "admin/autobackup.h"
#include "admin/backupcatalogue.h"
#include "admin/databasebackup.h"
#include "data/database.h"
#include "data/session.h"
#include "forms/dialogflags.h"
#include "forms/filechooser.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "otherwindowsgate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace shd {

TForm_DataBak::TForm_DataBak(QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(u"Form_DataBak"_s);
    setWindowTitle(u"数据库备份"_s);

    // The parts are laid out in and owned by this dialog; only the pointers are kept here.
    const CopyDialogParts parts = CopyDialogParts::build(this, u"请选择数据库备份文件的保存路径"_s, u"开始备份"_s);
    m_folder = parts.path;
    m_choose = parts.choose;
    m_progress = parts.progress;
    m_start = parts.start;
    m_cancel = parts.cancel;

    // Must come after build, because the group is added to the layout that build set on this
    // dialog.
    buildAutoBackupGroup();
    connect(m_choose, &QPushButton::clicked, this, &TForm_DataBak::BtnChooseClick);
    connect(m_start, &QPushButton::clicked, this, &TForm_DataBak::BtnStartClick);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_DataBak::BtnCancelClick);
}

void TForm_DataBak::buildAutoBackupGroup()
{
    auto *group = new QGroupBox(u"自动备份"_s, this);
    group->setObjectName(u"GB_AUTO"_s);
    m_daily = new QCheckBox(u"每天第一次启动时"_s, group);
    m_daily->setObjectName(u"CHK_DAILY"_s);
    m_onExit = new QCheckBox(u"退出系统时"_s, group);
    m_onExit->setObjectName(u"CHK_ONEXIT"_s);
    m_autoFolder = new QLineEdit(group);
    m_autoFolder->setObjectName(u"EDT_AUTOFOLDER"_s);
    auto *chooseAuto = plainButton(u"BtnChooseAuto"_s, u"选择"_s, group);
    m_keep = new QSpinBox(group);
    m_keep->setObjectName(u"SE_KEEP"_s);
    // At least one backup is kept; the upper bound comes from AutoBackup.
    m_keep->setRange(1, AutoBackup::kMaxKeep);
    m_sameDisk = new QLabel(AutoBackup::sameDiskWarning(), group);
    m_sameDisk->setObjectName(u"LB_SAMEDISK"_s);
    m_sameDisk->setWordWrap(true);
    m_sameDisk->setStyleSheet(u"QLabel { color: #b00000; }"_s);
    auto *save = plainButton(u"BtnSaveAuto"_s, u"保存设置"_s, group);

    auto *when = new QHBoxLayout;
    when->addWidget(m_daily);
    when->addWidget(m_onExit);
    when->addStretch();
    auto *where = new QHBoxLayout;
    where->addWidget(m_autoFolder, 1);
    where->addWidget(chooseAuto);
    auto *keep = new QHBoxLayout;
    keep->addWidget(new QLabel(u"保留最近"_s, group));
    keep->addWidget(m_keep);
    keep->addWidget(new QLabel(u"个备份，更早的自动删除"_s, group));
    keep->addStretch();
    keep->addWidget(save);
    auto *form = new QFormLayout(group);
    form->addRow(u"备份时机:"_s, when);
    form->addRow(u"备份位置:"_s, where);
    form->addRow(QString(), m_sameDisk);
    form->addRow(u"保留:"_s, keep);
    // The cast fails only when the dialog has no box layout, and then the group is not shown.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout()))
        layout->addWidget(group);

    connect(chooseAuto, &QPushButton::clicked, this, [this] {
        const QString chosen = FileChooser::chooseFolder(this, u"请选择自动备份的保存路径"_s, FileChooser::Backups,
                                                           autoFolder());
        if (!chosen.isEmpty()) {
            m_autoFolder->setText(QDir::toNativeSeparators(chosen));
            showSameDisk();
        }
    });
    connect(m_autoFolder, &QLineEdit::editingFinished, this, &TForm_DataBak::showSameDisk);
    connect(save, &QPushButton::clicked, this, &TForm_DataBak::BtnSaveAutoClick);
}

QString TForm_DataBak::autoFolder() const
{
    // AutoBackup resolves the box's text against the program folder.
    return AutoBackup::resolveFolder(Session::instance().programFolder, m_autoFolder->text());
}

void TForm_DataBak::showSameDisk()
{
    const Database *db = Database::current();
    // The warning shows only for an open file database whose file is on the same disk as the
    // automatic backups; a server database never shows it.
    m_sameDisk->setVisible(db && db->isOpen() && !db->isServer()
                           && BackupCatalogue::sameDisk(autoFolder(), db->filePath()));
}

void TForm_DataBak::showAutoBackupSettings()
{
    const AutoBackup::Settings s = AutoBackup(Session::instance().programFolder).settings();
    m_daily->setChecked(s.daily);
    m_onExit->setChecked(s.onExit);
    m_autoFolder->setText(QDir::toNativeSeparators(AutoBackup::resolveFolder(Session::instance().programFolder, s.folder)));
    m_keep->setValue(s.keep);
    showSameDisk();
}

void TForm_DataBak::BtnSaveAutoClick()
{
    AutoBackup::Settings s;
    s.daily = m_daily->isChecked();
    s.onExit = m_onExit->isChecked();
    // Saved trimmed and with forward slashes, as typed; resolveFolder is applied only when the
    // folder is shown.
    s.folder = QDir::fromNativeSeparators(m_autoFolder->text().trimmed());
    s.keep = m_keep->value();
    QString error;
    if (!AutoBackup(Session::instance().programFolder).setSettings(s, &error)) {
        Prompter::error(error, this);
        return;
    }
    showSameDisk();
    QString text = u"自动备份设置已保存。"_s;
    // Checked after showSameDisk has refreshed the warning for the folder just saved.
    if (!m_sameDisk->isHidden())
        text += u"\n\n"_s + AutoBackup::sameDiskWarning();
    Prompter::inform(text, this);
}

void TForm_DataBak::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // While a backup runs, the fields are left as they are.
    if (!m_running) {
        m_folder->setText(QDir::toNativeSeparators(Session::instance().programFolder + u"DataBackup"_s));
        showAutoBackupSettings();
    }
}

void TForm_DataBak::BtnChooseClick()
{
    const QString chosen = FileChooser::chooseFolder(this, u"请选择数据库备份文件的保存路径"_s, FileChooser::Backups,
                                                       QDir::fromNativeSeparators(m_folder->text().trimmed()));
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

void TForm_DataBak::BtnStartClick()
{
    // Stops a second run that could start from a click handled while processEvents runs inside the
    // copy.
    if (m_running)
        return;
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty()) {
        Prompter::inform(u"备份路径不能为空!"_s, this);
        return;
    }
    m_running = true;
    m_stop = false;
    // Cleared so that a failed or cancelled run leaves no earlier path behind.
    m_lastBackup.clear();
    m_start->setEnabled(false);
    m_choose->setEnabled(false);
    m_folder->setEnabled(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    DatabaseBackup::Result r;
    {
        // Between steps the window repaints and 取消 can stop the copy; other windows wait (they
        // share the connection whose snapshot the copy reads).
        OtherWindowsGate gate(this);
        r = DatabaseBackup().backupTo(folder, [this](qint64 done, qint64 total) {
            // A server's tools tell no amount: the bar then only shows that work goes on.
            if (total > 0)
                m_progress->setValue(int(done * 100 / total));
            else
                m_progress->setRange(0, 0);
            QCoreApplication::processEvents();
            // Returning true lets the copy go on. 取消 sets m_stop during processEvents, and the
            // next callback ends the copy.
            return !m_stop;
        });
    }
    m_running = false;
    m_start->setEnabled(true);
    m_choose->setEnabled(true);
    m_folder->setEnabled(true);
    if (r.ok) {
        // Restores a determinate range, which a server backup may have set to 0..0.
        m_progress->setRange(0, 100);
        m_progress->setValue(100);
        m_lastBackup = r.filePath;
        Prompter::inform(u"备份成功！"_s + u"\n"_s + QDir::toNativeSeparators(r.filePath), this);
    } else if (r.cancelled) {
        // Stopped on request: nothing went wrong, and no file was left.
        Prompter::inform(u"备份已取消，没有生成备份文件。"_s, this);
    } else {
        Prompter::error(u"备份失败！"_s + u"\n"_s + r.error, this);
    }
    m_progress->setVisible(false);
    // Hidden, not closed, after every outcome; the object stays for the next show.
    hide();
}

void TForm_DataBak::BtnCancelClick()
{
    if (m_running) {
        // The copy stops at its next progress callback; the window stays until BtnStartClick
        // finishes.
        m_stop = true;
        return;
    }
    hide();
}

void TForm_DataBak::reject()
{
    BtnCancelClick();
}

void TForm_DataBak::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        m_stop = true;
        // During a copy the close box cannot close the window; like 取消, it only asks for a stop.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace shd
