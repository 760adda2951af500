/*
 * Builds and drives the restore window: a file box, a list of the backups found, a progress bar,
 * and a restore of the chosen file. The constructor takes its controls from CopyDialogParts and
 * inserts the backup list into that layout; each show refills the list unless a restore is
 * running. BtnStartClick asks for confirmation, then runs DatabaseRestore inside an
 * OtherWindowsGate with m_running set, and the restore's callback moves the progress bar. While
 * m_running is true, Cancel, Escape and closing the window are all refused, so the window stays
 * until the restore returns.
 */
#include "tform_databak2.h"

#include "copydialogparts.h"

#include "admin/autobackup.h"
#include "admin/backupcatalogue.h"
#include "admin/databaserestore.h"
#include "data/session.h"
#include "forms/dialogflags.h"
#include "forms/filechooser.h"
#include "forms/prompter.h"
#include "otherwindowsgate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace shd {

TForm_DataBak2::TForm_DataBak2(QWidget *parent)
    : QDialog(parent, kFixedDialogFlags)
{
    setObjectName(u"Form_DataBak2"_s);
    setWindowTitle(u"数据库恢复"_s);

    // CopyDialogParts::build makes the path box, the choose button, the progress bar and the start
    // and cancel buttons with the given prompt and start caption; the pointers are kept for the
    // slots below.
    const CopyDialogParts parts = CopyDialogParts::build(this, u"请选择要恢复的数据库备份文件"_s, u"开始恢复"_s);
    m_file = parts.path;
    m_choose = parts.choose;
    m_progress = parts.progress;
    m_start = parts.start;
    m_cancel = parts.cancel;

    // The backups found, newest first: choosing one fills the file box.
    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"lvBackups"_s);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({u"备份时间"_s, u"大小"_s, u"送货单数"_s, u"文件"_s});
    m_list->setMinimumSize(560, 220);
    // Index 1 puts the list right after the first item of the layout CopyDialogParts made, and
    // stretch 1 gives it the spare height; when the layout is not a QBoxLayout the list is left
    // out of it.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout()))
        layout->insertWidget(1, m_list, 1);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // The full path comes from Qt::UserRole in column 3, set by listBackups; a null item, as
        // when the list is cleared, leaves the file box as it was.
        if (item)
            m_file->setText(QDir::toNativeSeparators(item->data(3, Qt::UserRole).toString()));
    });
    connect(m_choose, &QPushButton::clicked, this, &TForm_DataBak2::BtnChooseClick);
    connect(m_start, &QPushButton::clicked, this, &TForm_DataBak2::BtnStartClick);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_DataBak2::BtnCancelClick);
}

QString TForm_DataBak2::backupFolder() const
{
    // programFolder is joined without a separator, so it must end with one for the path to lie
    // inside it, e.g. a home of C:/app/ gives C:/app/DataBackup.
    return Session::instance().programFolder + u"DataBackup"_s;
}

void TForm_DataBak2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Refilled on every show so backups written since the last visit appear; skipped while a
    // restore runs.
    if (!m_running)
        listBackups();
}

void TForm_DataBak2::listBackups()
{
    // The home's DataBackup/ and the automatic backups' folder, when that is another one.
    QStringList folders{QDir::cleanPath(backupFolder())};
    const QString automatic = AutoBackup(Session::instance().programFolder).folder();
    // contains() compares exact strings, so the automatic folder is added unless it equals the
    // cleaned DataBackup path.
    if (!folders.contains(automatic))
        folders.append(automatic);
    QList<BackupCatalogue::Entry> all;
    for (const QString &f : std::as_const(folders))
        all += BackupCatalogue::list(f);
    // Sorted by time, newest first; stable_sort keeps backups with the same time in the order of
    // their folders, DataBackup first.
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.when > b.when; });
    m_list->clear();
    const QLocale locale;
    for (const BackupCatalogue::Entry &e : std::as_const(all)) {
        auto *item = new QTreeWidgetItem(m_list);
        QString when = e.when.toString(u"yyyy-MM-dd HH:mm"_s);
        // The tag beforeRestore gets the 恢复前 marker; any other non-empty tag is shown as it stands
        // in brackets after the time.
        if (e.tag == u"beforeRestore"_s)
            when += u" (恢复前)"_s;
        else if (!e.tag.isEmpty())
            when += u" ("_s + e.tag + u")"_s;
        item->setText(0, when);
        // The traditional format counts in powers of 1024 with one decimal, e.g. 1,572,864 bytes
        // shows as 1.5 MB.
        item->setText(1, locale.formattedDataSize(e.size, 1, QLocale::DataSizeTraditionalFormat));
        // A negative count is shown as a dash instead of a number.
        item->setText(2, e.notes < 0 ? u"—"_s : QString::number(e.notes));
        item->setText(3, QDir::toNativeSeparators(e.filePath));
        // The unconverted path is kept for the selection handler; the column's text is only for
        // display.
        item->setData(3, Qt::UserRole, e.filePath);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only the first three columns are fitted to their text; the file column keeps the rest of the
    // width.
    for (int c = 0; c < 3; ++c)
        m_list->resizeColumnToContents(c);
    // Selecting the newest backup fires currentItemChanged, which fills the file box; an empty
    // list leaves the box untouched.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

QString TForm_DataBak2::failureText(const QString &reason)
{
    // The real reason comes first; the guess about a missing backup only when none is known.
    if (reason.isEmpty())
        return u"提示:\n\r\r还原失败！\n\r可能原因:当前数据库没有备份!\n\r请及时备份数据库!"_s;
    // With a reason, the failure line, a blank line, the reason, another blank line and the
    // reminder follow one another.
    return u"还原失败！\n\n"_s + reason + u"\n\n提示: 请及时备份数据库!"_s;
}

void TForm_DataBak2::BtnChooseClick()
{
    const QString chosen = FileChooser::openFile(this, u"请选择要恢复的数据库备份文件"_s,
                                                  u"备份文件 (*.bak);;所有文件 (*)"_s, FileChooser::Backups, backupFolder());
    // An empty result, as from a cancelled dialog, leaves the file box unchanged.
    if (!chosen.isEmpty())
        m_file->setText(QDir::toNativeSeparators(chosen));
}

void TForm_DataBak2::BtnStartClick()
{
    // Re-entry while a restore runs is refused.
    if (m_running)
        return;
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        Prompter::inform(u"数据库备份文件不能为空!"_s, this);
        return;
    }
    // Any answer but Yes, with No as the default, hides the window without restoring.
    if (Prompter::instance().ask(this, u"确定要还原上次备份的内容吗？你的操作不可恢复！"_s, u"确认"_s,
                                 Prompter::Question, Prompter::Yes | Prompter::No, Prompter::No)
        != Prompter::Yes) {
        hide();
        return;
    }
    // m_running is set before the gate opens, so cancel and close requests are refused for the
    // whole restore; the start and choose buttons are disabled alongside.
    m_running = true;
    // Cleared so a failed restore leaves previousBackup() empty.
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
        // The path is passed with forward slashes. In the callback, e.g. done 300 of total 1200
        // sets the bar to 25; a total of 0 or less switches the bar to busy mode with range 0..0.
        r = DatabaseRestore().restore(QDir::fromNativeSeparators(file), backupFolder(),
                                      [this](qint64 done, qint64 total) {
                                          // A server's tools tell no amount: the bar then only shows that work goes on.
                                          if (total > 0)
                                              m_progress->setValue(int(done * 100 / total));
                                          else
                                              m_progress->setRange(0, 0);
                                          // Lets the bar repaint while the restore holds the
                                          // thread; user input is held back, so no button or key
                                          // acts mid-restore.
                                          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                          // Returning true lets the restore go on; this callback
                                          // never asks it to stop.
                                          return true;
                                      });
    }
    // The gate was destroyed at the end of the block above, before the buttons come back.
    m_running = false;
    m_start->setEnabled(true);
    m_choose->setEnabled(true);
    if (r.ok) {
        // The range is reset because the callback may have switched the bar to busy mode.
        m_progress->setRange(0, 100);
        m_progress->setValue(100);
        m_previousBackup = r.previousBackup;
        Prompter::inform(u"数据还原成功"_s + u"\n\n"_s + u"还原前的数据库已备份为: "_s
                             + QDir::toNativeSeparators(r.previousBackup),
                         this);
    } else {
        Prompter::error(failureText(r.error), this);
    }
    // Both outcomes end with the bar hidden and the window hidden, ready for the next use.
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
    // Escape goes through the same rule as Cancel: the window hides only when no restore runs, and
    // QDialog::reject is not called, so no dialog result is set.
    BtnCancelClick();
}

void TForm_DataBak2::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        // Ignoring the event keeps the window open until the restore returns.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace shd
