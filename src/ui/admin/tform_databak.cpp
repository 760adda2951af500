#include "tform_databak.h"

#include "copydialogparts.h"

#include "admin/databasebackup.h"
#include "data/session.h"
#include "forms/dialogflags.h"
#include "forms/filechooser.h"
#include "forms/prompter.h"
#include "otherwindowsgate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace shd {

TForm_DataBak::TForm_DataBak(QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(u"Form_DataBak"_s);
    setWindowTitle(u"数据库备份"_s);

    const CopyDialogParts parts = CopyDialogParts::build(this, u"请选择数据库备份文件的保存路径"_s, u"开始备份"_s);
    m_folder = parts.path;
    m_choose = parts.choose;
    m_progress = parts.progress;
    m_start = parts.start;
    m_cancel = parts.cancel;

    connect(m_choose, &QPushButton::clicked, this, &TForm_DataBak::BtnChooseClick);
    connect(m_start, &QPushButton::clicked, this, &TForm_DataBak::BtnStartClick);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_DataBak::BtnCancelClick);
}

void TForm_DataBak::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_running)
        m_folder->setText(QDir::toNativeSeparators(Session::instance().programFolder + u"DataBackup"_s));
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
    if (m_running)
        return;
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty()) {
        Prompter::inform(u"备份路径不能为空!"_s, this);
        return;
    }
    m_running = true;
    m_stop = false;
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
            return !m_stop;
        });
    }
    m_running = false;
    m_start->setEnabled(true);
    m_choose->setEnabled(true);
    m_folder->setEnabled(true);
    if (r.ok) {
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
    hide();
}

void TForm_DataBak::BtnCancelClick()
{
    if (m_running) {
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
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace shd
