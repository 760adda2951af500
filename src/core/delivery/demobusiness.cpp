/*
 * Fills an empty database with a reproducible demo business drawn from one seeded Mersenne
 * Twister. Areas, product types, products, units, customers, salesmen and vehicles go in under one
 * transaction; the notes and their lines follow in transactions of 20000 notes; the month
 * counters, the bill type's counters and the customers' last prices come last. DemoRowWriter
 * collects row values and sends them as multi-row prepared inserts, so fill flushes each writer
 * before it commits the transaction those rows belong to. Every random draw comes from the same
 * generator in a fixed order, so adding, removing or reordering a draw changes everything written
 * after it for a given seed.
 */
#include "demobusiness.h"

#include "data/database.h"
#include "data/decimal.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// Rows of one table written by multi-row inserts, many rows a statement.
class DemoRowWriter
{
public:
    // The full statement of rowsPerStatement rows is prepared once and reused for every full
    // batch; for the notes (31 columns, 40 rows) that is 1240 placeholders. Each row passed to add
    // must carry exactly one value per column, in the columns' order, or the batches go out of
    // step.
    DemoRowWriter(Database &db, const QString &table, const QStringList &columns, int rowsPerStatement)
        : m_db(db)
        , m_table(table)
        , m_columns(columns)
        , m_rowsPer(rowsPerStatement)
        , m_full(db.connection())
    {
        m_full.prepare(statement(m_rowsPer));
    }
    // The row's values are appended, and the statement runs only once rowsPer × columns values are
    // pending; until then success is reported without touching the database.
    bool add(const QVariantList &row, QString *error)
    {
        m_pending += row;
        if (m_pending.size() < m_rowsPer * m_columns.size())
            return true;
        return run(m_full, error);
    }
    // The rows left after the last full batch go out in a statement built for just that many rows:
    // 7 pending rows of 9 columns are 63 values and a seven-row insert.
    bool flush(QString *error)
    {
        if (m_pending.isEmpty())
            return true;
        QSqlQuery rest(m_db.connection());
        rest.prepare(statement(int(m_pending.size() / m_columns.size())));
        return run(rest, error);
    }

private:
    // For columns a,b and rows 2 this gives "insert into t (a,b) values (?,?),(?,?)".
    QString statement(int rows) const
    {
        const QString one = u'(' + QStringList(m_columns.size(), u"?"_s).join(u',') + u')';
        return u"insert into %1 (%2) values "_s.arg(m_table, m_columns.join(u',')) + QStringList(rows, one).join(u',');
    }
    // Values are bound by position and the pending list is cleared before executing, so after a
    // failed statement its rows are dropped and only the error text is reported.
    bool run(QSqlQuery &q, QString *error)
    {
        for (int i = 0; i < m_pending.size(); ++i)
            q.bindValue(i, m_pending.at(i));
        m_pending.clear();
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    }

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    int m_rowsPer;
    QSqlQuery m_full;
    QVariantList m_pending;
};

// The 16 cities are shared out in order over the 4 regions, four each, and the same index also
// gives a customer's name prefix and area.
const QStringList kDemoCities = {u"上海"_s, u"杭州"_s, u"苏州"_s, u"南京"_s, u"宁波"_s, u"无锡"_s, u"合肥"_s, u"广州"_s,
                                 u"深圳"_s, u"东莞"_s, u"佛山"_s, u"厦门"_s, u"福州"_s, u"北京"_s, u"天津"_s, u"济南"_s};
const QStringList kDemoRegions = {u"华东"_s, u"华南"_s, u"华北"_s, u"华中"_s};
const QStringList kDemoBrands = {u"华联"_s, u"永辉"_s, u"百佳"_s, u"家乐"_s, u"金源"_s, u"鸿运"_s, u"新华"_s, u"长城"_s,
                                 u"东方"_s, u"利民"_s, u"丰达"_s, u"顺发"_s, u"宏图"_s, u"恒信"_s, u"万家"_s, u"天润"_s};
// The empty kind makes a customer whose name is the beginning of another's ("华联" and "华联超市").
const QStringList kDemoKinds = {QString(), u"超市"_s, u"五金店"_s, u"建材行"_s, u"便利店"_s, u"商行"_s, u"酒店"_s, u"工程部"_s};
// Surnames and given names serve both the customers' contacts and the eight salesmen.
const QStringList kDemoSurnames = {u"张"_s, u"王"_s, u"李"_s, u"赵"_s, u"陈"_s, u"刘"_s, u"杨"_s, u"黄"_s, u"周"_s, u"吴"_s};
const QStringList kDemoGiven = {u"伟"_s, u"芳"_s, u"娜"_s, u"敏"_s, u"静"_s, u"强"_s, u"磊"_s, u"军"_s, u"洋"_s, u"勇"_s};
const QStringList kDemoPlates = {u"沪A"_s, u"沪B"_s, u"浙A"_s, u"苏E"_s, u"粤B"_s};

// Each good of a type is paired with each of its specs to make one product in the type's unit,
// priced from basePrice.
struct DemoType
{
    QString code;
    QString name;
    QStringList goods;
    QStringList specs;
    QString units;
    double basePrice;
};

// Built on first use: 6·4 + 4·4 + 5·4 + 5·4 + 5·3 = 95 typed products.
const QList<DemoType> &demoTypes()
{
    static const QList<DemoType> types = {
        {u"001001"_s, u"五金"_s, {u"螺丝"_s, u"螺母"_s, u"合页"_s, u"拉手"_s, u"膨胀螺栓"_s, u"铁钉"_s},
         {u"M6"_s, u"M8"_s, u"M10"_s, u"M12"_s}, u"盒"_s, 12.5},
        {u"001002"_s, u"管材"_s, {u"镀锌管"_s, u"PVC管"_s, u"PPR管"_s, u"不锈钢管"_s},
         {u"DN15"_s, u"DN20"_s, u"DN25"_s, u"DN32"_s}, u"根"_s, 28.0},
        {u"001003"_s, u"电工"_s, {u"电线"_s, u"开关"_s, u"插座"_s, u"灯管"_s, u"配电箱"_s},
         {u"1.5平方"_s, u"2.5平方"_s, u"4平方"_s, u"86型"_s}, u"个"_s, 18.0},
        {u"001004"_s, u"建材"_s, {u"水泥"_s, u"石膏板"_s, u"瓷砖"_s, u"防水涂料"_s, u"腻子粉"_s},
         {u"25kg"_s, u"50kg"_s, u"600x600"_s, u"800x800"_s}, u"袋"_s, 35.0},
        {u"001005"_s, u"日用"_s, {u"纸巾"_s, u"洗洁精"_s, u"垃圾袋"_s, u"拖把"_s, u"水桶"_s},
         {u"小号"_s, u"中号"_s, u"大号"_s}, u"箱"_s, 22.0},
    };
    return types;
}

struct DemoProduct
{
    QString code, name, typeCode, units;
    // A QVariant so the two fee products can store a null spec.
    QVariant spec;
    double price;
};

struct DemoCustomer
{
    QString code, name, fullName, contact, phone, address;
    // Indexes into fill's product list; the same index may be drawn twice, which makes that
    // product likelier on the customer's lines.
    QList<int> favourites; ///< products this customer buys
    // Between 0.9 and 1.1: scales the customer's prices against the product's list price.
    double priceFactor;
};

// A null QVariant typed as QString, bound wherever a column is left empty.
QVariant demoNull()
{
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

DemoBusiness::DemoBusiness(Database &db)
    : m_db(db)
{
}

bool DemoBusiness::fill(const Options &o, const std::function<void(qint64, qint64)> &progress, QString *error,
                        bool *refused)
{
    *refused = false;
    // The counters are reset so the getters report this run only; after a failure they keep what
    // had been counted up to that point.
    m_notes = m_lines = 0;
    m_customers = m_products = 0;
    {
        QSqlQuery q(m_db.connection());
        // The five counts are summed in a single query, so a row in any of the five tables refuses
        // the fill before anything is written.
        if (!q.exec(u"select (select count(*) from tsellout) + (select count(*) from tselloutsub) "
                    "+ (select count(*) from tcustomer) + (select count(*) from tproduct) + (select count(*) from tbillcounter)"_s)
            || !q.next()) {
            *error = q.lastError().text();
            return false;
        }
        if (q.value(0).toLongLong() > 0) {
            *refused = true;
            *error = u"数据库中已有送货单、客户或产品：演示数据只写入空的数据库"_s;
            return false;
        }
    }
    // pick(n) is uniform over 0…n−1 and needs n ≥ 1; chance(p) is true with probability p.
    std::mt19937 rng(o.seed);
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

    // These defaults stand when there is no company row or no user with code 001.
    QString tag = u"SH"_s, maker = u"admin"_s;
    {
        QSqlQuery q(m_db.connection());
        if (q.exec(u"select fXstag from tCompanyInfo order by id limit 1"_s) && q.next())
            tag = q.value(0).toString().trimmed();
        // The first result is released before the same query object runs the second statement.
        q.finish();
        if (q.exec(u"select fname from tuser where rtrim(fcode)='001'"_s) && q.next())
            maker = q.value(0).toString().trimmed();
    }

    Transaction master(m_db);
    if (!master.isValid()) {
        *error = m_db.lastError().text();
        return false;
    }
    QSqlQuery q(m_db.connection());
    // Each call prepares afresh and binds its values in order; on failure the query's error text
    // goes to *error.
    const auto exec = [&](const QString &sql, const QVariantList &values) {
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    };

    // Regions under the root, with their cities.
    QList<QPair<qint64, QString>> cityAreas; // area id, code
    // Region codes are 001001…001004 under the root area, whose id is 1 and code 001.
    for (int r = 0; r < kDemoRegions.size(); ++r) {
        const QString code = u"001%1"_s.arg(r + 1, 3, 10, QLatin1Char('0'));
        if (!exec(u"insert into tArea (fParentID, fCode, fName, fParentCode) values (1, ?, ?, '001')"_s,
                  {code, kDemoRegions.at(r)}))
            return false;
    }
    for (int c = 0; c < kDemoCities.size(); ++c) {
        // Integer division gives cities 0–3 region 0, 4–7 region 1 and so on: city 5 gets region
        // 1, parent 001002 and code 001002006.
        const int region = c * kDemoRegions.size() / kDemoCities.size();
        const QString parent = u"001%1"_s.arg(region + 1, 3, 10, QLatin1Char('0'));
        const QString code = parent + u"%1"_s.arg(c + 1, 3, 10, QLatin1Char('0'));
        if (!exec(u"insert into tArea (fParentID, fCode, fName, fParentCode) "
                  "values ((select fID from tArea where fCode=?), ?, ?, ?)"_s,
                  {parent, code, kDemoCities.at(c), parent}))
            return false;
        // The new city's id is read back so each customer can store both the id and the code of
        // its area.
        QSqlQuery id(m_db.connection());
        id.prepare(u"select fID from tArea where fCode=?"_s);
        id.addBindValue(code);
        if (!id.exec() || !id.next()) {
            *error = id.lastError().text();
            return false;
        }
        cityAreas.append({id.value(0).toLongLong(), code});
    }

    // Product types and products; two products have no type (old data).
    QList<DemoProduct> products;
    for (const DemoType &t : demoTypes()) {
        if (!exec(u"insert into tProductType (fParentID, fCode, fName, fParentCode) values (1, ?, ?, '001')"_s,
                  {t.code, t.name}))
            return false;
        for (int g = 0; g < t.goods.size(); ++g) {
            for (int s = 0; s < t.specs.size(); ++s) {
                DemoProduct p;
                p.code = u"P%1"_s.arg(products.size() + 1, 4, 10, QLatin1Char('0'));
                p.name = t.goods.at(g);
                p.spec = t.specs.at(s);
                p.typeCode = t.code;
                p.units = t.units;
                // Price grows with the good's and the spec's position: in 五金 the third good with
                // the first spec is 12.5 × (0.6 + 0.5) = 13.75.
                p.price = dec::round(t.basePrice * (0.6 + 0.25 * g + 0.3 * s), 2);
                products.append(p);
            }
        }
    }
    // The two fee products are kept last, at indexes size−2 and size−1; the customers' favourites
    // rely on that.
    products.append({u"P9001"_s, u"包装费"_s, QString(), u"次"_s, demoNull(), 5.0});
    products.append({u"P9002"_s, u"运费"_s, QString(), u"趟"_s, demoNull(), 50.0});
    for (const DemoProduct &p : std::as_const(products)) {
        // Without a type, NULL is bound both to the type-id subquery and to fTypeCode.
        const QVariant type = p.typeCode.isEmpty() ? demoNull() : QVariant(p.typeCode);
        if (!exec(u"insert into tproduct (fTypeID, fTypeCode, fCode, fName, fSpec, fUnitsName, fWholePrice, fRetailPrice) "
                  "values ((select fID from tProductType where fCode=?), ?, ?, ?, ?, ?, ?, ?)"_s,
                  {type, type, p.code, p.name, p.spec, p.units, p.price, dec::round(p.price * 1.2, 2)}))
            return false;
    }
    m_products = int(products.size());
    // Each unit is deleted before it is inserted, so it ends up listed once whatever tUnits
    // already held.
    for (const QString &u : {u"盒"_s, u"根"_s, u"个"_s, u"袋"_s, u"箱"_s, u"次"_s, u"趟"_s}) {
        if (!exec(u"delete from tUnits where rtrim(fName)=?"_s, {u})
            || !exec(u"insert into tUnits (fName) values (?)"_s, {u}))
            return false;
    }

    // Customers: one per 500 notes, at least 30; each buys from a few dozen products.
    QList<DemoCustomer> customers;
    // One customer per 500 notes, kept between 30 and 3000: 20000 notes give 40, and anything
    // below 15000 gives 30.
    const int customerCount = qBound(30, o.notes / 500, 3000);
    QSet<QString> names;
    // i keeps counting over skipped duplicate names, so it can run past the customer count.
    for (int i = 0; customers.size() < customerCount; ++i) {
        const QString city = kDemoCities.at(i % kDemoCities.size());
        const QString brand = kDemoBrands.at((i / kDemoCities.size()) % kDemoBrands.size());
        // City varies fastest, then brand, then kind; after 16·16·8 = 2048 names a round suffix
        // starting at "2分店" keeps names new.
        const QString kind = kDemoKinds.at((i / (kDemoCities.size() * kDemoBrands.size())) % kDemoKinds.size());
        const int round = i / (kDemoCities.size() * kDemoBrands.size() * kDemoKinds.size());
        QString name = brand + kind + (round > 0 ? u"%1分店"_s.arg(round + 1) : QString());
        // Only every third name gets its city prefix: i=0 gives 上海华联, i=1 gives 华联, i=2 gives 华联
        // again and is skipped, i=3 gives 南京华联.
        if (i % 3 == 0)
            name = city + name;
        if (names.contains(name))
            continue;
        names.insert(name);
        DemoCustomer c;
        // Codes count stored customers, not i, so they run K00001, K00002… without gaps.
        c.code = u"K%1"_s.arg(customers.size() + 1, 5, 10, QLatin1Char('0'));
        c.name = name;
        // The full name always begins with the city; a name already carrying it is not prefixed
        // twice.
        c.fullName = (name.startsWith(city) ? name : city + name) + u"有限公司"_s;
        c.contact = kDemoSurnames.at(pick(kDemoSurnames.size())) + kDemoGiven.at(pick(kDemoGiven.size()));
        c.phone = u"13%1"_s.arg(std::uniform_int_distribution<qint64>(100000000, 999999999)(rng));
        c.address = city + u"市%1路%2号"_s.arg(kDemoBrands.at(pick(kDemoBrands.size()))).arg(pick(300) + 1);
        // Between 8 and 31 picks, drawn from every product except the last two fees.
        const int favourites = 8 + pick(24);
        for (int f = 0; f < favourites; ++f)
            c.favourites.append(pick(int(products.size()) - 2));
        // 30 % of customers also buy one of the two fee products (size−1 or size−2).
        if (chance(0.3))
            c.favourites.append(int(products.size()) - 1 - pick(2)); // fees, products without a type
        c.priceFactor = 0.9 + 0.2 * std::uniform_real_distribution<double>(0, 1)(rng);
        // Same index as the city in the name, so the customer's area matches its city.
        const auto &area = cityAreas.at(i % cityAreas.size());
        if (!exec(u"insert into tcustomer (fCode, fName, fFullName, fAreaID, fAreaCode, fAddress, fTel, fRelation, fStatus) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, -1)"_s,
                  {c.code, c.name, c.fullName, area.first, area.second, c.address, c.phone, c.contact}))
            return false;
        customers.append(c);
    }
    m_customers = int(customers.size());

    QStringList salesmen;
    // Eight salesmen, coded Y01…Y08; salesman s gets surname s and given name (3s mod 10).
    for (int s = 0; s < 8; ++s) {
        const QString name = kDemoSurnames.at(s) + kDemoGiven.at((s * 3) % kDemoGiven.size());
        salesmen << name;
        if (!exec(u"insert into tseller (fcode, fname) values (?, ?)"_s, {u"Y%1"_s.arg(s + 1, 2, 10, QLatin1Char('0')), name}))
            return false;
    }
    QStringList vehicles;
    for (int v = 0; v < 10; ++v) {
        // The product and the modulo bind before the sum, so the number is 10000 plus something
        // below 90000, always five digits: v=0 gives 沪A17919.
        const QString plate = kDemoPlates.at(v % kDemoPlates.size()) + u"%1"_s.arg(10000 + 7919 * (v + 1) % 90000);
        vehicles << plate;
        if (!exec(u"insert into trefcode (domain_no, low_value, tag) values ('送货车号', ?, ?)"_s, {plate, v + 1}))
            return false;
    }
    const QStringList sendTypes = {u"公司配送"_s, u"第三方物流配送"_s, u"客户自提"_s};
    const QStringList payModes = {u"现金"_s, u"月结"_s, u"转账"_s};
    // The master data is committed on its own, so a later failure leaves it in place and a second
    // fill is then refused by the emptiness check.
    if (!master.commit()) {
        *error = m_db.lastError().text();
        return false;
    }

    // The notes' days, oldest first, so that ids and numbers grow with the date as they would.
    const QDate lastDay = o.lastDay.isValid() ? o.lastDay : QDate::currentDate();
    // years below 1 count as 1; span counts both end days, so each day in the range can be drawn.
    const QDate firstDay = lastDay.addYears(-qMax(1, o.years)).addDays(1);
    const qint64 span = firstDay.daysTo(lastDay) + 1;
    QList<qint64> dayOffsets(o.notes);
    for (qint64 &d : dayOffsets)
        d = std::uniform_int_distribution<qint64>(0, span - 1)(rng);
    // Sorting makes the n-th note the n-th oldest, so ids, monthly numbers and hand numbers rise
    // with the date.
    std::sort(dayOffsets.begin(), dayOffsets.end());

    qint64 firstId = 0;
    {
        QSqlQuery f(m_db.connection());
        // Ids continue after bill type 2's stored counter, or start from 0 when the row or the
        // value is missing.
        if (f.exec(u"select coalesce(finnumber,0) from tbilltype where fID=2"_s) && f.next())
            firstId = f.value(0).toLongLong();
    }
    // 31 columns, 40 rows per insert; the row built further down must list its values in exactly
    // this order.
    DemoRowWriter notes(m_db, u"tsellout"_s,
                        {u"fID"_s, u"fNO"_s, u"fHandWorkNO"_s, u"fkhbh"_s, u"fkhmc"_s, u"flxr"_s, u"flxdh"_s, u"flxdz"_s,
                         u"fDate"_s, u"fMaker"_s, u"fSubmitFlag"_s, u"fSubmitDate"_s, u"fSubmitUser"_s,
                         u"fCancelFlag"_s, u"fCancelDate"_s, u"fCancelUser"_s, u"fBeCancel"_s, u"fseller"_s,
                         u"fsellercode"_s, u"fShch"_s, u"fddh"_s, u"fRemarks"_s, u"fisprint"_s, u"fisback"_s,
                         u"Fstate"_s, u"famountmoney"_s, u"fpaymode"_s, u"Fsendtype"_s, u"fpostingflag"_s,
                         u"fpostinguser"_s, u"fpostingdate"_s},
                        40);
    DemoRowWriter lines(m_db, u"tselloutsub"_s,
                        {u"fID"_s, u"fcode"_s, u"FNAME"_s, u"FSPEC"_s, u"FUNITS"_s, u"fQty"_s, u"fUnitPrice"_s,
                         u"fMoney"_s, u"fnotes"_s},
                        100);
    // Every note takes its month's next number; the final values become the tbillcounter rows.
    QHash<QString, int> monthCounter;           // yyyy-MM → last number
    QHash<QString, int> handCounter;            // customer code + yyMM → count
    QHash<QPair<int, int>, double> lastPrice;   // customer, product → last price paid
    // Notes per transaction; progress is reported at the same points.
    const qint64 batch = 20000;
    std::unique_ptr<Transaction> tx;
    for (int n = 0; n < o.notes; ++n) {
        // A transaction is opened lazily at the start of each batch and dropped after its commit.
        if (!tx) {
            tx = std::make_unique<Transaction>(m_db);
            if (!tx->isValid()) {
                *error = m_db.lastError().text();
                return false;
            }
        }
        const QDate day = firstDay.addDays(dayOffsets.at(n));
        const qint64 age = day.daysTo(lastDay);
        // A few customers buy much more than the rest.
        const int ci = chance(0.4) ? pick(qMax(1, int(customers.size()) / 10)) : pick(int(customers.size()));
        const DemoCustomer &c = customers.at(ci);
        const QString month = day.toString(u"yyyy-MM"_s);
        const int number = ++monthCounter[month];
        // The third note of a month with tag SH is SH, then yyyyMM, then 0003.
        const QString no = tag + day.toString(u"yyyyMM"_s) + u"%1"_s.arg(number, 4, 10, QLatin1Char('0'));
        const QString handKey = c.code + day.toString(u"yyMM"_s);
        // The per-customer, per-month counter gives hand numbers such as the full name, yyMM and
        // 0001 for the customer's first note that month.
        const QString hand = c.fullName + day.toString(u"yyMM"_s) + u"%1"_s.arg(++handCounter[handKey], 4, 10, QLatin1Char('0'));
        const qint64 id = firstId + n + 1;

        qint64 totalCents = 0;
        // 1 to 9 lines, two draws added so middle counts are likelier.
        const int lineCount = 1 + pick(5) + pick(5);
        for (int l = 0; l < lineCount; ++l) {
            const int pi = c.favourites.at(pick(int(c.favourites.size())));
            const DemoProduct &p = products.at(pi);
            // operator[] creates the pair's entry at 0 on first use, so a price of 0 marks a pair
            // not yet priced; later notes keep that price except for a 5 % re-price.
            double &price = lastPrice[{ci, pi}];
            if (price == 0 || chance(0.05))
                price = dec::round(p.price * c.priceFactor * (0.95 + 0.1 * std::uniform_real_distribution<double>(0, 1)(rng)), 2);
            // Quantities are 1–60, 20 % with a half added, and 3 % divided by 8 and rounded to 4
            // places.
            double qty = 1 + pick(60);
            if (chance(0.2))
                qty += 0.5;
            if (chance(0.03))
                qty = dec::round(qty / 8.0, 4);
            // The amount is kept in whole cents (empty results count as 0) and summed as integers,
            // so the note's total always equals the sum of its line amounts.
            const qint64 cents = dec::multiplyUnits(qty, price, 2).value_or(0);
            totalCents += cents;
            // Old data: a product name now and then stored with trailing blanks.
            const QString name = chance(0.02) ? p.name + u"  "_s : p.name;
            if (!lines.add({id, p.code, name, p.spec, p.units, qty, price, dec::fromUnits(cents, 2),
                            chance(0.05) ? QVariant(u"加急"_s) : demoNull()},
                           error))
                return false;
            ++m_lines;
        }

        // The paper life of a note: recent ones are still out, old ones signed back; a few are
        // voided after their audit.
        QString state = u"已签回"_s;
        // The audit is drawn first: half of the notes older than 60 days, a tenth of newer ones; a
        // voided note is always also audited.
        bool audited = chance(age > 60 ? 0.5 : 0.1), voided = false;
        if (chance(0.03)) {
            state = u"已作废"_s;
            audited = voided = true;
        } else if (age < 3 && chance(0.6)) {
            state = u"未打印"_s;
        } else if (age < 30 ? chance(0.5) : chance(0.05)) {
            state = u"已打印"_s;
        } else if (chance(0.01)) {
            state = u"未打印"_s;
        }
        // Only 已签回 counts as signed back; a voided note stays printed but unsigned and unposted.
        const bool printed = state != u"未打印"_s;
        const bool signedBack = state == u"已签回"_s;
        const QString dayText = day.toString(u"yyyy-MM-dd"_s);
        // The follow-up date lies 1–10 days after the note but never beyond lastDay, because age
        // caps the step.
        const QDate later = day.addDays(qMin<qint64>(age, 1 + pick(10)));
        const QVariant laterText = later.toString(u"yyyy-MM-dd"_s);
        // Salesman and their code both come from the customer's index, so a customer always has
        // the same salesman and code.
        const QString seller = salesmen.at(ci % salesmen.size());
        const bool hasSeller = !chance(0.1);
        QVariantList row = {
            id, no, hand, c.code,
            chance(0.03) ? c.name + u"   "_s : c.name, // stored with trailing blanks now and then
            c.contact, c.phone, c.address, dayText, maker,
            audited ? -1 : 0, audited ? laterText : demoNull(), audited ? QVariant(maker) : demoNull(),
            voided ? -1 : 0, voided ? laterText : demoNull(), voided ? QVariant(maker) : demoNull(), voided ? -1 : 0,
            hasSeller ? QVariant(seller) : demoNull(),
            hasSeller ? QVariant(u"Y%1"_s.arg(ci % salesmen.size() + 1, 2, 10, QLatin1Char('0'))) : demoNull(),
            chance(0.15) ? demoNull() : QVariant(vehicles.at(pick(int(vehicles.size())))),
            chance(0.6) ? demoNull() : QVariant(u"PO%1"_s.arg(day.toString(u"yyMMdd"_s) + QString::number(pick(900) + 100))),
            chance(0.1) ? QVariant(u"请于下午送达"_s) : demoNull(),
            printed ? -1 : 0, signedBack ? -1 : 0, state, dec::fromUnits(totalCents, 2),
            payModes.at(ci % payModes.size()), sendTypes.at(pick(int(sendTypes.size()))),
            signedBack ? 1 : 0, signedBack ? QVariant(maker) : demoNull(),
            signedBack ? QVariant(later.toString(u"yyyy-MM-dd"_s) + u" %1:%2:00"_s.arg(8 + pick(10), 2, 10, QLatin1Char('0'))
                                      .arg(pick(60), 2, 10, QLatin1Char('0')))
                       : demoNull(),
        };
        if (!notes.add(row, error))
            return false;
        ++m_notes;
        // Both writers are flushed before the commit so every row of the batch lands inside it;
        // the last note closes the final, possibly short batch.
        if (m_notes % batch == 0 || n + 1 == o.notes) {
            if (!notes.flush(error) || !lines.flush(error))
                return false;
            if (!tx->commit()) {
                *error = m_db.lastError().text();
                return false;
            }
            tx.reset();
            if (progress)
                progress(m_notes, o.notes);
        }
    }

    // The counters carry on after the last note; the customers' last prices are stored.
    Transaction closing(m_db);
    if (!closing.isValid()) {
        *error = m_db.lastError().text();
        return false;
    }
    QString lastMonth;
    // yyyy-MM keys compare as text in date order, so the greatest key is the newest month.
    for (auto it = monthCounter.cbegin(); it != monthCounter.cend(); ++it) {
        if (it.key() > lastMonth)
            lastMonth = it.key();
        if (!exec(u"insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (2, ?, ?)"_s, {it.key(), it.value()}))
            return false;
    }
    // finnumber becomes the last note's id and foutnumber the newest month's counter; with no
    // notes the date is NULL and the counter 0.
    if (!exec(u"update tbilltype set finnumber=?, foutnumber=?, fdate=? where fID=2"_s,
              {firstId + o.notes, monthCounter.value(lastMonth), o.notes > 0 ? QVariant(lastDay.toString(u"yyyy-MM-dd"_s)) : demoNull()}))
        return false;
    DemoRowWriter prices(m_db, u"tproduct_customprice"_s,
                         {u"fkhNAME"_s, u"fkhCODE"_s, u"fCODE"_s, u"fname"_s, u"fspec"_s, u"funits"_s, u"funitprice"_s}, 100);
    // The keys are sorted so the price rows go in ordered by customer and then product, whatever
    // the hash's iteration order.
    QList<QPair<int, int>> keys = lastPrice.keys();
    std::sort(keys.begin(), keys.end());
    for (const auto &k : std::as_const(keys)) {
        const DemoCustomer &c = customers.at(k.first);
        const DemoProduct &p = products.at(k.second);
        // Each customer's stored price is the last one drawn for that product across all their
        // notes.
        if (!prices.add({c.name, c.code, p.code, p.name, p.spec, p.units, lastPrice.value(k)}, error))
            return false;
    }
    if (!prices.flush(error))
        return false;
    if (!closing.commit()) {
        *error = m_db.lastError().text();
        return false;
    }
    return true;
}

} // namespace shd
