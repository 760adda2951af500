#include "data/datamodules.h"
#include "testdatabase.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDataModules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sharedDatasetsByName();
};

void TestDataModules::sharedDatasetsByName()
{
    shd::TestDatabase testDb;
    QString err;
    QVERIFY2(testDb.create(&err), qPrintable(err));
    shd::Database &db = testDb.db();
    shd::TDM dm(db);
    shd::TdmClient client(db);
    QCOMPARE(shd::TDM::instance(), &dm);
    for (const char *name : {"LogData", "QCompanyInfo", "Qdepartment"})
        QVERIFY2(dm.findChild<shd::Dataset *>(QString::fromLatin1(name)), name);
    QVERIFY(client.findChild<shd::Dataset *>(u"QCompanyInfo"_s));

    // Appending a log row through LogData, as the sign-in does.
    QVERIFY(dm.LogData->open());
    QVERIFY(dm.LogData->isEmpty());
    QVERIFY(dm.LogData->append());
    QVERIFY(dm.LogData->setValue(u"User_id"_s, u"001"_s));
    QVERIFY(dm.LogData->setValue(u"up_name"_s, u"登录系统"_s));
    QVERIFY(dm.LogData->post());
    QVERIFY(dm.LogData->toInt(u"id1"_s) > 0);

    QVERIFY(client.QCompanyInfo->open());
    QCOMPARE(client.QCompanyInfo->text(u"fXstag"_s), u"SH"_s);
    QCOMPARE(client.QCompanyInfo->toInt(u"frows"_s), 50);
    // Both modules reach the same file: a change through one is read by the other.
    QVERIFY(client.QCompanyInfo->edit());
    QVERIFY(client.QCompanyInfo->setValue(u"frows"_s, 30));
    QVERIFY(client.QCompanyInfo->post());
    QVERIFY(dm.QCompanyInfo->open());
    QCOMPARE(dm.QCompanyInfo->toInt(u"frows"_s), 30);
}

QTEST_GUILESS_MAIN(TestDataModules)
#include "tst_datamodules.moc"
