#include "tform_databak2.h"

#include "copydialogparts.h"

#include "admin/databaserestore.h"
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

TForm_DataBak2::TForm_DataBak2(QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(u"Form_DataBak2"_s);
    setWindowTitle(u"数据库恢复"_s);

    const CopyDialogParts parts = CopyDialogParts::build(this, u"请选择要恢复的数据库备份文件"_s, u"开始恢复"_s);
    m_file = parts.path;
    m_choose = parts.choose;
    m_progress = parts.progress;
    m_start = parts.start;
    m_cancel = parts.cancel;

    connect(m_choose, &QPushButton::clicked, this, &TForm_DataBak2::BtnChooseClick);
    connect(m_start, &QPushButton::clicked, this, &TForm_DataBak2::BtnStartClick);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_DataBak2::BtnCancelClick);
}

QString TForm_DataBak2::backupFolder() const
{
    return Session::instance().programFolder + u"DataBackup"_s;
}

QString TForm_DataBak2::failureText(const QString &reason)
{
    // The real reason comes first; the guess about a missing backup only when none is known.
    if (reason.isEmpty())
        return u"提示:\n\r\r还原失败！\n\r可能原因:当前数据库没有备份!\n\r请及时备份数据库!"_s;
    return u"还原失败！\n\n"_s + reason + u"\n\n提示: 请及时备份数据库!"_s;
}

void TForm_DataBak2::BtnChooseClick()
{
    const QString chosen = FileChooser::openFile(this, u"请选择要恢复的数据库备份文件"_s,
                                                  u"备份文件 (*.bak);;所有文件 (*)"_s, FileChooser::Backups, backupFolder());
    if (!chosen.isEmpty())
        m_file->setText(QDir::toNativeSeparators(chosen));
}

void TForm_DataBak2::BtnStartClick()
{
    if (m_running)
        return;
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        Prompter::inform(u"数据库备份文件不能为空!"_s, this);
        return;
    }
    if (Prompter::instance().ask(this, u"确定要还原上次备份的内容吗？你的操作不可恢复！"_s, u"确认"_s,
                                 Prompter::Question, Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes) {
        hide();
        return;
    }
    m_running = true;
    m_previousBackup.clear();
    m_start->setEnabled(false);
    m_choose->setEnabled(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    DatabaseRestore::Result r;
    {
        // The connection is closed during the swap: nothing else may reach for it meanwhile.
        OtherWindowsGate gate(this);
        r = DatabaseRestore().restore(QDir::fromNativeSeparators(file), backupFolder(),
                                      [this](qint64 done, qint64 total) {
                                          // A server's tools tell no amount: the bar then only shows that work goes on.
                                          if (total > 0)
                                              m_progress->setValue(int(done * 100 / total));
                                          else
                                              m_progress->setRange(0, 0);
                                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                          return true;
                                      });
    }
    m_running = false;
    m_start->setEnabled(true);
    m_choose->setEnabled(true);
    if (r.ok) {
        m_progress->setRange(0, 100);
        m_progress->setValue(100);
        m_previousBackup = r.previousBackup;
        Prompter::inform(u"数据还原成功"_s + u"\n\n"_s + u"还原前的数据库已备份为: "_s
                             + QDir::toNativeSeparators(r.previousBackup),
                         this);
    } else {
        Prompter::error(failureText(r.error), this);
    }
    m_progress->setVisible(false);
    hide();
}

void TForm_DataBak2::BtnCancelClick()
{
    if (!m_running)
        hide();
}

void TForm_DataBak2::reject()
{
    BtnCancelClick();
}

void TForm_DataBak2::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace shd
