/*
 * Checks the schema and seed data of a freshly created test database: the columns of each table
 * and view, the seeded company, bill-kind, operator, menu-catalogue, rights, tree-root and
 * reference rows, column defaults, the line view's join, engine-filled keys, index use for common
 * lookups, and migration of a first-version embedded file. All slots share one TestDatabase, which
 * initTestCase creates and cleanupTestCase closes. The run and strings helpers prepare, bind and
 * execute statements on its connection. Slots that write open a transaction that a scope guard
 * rolls back, so later slots still see the untouched seed rows. The two migration slots instead
 * build their own file, edit it through a raw SQLite connection, and then reopen it through
 * shd::Database.
 */
#include "data/database.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "testdatabase.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Splits on single spaces and drops empty parts, so runs of spaces or line-joined literals yield
// no blank names; "fID  id" gives {"fID", "id"}.
QStringList words(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// Column lists of the two note tables; the line view is derived from them.
const QString kSellOutColumns = u"fID id fNO fHandWorkNO fSOID fCustomerID fkhbh fkhmc flxr flxdh flxdz "
                                u"fPaySum fRemain fOutType fOutDepot fSellDep fDate fMaker fSubmitFlag "
                                u"fSubmitDate fSubmitUser fCancelFlag fCancelDate fCancelUser fCancelNO "
                                u"fBeCancel fFinishFlag fFinishDate fFinishUser fShipper fseller "
                                u"fsellercode fShch fwlgs fwldh fwlfy fddh fRemarks fisprint fisback "
                                u"Fstate FcostMoney FfreightMoney FdiscountRate FdiscountMoney Ftaxmoney "
                                u"Fcurrentmoney fbalancemoney famountmoney fpaymode Fsendtype "
                                u"fpostingflag fpostinguser fpostingdate FCHECK1"_s;
// Three of these names (id, fID, fddh) also occur in the header list when case is ignored, so the
// view is expected to expose them as sub_id, sub_fID and sub_fddh; the others keep their names.
const QString kSellOutSubColumns = u"id fID fResID fcode FNAME FSPEC FCOLOR FUNITS fQty fUnitPrice "
                                   u"fMoney fPrePrice fSOQty fddh fnotes"_s;

} // namespace

// QtTest runs the private slots in declaration order, each _data slot feeding the slot of the same
// stem one row at a time.
class TestSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // If this fails, QtTest runs none of the test functions, so a failed creation surfaces once
    // instead of as many column errors.
    void initTestCase();
    void cleanupTestCase();

    void columns_data();
    void columns();

    void companyRow();
    void deliveryBillType();
    void firstOperator();
    void catalogueGroup_data();
    void catalogueGroup();
    void catalogueShape();
    void firstOperatorHoldsEveryFunction();
    void treeRoot_data();
    void treeRoot();
    void referenceLists();

    // These slots write rows but undo them, so the counts checked elsewhere stay those of the seed
    // data.
    void newNoteDefaults();
    void lineViewJoinsOnNoteId();
    void appendedRowGetsKey_data();
    void appendedRowGetsKey();

    // Checked differently per engine: the embedded engine's plan text is read directly, the
    // server's through TestDatabase::usesIndex.
    void lookupUsesIndex_data();
    void lookupUsesIndex();

    // The remaining slots either check the whole schema or build their own database files.
    void createFailsOnUnwritablePath();
    void everyTableHasAKey();
    void migrationKeepsRowsUnderTheirRowId();
    void pricesKeepFourPlaces();
    void fourPlacesMigrationKeepsLinesAndKeys();

private:
    // Returns the query even when prepare fails, so callers must check isActive (VERIFY_ACTIVE)
    // rather than rely on a result.
    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const;
    // Returns the first column of every row as text, including counts such as "1".
    QStringList strings(const QString &sql, const QVariantList &values = {}) const;

    // One database for the whole case; nothing is recreated between slots.
    shd::TestDatabase m_testDb;
};

// Evaluates its argument once: it is often the statement being run.
#define VERIFY_ACTIVE(expr) \
    do { \
        const QSqlQuery &query_ = (expr); \
        QVERIFY2(query_.isActive(), qPrintable(query_.lastError().text())); \
    } while (false)

// Values are bound positionally in list order, one per placeholder. When prepare fails, exec is
// skipped and the returned query is inactive with the error in lastError, which VERIFY_ACTIVE then
// prints.
QSqlQuery TestSchema::run(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_testDb.db().connection());
    if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
    }
    return query;
}

// On a failed statement next() returns false at once, so the list comes back empty and the
// caller's comparison fails with a visible difference instead of crashing.
QStringList TestSchema::strings(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = run(sql, values);
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

void TestSchema::initTestCase()
{
    QString error;
    QVERIFY2(m_testDb.create(&error), qPrintable(error));
}

void TestSchema::cleanupTestCase()
{
    // Closes the connection after the last slot; no slot may use m_testDb afterwards.
    m_testDb.close();
}

// Windows open these objects with "select *" and bind fixed field lists, so every column has
// to be there under the name the statements use.
void TestSchema::columns_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("expected");

    // Names each data row after its object, so a failure reports which table or view lacks
    // columns.
    const auto add = [](const QString &object, const QString &columns) {
        QTest::newRow(qPrintable(object)) << object << words(columns);
    };

    add(u"tsellout"_s, kSellOutColumns);
    add(u"tselloutsub"_s, kSellOutSubColumns);
    add(u"tbilltype"_s, u"fID fcode foutnumber finnumber fdate"_s);
    add(u"tproduct"_s,
        u"fID fTypeID fTypeCode fCode fName fSpec fEnglishName fColor fLevel fUnitsName funitsname2 "
        u"fWholePrice fRetailPrice fPrePrice fRefPrice fMethodOFPrice fMaxNum fMinNum fMaxSum fMinSum "
        u"fCurNum fCurSum fInWayNum fUsedNum fcurnum2 fStatus fNotes fIsPackage fbarcode fmodel fxs "
        u"Fstock fmoney fdcf fkeycode fbasecode fcolorcode"_s);
    add(u"tProductType"_s, u"fID fParentID fCode fName fNotes fParentCode"_s);
    add(u"tUnits"_s, u"fName fNotes"_s);
    add(u"tBOM"_s, u"fParentID fPartID fQty"_s);
    add(u"tProductImage"_s, u"fProductID fImage"_s);
    add(u"tProductTechnics"_s, u"fProductID fFilePath"_s);
    add(u"tcustomer"_s,
        u"fID fCode fName fFullName fAreaID fAreaCode fTypeID fAddress fPostCode fTel fFax fRelation "
        u"fMobilePhone fPosition fEmail fTaxAccount fBank fBankAccount fCreditMoney fBeginDate fStatus "
        u"fNotes fHomePage fEnglishName fOriginSum fRemain fCreditDate fMaxPaySum fMaxRemain fRate"_s);
    add(u"tArea"_s, u"fID fParentID fCode fName fNotes fParentCode"_s);
    add(u"tseller"_s, u"fcode fname fnotes"_s);
    add(u"tproduct_customprice"_s, u"id fkhNAME fkhCODE fCODE fname fspec fcolor funits funitprice"_s);
    add(u"trefcode"_s, u"id domain_no parent_id low_value mid_value high_value meaning tag"_s);
    add(u"tCompanyInfo"_s,
        u"id fAccountID fBeginDate fCurrentDate fEndDate fNatureMoney fDefaultPrice fIsAutoAlarm "
        u"fIsAudit fIsMultiMoney fversion fWhich fCompanyName fEnglishName fCompanyType fAddress fTel "
        u"fPostCode fLawMan fTaxAccout fBank fBankAccount fHomePage fTaxAddRate fTaxRate fStatus frows "
        u"fsldot fdjdot fjedot fXstag ffax fsjxs fEnglishAdd fMobile fLogo fReg fShortName fEmail"_s);
    add(u"tuser"_s, u"fid fcode fname fpwd"_s);
    add(u"tuseraction"_s, u"fid fuserid ffunctionname fobjectname"_s);
    add(u"TMENUOBJECT"_s, u"ID PARENT_ID OBJECTCAPTION objectname TAG"_s);
    add(u"tsyslog"_s, u"id1 Log_Date User_name User_id up_name obj_name"_s);
    add(u"treportfile"_s,
        u"fID fName fNotes fCode fReport fSign fType flastdate fClass_name Freport_sql "
        u"freport_sqlwhere freprot_param fisdefault"_s);
    add(u"print_yjdtemp"_s, u"id fname fdh1 fdh2 fdh3 fdh4 fje1 fje2 fje3 fje4"_s);

    // Header columns keep their names; a line column whose name a header column already uses
    // gets the prefix sub_, so every name in the view is unique.
    QStringList lineView = words(kSellOutColumns);
    // Lower-cased once so the membership test ignores case: "fID" becomes "fid", found in the
    // header list, and is expected as "sub_fID", while "fQty" is not found and stays "fQty".
    const QStringList headerLower = words(kSellOutColumns.toLower());
    for (const QString &column : words(kSellOutSubColumns))
        lineView << (headerLower.contains(column.toLower()) ? u"sub_"_s + column : column);
    // Built by hand rather than through add, because the expected list is computed, not a literal.
    QTest::newRow("view_cpfh_mx") << u"view_cpfh_mx"_s << lineView;

    add(u"view_cpinfo"_s, u"fcode fname fspec fcolor funits"_s);
    add(u"view_cpname"_s, u"fname"_s);
    add(u"view_cpgg"_s, u"fspec"_s);
    add(u"view_units"_s, u"funits"_s);
    add(u"vProduct"_s, u"fID fCode fName fSpec fColor fUnitsName fTypeCode fbarcode fretailprice"_s);
    add(u"vCustomer"_s, u"fid fCode fAreaCode fName"_s);

    add(u"tStorage"_s, u"fId fCode fName"_s);
    add(u"vStorageManager"_s, u"fID fCode fName"_s);
    add(u"vSOWorking"_s, u"fID fNO fCustomerID"_s);
    add(u"tAccountC"_s, u"fCustomerID fPaySum fRemain"_s);
    add(u"tSellOrder"_s, u"fID fNO fCustomerID fDate fShipDate fSubmitFlag fCancelFlag fFinishFlag"_s);
    add(u"tSellOrdersub"_s, u"fid fResID fPQty fQty fOutQty fBackQty fUnitPrice"_s);
}

void TestSchema::columns()
{
    QFETCH(QString, object);
    QFETCH(QStringList, expected);

    // A server keeps names in lower case.
    const QString name = shd::TestDatabase::onServer() ? object.toLower() : object;
    QStringList actual;
    // Both sides are lower-cased, so differing case between the engine's catalogue and the
    // expected names never counts as missing.
    for (const auto &c : shd::SqlDialect::columns(m_testDb.db().connection(), name))
        actual << c.name.toLower();
    // An empty column list is taken to mean the object was not created on this engine.
    QVERIFY2(!actual.isEmpty(), "object does not exist");

    QStringList missing;
    // Only presence is checked: extra columns pass, and every absent name is collected so a single
    // failure lists them all.
    for (const QString &column : std::as_const(expected)) {
        if (!actual.contains(column.toLower()))
            missing << column;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"missing: "_s + missing.join(u' ')));
}

void TestSchema::companyRow()
{
    // Exactly one company row, so statements reading it without a where clause always get one row.
    QCOMPARE(strings(u"select count(*) from tCompanyInfo"_s), QStringList{u"1"_s});
    QSqlQuery query = run(u"select id, fXstag, frows, fsjxs, fsldot, fdjdot, fjedot, fCompanyName "
                          u"from tCompanyInfo"_s);
    VERIFY_ACTIVE(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(u"id"_s).toInt(), 1);
    QCOMPARE(query.value(u"fXstag"_s).toString(), u"SH"_s);
    QCOMPARE(query.value(u"frows"_s).toInt(), 50);
    QCOMPARE(query.value(u"fsjxs"_s).toInt(), 0);
    QCOMPARE(query.value(u"fsldot"_s).toInt(), 2);
    QCOMPARE(query.value(u"fdjdot"_s).toInt(), 2);
    QCOMPARE(query.value(u"fjedot"_s).toInt(), 2);
    // Trimmed first, so a name of only spaces counts as empty.
    QVERIFY(!query.value(u"fCompanyName"_s).toString().trimmed().isEmpty());
}

// Numbering finds the delivery note's counters by the bill kind's id.
void TestSchema::deliveryBillType()
{
    // Looks up the bill kind by fixed id; its counters must start at zero with no date set.
    QSqlQuery query = run(u"select fcode, foutnumber, finnumber, fdate from tbilltype "
                          u"where fID=?"_s, {2});
    VERIFY_ACTIVE(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), u"送货单"_s);
    QCOMPARE(query.value(1).toInt(), 0);
    QCOMPARE(query.value(2).toInt(), 0);
    QVERIFY(query.value(3).isNull());
    // The id must match a single row, or numbering would see two sets of counters.
    QVERIFY(!query.next());
}

// Operator 001 signs in with an empty password, which is stored hashed like any other.
void TestSchema::firstOperator()
{
    // rtrim makes the lookup ignore trailing padding in the stored code.
    QSqlQuery query = run(u"select fname, fpwd from tuser where rtrim(fcode)=?"_s, {u"001"_s});
    VERIFY_ACTIVE(query);
    QVERIFY(query.next());
    QVERIFY(!query.value(0).toString().trimmed().isEmpty());
    // Only the hash format is checked, not that the hash verifies the empty password.
    QVERIFY2(query.value(1).toString().startsWith(u"$argon2id$"_s),
             "password column does not hold an argon2id hash");
    // The code must be unique among operators.
    QVERIFY(!query.next());
}

// Rights are matched on captions, so each group must list exactly the entries of its menu,
// spelled as the menu spells them, in menu order.
void TestSchema::catalogueGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("system") << u"系统管理(&S)"_s
                            << QStringList{u"系统参数设置"_s, u"备份数据库"_s, u"恢复数据库"_s,
                                           u"初始化数据库"_s, u"操作员管理及授权"_s,
                                           u"修改操作员密码"_s, u"更换操作员"_s, u"数据库更新"_s,
                                           u"数据库压缩与修复"_s, u"系统日志"_s, u"退出系统"_s};
    QTest::newRow("master data") << u"基础信息(&B)"_s
                                 << QStringList{u"企业信息"_s, u"产品类别"_s, u"产品资料"_s,
                                                u"计量单位"_s, u"区域资料"_s, u"客户资料"_s,
                                                u"客户报价"_s, u"送货车号"_s, u"物流公司"_s,
                                                u"付款方式"_s, u"业务员资料"_s};
    QTest::newRow("business") << u"业务管理(&J)"_s
                              << QStringList{u"送货单"_s, u"送货单列表"_s, u"回单扫描"_s};
    QTest::newRow("reports") << u"报表管理[R]"_s
                             << QStringList{u"送货明细表"_s, u"客户对帐单"_s, u"客户对帐单2"_s,
                                            u"汇总表(按货品)"_s, u"汇总表(按客户)"_s,
                                            u"汇总表(按业务员)"_s, u"汇总表(按送货车号)"_s,
                                            u"年度汇总(按货品)"_s, u"年度汇总(按客户)"_s,
                                            u"年度汇总(按业务员)"_s};
    QTest::newRow("help") << u"帮助(&H)"_s
                          << QStringList{u"帮助主题"_s, u"技术支持"_s, u"升级更新"_s,
                                         u"关于本系统"_s};
}

void TestSchema::catalogueGroup()
{
    QFETCH(QString, group);
    QFETCH(QStringList, entries);

    // Top-level groups carry PARENT_ID '0' as text; the caption must identify exactly one group,
    // or the next query would be ambiguous.
    const QStringList ids = strings(u"select ID from TMENUOBJECT where PARENT_ID='0' "
                                    u"and OBJECTCAPTION=?"_s, {group});
    QCOMPARE(ids.size(), 1);
    // Children are ordered by TAG then ID, and the whole list is compared, so a missing, extra,
    // misspelled or reordered entry fails.
    QCOMPARE(strings(u"select OBJECTCAPTION from TMENUOBJECT where PARENT_ID=? "
                     u"order by TAG, ID"_s, {ids.first()}),
             entries);
}

void TestSchema::catalogueShape()
{
    // The five groups' entry lists in catalogueGroup_data hold 11 + 11 + 3 + 10 + 4 = 39 entries;
    // these counts ensure no entries exist beyond those lists.
    QCOMPARE(strings(u"select count(*) from TMENUOBJECT where PARENT_ID<>'0'"_s),
             QStringList{u"39"_s});
    QCOMPARE(strings(u"select count(*) from TMENUOBJECT where PARENT_ID='0'"_s),
             QStringList{u"5"_s});
    // Every function hangs under an existing group.
    QCOMPARE(strings(u"select OBJECTCAPTION from TMENUOBJECT f where f.PARENT_ID<>'0' and not exists "
                     u"(select 1 from TMENUOBJECT g where g.PARENT_ID='0' "
                     u"and cast(g.ID as text)=f.PARENT_ID)"_s),
             QStringList{});
    // Object names are copied into the rights rows: present and unique.
    QCOMPARE(strings(u"select count(*) - count(distinct objectname) from TMENUOBJECT"_s),
             QStringList{u"0"_s});
    // rtrim also catches names made only of spaces, which the distinct count above would let
    // through once.
    QCOMPARE(strings(u"select count(*) from TMENUOBJECT "
                     u"where objectname is null or rtrim(objectname)=''"_s),
             QStringList{u"0"_s});
}

// The main window shows an entry when this very statement finds a row.
void TestSchema::firstOperatorHoldsEveryFunction()
{
    // Group rows are included too, so each of the five groups needs a right of its own, not only
    // its entries.
    QSqlQuery catalogue = run(u"select OBJECTCAPTION, objectname from TMENUOBJECT"_s);
    VERIFY_ACTIVE(catalogue);
    QStringList missing;
    int checked = 0;
    while (catalogue.next()) {
        ++checked;
        const QString caption = catalogue.value(0).toString().trimmed();
        // The same two trimmed conditions the rights lookup uses, bound for operator 001 and the
        // trimmed caption.
        const QStringList objects = strings(u"select fobjectname from tuseraction "
                                            u"where rtrim(fuserid)=? and rtrim(ffunctionname)=?"_s,
                                            {u"001"_s, caption});
        // The object names are compared untrimmed on both sides, so a difference in padding counts
        // as a missing right.
        if (!objects.contains(catalogue.value(1).toString()))
            missing << caption;
    }
    // 39 entries plus 5 groups make 44; a smaller count would mean rows were skipped and the check
    // proved less.
    QCOMPARE(checked, 44);
    QCOMPARE(missing, QStringList{});
}

// Products and customers created by the delivery-note editor refer to id 1 / code 001.
void TestSchema::treeRoot_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("product types") << u"tProductType"_s;
    QTest::newRow("regions") << u"tArea"_s;
}

void TestSchema::treeRoot()
{
    QFETCH(QString, table);
    // The table name is substituted with arg because identifiers cannot be bound; it only ever
    // comes from treeRoot_data.
    QSqlQuery query = run(u"select fParentID, rtrim(fCode), fName, fParentCode from %1 "
                          u"where fID=1"_s.arg(table));
    VERIFY_ACTIVE(query);
    QVERIFY(query.next());
    // A parent id of 0 marks the root of the tree.
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(query.value(1).toString(), u"001"_s);
    QVERIFY(!query.value(2).toString().isEmpty());
    QVERIFY(!query.value(3).isNull()); // child codes are built by prefixing it
    // The prefix is an empty string rather than NULL, so prefixing it keeps a child's code
    // unchanged instead of nulling it.
    QCOMPARE(query.value(3).toString(), QString());
}

void TestSchema::referenceLists()
{
    // Ordered by tag, so the first list is compared in display order; the others only need to
    // contain one known value.
    const QString list = u"select low_value from trefcode where domain_no=? order by tag"_s;
    QCOMPARE(strings(list, {u"送货方式"_s}),
             (QStringList{u"公司配送"_s, u"第三方物流配送"_s, u"客户自提"_s}));
    QVERIFY(strings(list, {u"颜色"_s}).contains(u"红色"_s));
    QVERIFY(strings(list, {u"付款方式"_s}).contains(u"现金"_s));
    QVERIFY(strings(u"select fName from tUnits"_s).contains(u"个"_s));
}

// The editor inserts a note without state or flags: the lists must still see it as unprinted,
// not signed back, and every yes/no flag must answer "=0" rather than being NULL.
void TestSchema::newNoteDefaults()
{
    QSqlDatabase db = m_testDb.db().connection();
    QVERIFY(db.transaction());
    // The guard rolls back even when a QVERIFY returns early, so note 901 never outlives this
    // slot.
    const auto rollback = qScopeGuard([&db] { db.rollback(); });

    // Only three columns are given; every value checked below must come from a column default.
    QSqlQuery insert = run(u"insert into tsellout (fID, fNO, fkhbh) values (?, ?, ?)"_s,
                           {901, u"SH2024010001"_s, u"K001"_s});
    VERIFY_ACTIVE(insert);

    QSqlQuery query = run(u"select Fstate, fpostingflag, fOutType, fOutDepot, id from tsellout "
                          u"where fID=?"_s, {901});
    VERIFY_ACTIVE(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), u"未打印"_s);
    QCOMPARE(query.value(1).toInt(), 0);
    QCOMPARE(query.value(2).toString(), u"1"_s);
    QCOMPARE(query.value(3).toInt(), 31);
    // The row id is filled although the insert never names it.
    QVERIFY(!query.value(4).isNull());

    // A count of 1 needs every flag to be 0; a NULL flag would fail, because NULL = 0 is not true
    // in SQL.
    QCOMPARE(strings(u"select count(*) from tsellout where fID=? and fSubmitFlag=0 and "
                     u"fCancelFlag=0 and fBeCancel=0 and fFinishFlag=0 and fisprint=0 and "
                     u"fisback=0 and FCHECK1=0"_s, {901}),
             QStringList{u"1"_s});
}

// The line view pairs a header with its lines through the note id, not the header's row id.
void TestSchema::lineViewJoinsOnNoteId()
{
    QSqlDatabase db = m_testDb.db().connection();
    QVERIFY(db.transaction());
    const auto rollback = qScopeGuard([&db] { db.rollback(); });

    // Note 902 carries its own fddh so the header's and the lines' values can be told apart in the
    // view.
    VERIFY_ACTIVE(run(u"insert into tsellout (fID, fNO, fkhbh, fddh) values (?, ?, ?, ?)"_s,
                      {902, u"SH2024010002"_s, u"K001"_s, u"HT-1"_s}));
    // Note 903 gets no lines; it must not appear in the view at all.
    VERIFY_ACTIVE(run(u"insert into tsellout (fID, fNO, fkhbh) values (?, ?, ?)"_s,
                      {903, u"SH2024010003"_s, u"K002"_s}));
    for (const QString &line : {u"L-1"_s, u"L-2"_s})
        VERIFY_ACTIVE(run(u"insert into tselloutsub (fID, fcode, fQty, fddh) values (?, ?, ?, ?)"_s,
                          {902, u"P001"_s, 2, line}));

    // Ordered by the line's key, so L-1 comes before L-2.
    QSqlQuery query = run(u"select fNO, fddh, sub_fddh, sub_fID from view_cpfh_mx "
                          u"order by sub_id"_s);
    VERIFY_ACTIVE(query);
    QStringList rows;
    while (query.next()) {
        rows << QStringList{query.value(0).toString(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toString()}
                    .join(u'|');
    }
    // Both rows show the header's HT-1 beside each line's own fddh and the note id 902, proving
    // the pair was joined on fID; note 903 yields no row.
    QCOMPARE(rows, (QStringList{u"SH2024010002|HT-1|L-1|902"_s, u"SH2024010002|HT-1|L-2|902"_s}));
}

// Windows append through "where id=0" and post rows without a key: the key column has to be
// the one the engine fills.
void TestSchema::appendedRowGetsKey_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");

    // Each row names the table, its key column, and a text column that can be set on its own.
    QTest::newRow("customer prices") << u"tproduct_customprice"_s << u"id"_s << u"fkhCODE"_s;
    QTest::newRow("statement scratch") << u"print_yjdtemp"_s << u"id"_s << u"fname"_s;
    QTest::newRow("system log") << u"tsyslog"_s << u"id1"_s << u"User_id"_s;
    QTest::newRow("note lines") << u"tselloutsub"_s << u"id"_s << u"fcode"_s;
    QTest::newRow("rights") << u"tuseraction"_s << u"fid"_s << u"fuserid"_s;
    QTest::newRow("operators") << u"tuser"_s << u"fid"_s << u"fcode"_s;
}

void TestSchema::appendedRowGetsKey()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, column);

    QSqlDatabase db = m_testDb.db().connection();
    QVERIFY(db.transaction());
    const auto rollback = qScopeGuard([&db] { db.rollback(); });

    // Table and column are substituted as identifiers; only the value is bound.
    VERIFY_ACTIVE(run(u"insert into %1 (%2) values (?)"_s.arg(table, column), {u"x"_s}));
    VERIFY_ACTIVE(run(u"insert into %1 (%2) values (?)"_s.arg(table, column), {u"y"_s}));
    // A NULL key would read back as an empty string, which the checks below reject.
    const QStringList keys = strings(u"select %1 from %2 where %3 in ('x', 'y')"_s
                                         .arg(key, table, column));
    QCOMPARE(keys.size(), 2);
    QVERIFY(!keys.at(0).isEmpty());
    QVERIFY(!keys.at(1).isEmpty());
    // Distinct keys show the engine assigns a new value per row rather than a constant default.
    QVERIFY(keys.at(0) != keys.at(1));
}

// The busiest lookups compare the right-trimmed column; each must be answered by an index.
void TestSchema::lookupUsesIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("values");

    // The number after each statement is how many placeholders it holds.
    QTest::newRow("note by number") << u"select * from tsellout where rtrim(fNO)=?"_s << 1;
    QTest::newRow("note by id") << u"select * from tsellout where fID=?"_s << 1;
    QTest::newRow("notes by date")
        << u"select * from tsellout where substr(fDate,1,10)>=? and substr(fDate,1,10)<=?"_s << 2;
    QTest::newRow("notes by customer name") << u"select * from tsellout where rtrim(fkhmc)=?"_s << 1;
    QTest::newRow("lines of a note") << u"select * from tselloutsub where fID=?"_s << 1;
    QTest::newRow("product by code") << u"select * from tproduct where rtrim(fCode)=?"_s << 1;
    QTest::newRow("customer by name") << u"select * from tcustomer where rtrim(fName)=?"_s << 1;
    QTest::newRow("operator by code") << u"select * from tuser where rtrim(fcode)=?"_s << 1;
    QTest::newRow("right of an operator")
        << u"select fid from tuseraction where rtrim(fuserid)=? and rtrim(ffunctionname)=?"_s << 2;
}

void TestSchema::lookupUsesIndex()
{
    QFETCH(QString, sql);
    QFETCH(int, values);

    // "x_" is matched as a substring, so both ix_ and ux_ index names satisfy it.
    if (shd::TestDatabase::onServer()) {
        // Any index of ours (ix_…, or a unique ux_… that answers the same lookup).
        QString text;
        QVERIFY2(m_testDb.usesIndex(sql, u"x_"_s, &text), qPrintable(text));
        return;
    }
    // QVariantList(values, "x") builds that many copies of "x", one per placeholder, so the plan
    // is made for a bound statement.
    QSqlQuery query = run(u"EXPLAIN QUERY PLAN "_s + sql, QVariantList(values, u"x"_s));
    VERIFY_ACTIVE(query);
    QStringList plan;
    while (query.next())
        plan << query.record().value(u"detail"_s).toString();
    const QString text = plan.join(u"; "_s);
    // The plan must name an index and contain no SCAN step; an empty plan fails as well, so a
    // statement that did not run cannot pass.
    QVERIFY2(!plan.isEmpty() && !text.contains(u"SCAN"_s) && text.contains(u"INDEX"_s), qPrintable(text));
}

void TestSchema::createFailsOnUnwritablePath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A plain file where the folder should be: nothing can create the database below it.
    QFile blocker(dir.filePath(u"blocker"_s));
    // Opening for writing creates an empty file where the folder would have to be.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QString error;
    // The path runs through the file, so no folder can be made for the database and creation must
    // report failure.
    QVERIFY(!shd::Database::createDelivered(dir.filePath(u"blocker/Delivery.pmc"_s), &error));
    // Failure must come with a message, not only a false result.
    QVERIFY(!error.isEmpty());
}

// A row is written back by its key: every table has one of its own.
void TestSchema::everyTableHasAKey()
{
    // schema_version is excluded on both engines; the embedded query also skips the engine's own
    // sqlite_ tables.
    const QStringList tables =
        shd::TestDatabase::onServer()
            ? strings(u"select table_name from information_schema.tables where table_schema=current_schema() "
                      "and table_type='BASE TABLE' and table_name <> 'schema_version' order by 1"_s)
            : strings(u"select name from sqlite_master where type='table' "
                      "and name not like 'sqlite_%' and name <> 'schema_version' order by name"_s);
    // Guards against a catalogue query that finds nothing, which would let the loop pass with no
    // table checked.
    QVERIFY(tables.size() > 20);
    QStringList without;
    for (const QString &table : tables) {
        int keys = 0;
        for (const auto &c : shd::SqlDialect::columns(m_testDb.db().connection(), table))
            keys += c.isKey ? 1 : 0;
        // Exactly one key column is required; a table with none or with a two-column key is
        // listed.
        if (keys != 1)
            without << table;
    }
    QVERIFY2(without.isEmpty(), qPrintable(without.join(u' ')));
}

// A database made before the keys existed: its rows keep their content and their rowid as key.
void TestSchema::migrationKeepsRowsUnderTheirRowId()
{
    SHD_SKIP_ON_SERVER("a database of the embedded engine's first version");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Delivery.pmc"_s);
    QString error;
    // The freshly created file is expected to be at version 1, which the raw check below confirms
    // before any migration runs.
    QVERIFY2(shd::Database::createDelivered(file, &error), qPrintable(error));
    QStringList before;
    {
        // A named connection so it does not disturb the default one; the inner block ends its
        // queries before removeDatabase is called.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"v1"_s);
        raw.setDatabaseName(file);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(u"select max(version) from schema_version"_s) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // Deleting rowid 2 leaves a gap that the migrated keys must preserve rather than renumber.
        QVERIFY(q.exec(u"delete from tUnits where rowid=2"_s));
        QVERIFY(q.exec(u"insert into tBOM (fParentID, fPartID, fQty) values (7, 8, 2.5)"_s));
        // Records each row as "rowid:name" so content and key are compared together after
        // migration.
        QVERIFY(q.exec(u"select rowid || ':' || fName from tUnits order by rowid"_s));
        while (q.next())
            before << q.value(0).toString();
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"v1"_s);

    shd::Database db;
    // Opening through shd::Database runs the migrations, lifting the schema to version 3 or later.
    QVERIFY2(db.open(file, &error), qPrintable(error));
    QVERIFY(db.schemaVersion() >= 3);
    QSqlQuery q(db.connection());
    QStringList after;
    QVERIFY(q.exec(u"select fRowID || ':' || fName from tUnits order by fRowID"_s));
    while (q.next())
        after << q.value(0).toString();
    // Identical lists mean each row kept its name under a key equal to its old rowid, gap
    // included.
    QCOMPARE(after, before);
    QVERIFY(q.exec(u"select fParentID, fPartID, fQty from tBOM"_s) && q.next());
    QCOMPARE(q.value(2).toDouble(), 2.5);
    // A new row never takes the number of a deleted one.
    QVERIFY(q.exec(u"select max(fRowID) from tUnits"_s) && q.next());
    const int newest = q.value(0).toInt();
    QVERIFY(q.exec(u"delete from tUnits where fRowID=%1"_s.arg(newest)));
    QVERIFY(q.exec(u"insert into tUnits (fName) values ('新')"_s));
    // After the highest key is deleted, the next insert still gets a larger one, so keys are not
    // reused.
    QVERIFY(q.lastInsertId().toInt() > newest);
    // The migrated file must also carry the index on tBOM's parent id.
    QVERIFY(q.exec(u"explain query plan select * from tBOM where fParentID=1"_s) && q.next());
    QVERIFY2(q.value(3).toString().contains(u"ix_tbom_fparentid"_s), qPrintable(q.value(3).toString()));
}

// Prices and quantities keep four places on both engines, amounts two; a new template is a
// delivery-note template unless it says otherwise.
void TestSchema::pricesKeepFourPlaces()
{
    // Returns the declared type text; a missing column gives an empty string, so the compare shows
    // what was found.
    const auto typeOf = [this](const QString &table, const QString &column) {
        const QString t = shd::TestDatabase::onServer() ? table.toLower() : table;
        for (const auto &c : shd::SqlDialect::columns(m_testDb.db().connection(), t)) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.declaredType;
        }
        return QString();
    };
    QCOMPARE(typeOf(u"tselloutsub"_s, u"fUnitPrice"_s), u"DECIMAL(12,4)"_s);
    QCOMPARE(typeOf(u"tselloutsub"_s, u"fQty"_s), u"DECIMAL(12,4)"_s);
    QCOMPARE(typeOf(u"tselloutsub"_s, u"fMoney"_s), u"DECIMAL(18,2)"_s);
    QCOMPARE(typeOf(u"tproduct_customprice"_s, u"funitprice"_s), u"DECIMAL(18,4)"_s);

    // fID=-1 opens no rows but gives the dataset the table's columns, so a row can be appended and
    // edited.
    shd::Dataset lines(&m_testDb.db());
    lines.setSql(u"select * from tselloutsub where fID=-1"_s);
    QVERIFY(lines.open());
    QVERIFY(lines.append());
    // Values are set from text, as an editor would enter them; four decimal places must survive
    // unchanged.
    QVERIFY(lines.setValue(u"fUnitPrice"_s, u"12.3456"_s));
    QVERIFY(lines.setValue(u"fQty"_s, u"1.125"_s));
    QCOMPARE(lines.value(u"fUnitPrice"_s).toDouble(), 12.3456);
    QCOMPARE(lines.value(u"fQty"_s).toDouble(), 1.125);
    // An amount a double cannot hold to the cent is refused, not stored changed.
    QString why;
    // The refused value must leave a reason, checked below to contain "13".
    QVERIFY(!lines.setValue(u"fMoney"_s, u"12345678901234.5"_s, &why));
    QVERIFY2(why.contains(u"13"_s), qPrintable(why));
    // Cancel drops the appended row; nothing is written to the table.
    lines.cancel();

    // The template is inserted without fSign, so the value read back comes from the column
    // default.
    QVERIFY(run(u"insert into treportfile (fName) values ('新模板')"_s).isActive());
    QCOMPARE(strings(u"select fSign from treportfile where fName='新模板'"_s), QStringList{u"送货单"_s});
}

// A database of the embedded engine's first version: its lines keep their keys and values, no
// deleted key is given out again, the line view and its index work, and templates without a
// bill kind are the delivery note's.
void TestSchema::fourPlacesMigrationKeepsLinesAndKeys()
{
    SHD_SKIP_ON_SERVER("a database of the embedded engine's first version");
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Delivery.pmc"_s);
    QString error;
    QVERIFY2(shd::Database::createDelivered(file, &error), qPrintable(error));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"v1"_s);
        raw.setDatabaseName(file);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        // Three lines get ids 1 to 3, then id 3 is deleted, leaving the highest used key deleted.
        QVERIFY(q.exec(u"insert into tsellout (fID, fNO) values (5, 'SH1')"_s));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(q.exec(u"insert into tselloutsub (fID, FNAME, fQty, fUnitPrice, fMoney) values (5, '钉子%1', 2, 1.5, 3)"_s.arg(i)));
        QVERIFY(q.exec(u"delete from tselloutsub where id=3"_s));
        QVERIFY(q.exec(u"insert into tproduct_customprice (fkhNAME, fname, funitprice) values ('甲', '钉子', 12.5)"_s));
        // A template saved without a bill kind, as a first-version file would hold it.
        QVERIFY(q.exec(u"insert into treportfile (fName, fisdefault) values ('自制', -1)"_s));
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"v1"_s);

    shd::Database db;
    QVERIFY2(db.open(file, &error), qPrintable(error));
    QSqlQuery q(db.connection());
    QVERIFY(q.exec(u"select group_concat(id || ':' || FNAME || ':' || fQty || ':' || fUnitPrice, ' ') from tselloutsub"_s)
            && q.next());
    // Only ids 1 and 2 remain, with their names, quantities and prices unchanged by migration.
    QCOMPARE(q.value(0).toString(), u"1:钉子1:2:1.5 2:钉子2:2:1.5"_s);
    QVERIFY(q.exec(u"insert into tselloutsub (fID, FNAME, fUnitPrice) values (5, '新', 12.3456)"_s));
    // The new line gets 4, not the deleted 3.
    QCOMPARE(q.lastInsertId().toInt(), 4);
    // Three lines, two old and the new one, giving 1.5 + 1.5 + 12.3456 = 15.3456, which also shows
    // the new price kept four places through the view.
    QVERIFY(q.exec(u"select count(*), sum(fUnitPrice) from view_cpfh_mx where fNO='SH1'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QCOMPARE(q.value(1).toDouble(), 15.3456);
    // The customer price stored before migration is still found by its value.
    QVERIFY(q.exec(u"select count(*) from tproduct_customprice where funitprice=12.5"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    // The migration gave the template without a bill kind the same fSign a new template gets by
    // default.
    QVERIFY(q.exec(u"select fSign from treportfile where fName='自制'"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"送货单"_s);
    QVERIFY(q.exec(u"explain query plan select * from tselloutsub where fID=5"_s) && q.next());
    QVERIFY2(q.value(3).toString().contains(u"ix_tselloutsub_fid"_s), qPrintable(q.value(3).toString()));
    // The trimmed lookup by customer name must also be served by an index after migration.
    QVERIFY(q.exec(u"explain query plan select * from tproduct_customprice where rtrim(fkhNAME)='甲'"_s) && q.next());
    QVERIFY2(q.value(3).toString().contains(u"ix_customprice_khname"_s), qPrintable(q.value(3).toString()));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
