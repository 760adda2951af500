// The administration windows driven as a user would: operators and rights, the log, backup,
// restore and compaction.
#include "admin/autobackup.h"
#include "admin/passwordhash.h"
#include "admin/tenter_f.h"
#include "admin/tform_databak.h"
#include "admin/tform_databak2.h"
#include "admin/tfrmczygl.h"
#include "admin/tfrmlog.h"
#include "app/programend.h"
#include "app/tfrmmain.h"
#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "data/home.h"
#include "data/session.h"
#include "forms/datagrid.h"
#include "forms/gridtablemodel.h"
#include "forms/prompter.h"
#include "testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Prompter;

// Qt Test fixture for the administration windows. QtTest runs init before and cleanup after each
// private slot, so every test gets a rebuilt home folder, an open database, a scripted prompter,
// the data modules and a main window, with operator 001 already signed in.
class TestAdmin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void newOperatorWithNoteFunctions();
    void ticksFollowTheCursorAndGroupsSaveWhole();
    void nothingTickedShowsNoEntries();
    void deleteAsksAndKeepsTheLastManager();
    void refusedChangeShowsTheStoredOperator();
    void logListsAndClears();
    void backupWindow();
    void restoreWindow();
    void compactFromTheMenu();
    void dailyBackupsListedAndRestored();

private:
    void signIn(const QString &code, const QString &password = {});
    QStringList visibleEntries() const;
    void click(QWidget *w, const QString &button);
    int scalar(const QString &sql) const;
    // Default backup target under the home; the backup window offers it and compaction leaves its
    // copy there.
    QString backupFolder() const { return m_home + u"/DataBackup"_s; }

    // Owns the test database; its filePath also places the home folder and loose files such as the
    // text file in restoreWindow.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    QString m_home;
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // Reset after m_frm in cleanup, so the main window never outlives the data modules.
    std::unique_ptr<shd::TDM> m_dm;
    std::unique_ptr<shd::Tfrmmain> m_frm;
};

// The home is removed first so backups and settings left by an earlier test cannot leak in; ensure
// rebuilds it and the database opens at the home's path. The closing sign-in writes one sign-in
// row to the log, which is why one more signIn in a test makes that count 2.
void TestAdmin::init()
{
    m_home = m_testDb.filePath(u"home"_s);
    QDir(m_home).removeRecursively();
    QString err;
    QVERIFY2(shd::Home::ensure(m_home, &err), qPrintable(err));
    QVERIFY2(m_testDb.open(shd::Home::databasePath(m_home), &err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    // A do-nothing handler for the test's run; cleanup clears it again.
    shd::ProgramEnd::setHandler([] {});
    m_dm = std::make_unique<shd::TDM>(m_testDb.db());
    m_frm = std::make_unique<shd::Tfrmmain>(m_home);
    signIn(u"001"_s);
}

// Teardown reverses init: main window, then data modules, then queued deferred deletions are
// flushed while the prompter and database still exist, and the database closes last.
void TestAdmin::cleanup()
{
    m_frm.reset();
    m_dm.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shd::ProgramEnd::setHandler({});
    m_prompter.reset();
    m_testDb.close();
}

// Signs in through the main window's own dialog. A failed QVERIFY2 returns from this helper only,
// but QtTest has already recorded the failure; its message is the prompter's last text, the
// refusal the dialog showed.
void TestAdmin::signIn(const QString &code, const QString &password)
{
    std::unique_ptr<shd::TEnter_F> dlg(m_frm->newSignInDialog());
    dlg->show();
    dlg->findChild<QLineEdit *>(u"EDT_USER"_s)->setText(code);
    dlg->findChild<QLineEdit *>(u"EDT_PWD"_s)->setText(password);
    dlg->findChild<QPushButton *>(u"BtnOK"_s)->click();
    QVERIFY2(dlg->isSignedIn(), qPrintable(m_prompter->lastText()));
}

// Collects, in menu-bar order, the text of each visible non-separator action; each top-level
// action is expected to carry a menu. Comparing this list shows which entries the signed-in
// operator's rights leave.
QStringList TestAdmin::visibleEntries() const
{
    QStringList out;
    const QList<QAction *> tops = m_frm->menuBar()->actions();
    for (QAction *top : tops) {
        const QList<QAction *> entries = top->menu()->actions();
        for (QAction *a : entries) {
            if (!a->isSeparator() && a->isVisible())
                out << a->text();
        }
    }
    return out;
}

// Found by object name among all descendants, so buttons inside toolbars or panels are reached
// too; a missing name fails with that name.
void TestAdmin::click(QWidget *w, const QString &button)
{
    QAbstractButton *b = w->findChild<QAbstractButton *>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

// First column of the first row as an int, or -1 when the statement fails or yields no row, so a
// broken query cannot pass a count check.
int TestAdmin::scalar(const QString &sql) const
{
    QSqlQuery q(m_testDb.db().connection());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

void TestAdmin::newOperatorWithNoteFunctions()
{
    // A new operator typed with blanks round the code must be stored as 005, with the password
    // stored as an argon2id hash and the box emptied after saving.
    shd::Tfrmczygl w;
    w.show();
    click(&w, u"BtnNew"_s);
    w.codeEdit()->setText(u" 005 "_s);
    w.nameEdit()->setText(u"小王"_s);
    w.passwordEdit()->setText(u"pw5"_s);
    click(&w, u"BtnSave"_s);
    // Joining every prompt text shows the reason if the save was refused.
    QVERIFY2(!w.QUser()->isEditing(), qPrintable(m_prompter->texts().join(u'|')));
    QVERIFY(w.passwordEdit()->text().isEmpty());
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fcode, fpwd from tuser where fname='小王'"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"005"_s);
    // The standard encoded argon2id form begins with $argon2id$; the stored value must be this
    // hash, not pw5.
    QVERIFY(q.value(1).toString().startsWith(u"$argon2id$"_s));
    // Kept to show that the rename below leaves the same hash.
    const QString hash = q.value(1).toString();

    // Only the note functions: the whole 业务管理 group.
    w.node(u"业务管理(&J)"_s)->setCheckState(0, Qt::Checked);
    click(&w, u"tbtSaveRights"_s);
    QCOMPARE(m_prompter->lastText(), u"保存完成!"_s);

    // Renaming without typing a password keeps the password.
    w.nameEdit()->setText(u"小王2"_s);
    click(&w, u"BtnSave"_s);
    QVERIFY(q.exec(u"select fpwd from tuser where fname='小王2'"_s) && q.next());
    QCOMPARE(q.value(0).toString(), hash);

    // A duplicate code is refused, and the stored operator is shown again.
    click(&w, u"BtnNew"_s);
    // 001 is the operator the starting database already holds.
    w.codeEdit()->setText(u"001"_s);
    click(&w, u"BtnSave"_s);
    QVERIFY(!w.QUser()->isEditing());
    QVERIFY(m_prompter->lastText().contains(u"已存在"_s));
    // The box must show the stored record's code again, compared trimmed.
    QCOMPARE(w.codeEdit()->text(), w.QUser()->text(u"fcode"_s).trimmed());
    // 001 and 005; the refused duplicate added no row.
    QCOMPARE(scalar(u"select count(*) from tuser"_s), 2);

    // Signing in as 005 switches the main window's menus to 005's rights, so only the three
    // entries of the ticked group stay visible.
    signIn(u"005"_s, u"pw5"_s);
    QCOMPARE(visibleEntries(), (QStringList{u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s}));
}

void TestAdmin::ticksFollowTheCursorAndGroupsSaveWhole()
{
    QSqlQuery q(m_testDb.db().connection());
    // 002 gets the single right 送货单, so its group shows partly ticked, next to 001, who holds
    // 送货单列表 and the whole 系统管理 group.
    QVERIFY(q.exec(u"insert into tuser (fcode, fname, fpwd) values ('002', 'b', '')"_s));
    QVERIFY(q.exec(u"insert into tuseraction (fuserid, ffunctionname) values ('002', '送货单')"_s));
    shd::Tfrmczygl w;
    w.show();
    QCOMPARE(w.QUser()->text(u"fcode"_s), u"001"_s);
    QCOMPARE(w.node(u"送货单列表"_s)->checkState(0), Qt::Checked);
    QVERIFY(w.passwordEdit()->text().isEmpty());

    // Moving to another operator, by mouse or by keyboard, shows that operator's ticks.
    QVERIFY(w.QUser()->moveTo(1));
    QCOMPARE(w.codeEdit()->text(), u"002"_s);
    QCOMPARE(w.node(u"送货单"_s)->checkState(0), Qt::Checked);
    QCOMPARE(w.node(u"送货单列表"_s)->checkState(0), Qt::Unchecked);
    QCOMPARE(w.node(u"业务管理(&J)"_s)->checkState(0), Qt::PartiallyChecked);

    // One whole group and one lone function of another group are ticked before saving.
    w.node(u"报表管理[R]"_s)->setCheckState(0, Qt::Checked);
    w.node(u"备份数据库"_s)->setCheckState(0, Qt::Checked);
    click(&w, u"tbtSaveRights"_s);
    QCOMPARE(m_prompter->lastText(), u"保存完成!"_s);
    // Binds the name as a parameter so names with brackets or parentheses pass unchanged; true
    // only for exactly one row, so a duplicated right fails as well.
    auto has = [&](const QString &f) {
        QSqlQuery c(m_testDb.db().connection());
        c.prepare(u"select count(*) from tuseraction where fuserid='002' and ffunctionname=?"_s);
        c.addBindValue(f);
        return c.exec() && c.next() && c.value(0).toInt() == 1;
    };
    QVERIFY(has(u"报表管理[R]"_s));      // fully ticked group
    QVERIFY(has(u"汇总表(按货品)"_s));
    QVERIFY(has(u"送货单"_s));
    QVERIFY(has(u"备份数据库"_s));
    QVERIFY(!has(u"系统管理(&S)"_s));    // partly ticked group
    QVERIFY(!has(u"业务管理(&J)"_s));
    // 001 kept its rights.
    QVERIFY(w.QUser()->moveTo(0));
    QCOMPARE(w.node(u"系统管理(&S)"_s)->checkState(0), Qt::Checked);
}

void TestAdmin::nothingTickedShowsNoEntries()
{
    // Clearing every tick and saving must leave 002 with no rights rows at all, and a sign-in as
    // 002 then shows an empty menu list.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tuser (fcode, fname, fpwd) values ('002', 'b', '')"_s));
    QVERIFY(q.exec(u"insert into tuseraction (fuserid, ffunctionname) values ('002', '送货单')"_s));
    shd::Tfrmczygl w;
    w.show();
    QVERIFY(w.QUser()->moveTo(1));
    click(&w, u"tbtClear"_s);
    click(&w, u"tbtSaveRights"_s);
    QCOMPARE(m_prompter->lastText(), u"保存完成!"_s);
    QCOMPARE(scalar(u"select count(*) from tuseraction where fuserid='002'"_s), 0);
    signIn(u"002"_s);
    QCOMPARE(visibleEntries(), QStringList());
}

void TestAdmin::deleteAsksAndKeepsTheLastManager()
{
    // In the starting database 001 is the only operator and holds the operator-management right,
    // so deleting it and clearing its rights must both be refused.
    shd::Tfrmczygl w;
    w.show();
    // The only operator, and the only one who may manage operators.
    m_prompter->answer(Prompter::Ok);
    click(&w, u"BtnDelete"_s);
    // The confirmation is the second-to-last prompt, the refusal being the last.
    QCOMPARE(m_prompter->shown().at(m_prompter->shown().size() - 2).text, u"您确认要删除[ admin ]吗？"_s);
    QVERIFY(m_prompter->lastText().contains(u"操作员管理及授权"_s));
    QCOMPARE(scalar(u"select count(*) from tuser"_s), 1);
    click(&w, u"tbtClear"_s);
    click(&w, u"tbtSaveRights"_s);
    QVERIFY(m_prompter->lastText().contains(u"操作员管理及授权"_s));
    // The rights survive the refused save; more than 30 rows only shows they were not cleared.
    QVERIFY(scalar(u"select count(*) from tuseraction where fuserid='001'"_s) > 30);

    // Cancel keeps the operator; OK deletes it with its rights.
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tuser (fcode, fname, fpwd) values ('002', 'b', '')"_s));
    QVERIFY(q.exec(u"insert into tuseraction (fuserid, ffunctionname) values ('002', '送货单')"_s));
    // Re-reads the grid so the row inserted by SQL behind it becomes row 1 for moveTo.
    w.QUser()->refresh();
    QVERIFY(w.QUser()->moveTo(1));
    m_prompter->answer(Prompter::Cancel);
    click(&w, u"BtnDelete"_s);
    QCOMPARE(scalar(u"select count(*) from tuser"_s), 2);
    m_prompter->answer(Prompter::Ok);
    click(&w, u"BtnDelete"_s);
    // The user row and its rights go together.
    QCOMPARE(scalar(u"select count(*) from tuser"_s), 1);
    QCOMPARE(scalar(u"select count(*) from tuseraction where fuserid='002'"_s), 0);
    // The grid drops to the single remaining operator without a manual refresh.
    QCOMPARE(w.QUser()->recordCount(), 1);
}

void TestAdmin::refusedChangeShowsTheStoredOperator()
{
    // Closing frees the window.
    QPointer<shd::Tfrmczygl> owner = new shd::Tfrmczygl;
    auto cleanup = qScopeGuard([&] { delete owner; });
    shd::Tfrmczygl &w = *owner;
    w.show();
    // Waits until the window is on screen so the Escape keys later reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A code longer than its column: refused with the column's caption, the stored one shown.
    w.codeEdit()->setText(QString(21, u'1'));
    click(&w, u"BtnSave"_s);
    QCOMPARE(m_prompter->lastText(), u"用户编号 最多 20 个字符"_s);
    QCOMPARE(w.codeEdit()->text(), u"001"_s);
    QCOMPARE(scalar(u"select count(*) from tuser where fcode='001'"_s), 1);

    // A rename that would leave nobody managing operators is refused the same way, and the
    // grid can move on at once.
    QSqlQuery q(m_testDb.db().connection());
    // 002 has no rights rows, so 001 stays the only holder of the management right.
    QVERIFY(q.exec(u"insert into tuser (fcode, fname, fpwd) values ('002', 'b', '')"_s));
    w.QUser()->refresh();
    w.codeEdit()->setText(u"100"_s);
    click(&w, u"BtnSave"_s);
    QVERIFY(m_prompter->lastText().contains(u"操作员管理及授权"_s));
    QCOMPARE(w.codeEdit()->text(), u"001"_s);
    QVERIFY(w.QUser()->moveTo(1));
    QCOMPARE(w.codeEdit()->text(), u"002"_s);

    // Escape undoes what is typed, and only then closes the window.
    w.nameEdit()->setText(u"改了"_s);
    QTest::keyClick(&w, Qt::Key_Escape);
    QCOMPARE(w.nameEdit()->text(), u"b"_s);
    QVERIFY(w.isVisible());
    QTest::keyClick(&w, Qt::Key_Escape);
    // Either freed, so the QPointer is null, or at least hidden.
    QVERIFY(!owner || !owner->isVisible());
}

void TestAdmin::logListsAndClears()
{
    // init's sign-in plus this one give the two sign-in rows counted below.
    signIn(u"001"_s);
    shd::Tfrmlog w;
    w.show();
    QCOMPARE(w.fromDate()->date(), QDate::currentDate());
    QCOMPARE(w.toDate()->date(), QDate::currentDate());
    // The log is not read on opening; ToolButton6 runs the query for the chosen dates and
    // operator.
    QVERIFY(!w.ADOQuery1()->isActive());
    click(&w, u"ToolButton6"_s);
    QCOMPARE(w.ADOQuery1()->rowCount(), 2);
    QCOMPARE(w.countText(), u"记录数：2"_s);
    // Index 1 holds operator 001; both rows are 001's, so the filtered count is still 2.
    w.operatorBox()->setCurrentIndex(1);
    QCOMPARE(w.operatorCode(), u"001"_s);
    click(&w, u"ToolButton6"_s);
    QCOMPARE(w.ADOQuery1()->rowCount(), 2);

    // Cancel first: the question is asked but no row is removed.
    m_prompter->answer(Prompter::Cancel);
    click(&w, u"ToolButton3"_s);
    QCOMPARE(m_prompter->lastText(), u"您确认要清空操作登录信息吗？"_s);
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 2);
    m_prompter->answer(Prompter::Ok);
    click(&w, u"ToolButton3"_s);
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 0);
    QCOMPARE(w.countText(), u"记录数：0"_s);
    // The next sign-in writes the first row of the emptied log.
    signIn(u"001"_s);
    // The window stayed open, so querying again shows the one new row.
    click(&w, u"ToolButton6"_s);
    QCOMPARE(w.countText(), u"记录数：1"_s);
}

void TestAdmin::backupWindow()
{
    shd::TForm_DataBak w(m_frm.get());
    w.show();
    QCOMPARE(QDir::fromNativeSeparators(w.folderEdit()->text()), backupFolder());
    // Blanks alone count as empty.
    w.folderEdit()->setText(u"  "_s);
    click(&w, u"BtnStart"_s);
    QCOMPARE(m_prompter->lastText(), u"备份路径不能为空!"_s);

    // Shown again, the folder is the home's DataBackup/ again.
    w.hide();
    w.show();
    click(&w, u"BtnStart"_s);
    QVERIFY2(m_prompter->lastText().startsWith(u"备份成功！"_s), qPrintable(m_prompter->lastText()));
    // lastBackup holds the path of the file just written.
    QVERIFY(QFileInfo(w.lastBackup()).isFile());
    QVERIFY(QFileInfo(w.lastBackup()).fileName().startsWith(u"DataBak_"_s));
    // A successful backup hides the window, hence each later show.
    QVERIFY(!w.isVisible());

    // 取消 while it copies: a notice, not an error, and no file.
    const int backups = QDir(backupFolder()).entryList(QDir::Files).size();
    w.show();
    // A zero timer fires only when events are processed, which the copy started by the next click
    // does, so 取消 lands mid-copy.
    QTimer::singleShot(0, &w, [&] { click(&w, u"BtnCancel"_s); });
    click(&w, u"BtnStart"_s);
    QCOMPARE(m_prompter->lastText(), u"备份已取消，没有生成备份文件。"_s);
    QVERIFY(m_prompter->shown().last().icon != Prompter::Critical);
    // Hidden files are counted too, so a half-written temporary file left behind would show.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden).size(), backups);

    // A relative folder is relative to the home, not to the working directory.
    w.show();
    // backupFolder is home/DataBackup, so its absolutePath is the home and usb must resolve to
    // home/usb.
    w.folderEdit()->setText(u"usb"_s);
    click(&w, u"BtnStart"_s);
    QVERIFY2(QFileInfo(w.lastBackup()).absolutePath() == QFileInfo(backupFolder()).absolutePath() + u"/usb"_s,
             qPrintable(w.lastBackup()));

    // A folder that cannot be made.
    w.show();
    // lastBackup is a file, so no folder can be made beneath it.
    w.folderEdit()->setText(w.lastBackup() + u"/sub"_s);
    click(&w, u"BtnStart"_s);
    QVERIFY(m_prompter->lastText().startsWith(u"备份失败！"_s));
}

void TestAdmin::restoreWindow()
{
    shd::TForm_DataBak2 w(m_frm.get());
    w.show();
    click(&w, u"BtnStart"_s);
    QCOMPARE(m_prompter->lastText(), u"数据库备份文件不能为空!"_s);

    // This backup holds a single sign-in row, init's.
    shd::TForm_DataBak backup(m_frm.get());
    backup.show();
    click(&backup, u"BtnStart"_s);
    const QString file = backup.lastBackup();
    QVERIFY(!file.isEmpty());

    // Work after the backup, shown in an open window.
    signIn(u"001"_s);
    shd::Tfrmlog log;
    log.show();
    click(&log, u"ToolButton6"_s);
    QCOMPARE(log.countText(), u"记录数：3"_s); // two sign-ins and the backup

    // No: nothing is copied.
    w.show();
    w.fileEdit()->setText(file);
    m_prompter->answer(Prompter::No);
    click(&w, u"BtnStart"_s);
    QCOMPARE(m_prompter->lastText(), u"确定要还原上次备份的内容吗？你的操作不可恢复！"_s);
    // Only the backup is in the folder: declining made no copy of the current database.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 1);
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 2);

    // A file that is no backup: refused with the reason.
    const QString text = m_testDb.filePath(u"readme.txt"_s);
    // A plain text file, to be offered as a backup.
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n");
    f.close();
    w.show();
    w.fileEdit()->setText(text);
    m_prompter->answer(Prompter::Yes);
    click(&w, u"BtnStart"_s);
    // The real reason first.
    QVERIFY2(m_prompter->lastText().startsWith(u"还原失败！\n\n不是有效的数据库文件"_s), qPrintable(m_prompter->lastText()));
    // The reason stands alone, without a general list of causes.
    QVERIFY(!m_prompter->lastText().contains(u"可能原因"_s));
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 2);

    // Yes: the backup comes back and the open window shows it.
    w.show();
    w.fileEdit()->setText(file);
    m_prompter->answer(Prompter::Yes);
    click(&w, u"BtnStart"_s);
    QVERIFY2(m_prompter->lastText().startsWith(u"数据还原成功"_s), qPrintable(m_prompter->lastText()));
    QVERIFY(!w.isVisible());
    // The log is not taken back with the data: what happened since the backup stays, and the
    // restore itself follows.
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 2);
    QVERIFY(log.ADOQuery1()->isActive());
    // The three rows before plus the restore's own make 4, shown by the open window without a new
    // query.
    QCOMPARE(log.countText(), u"记录数：4"_s);
    // Its rows are read from the restored file, and reading more still works.
    QCOMPARE(log.dxDBGrid1->gridModel()->rowCount(), 4);
    // Row 3, the last, is the restore's entry.
    QVERIFY(log.ADOQuery1()->value(3, u"up_name"_s).toString().startsWith(u"恢复数据库自 "_s));
    click(&log, u"ToolButton6"_s);
    QCOMPARE(log.countText(), u"记录数：4"_s);
    // The database as it stood before restoring is kept as a file.
    QVERIFY(QFileInfo(w.previousBackup()).isFile());
    // The data modules work on the restored file.
    QVERIFY(m_dm->LogData->open());
    signIn(u"001"_s);
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), 3);
}

void TestAdmin::dailyBackupsListedAndRestored()
{
    // The owner sets daily backups into another folder, keeping three.
    QTemporaryDir usb;
    shd::TForm_DataBak settings(m_frm.get());
    settings.show();
    QVERIFY(settings.dailyBox()->isChecked()); // the defaults
    QCOMPARE(settings.keepBox()->value(), 30);
    QCOMPARE(QDir::fromNativeSeparators(settings.autoFolderEdit()->text()), backupFolder());
    QVERIFY(!settings.sameDiskLabel()->isHidden()); // beside the database
    settings.autoFolderEdit()->setText(QDir::toNativeSeparators(usb.path()));
    settings.keepBox()->setValue(3);
    // Saves the folder and the count to keep.
    click(&settings, u"BtnSaveAuto"_s);
    QVERIFY2(m_prompter->lastText().startsWith(u"自动备份设置已保存。"_s), qPrintable(m_prompter->lastText()));

    // The program started on four days, a note written on each.
    const QDate first = QDate::currentDate().addDays(-10);
    for (int day = 0; day < 4; ++day) {
        QSqlQuery q(m_testDb.db().connection());
        // Each day adds one note, fID 900 plus the day and fNO D plus that number, so day d's
        // backup holds d + 1 such notes.
        QVERIFY(q.exec(u"insert into tsellout (fID, fNO, fkhbh) values (%1, 'D%1', 'K')"_s.arg(900 + day)));
        // A new AutoBackup per day, each run handed that day's date rather than today.
        QVERIFY(shd::AutoBackup(m_home, &m_testDb.db()).runDaily(first.addDays(day)).ok);
    }

    shd::TForm_DataBak2 w(m_frm.get());
    w.show();
    QTreeWidget *list = w.backupList();
    // Four runs with three kept: day 0's backup is gone.
    QCOMPARE(list->topLevelItemCount(), 3);
    QVERIFY(list->topLevelItem(0)->text(0).startsWith(first.addDays(3).toString(u"yyyy-MM-dd"_s)));
    // Column 2 counts notes: 4 in the newest, day 3, and 2 in the oldest kept, day 1.
    QCOMPARE(list->topLevelItem(0)->text(2), u"4"_s);
    QCOMPARE(list->topLevelItem(2)->text(2), u"2"_s);
    QVERIFY(!list->topLevelItem(0)->text(1).isEmpty());
    // The newest is chosen; choosing another puts it in the file box.
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    list->setCurrentItem(list->topLevelItem(1));
    // Item 1 is day 2's backup with 3 notes; its path sits in column 3's user data.
    const QString chosen = list->topLevelItem(1)->data(3, Qt::UserRole).toString();
    QCOMPARE(QDir::fromNativeSeparators(w.fileEdit()->text()), chosen);
    m_prompter->answer(Prompter::Yes);
    click(&w, u"BtnStart"_s);
    QVERIFY2(m_prompter->lastText().startsWith(u"数据还原成功"_s), qPrintable(m_prompter->lastText()));
    // After restoring day 2, 3 D notes remain; day 3's note is gone.
    QCOMPARE(scalar(u"select count(*) from tsellout where fNO like 'D%'"_s), 3);
}

void TestAdmin::compactFromTheMenu()
{
    // Cancel on the compaction question must leave the backup folder absent or empty.
    m_prompter->answer(Prompter::Cancel);
    m_frm->runEntry(u"数据库压缩与修复"_s);
    QVERIFY(!QDir(backupFolder()).exists() || QDir(backupFolder()).isEmpty());
    m_prompter->answer(Prompter::Ok);
    m_frm->runEntry(u"数据库压缩与修复"_s);
    QCOMPARE(m_prompter->lastText(), u"修复完成!"_s);
    // With Ok, one file is in the backup folder afterwards.
    QCOMPARE(QDir(backupFolder()).entryList(QDir::Files).size(), 1);

    // With no package, the update entry only says the version is current.
    m_frm->runEntry(u"数据库更新"_s);
    QCOMPARE(m_prompter->lastText(), u"你现在使用的为当前最新版本，无数据包更新!"_s);
}

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
