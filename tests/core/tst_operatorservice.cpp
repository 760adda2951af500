/*
 * Exercises OperatorService against a freshly created test database: sign-in, code lookup, exit
 * logging, password change and rights checks. The database is created with Current::Set, and each
 * OperatorService is constructed without a database argument. Sign-in and password change read and
 * write the Session singleton, so init clears its operator fields and changePassword sets the
 * operator code first. Most tests check both the returned result and the tsyslog rows written as a
 * side effect; some drop tsyslog to see how a failed log write is reported.
 */
#include "admin/operatorservice.h"
#include "admin/passwordhash.h"
#include "data/database.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QtTest>

#include <sodium.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using shd::OperatorService;

class TestOperatorService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void signIn_data();
    void signIn();
    void findByCodeTrimsBothSides();
    void signInSurvivesAFailedLogRow();
    void exitRow();
    void changePassword_data();
    void changePassword();
    void failedHashChangesNothing();
    void hasRight_data();
    void hasRight();

private:
    void addOperator(const QString &code, const QString &name, const QString &storedPassword);
    // Created with Current::Set; OperatorService instances below are made without naming a
    // database.
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
};

// signIn fills Session::operatorName, and refused rows expect it to be empty, so leftovers from an
// earlier test are cleared here.
void TestOperatorService::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
}

// Runs after each test function and closes the database that init created.
void TestOperatorService::cleanup()
{
    m_testDb.close();
}

// Stores the password field exactly as given: a hash from PasswordHash, or an empty string
// standing for an operator with no hash. A failing QVERIFY here only returns from this helper,
// though the test is still marked failed.
void TestOperatorService::addOperator(const QString &code, const QString &name, const QString &storedPassword)
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.prepare(u"insert into tuser (fcode, fname, fpwd) values (?, ?, ?)"_s));
    q.addBindValue(code);
    q.addBindValue(name);
    q.addBindValue(storedPassword);
    QVERIFY(q.exec());
}

// 002 is stored as "002  " (two trailing blanks) with the name "张三 ". The rows show that both code
// and password are trimmed, that the code must match whole, and that an empty stored field accepts
// only an empty password.
void TestOperatorService::signIn_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("name");
    // 001 is delivered with the empty password; 002 is stored with trailing blanks and "abc";
    // 003 was stored without a hash (an empty field).
    QTest::newRow("001, empty password") << "001" << "" << true << "admin";
    QTest::newRow("blanks around the code") << "  001 " << "" << true << "admin";
    QTest::newRow("blanks only as password") << "001" << "   " << true << "admin";
    QTest::newRow("stored code with trailing blanks") << "002" << "abc" << true << "张三";
    QTest::newRow("blanks around the password") << "002" << " abc  " << true << "张三";
    QTest::newRow("wrong password") << "002" << "abd" << false << "";
    QTest::newRow("empty password for a set one") << "002" << "" << false << "";
    QTest::newRow("password for the empty one") << "001" << "x" << false << "";
    QTest::newRow("unknown code") << "999" << "" << false << "";
    QTest::newRow("code is not a prefix") << "00" << "" << false << "";
    // The quoted text must neither match 001 nor widen the lookup.
    QTest::newRow("quote in the code") << "001' or '1'='1" << "" << false << "";
    QTest::newRow("unhashed empty field") << "003" << "" << true << "李四";
    QTest::newRow("unhashed empty field, a password") << "003" << "x" << false << "";
}

void TestOperatorService::signIn()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(bool, signedIn);
    QFETCH(QString, name);
    addOperator(u"002  "_s, u"张三 "_s, shd::PasswordHash::hash(u"abc"_s));
    addOperator(u"003"_s, u"李四"_s, QString());

    OperatorService service;
    const OperatorService::SignInResult r = service.signIn(code, password);
    QCOMPARE(r == OperatorService::SignInResult::SignedIn, signedIn);
    QCOMPARE(shd::Session::instance().operatorName.trimmed(), name);
    // A successful sign-in writes exactly one login row. Its User_id is the trimmed code typed,
    // and its Log_Date must parse in the yyyy-MM-dd HH:mm:ss form.
    QCOMPARE(m_testDb.logRows(u"登录系统"_s), signedIn ? 1 : 0);
    if (signedIn) {
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"select User_name, User_id, obj_name, Log_Date from tsyslog"_s) && q.next());
        QCOMPARE(q.value(0).toString(), name);
        QCOMPARE(q.value(1).toString(), code.trimmed());
        QCOMPARE(q.value(2).toString(), u"登录"_s);
        QVERIFY(QDateTime::fromString(q.value(3).toString(), u"yyyy-MM-dd HH:mm:ss"_s).isValid());
    } else {
        // A refused sign-in is logged under the code typed, and never with what was typed as
        // the password.
        QSqlQuery q(m_testDb.db().connection());
        QVERIFY(q.exec(u"select User_id, User_name, up_name from tsyslog where obj_name='登录失败'"_s) && q.next());
        QCOMPARE(q.value(0).toString(), code.trimmed());
        // All three columns are joined so the password can't hide in any of them. The check is
        // skipped for a blank password because an empty string is contained in every string.
        const QString row = q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
        if (!password.trimmed().isEmpty())
            QVERIFY2(!row.contains(password.trimmed()), qPrintable(row));
        // Exactly one failure row per refused attempt.
        QVERIFY(!q.next());
    }
}

// Trailing blanks in the stored code and blanks around the typed one are ignored, but "0021" is
// not a match for "002". Finding nothing is not an error, so lastError stays invalid.
void TestOperatorService::findByCodeTrimsBothSides()
{
    addOperator(u"002  "_s, u"张三"_s, QString());
    OperatorService service;
    const auto op = service.findByCode(u" 002 "_s);
    QVERIFY(op);
    QCOMPARE(op->name, u"张三"_s);
    QVERIFY(!service.findByCode(u"0021"_s));
    QVERIFY(!service.lastError().isValid());
}

// With tsyslog gone every log write fails, yet sign-in still succeeds and fills the session.
void TestOperatorService::signInSurvivesAFailedLogRow()
{
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"drop table tsyslog"_s));
    OperatorService service;
    QCOMPARE(service.signIn(u"001"_s, QString()), OperatorService::SignInResult::SignedIn);
    QCOMPARE(shd::Session::instance().operatorCode, u"001"_s);
}

void TestOperatorService::exitRow()
{
    shd::Session::instance().operatorCode = u"001 "_s;
    shd::Session::instance().operatorName = u"admin "_s;
    OperatorService service;
    QVERIFY(service.writeLog(OperatorService::LogEvent::Exit));
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select up_name, obj_name, User_name, User_id from tsyslog"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"退出系统"_s);
    QCOMPARE(q.value(1).toString(), u"退出"_s);
    QCOMPARE(q.value(2).toString(), u"admin"_s);
    QCOMPARE(q.value(3).toString(), u"001"_s);

    QVERIFY(q.exec(u"drop table tsyslog"_s));
    // Unlike sign-in, writeLog reports the failed insert both by its return value and through
    // lastError.
    QVERIFY(!service.writeLog(OperatorService::LogEvent::Exit));
    QVERIFY(service.lastError().isValid());
}

// Mismatch is checked before the old password, so "wrong" plus a mismatch still yields Mismatch.
// An empty new password is accepted, and blanks around every input are trimmed.
void TestOperatorService::changePassword_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("signsInWith");
    using P = OperatorService::PasswordChange;
    // The operator's password is "old" before each row.
    QTest::newRow("success") << "old" << "new" << "new" << int(P::Changed) << "new";
    QTest::newRow("blanks trimmed") << " old " << " new" << "new " << int(P::Changed) << "new";
    QTest::newRow("new equals old") << "old" << "old" << "old" << int(P::Changed) << "old";
    QTest::newRow("empty new password") << "old" << "" << "" << int(P::Changed) << "";
    QTest::newRow("mismatch") << "old" << "new" << "neW" << int(P::Mismatch) << "old";
    QTest::newRow("mismatch checked first") << "wrong" << "a" << "b" << int(P::Mismatch) << "old";
    QTest::newRow("wrong old password") << "wrong" << "new" << "new" << int(P::WrongOldPassword) << "old";
}

void TestOperatorService::changePassword()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(int, result);
    QFETCH(QString, signsInWith);
    addOperator(u"007"_s, u"王五"_s, shd::PasswordHash::hash(u"old"_s));
    shd::Session::instance().operatorCode = u"007"_s;

    OperatorService service;
    QCOMPARE(int(service.changePassword(oldPassword, newPassword, confirmation)), result);
    // signsInWith names the password that must work afterwards: the new one on Changed, "old" on
    // any refusal.
    QVERIFY(service.authenticate(u"007"_s, signsInWith));
    using P = OperatorService::PasswordChange;
    // Success and a wrong old password each log one row under their own text; a mismatch logs
    // neither.
    QCOMPARE(m_testDb.logRows(u"修改密码"_s), result == int(P::Changed) ? 1 : 0);
    QCOMPARE(m_testDb.logRows(u"修改密码失败: 原密码不对"_s), result == int(P::WrongOldPassword) ? 1 : 0);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fpwd from tuser where fcode='007'"_s) && q.next());
    // Holds for the empty new password too: the field is a hash of "", never empty.
    QVERIFY2(q.value(0).toString().startsWith(u"$argon2id$"_s), "passwords are stored as hashes");
    // The delivered operator keeps its own password.
    QVERIFY(service.authenticate(u"001"_s, QString()));
}

void TestOperatorService::failedHashChangesNothing()
{
    // "old" stored with the smallest work factor, so checking it needs almost no memory while a
    // new hash needs 64 MiB; the address space is then capped below that.
    char light[crypto_pwhash_STRBYTES];
    QVERIFY(sodium_init() >= 0);
    // 3 is the length of "old". The minimum limits keep verifying this hash cheap under the cap
    // set below.
    QVERIFY(crypto_pwhash_str(light, "old", 3, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) == 0);
    addOperator(u"007"_s, u"王五"_s, QString::fromLatin1(light));
    shd::Session::instance().operatorCode = u"007"_s;
    OperatorService service;
    QVERIFY(service.authenticate(u"007"_s, u"old"_s));

    QFile status(u"/proc/self/status"_s);
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 vmKb = 0;
    // VmSize in /proc/self/status is the process's current virtual size in kB; the number after
    // "VmSize:" is taken.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            vmKb = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    QVERIFY(vmKb > 0);
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_AS, &saved) == 0);
    rlimit capped = saved;
    // Allows 24 MiB more than the current size, in bytes. For example, VmSize 200000 kB gives
    // (200000 + 24576) × 1024 = 229965824 bytes.
    capped.rlim_cur = rlim_t(vmKb + 24 * 1024) * 1024;
    QVERIFY(setrlimit(RLIMIT_AS, &capped) == 0);
    const OperatorService::PasswordChange result = service.changePassword(u"old"_s, u"new"_s, u"new"_s);
    // Restored before any QCOMPARE can return early, so the cap never outlives the change attempt.
    QVERIFY(setrlimit(RLIMIT_AS, &saved) == 0);

    QCOMPARE(int(result), int(OperatorService::PasswordChange::DatabaseError));
    QVERIFY(service.lastError().isValid());
    QVERIFY(service.authenticate(u"007"_s, u"old"_s));
    // An empty password is refused, so the failed hash did not blank the stored field.
    QVERIFY(!service.authenticate(u"007"_s, QString())); // never an empty field
}

void TestOperatorService::hasRight_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("granted");
    QTest::newRow("delivered operator") << "001" << "送货单" << true;
    // Blanks around both the code and the function caption are trimmed before matching.
    QTest::newRow("blanks around the inputs") << " 001 " << " 送货单列表 " << true;
    QTest::newRow("stored with trailing blanks") << "008" << "客户资料" << true;
    QTest::newRow("not granted") << "008" << "送货单" << false;
    // "送货" is a prefix of a granted caption but must not match it.
    QTest::newRow("caption is matched whole") << "001" << "送货" << false;
    QTest::newRow("operator without rows") << "009" << "送货单" << false;
    QTest::newRow("quote in the caption") << "001" << "送货单' or '1'='1" << false;
}

void TestOperatorService::hasRight()
{
    QFETCH(QString, code);
    QFETCH(QString, function);
    QFETCH(bool, granted);
    QSqlQuery q(m_testDb.db().connection());
    // 008 gets one right, stored with trailing blanks in both columns. 009 has no rows, and 001's
    // rights come with the created database.
    QVERIFY(q.exec(u"insert into tuseraction (fuserid, ffunctionname) values ('008  ', '客户资料   ')"_s));
    OperatorService service;
    QCOMPARE(service.hasRight(code, function), granted);
    // A right that isn't granted is an answer, not an error.
    QVERIFY(!service.lastError().isValid());
}

QTEST_GUILESS_MAIN(TestOperatorService)
#include "tst_operatorservice.moc"
