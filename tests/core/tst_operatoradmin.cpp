// Rights of operators and the rules that keep somebody able to manage them.
#include "admin/operatoradmin.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using shd::OperatorAdmin;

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

private:
    qint64 addOperator(const QString &code, const QString &name = u"x"_s) const;
    qint64 fidOf(const QString &code) const;
    int rightsRows(const QString &code) const;

    shd::TestDatabase m_db;
};

void TestOperatorAdmin::init()
{
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
}

qint64 TestOperatorAdmin::addOperator(const QString &code, const QString &name) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"insert into tuser (fcode, fname, fpwd) values (?, ?, '')"_s);
    q.addBindValue(code);
    q.addBindValue(name);
    q.exec();
    return q.lastInsertId().toLongLong();
}

qint64 TestOperatorAdmin::fidOf(const QString &code) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"select fid from tuser where rtrim(fcode)=?"_s);
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

int TestOperatorAdmin::rightsRows(const QString &code) const
{
    QSqlQuery q(m_db.db().connection());
    q.prepare(u"select count(*) from tuseraction where rtrim(fuserid)=?"_s);
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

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
    QVERIFY2(admin.saveRights(u" 002 "_s, {u"业务管理(&J)"_s, u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s}, &error),
             qPrintable(error));
    QCOMPARE(admin.rightsOf(u"002"_s),
             (QSet<QString>{u"业务管理(&J)"_s, u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s}));
    QSqlQuery q(m_db.db().connection());
    // Stored trimmed, with the catalogue's object name.
    QVERIFY(q.exec(u"select fobjectname from tuseraction where fuserid='002' and ffunctionname='送货单'"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"N_shd"_s);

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
    QVERIFY(!admin.deleteOperator(fid, &error)); // already gone
}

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
    if (!allowed) {
        QVERIFY(error.contains(OperatorAdmin::managerFunction()));
        QCOMPARE(rightsRows(u"001"_s), rightsBefore);
        QVERIFY(fidOf(u"001"_s) != 0);
    }
}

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

QTEST_GUILESS_MAIN(TestOperatorAdmin)
#include "tst_operatoradmin.moc"
