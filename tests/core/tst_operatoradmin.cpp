// Rights of operators and the rules that keep somebody able to manage them.
#include "admin/operatoradmin.h"
#include "data/session.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::OperatorAdmin;

// Every test function starts from a freshly created database that already holds operator 001 with
// the manager function among its rights. Operators 002, 003 and so on are added per test through
// addOperator, which bypasses OperatorAdmin's checks.
class TestOperatorAdmin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void catalogueFollowsTheMenu();
    void saveReplacesRights();
    void deleteRemovesRightsSoARecreatedCodeHasNone();
    void lastManagerIsKept_data();
    void lastManagerIsKept();
    void codesAreUniqueAndNotEmpty_data();
    void codesAreUniqueAndNotEmpty();
    void saveOperator_data();
    void saveOperator();
    void changesAreLogged();

private:
    qint64 addOperator(const QString &code, const QString &name = u"x"_s) const;
    qint64 fidOf(const QString &code) const;
    int rightsRows(const QString &code) const;
    QStringList events() const;

    shd::TestDatabase m_db;
};

// QtTest calls init before each test function, so the database is rebuilt every time and rows
// written by one test never reach the next. A failed create fails the current test and prints the
// error.
void TestOperatorAdmin::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
}

// Writes straight into tuser with an empty password, so tests can set up codes OperatorAdmin would
// reject or reshape, such as "002 " with a trailing blank. It returns the new row's fid from
// lastInsertId.
qint64 TestOperatorAdmin::addOperator(const QString &code, const QString &name) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tuser (fcode, fname, fpwd) values (?, ?, '')"_s);
    q.addBindValue(code);
    q.addBindValue(name);
    q.exec();
    return q.lastInsertId().toLongLong();
}

// Compares against rtrim(fcode), so a stored "002 " is found by "002". It returns 0 when no row
// matches, which the tests read as "operator gone".
qint64 TestOperatorAdmin::fidOf(const QString &code) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"select fid from tuser where rtrim(fcode)=?"_s);
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

// Counts rights rows by rtrim(fuserid), so rights are keyed by the operator's code rather than its
// fid. It returns -1 if the query fails, so a failure can't pass for a real count of 0.
int TestOperatorAdmin::rightsRows(const QString &code) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"select count(*) from tuseraction where rtrim(fuserid)=?"_s);
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// The catalogue is compared caption by caption, accelerator marker "(&S)" included. The same
// captions are what saveRights stores and rightsOf returns.
void TestOperatorAdmin::catalogueFollowsTheMenu()
{
    OperatorAdmin admin(&m_db.db());
    const QList<shd::MenuFunction> groups = admin.catalogue();
    QCOMPARE(groups.size(), 5);
    QCOMPARE(groups.first().caption, u"系统管理(&S)"_s);
    QCOMPARE(groups.first().children.first().caption, u"系统参数设置"_s);
    QCOMPARE(groups.at(2).children.size(), 3);
    QCOMPARE(groups.at(2).children.at(1).caption, u"送货单列表"_s);
}

void TestOperatorAdmin::saveReplacesRights()
{
    addOperator(u"002"_s);
    OperatorAdmin admin(&m_db.db());
    QString error;
    // The code is passed with blanks on both sides. Rights land under the trimmed code, and the
    // group caption is saved as a right alongside its children.
    QVERIFY2(admin.saveRights(u" 002 "_s, {u"业务管理(&J)"_s, u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s}, &error),
             qPrintable(error));
    QCOMPARE(admin.rightsOf(u"002"_s),
             (QSet<QString>{u"业务管理(&J)"_s, u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s}));
    QSqlQuery q(m_db.db().connection());
    // Stored trimmed, with the catalogue's object name.
    QVERIFY(q.exec(u"select fobjectname from tuseraction where fuserid='002' and ffunctionname='送货单'"_s) && q.next());
    // The object name comes from the catalogue entry for the caption; the caller never passes it.
    QCOMPARE(q.value(0).toString(), u"N_shd"_s);

    // An empty list is accepted for a non-manager and removes every row of 002.
    QVERIFY(admin.saveRights(u"002"_s, {}, &error));
    QCOMPARE(rightsRows(u"002"_s), 0);
    // Another operator's rights are untouched.
    QVERIFY(admin.rightsOf(u"001"_s).contains(OperatorAdmin::managerFunction()));
}

void TestOperatorAdmin::deleteRemovesRightsSoARecreatedCodeHasNone()
{
    const qint64 fid = addOperator(u"003"_s);
    OperatorAdmin admin(&m_db.db());
    QString error;
    QVERIFY(admin.saveRights(u"003"_s, {u"送货单"_s}, &error));
    QVERIFY2(admin.deleteOperator(fid, &error), qPrintable(error));
    QCOMPARE(fidOf(u"003"_s), 0);
    QCOMPARE(rightsRows(u"003"_s), 0);
    addOperator(u"003"_s);
    QVERIFY(admin.rightsOf(u"003"_s).isEmpty());
    // The fid no longer exists, so a second delete reports failure instead of succeeding silently.
    QVERIFY(!admin.deleteOperator(fid, &error)); // already gone
}

// There are three ways operator 001 could lose the manager right: unticking it, deleting the
// operator, or recoding it. Each is refused when 001 is the only holder and allowed when 002 also
// holds it.
void TestOperatorAdmin::lastManagerIsKept_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("secondManager");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("untick own right, alone") << u"untick"_s << false << false;
    QTest::newRow("untick own right, another manager") << u"untick"_s << true << true;
    QTest::newRow("delete, alone") << u"delete"_s << false << false;
    QTest::newRow("delete, another manager") << u"delete"_s << true << true;
    QTest::newRow("new code, alone") << u"recode"_s << false << false;
    QTest::newRow("new code, another manager") << u"recode"_s << true << true;
}

void TestOperatorAdmin::lastManagerIsKept()
{
    QFETCH(QString, action);
    QFETCH(bool, secondManager);
    QFETCH(bool, allowed);
    OperatorAdmin admin(&m_db.db());
    QString error;
    addOperator(u"002"_s);
    // 002 becomes a second manager only in the rows that ask for one; otherwise it gets no rights
    // at all.
    QVERIFY(admin.saveRights(u"002"_s, secondManager ? QStringList{OperatorAdmin::managerFunction()} : QStringList{},
                             &error));
    const int rightsBefore = rightsRows(u"001"_s);
    bool done = false;
    if (action == u"untick"_s)
        done = admin.saveRights(u"001"_s, {u"送货单"_s}, &error);
    else if (action == u"delete"_s)
        done = admin.deleteOperator(fidOf(u"001"_s), &error);
    else
        done = (error = admin.checkCode(fidOf(u"001"_s), u"100"_s)).isEmpty();
    QCOMPARE(done, allowed);
    // A refusal must leave 001's rights rows and its tuser row exactly as they were.
    if (!allowed) {
        QVERIFY(error.contains(OperatorAdmin::managerFunction()));
        QCOMPARE(rightsRows(u"001"_s), rightsBefore);
        QVERIFY(fidOf(u"001"_s) != 0);
    }
}

// "own code kept" passes 002's fid, so its own code does not count as taken. The stored "002 " has
// a trailing blank, so the comparison ignores trailing blanks. " 001 " is trimmed before it
// collides with 001.
void TestOperatorAdmin::codesAreUniqueAndNotEmpty_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("empty") << u"   "_s << true << false;
    QTest::newRow("taken, blanks around") << u" 001 "_s << true << false;
    QTest::newRow("free") << u"009"_s << true << true;
    QTest::newRow("own code kept") << u"002"_s << false << true;
}

void TestOperatorAdmin::codesAreUniqueAndNotEmpty()
{
    QFETCH(QString, code);
    QFETCH(bool, newRow);
    QFETCH(bool, allowed);
    const qint64 fid = addOperator(u"002 "_s);
    OperatorAdmin admin(&m_db.db());
    QCOMPARE(admin.checkCode(newRow ? 0 : fid, code).isEmpty(), allowed);
}

// Returns up_name of the operator and rights log rows in insertion order (id1), so tests can
// compare the exact sequence of events.
QStringList TestOperatorAdmin::events() const
{
    QStringList out;
    QSqlQuery q(m_db.db().connection());
    q.exec(u"select up_name from tsyslog where obj_name in ('操作员', '权限') order by id1"_s);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void TestOperatorAdmin::saveOperator_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // empty: stored
    // The boundary strings are built from the class constants, so the "at its limit" rows follow
    // those constants. The "one over" messages spell out 20 and 30 literally.
    const QString longest = QString(OperatorAdmin::kCodeLength, u'9');
    const QString longestName = QString(OperatorAdmin::kNameLength, u'名');
    QTest::newRow("trimmed") << u" 005 "_s << u" 小王 "_s << QString();
    QTest::newRow("code at its limit") << longest << u"x"_s << QString();
    QTest::newRow("code one over") << longest + u'9' << u"x"_s << u"用户编号 最多 20 个字符"_s;
    QTest::newRow("name at its limit") << u"006"_s << longestName << QString();
    QTest::newRow("name one over") << u"006"_s << longestName + u'名' << u"用户姓名 最多 30 个字符"_s;
    QTest::newRow("taken code") << u"001"_s << u"x"_s << u"操作员编号[001]已存在!"_s;
    QTest::newRow("empty code") << u" "_s << u"x"_s << u"操作员编号不能为空!"_s;
}

// fid 0 means a new operator. Afterwards tuser holds 2 rows (001 plus the new one) if the operator
// was stored and 1 if it was refused. The password "pw" must be stored as an argon2id hash. A
// stored operator writes exactly one log row; a refusal writes none.
void TestOperatorAdmin::saveOperator()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    OperatorAdmin admin(&m_db.db());
    QString error;
    const qint64 fid = admin.saveOperator(0, code, name, u"pw"_s, &error);
    QCOMPARE(error, refusal);
    QCOMPARE(fid != 0, refusal.isEmpty());
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"select count(*) from tuser"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), refusal.isEmpty() ? 2 : 1);
    if (fid) {
        QCOMPARE(fidOf(code.trimmed()), fid);
        QVERIFY(q.exec(u"select fname, fpwd from tuser where fid=%1"_s.arg(fid)) && q.next());
        QCOMPARE(q.value(0).toString(), name.trimmed());
        QVERIFY(q.value(1).toString().startsWith(u"$argon2id$"_s));
    }
    QCOMPARE(events().size(), refusal.isEmpty() ? 1 : 0);
}

void TestOperatorAdmin::changesAreLogged()
{
    shd::Session::instance().operatorCode = u"001"_s;
    shd::Session::instance().operatorName = u"admin"_s;
    OperatorAdmin admin(&m_db.db());
    QString error;
    const qint64 fid = admin.saveOperator(0, u"005"_s, u"小王"_s, QString(), &error);
    QVERIFY2(fid, qPrintable(error));
    // Only the code changes, so the log names just that field, under the old code 005.
    QCOMPARE(admin.saveOperator(fid, u"006"_s, u"小王"_s, QString(), &error), fid);
    QCOMPARE(admin.saveOperator(fid, u"006"_s, u"小王"_s, u"secret"_s, &error), fid);
    QCOMPARE(admin.saveOperator(fid, u"006"_s, u"小王"_s, QString(), &error), fid); // no change, no row
    QVERIFY(admin.saveRights(u"006"_s, {u"送货单"_s, u"送货单列表"_s}, &error));
    // The log records the difference from the previous save: 回单扫描 added and 送货单列表 removed, while
    // the unchanged 送货单 is not mentioned.
    QVERIFY(admin.saveRights(u"006"_s, {u"送货单"_s, u"回单扫描"_s}, &error));
    QVERIFY(admin.deleteOperator(fid, &error));
    // A refused change writes nothing.
    QVERIFY(!admin.saveRights(u"001"_s, {}, &error));

    QCOMPARE(events(), (QStringList{u"新增操作员 005 小王"_s, u"修改操作员 005: 编号 005 改为 006"_s,
                                    u"修改操作员 006: 密码已修改"_s, u"保存权限 006: 增加 送货单、送货单列表"_s,
                                    u"保存权限 006: 增加 回单扫描; 取消 送货单列表"_s, u"删除操作员 006 小王"_s}));
    QSqlQuery q(m_db.db().connection());
    QVERIFY(q.exec(u"select count(*) from tsyslog where User_id='001' and User_name='admin' and Log_Date is not null"_s)
            && q.next());
    // Six rows: the no-change save and the refused save wrote nothing.
    QCOMPARE(q.value(0).toInt(), 6);
    // The password itself is nowhere in the log.
    QVERIFY(q.exec(u"select count(*) from tsyslog where up_name like '%secret%'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // Session is a process-wide singleton, so the operator set above is cleared before the next
    // test function.
    shd::Session::instance().operatorCode.clear();
    shd::Session::instance().operatorName.clear();
}

QTEST_GUILESS_MAIN(TestOperatorAdmin)
#include "tst_operatoradmin.moc"
