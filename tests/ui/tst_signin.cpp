/*
 * Checks the sign-in dialog and the password window against a fresh database in each test. The
 * database holds operator 002, named 张三 and stored with trailing blanks, with the hash of abc as
 * its password. init clears the session's operator and replaces the program-end handler with a
 * counter, so cancelling the dialog counts an end instead of quitting; cleanup removes the
 * handler. A sign-in is judged by the signedIn signal, the dialog's result, the session's operator
 * and the count of 登录系统 rows in tsyslog. signInRows returns that count, or -1 when its query
 * fails.
 */
#include "admin/operatorservice.h"
#include "admin/passwordhash.h"
#include "admin/tenter_f.h"
#include "admin/tfrm_mmsg.h"
#include "app/programend.h"
#include "data/database.h"
#include "data/session.h"
#include "forms/prompter.h"
#include "testdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Prompter;

class TestSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void enterInCodeLooksUp();
    void leavingTheCodeShowsItsName();
    void wrongPasswordKeepsTheDialog();
    void enterInPasswordSignsIn();
    void cancelEndsTheProgram_data();
    void cancelEndsTheProgram();
    void closeBoxIsRefused();
    void passwordWindow();

private:
    int signInRows();
    QLineEdit *edit(QWidget *w, const QString &name) { return w->findChild<QLineEdit *>(name); }
    QPushButton *button(QWidget *w, const QString &name) { return w->findChild<QPushButton *>(name); }

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // How many times the program-end handler has run in this test.
    int m_ends = 0;
};

void TestSignIn::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    QSqlQuery q(m_testDb.db().connection());
    // The code is stored with trailing blanks, so lookups must match it without them.
    q.prepare(u"insert into tuser (fcode, fname, fpwd) values ('002  ', '张三', ?)"_s);
    q.addBindValue(shd::PasswordHash::hash(u"abc"_s));
    QVERIFY(q.exec());
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
    m_ends = 0;
    shd::ProgramEnd::reset();
    shd::ProgramEnd::setHandler([this] { ++m_ends; });
}

void TestSignIn::cleanup()
{
    shd::ProgramEnd::setHandler({});
    m_prompter.reset();
    m_testDb.close();
}

int TestSignIn::signInRows()
{
    QSqlQuery q(m_testDb.db().connection());
    if (!q.exec(u"select count(*) from tsyslog where up_name='登录系统'"_s) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void TestSignIn::signIn_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("operatorCode");
    // 001 signs in with an empty password.
    QTest::newRow("001, empty password") << "001" << "" << "001";
    // The code and the password are both trimmed before checking, so " 002  " with "  abc " signs
    // in as 002.
    QTest::newRow("blanks around code and password") << " 002  " << "  abc " << "002";
}

void TestSignIn::signIn()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, operatorCode);
    shd::TEnter_F dlg;
    QSignalSpy spy(&dlg, &shd::TEnter_F::signedIn);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), u"睿帆送货单软件[用户登录]"_s);
    // The dialog opens with 001 in the code box.
    QCOMPARE(edit(&dlg, u"EDT_USER"_s)->text(), u"001"_s);
    QCOMPARE(edit(&dlg, u"EDT_PWD"_s)->echoMode(), QLineEdit::Password);
    edit(&dlg, u"EDT_USER"_s)->setText(code);
    edit(&dlg, u"EDT_PWD"_s)->setText(password);
    button(&dlg, u"BtnOK"_s)->click();

    QVERIFY(m_prompter->shown().isEmpty());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    // Compared trimmed, whatever blanks the session keeps.
    QCOMPARE(shd::Session::instance().operatorCode.trimmed(), operatorCode);
    // Exactly one sign-in row is logged per success.
    QCOMPARE(signInRows(), 1);
    QCOMPARE(m_ends, 0);
}

void TestSignIn::enterInCodeLooksUp()
{
    shd::TEnter_F dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit *code = edit(&dlg, u"EDT_USER"_s);
    code->setText(u"999"_s);
    QTest::keyClick(code, Qt::Key_Return);
    // An unknown code raises one prompt and clears the box, and the dialog stays open.
    QCOMPARE(m_prompter->texts(), QStringList{u"用户代码错误!"_s});
    QVERIFY(code->text().isEmpty());
    QVERIFY(dlg.isVisible());

    code->setText(u" 002 "_s);
    QTest::keyClick(code, Qt::Key_Return);
    // A known code, with its blanks trimmed, shows its name without a new prompt, so the prompt
    // count stays at one.
    QCOMPARE(m_prompter->shown().size(), 1);
    QCOMPARE(dlg.findChild<QLabel *>(u"LB_NAME"_s)->text(), u"张三"_s);
    QVERIFY(dlg.isVisible()); // Enter in the code never signs in
    QCOMPARE(signInRows(), 0);
}

void TestSignIn::leavingTheCodeShowsItsName()
{
    shd::TEnter_F dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Activated so that focus changes, including the Tab that leaves the box, reach the dialog.
    dlg.activateWindow();
    QLineEdit *code = edit(&dlg, u"EDT_USER"_s);
    QLabel *name = dlg.nameLabel();
    // The default code 001 shows admin.
    QCOMPARE(name->text(), u"admin"_s);
    code->setFocus();
    code->selectAll();
    // While another code is typed, the name of the old one is not left beside it.
    QTest::keyClicks(code, u"002"_s);
    QVERIFY(name->text().isEmpty());
    // Leaving the box by Tab looks the code up and shows its name.
    QTest::keyClick(code, Qt::Key_Tab);
    QCOMPARE(name->text(), u"张三"_s);
    // An unknown code shows no name, and leaving the box says nothing (Enter or 确定 do).
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, u"999"_s);
    QTest::keyClick(code, Qt::Key_Tab);
    QVERIFY(name->text().isEmpty());
    QVERIFY(m_prompter->shown().isEmpty());
}

void TestSignIn::wrongPasswordKeepsTheDialog()
{
    shd::TEnter_F dlg;
    dlg.show();
    edit(&dlg, u"EDT_USER"_s)->setText(u"002"_s);
    edit(&dlg, u"EDT_PWD"_s)->setText(u"abd"_s);
    button(&dlg, u"BtnOK"_s)->click();
    // A wrong password raises exactly one information prompt.
    QCOMPARE(m_prompter->shown().size(), 1);
    const shd::ScriptedPrompter::Shown box = m_prompter->shown().first();
    QCOMPARE(box.text, u"密码错误！"_s);
    QCOMPARE(box.caption, u"信息窗口"_s);
    QCOMPARE(box.icon, Prompter::Information);
    QVERIFY(dlg.isVisible());
    // Both boxes keep what was typed, and neither an operator nor a log row is set.
    QCOMPARE(edit(&dlg, u"EDT_USER"_s)->text(), u"002"_s);
    QCOMPARE(edit(&dlg, u"EDT_PWD"_s)->text(), u"abd"_s);
    QVERIFY(shd::Session::instance().operatorCode.isEmpty());
    QCOMPARE(signInRows(), 0);

    edit(&dlg, u"EDT_PWD"_s)->setText(u"abc"_s);
    button(&dlg, u"BtnOK"_s)->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(signInRows(), 1);
}

void TestSignIn::enterInPasswordSignsIn()
{
    shd::TEnter_F dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // With the default code 001 and an empty password, Return in the password box signs in as
    // admin.
    QTest::keyClick(edit(&dlg, u"EDT_PWD"_s), Qt::Key_Return);
    QVERIFY(dlg.isSignedIn());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(shd::Session::instance().operatorName, u"admin"_s);
}

void TestSignIn::cancelEndsTheProgram_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Escape") << true;
}

void TestSignIn::cancelEndsTheProgram()
{
    QFETCH(bool, escape);
    shd::TEnter_F dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Escape and the cancel button must both end the program once and reject the dialog.
    if (escape)
        QTest::keyClick(edit(&dlg, u"EDT_USER"_s), Qt::Key_Escape);
    else
        button(&dlg, u"BtnCancel"_s)->click();
    QCOMPARE(m_ends, 1);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(signInRows(), 0);
}

void TestSignIn::closeBoxIsRefused()
{
    shd::TEnter_F dlg;
    dlg.show();
    // close() returns false, so the close is refused and nothing ends.
    QVERIFY(!dlg.close());
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_ends, 0);
}

void TestSignIn::passwordWindow()
{
    shd::OperatorService service;
    // Signing in through the service sets operator 002, whose name the window then shows.
    QCOMPARE(service.signIn(u"002"_s, u"abc"_s), shd::OperatorService::SignInResult::SignedIn);

    shd::Tfrm_mmsg w;
    w.show();
    QCOMPARE(w.windowTitle(), u"密码修改"_s);
    QCOMPARE(w.findChild<QLabel *>(u"LB_OPERATOR"_s)->text(), u"张三"_s);
    QLineEdit *oldPwd = edit(&w, u"EDT_OLD"_s);
    QLineEdit *newPwd = edit(&w, u"EDT_NEW"_s);
    QLineEdit *confirm = edit(&w, u"EDT_CONFIRM"_s);
    QPushButton *change = button(&w, u"BtnChange"_s);
    // Each step is one click of BtnChange and the single prompt it must raise. The steps run in
    // order, each from the password the previous one left: a mismatched confirmation, a wrong old
    // password, abc to abc, then abc to xyz. The last step passes because " xyz" and "xyz " match
    // once trimmed.
    const struct
    {
        QString oldText, newText, confirmText, message;
    } steps[] = {
        {u"abc"_s, u"xyz"_s, u"xy"_s, u"新密码两次不一致!"_s},
        {u"abd"_s, u"xyz"_s, u"xyz"_s, u"原密码不对!"_s},
        {u"abc"_s, u"abc"_s, u"abc"_s, u"新密码修改成功!"_s}, // new equals old
        {u"abc"_s, u" xyz"_s, u"xyz "_s, u"新密码修改成功!"_s},
    };
    for (const auto &s : steps) {
        m_prompter->clear();
        oldPwd->setText(s.oldText);
        newPwd->setText(s.newText);
        confirm->setText(s.confirmText);
        change->click();
        // The prompter is cleared before each step, so texts() holds only this step's prompt.
        QCOMPARE(m_prompter->texts(), QStringList{s.message});
        QVERIFY(w.isVisible()); // the window stays open after every answer
    }

    // "离开" hides the window; the fields keep their text for the next showing.
    button(&w, u"BtnLeave"_s)->click();
    QVERIFY(!w.isVisible());
    w.show();
    // The last typed text is still in the box, leading blank included.
    QCOMPARE(newPwd->text(), u" xyz"_s);

    // The stored password is now xyz, so abc fails, and xyz typed without the blank signs in
    // through the dialog.
    QCOMPARE(service.signIn(u"002"_s, u"abc"_s), shd::OperatorService::SignInResult::WrongPassword);
    shd::TEnter_F dlg;
    dlg.show();
    edit(&dlg, u"EDT_USER"_s)->setText(u"002"_s);
    edit(&dlg, u"EDT_PWD"_s)->setText(u"xyz"_s);
    button(&dlg, u"BtnOK"_s)->click();
    QVERIFY(dlg.isSignedIn());
}

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
