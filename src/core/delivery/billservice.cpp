#include "billservice.h"

#include "admin/syslog.h"
#include "data/decimal.h"
#include "data/headerlinessave.h"
#include "data/session.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
const QString kCrLf = u"\r\n"_s;

RuleVerdict refusedError(const QString &text)
{
    return RuleVerdict::refused(text, RuleVerdict::Error);
}

QVariantHash rowOf(QSqlQuery &q)
{
    QVariantHash h;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        h.insert(rec.fieldName(i).toLower(), q.value(i));
    return h;
}

QVariantHash firstRow(Database &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db.connection());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return {};
    return rowOf(q);
}

/// The trimmed text of a value; null reads as empty text (not null: it is bound as '').
QString trimmedText(const QVariant &v)
{
    return v.isNull() ? u""_s : v.toString().trimmed();
}

/// Null for an empty customer value, as the header shows "nothing" then.
QVariant orNull(const QVariant &v)
{
    return v.isNull() ? QVariant() : v;
}
} // namespace

BillService::BillService(Database &db, Dataset *master, Dataset *detail, int billTypeId)
    : m_db(db)
    , m_master(master)
    , m_detail(detail)
    , m_billTypeId(billTypeId)
{
    m_detail->setCachedUpdates(true);
    m_detail->setMaster(m_master, u"fID"_s, u"fID"_s);
    m_detail->beforeInsert = [this] {
        const RuleVerdict v = checkLineLimit();
        if (!v.accepted && lineRefused)
            lineRefused(v);
        return v.accepted;
    };
    m_detail->beforePost = [this] { return lineBeforePost(); };
    QObject::connect(m_detail, &Dataset::dataChanged, m_detail, [this](const QString &field) {
        if (field.compare(u"fUnitPrice"_s, Qt::CaseInsensitive) == 0) {
            recomputeAmount();
        } else if (field.compare(u"fQty"_s, Qt::CaseInsensitive) == 0) {
            if (quantityEntered)
                quantityEntered();
            const RuleVerdict v = lookupPrice();
            if (!v.accepted && priceRefused)
                priceRefused(v);
            recomputeAmount();
        }
    });
}

BillService::~BillService()
{
    if (m_detail) {
        m_detail->beforeInsert = nullptr;
        m_detail->beforePost = nullptr;
    }
}

QString BillService::operatorName() const
{
    return m_operator.isNull() ? Session::instance().operatorName : m_operator;
}

bool BillService::setHeader(const QString &field, const QVariant &value)
{
    return m_master->setValue(field, value);
}

// --- new note -------------------------------------------------------------------------------

RuleVerdict BillService::newBill()
{
    if (!m_master->isActive() || !m_master->append())
        return refusedError(u"新增单据失败！"_s + kCrLf + m_master->lastError().description);
    BillNumbering numbering(m_db, m_billTypeId);
    const qint64 id = numbering.drawInternalId();
    if (id <= 0)
        return refusedError(u"新增单据失败！"_s + kCrLf + numbering.lastError());
    setHeader(u"fID"_s, id);
    setHeader(u"fMaker"_s, operatorName());
    setHeader(u"fDate"_s, today());
    setHeader(u"fOutType"_s, u"1"_s);
    setHeader(u"fOutDepot"_s, 31);
    // The new note's own (empty) line set, kept apart from the header while it is edited.
    m_detail->detachMaster();
    m_detail->setParam(u"fID"_s, id);
    if (!m_detail->open())
        return refusedError(u"新增单据失败！"_s + kCrLf + m_detail->lastError().description);
    return RuleVerdict::ok();
}

QVariantHash BillService::customerByCode(const QString &code) const
{
    return firstRow(m_db, u"select * from tcustomer where rtrim(fCode)=? order by fID limit 1"_s, {code.trimmed()});
}

QVariantHash BillService::customerById(const QVariant &id) const
{
    return firstRow(m_db, u"select * from tcustomer where fID=?"_s, {id.toLongLong()});
}

bool BillService::fillCustomer(const QVariantHash &customer, bool setCode)
{
    if (!m_master->isEditing() || customer.value(u"fname"_s).isNull())
        return false;
    if (setCode)
        setHeader(u"fkhbh"_s, customer.value(u"fcode"_s));
    setHeader(u"fkhmc"_s, customer.value(u"fname"_s));
    setHeader(u"flxr"_s, orNull(customer.value(u"frelation"_s)));
    setHeader(u"flxdh"_s, orNull(customer.value(u"ftel"_s)));
    setHeader(u"flxdz"_s, orNull(customer.value(u"faddress"_s)));
    return true;
}

// --- lines ----------------------------------------------------------------------------------

RuleVerdict BillService::checkLineLimit() const
{
    return checkLineCount(m_detail->recordCount() + 1);
}

RuleVerdict BillService::checkLineCount(int lines) const
{
    QSqlQuery q(m_db.connection());
    if (!q.exec(u"select frows from tCompanyInfo order by id limit 1"_s))
        return refusedError(DbError::fromSql(q.lastError()).description);
    bool ok = false;
    const int rows = q.next() ? q.value(0).toString().trimmed().toInt(&ok) : 0;
    if (!ok)
        return refusedError(u"每张最多开单数不是有效的整数"_s);
    if (lines > rows)
        return refusedError(u"超过每张最多开单数！"_s);
    return RuleVerdict::ok();
}

RuleVerdict BillService::addLine()
{
    if (!m_master->isEditing())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    const RuleVerdict v = checkLineLimit();
    if (!v.accepted)
        return v;
    if (!m_detail->append())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    return RuleVerdict::ok();
}

QVariantHash BillService::productByCode(const QString &code) const
{
    return firstRow(m_db, u"select * from tproduct where rtrim(fCode)=? and fstatus<>0 order by fID limit 1"_s,
                    {code.trimmed()});
}

QVariantHash BillService::productById(const QVariant &id) const
{
    return firstRow(m_db, u"select * from tproduct where fID=?"_s, {id.toLongLong()});
}

bool BillService::fillLineFromProduct(const QVariantHash &product, bool setCode)
{
    if (!m_detail->isEditing() || product.isEmpty())
        return false;
    if (setCode && !product.value(u"fcode"_s).isNull())
        m_detail->setValue(u"fcode"_s, product.value(u"fcode"_s));
    if (!product.value(u"fname"_s).isNull())
        m_detail->setValue(u"FNAME"_s, product.value(u"fname"_s));
    const std::pair<const char16_t *, const char16_t *> copies[] = {
        {u"FSPEC", u"fspec"}, {u"FCOLOR", u"fcolor"}, {u"FUNITS", u"funitsname"}};
    for (const auto &[to, from] : copies) {
        const QVariant v = product.value(QString::fromUtf16(from));
        if (!v.isNull())
            m_detail->setValue(QString::fromUtf16(to), v);
    }
    return true;
}

double BillService::lineAmount(const QVariant &qty, const QVariant &price)
{
    return dec::multiply(qty.toDouble(), price.toDouble(), 2);
}

void BillService::recomputeAmount()
{
    if (m_inAmount || !m_detail->isEditing())
        return;
    m_inAmount = true;
    m_detail->setValue(u"fMoney"_s, lineAmount(m_detail->value(u"fQty"_s), m_detail->value(u"fUnitPrice"_s)));
    m_inAmount = false;
}

bool BillService::lineBeforePost()
{
    // A line without a product name is no line: its insert or edit is dropped.
    if (trimmedText(m_detail->value(u"FNAME"_s)).isEmpty()) {
        m_detail->cancel();
        return false;
    }
    if (m_detail->state() == Dataset::Insert)
        m_detail->setValue(u"fID"_s, m_master->value(u"fID"_s));
    recomputeAmount();
    const QVariant resId = m_detail->value(u"fResID"_s);
    if (!resId.isNull()) {
        const QVariantHash p = productById(resId);
        if (!p.value(u"fpreprice"_s).isNull())
            m_detail->setValue(u"fPrePrice"_s, p.value(u"fpreprice"_s));
    }
    return true;
}

double BillService::linesTotal() const
{
    dec::Sum sum(2);
    for (int i = 0; i < m_detail->recordCount(); ++i)
        sum.add(m_detail->value(i, u"fMoney"_s).toDouble());
    return sum.value();
}

// --- save -----------------------------------------------------------------------------------

QString BillService::nextHandNumber(const QString &fkhbh, QString *error) const
{
    const QString code = fkhbh.trimmed();
    const QDate day = today();
    // The customer's full name through the note's customer code.
    const QString prefix = (trimmedText(firstRow(m_db, u"select fFullName from tcustomer where rtrim(fCode)=? "
                                                        "order by fID limit 1"_s, {code})
                                            .value(u"ffullname"_s))
                            + day.toString(u"yyMM"_s))
                               .trimmed();
    QSqlQuery q(m_db.connection());
    q.prepare(u"select count(*) from tsellout where rtrim(fkhbh)=? and "_s + SqlDialect::dateText(u"fDate"_s)
              + u" between ? and ?"_s);
    q.addBindValue(code);
    q.addBindValue(QDate(day.year(), day.month(), 1).toString(u"yyyy-MM-dd"_s));
    q.addBindValue(QDate(day.year(), day.month(), day.daysInMonth()).toString(u"yyyy-MM-dd"_s));
    if (!q.exec() || !q.next()) {
        *error = DbError::fromSql(q.lastError()).description;
        return {};
    }
    qint64 seq = q.value(0).toLongLong() + 1;
    // After a deletion the count can point at a number still in use: take the next free one.
    QSqlQuery exists(m_db.connection());
    exists.prepare(u"select 1 from tsellout where rtrim(fHandWorkNO)=? limit 1"_s);
    for (;; ++seq) {
        const QString candidate = prefix + u"%1"_s.arg(seq, 4, 10, QLatin1Char('0'));
        exists.bindValue(0, candidate);
        if (!exists.exec()) {
            *error = DbError::fromSql(exists.lastError()).description;
            return {};
        }
        if (!exists.next())
            return candidate;
    }
}

RuleVerdict BillService::post()
{
    m_priceNotice.clear();
    if (!m_master->isEditing())
        return RuleVerdict::ok();
    // The line being typed belongs to the save (a nameless one is dropped by the line rule).
    if (m_detail->isEditing() && !m_detail->post() && m_detail->isEditing())
        return refusedError(u"存盘失败！"_s + kCrLf + m_detail->lastError().description);
    if (trimmedText(m_master->value(u"fkhbh"_s)).isEmpty())
        return refusedError(u"请指定客户！"_s);

    const bool inserting = m_master->state() == Dataset::Insert;
    if (inserting && trimmedText(m_master->value(u"fNO"_s)).isEmpty()) {
        // Drawn before the save transaction, in its own: a number taken for a save that then
        // fails stays with this note and is never given to another.
        BillNumbering numbering(m_db, m_billTypeId);
        const QString no = m_db.inTransaction() ? QString() : numbering.drawBillNumber(today());
        if (no.isEmpty())
            return refusedError(u"取单据号失败！"_s + kCrLf
                                + (m_db.inTransaction() ? u"保存前有未结束的事务"_s : numbering.lastError()));
        setHeader(u"fNO"_s, no);
    }

    // Header, lines and the customer's prices in one transaction. A failure rolls it back and
    // the datasets take back what they wrote: the header is in its edit or insert state again
    // with what was typed, every cached line pending.
    HeaderLinesSave unit(*m_master);
    unit.setBeforeHeader([this, inserting](DbError *error) {
        if (inserting) {
            QString reason;
            // Hand numbers count the customer's notes of the month: two workstations saving for
            // one customer at once take turns here, so that each counts the other's note.
            const QString customer = trimmedText(m_master->value(u"fkhbh"_s));
            if (!SqlDialect::lockKey(m_db.connection(), u"hand-number:"_s + customer, &reason)) {
                error->description = reason;
                return false;
            }
            const QString hand = nextHandNumber(customer, &reason);
            if (hand.isEmpty()) {
                error->description = reason;
                return false;
            }
            setHeader(u"fHandWorkNO"_s, hand);
        }
        setHeader(u"famountmoney"_s, linesTotal());
        return true;
    });
    unit.addLines(*m_detail);
    // Read before the lines are written: a written line reads back the column's default price.
    QSet<int> unpriced;
    for (int i = 0; i < m_detail->recordCount(); ++i) {
        const QVariant price = m_detail->value(i, u"fUnitPrice"_s);
        if (price.isNull() || price.toString().trimmed().isEmpty())
            unpriced.insert(i);
    }
    QString notice;
    unit.addStep([this, &notice, &unpriced](DbError *error) { return storePrices(unpriced, &notice, error); });

    m_detail->detachMaster();
    const auto onPostError = m_master->onPostError;
    m_master->onPostError = nullptr;
    const HeaderLinesSave::Outcome outcome = unit.save();
    m_master->onPostError = onPostError;
    m_detail->attachMaster();
    switch (outcome) {
    case HeaderLinesSave::Saved:
        m_priceNotice = notice;
        return RuleVerdict::ok();
    case HeaderLinesSave::Refused:
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    case HeaderLinesSave::Failed:
        break;
    }
    if (unit.headerFailed())
        return refusedError(u"存盘失败!"_s + unit.lastError().text());
    return refusedError(u"存盘失败！"_s + kCrLf + unit.lastError().description);
}

RuleVerdict BillService::lookupPrice()
{
    if (trimmedText(m_master->value(u"fkhmc"_s)).isEmpty())
        return RuleVerdict::refused(u"请先选择客户!"_s, RuleVerdict::Plain);
    if (trimmedText(m_detail->value(u"FNAME"_s)).isEmpty())
        return RuleVerdict::refused(u"请先选择产品!"_s, RuleVerdict::Plain);
    if (!m_detail->isEditing())
        return RuleVerdict::ok();
    DbError error;
    const QVariant price = CustomerPriceBook(m_db).lookup(m_master->value(u"fkhmc"_s).toString(), lineItem(-1), &error);
    if (error.isValid())
        return refusedError(u"操作失败！"_s + kCrLf + error.description);
    if (!price.isNull())
        m_detail->setValue(u"fUnitPrice"_s, price);
    return RuleVerdict::ok();
}

CustomerPriceBook::Item BillService::lineItem(int row) const
{
    const auto at = [this, row](const QString &field) {
        return trimmedText(row < 0 ? m_detail->value(field) : m_detail->value(row, field));
    };
    return {at(u"fcode"_s), at(u"FNAME"_s), at(u"FSPEC"_s), at(u"FCOLOR"_s), at(u"FUNITS"_s)};
}

bool BillService::storePrices(const QSet<int> &unpricedRows, QString *notice, DbError *error)
{
    const QString customerName = trimmedText(m_master->value(u"fkhmc"_s));
    if (customerName.isEmpty()) {
        *notice = u"单据没有客户名称，单价未存入客户报价。"_s;
        return true;
    }
    const QString customerCode = trimmedText(m_master->value(u"fkhbh"_s));
    // One customer's prices are stored by one save at a time: an update that finds no row and
    // then inserts must not race another workstation doing the same.
    QString lockError;
    if (!SqlDialect::lockKey(m_db.connection(), u"prices:"_s + customerName, &lockError)) {
        error->description = lockError;
        return false;
    }
    CustomerPriceBook book(m_db);
    QStringList unpriced;
    for (int i = 0; i < m_detail->recordCount(); ++i) {
        const CustomerPriceBook::Item item = lineItem(i);
        if (item.name.isEmpty())
            continue;
        if (unpricedRows.contains(i)) {
            unpriced << u"第%1行 %2"_s.arg(i + 1).arg(item.name);
            continue;
        }
        if (!book.store(customerName, customerCode, item, m_detail->value(i, u"fUnitPrice"_s).toDouble(), error))
            return false;
    }
    if (!unpriced.isEmpty())
        *notice = u"以下行没有单价，未存入客户报价："_s + kCrLf + unpriced.join(kCrLf);
    return true;
}

RuleVerdict BillService::save()
{
    RuleVerdict v = post();
    if (!v.accepted)
        return v;
    if (m_master->isActive() && m_master->currentRow() >= 0) {
        const QVariant key = m_master->value(u"fID"_s);
        if (!m_master->refresh())
            return refusedError(u"操作失败！"_s + kCrLf + m_master->lastError().description);
        m_master->locate(u"fID"_s, key);
    }
    v = updateMasterData();
    if (!v.accepted)
        return v;
    for (const auto &step : m_saveSteps) {
        v = step();
        if (!v.accepted)
            return v;
    }
    return RuleVerdict::ok();
}

RuleVerdict BillService::updateMasterData()
{
    Transaction tx(m_db);
    if (!tx.isValid())
        return refusedError(u"操作失败！"_s + kCrLf + m_db.lastError().description);
    const auto fail = [](const QSqlQuery &q) {
        return refusedError(u"操作失败！"_s + kCrLf + DbError::fromSql(q.lastError()).description);
    };
    QSqlQuery find(m_db.connection());
    find.prepare(u"select 1 from tproduct where rtrim(fName)=? and coalesce(rtrim(fCode),'')=? "
                 "and coalesce(rtrim(fSpec),'')=? and coalesce(rtrim(fColor),'')=? "
                 "and coalesce(rtrim(fUnitsName),'')=? limit 1"_s);
    QSqlQuery add(m_db.connection());
    add.prepare(u"insert into tproduct (fCode, fName, fSpec, fColor, fUnitsName, fTypeID, fTypeCode, fStatus) "
                "values (?, ?, ?, ?, ?, 1, '001', -1)"_s);
    for (int i = 0; i < m_detail->recordCount(); ++i) {
        const QString name = trimmedText(m_detail->value(i, u"FNAME"_s));
        if (name.isEmpty())
            continue;
        const QString code = trimmedText(m_detail->value(i, u"fcode"_s));
        const QString spec = trimmedText(m_detail->value(i, u"FSPEC"_s));
        const QString colour = trimmedText(m_detail->value(i, u"FCOLOR"_s));
        const QString unit = trimmedText(m_detail->value(i, u"FUNITS"_s));
        int at = 0;
        for (const QString &v : {name, code, spec, colour, unit})
            find.bindValue(at++, v);
        if (!find.exec())
            return fail(find);
        if (find.next())
            continue;
        const QVariant rawCode = m_detail->value(i, u"fcode"_s);
        add.bindValue(0, rawCode.isNull() ? QVariant(QString()) : rawCode);
        at = 1;
        for (const QString &v : {name, spec, colour, unit})
            add.bindValue(at++, v);
        if (!add.exec())
            return fail(add);
    }

    const QString customerName = trimmedText(m_master->value(u"fkhmc"_s));
    if (!customerName.isEmpty()) {
        QSqlQuery c(m_db.connection());
        c.prepare(u"select 1 from tcustomer where rtrim(fName)=? limit 1"_s);
        c.addBindValue(customerName);
        if (!c.exec())
            return fail(c);
        if (!c.next()) {
            QSqlQuery ins(m_db.connection());
            ins.prepare(u"insert into tcustomer (fCode, fName, fRelation, fTel, fAddress, fAreaID, fAreaCode, fStatus) "
                        "values (?, ?, ?, ?, ?, 1, '001', -1)"_s);
            ins.addBindValue(trimmedText(m_master->value(u"fkhbh"_s)));
            ins.addBindValue(customerName);
            ins.addBindValue(trimmedText(m_master->value(u"flxr"_s)));
            ins.addBindValue(trimmedText(m_master->value(u"flxdh"_s)));
            ins.addBindValue(trimmedText(m_master->value(u"flxdz"_s)));
            if (!ins.exec())
                return fail(ins);
        }
    }
    if (!tx.commit())
        return refusedError(u"操作失败！"_s + kCrLf + m_db.lastError().description);
    return RuleVerdict::ok();
}

void BillService::cancel()
{
    m_detail->cancelUpdates();
    m_master->cancel();
    m_detail->attachMaster();
    m_db.rollbackIfOpen();
}

RuleVerdict BillService::remove()
{
    if (!m_master->isActive() || m_master->isEmpty())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    if (m_master->state() == Dataset::Insert) {
        cancel();
        return RuleVerdict::ok();
    }
    const QVariant key = m_master->value(u"fID"_s);
    if (m_master->state() != Dataset::Edit && !m_master->refresh())
        return refusedError(u"删除失败!"_s + m_master->lastError().text());
    if (m_master->state() != Dataset::Edit)
        m_master->locate(u"fID"_s, key);
    if (m_master->toBool(u"fSubmitFlag"_s))
        return refusedError(u"单据已审核，不能删除！"_s);
    const QString number = m_master->text(u"fNO"_s).trimmed();
    if (m_master->isEditing()) {
        m_detail->cancelUpdates();
        m_master->cancel();
    }
    Transaction tx(m_db);
    if (!tx.isValid())
        return refusedError(u"删除失败!"_s + m_db.lastError().text());
    QSqlQuery q(m_db.connection());
    q.prepare(u"delete from tselloutsub where fID=?"_s);
    q.addBindValue(key);
    if (!q.exec())
        return refusedError(u"删除失败!"_s + DbError::fromSql(q.lastError()).text());
    m_detail->detachMaster();
    const auto onDeleteError = m_master->onDeleteError;
    m_master->onDeleteError = nullptr;
    const bool removed = m_master->remove();
    m_master->onDeleteError = onDeleteError;
    if (!removed || !tx.commit()) {
        const DbError e = removed ? m_db.lastError() : m_master->lastError();
        m_db.rollbackIfOpen();
        m_master->refresh();
        m_detail->attachMaster();
        return refusedError(u"删除失败!"_s + e.text());
    }
    m_detail->attachMaster();
    SysLog(&m_db).write(u"删除送货单 %1"_s.arg(number), u"删除"_s);
    return RuleVerdict::ok();
}

RuleVerdict BillService::changeHeader(const QVariantHash &values, bool reread)
{
    const QVariant key = m_master->value(u"fID"_s);
    if (!m_master->edit())
        return refusedError(u"操作失败！"_s + kCrLf + m_master->lastError().description);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QString msg;
        if (!m_master->setValue(it.key(), it.value(), &msg)) {
            m_master->cancel();
            return refusedError(u"操作失败！"_s + kCrLf + msg);
        }
    }
    const auto onPostError = m_master->onPostError;
    m_master->onPostError = nullptr;
    const bool posted = m_master->post();
    m_master->onPostError = onPostError;
    if (!posted) {
        const DbError e = m_master->lastError();
        m_master->cancel();
        return refusedError(u"操作失败！"_s + kCrLf + e.description);
    }
    if (reread) {
        if (!m_master->refresh())
            return refusedError(u"操作失败！"_s + kCrLf + m_master->lastError().description);
        m_master->locate(u"fID"_s, key);
    }
    return RuleVerdict::ok();
}

RuleVerdict BillService::checkAudit() const
{
    if (m_master->isEmpty() || m_master->isEditing())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    if (m_master->toBool(u"fSubmitFlag"_s))
        return refusedError(u"单据已审核！"_s);
    return RuleVerdict::ok();
}

RuleVerdict BillService::audit()
{
    if (const RuleVerdict v = checkAudit(); !v.accepted)
        return v;
    return changeHeader({{u"fSubmitFlag"_s, -1}, {u"fSubmitDate"_s, today()}, {u"fSubmitUser"_s, operatorName()}},
                        false);
}

RuleVerdict BillService::checkVoid() const
{
    if (m_master->isEmpty() || m_master->isEditing())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    if (!m_master->toBool(u"fSubmitFlag"_s) || m_master->toBool(u"fCancelFlag"_s))
        return refusedError(u"只能作废已审核且未作废的单据！"_s);
    return RuleVerdict::ok();
}

RuleVerdict BillService::voidBill()
{
    if (const RuleVerdict v = checkVoid(); !v.accepted)
        return v;
    const QString number = m_master->text(u"fNO"_s).trimmed();
    const RuleVerdict v = changeHeader({{u"fCancelFlag"_s, -1},
                                        {u"fCancelDate"_s, today()},
                                        {u"fCancelUser"_s, operatorName()},
                                        {u"fCancelNO"_s, QString()},
                                        {u"fBeCancel"_s, -1},
                                        {u"fstate"_s, u"已作废"_s}},
                                       true);
    if (v.accepted)
        SysLog(&m_db).write(u"作废送货单 %1"_s.arg(number), u"作废"_s);
    return v;
}

RuleVerdict BillService::signBack()
{
    if (m_master->isEmpty() || m_master->isEditing())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    if (trimmedText(m_master->value(u"fstate"_s)) == u"已签回"_s)
        return RuleVerdict::refused(u"单据号:["_s + m_master->text(u"fno"_s) + u"]已签回"_s, RuleVerdict::Plain);
    return changeHeader({{u"fstate"_s, u"已签回"_s}}, true);
}

} // namespace shd
