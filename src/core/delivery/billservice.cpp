#include "billservice.h"

#include "admin/syslog.h"
#include "data/decimal.h"
#include "data/headerlinessave.h"
#include "data/session.h"
#include "data/sqldialect.h"
#include "data/textrules.h"
#include "data/transaction.h"
#include "deliverynotequery.h"
#include "tracking/notehistory.h"

#include <QSqlError>
#include <QThread>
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
    CachedStatement qStatement = db.statement(sql);
    QSqlQuery &q = *qStatement;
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

BillService::BillService(Database &db, Dataset *master, Dataset *detail, int billTypeId, const NoteOptions *options)
    : m_db(db)
    , m_master(master)
    , m_detail(detail)
    , m_billTypeId(billTypeId)
{
    m_options = options ? *options : NoteOptions::read(m_db);
    m_detail->setCachedUpdates(true);
    m_detail->setMaster(m_master, u"fID"_s, u"fID"_s);
    m_detail->beforeInsert = [this] {
        const RuleVerdict v = checkLineLimit();
        if (!v.accepted && lineRefused)
            lineRefused(v);
        return v.accepted;
    };
    m_detail->beforePost = [this] { return lineBeforePost(); };
    // An amount, or the note's total, that an amount cannot hold exactly is refused where the
    // quantity or price is entered, naming the line.
    m_detail->setValidator(u"fQty"_s, [this](const QVariant &v, QString *message) {
        return checkLineAmount(v, m_detail->value(u"fUnitPrice"_s), message);
    });
    m_detail->setValidator(u"fUnitPrice"_s, [this](const QVariant &v, QString *message) {
        return checkLineAmount(m_detail->value(u"fQty"_s), v, message);
    });
    QObject::connect(m_detail, &Dataset::dataChanged, m_detail, [this](const QString &field) {
        if (field.compare(u"fUnitPrice"_s, Qt::CaseInsensitive) == 0) {
            // Typed (or given by the line's import): from now on the clerk's own price.
            if (!m_inLookup)
                m_lookedUpPrice.remove(m_detail->rowSerial(m_detail->currentRow()));
            recomputeAmount();
        } else if (field.compare(u"fQty"_s, Qt::CaseInsensitive) == 0) {
            if (m_inDefaults)
                return; // a new line's default quantity: no product to price yet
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
        m_detail->setValidator(u"fQty"_s, nullptr);
        m_detail->setValidator(u"fUnitPrice"_s, nullptr);
    }
}

void BillService::reloadOptions()
{
    m_options = NoteOptions::read(m_db);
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
    setHeader(u"fDate"_s, today().addDays(m_options.dateAddDays));
    setHeader(u"fOutType"_s, u"1"_s);
    setHeader(u"fOutDepot"_s, 31);
    // The defaults the options give a new note.
    const std::pair<const char16_t *, QString> defaults[] = {{u"fddh", m_options.defContract},
                                                             {u"fShch", m_options.defVehicle},
                                                             {u"fpaymode", m_options.defPayMode},
                                                             {u"fwlgs", m_options.defLogistics}};
    for (const auto &[field, value] : defaults) {
        if (!value.isEmpty())
            setHeader(QString::fromUtf16(field), value);
    }
    if (!m_options.defSalesman.isEmpty())
        setSalesman(m_options.defSalesman);
    // The new note's own (empty) line set, kept apart from the header while it is edited.
    m_detail->detachMaster();
    m_detail->setParam(u"fID"_s, id);
    if (!m_detail->open())
        return refusedError(u"新增单据失败！"_s + kCrLf + m_detail->lastError().description);
    return RuleVerdict::ok();
}

QVariantHash BillService::customerByCode(const QString &code) const
{
    return firstRow(m_db, u"select * from tcustomer where "_s + SqlDialect::codeEquals(u"fCode"_s)
                              + u" order by fID limit 1"_s, {TextRules::codeKey(code)});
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
    // What the options take from the customer's (or anyone's) last note, where nothing is typed.
    if (m_options.salesman != NoteOptions::LastValue::None && trimmedText(m_master->value(u"fseller"_s)).isEmpty()) {
        const QString seller = lastHeaderValue(u"fseller"_s, m_options.salesman);
        if (!seller.isEmpty())
            setSalesman(seller);
    }
    if (m_options.remarks != NoteOptions::LastValue::None && trimmedText(m_master->value(u"fRemarks"_s)).isEmpty()) {
        const QString remarks = lastHeaderValue(u"fRemarks"_s, m_options.remarks);
        if (!remarks.isEmpty())
            setHeader(u"fRemarks"_s, remarks);
    }
    if (m_options.vehicle != NoteOptions::LastValue::None && trimmedText(m_master->value(u"fShch"_s)).isEmpty()) {
        const QString vehicle = lastHeaderValue(u"fShch"_s, m_options.vehicle);
        if (!vehicle.isEmpty())
            setHeader(u"fShch"_s, vehicle);
    }
    return true;
}

void BillService::setSalesman(const QString &name)
{
    // Only a salesman of the list: the header's drop-down shows no other, and a name the clerk
    // cannot see must not go onto the note.
    const QVariantHash seller = firstRow(m_db, u"select fcode, fname from tseller where rtrim(fname)=? order by fcode limit 1"_s,
                                         {name.trimmed()});
    if (seller.isEmpty())
        return;
    setHeader(u"fseller"_s, seller.value(u"fname"_s));
    setHeader(u"fsellercode"_s, orNull(seller.value(u"fcode"_s)));
}

QString BillService::lastHeaderValue(const QString &field, NoteOptions::LastValue from) const
{
    // The field names are our own constants; the customer is bound.
    QString sql = u"select %1 from tsellout where %1 is not null and rtrim(%1)<>''"_s.arg(field);
    QVariantList values;
    if (from == NoteOptions::LastValue::CustomerLast) {
        const QString code = trimmedText(m_master->value(u"fkhbh"_s));
        if (code.isEmpty())
            return {};
        sql += u" and "_s + SqlDialect::codeEquals(u"fkhbh"_s);
        values << TextRules::codeKey(code);
    }
    sql += u" order by fDate desc, fID desc limit 1"_s;
    return trimmedText(firstRow(m_db, sql, values).value(field.toLower()));
}

// --- lines ----------------------------------------------------------------------------------

RuleVerdict BillService::checkLineLimit() const
{
    return checkLineCount(m_detail->recordCount() + 1);
}

RuleVerdict BillService::checkLineCount(int lines) const
{
    CachedStatement qStatement = m_db.statement(u"select frows from tCompanyInfo order by id limit 1"_s);
    QSqlQuery &q = *qStatement;
    if (!q.exec())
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
    applyLineDefaults();
    return RuleVerdict::ok();
}

void BillService::applyLineDefaults()
{
    if (!m_detail->isEditing())
        return;
    m_inDefaults = true;
    if (!m_options.defaultQty.isEmpty() && trimmedText(m_detail->value(u"fQty"_s)).isEmpty())
        m_detail->setValue(u"fQty"_s, m_options.defaultQty);
    if (!m_options.defUnit.isEmpty() && trimmedText(m_detail->value(u"FUNITS"_s)).isEmpty())
        m_detail->setValue(u"FUNITS"_s, m_options.defUnit);
    m_inDefaults = false;
}

QVariantHash BillService::productByCode(const QString &code) const
{
    return firstRow(m_db, u"select * from tproduct where "_s + SqlDialect::codeEquals(u"fCode"_s)
                              + u" and fstatus<>0 order by fID limit 1"_s, {TextRules::codeKey(code)});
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
    // The options that read the product record: its colour even when it has none, its remark.
    if (m_options.colourFromProduct)
        m_detail->setValue(u"FCOLOR"_s, orNull(product.value(u"fcolor"_s)));
    if (m_options.remarkFromProduct && !trimmedText(product.value(u"fnotes"_s)).isEmpty())
        m_detail->setValue(u"fnotes"_s, product.value(u"fnotes"_s));
    // A line that came with a default quantity is priced once it has its product.
    if (!m_options.defaultQty.isEmpty() && !trimmedText(m_detail->value(u"fQty"_s)).isEmpty()) {
        const RuleVerdict v = lookupPrice();
        if (!v.accepted && priceRefused)
            priceRefused(v);
        recomputeAmount();
    }
    return true;
}

double BillService::lineAmount(const QVariant &qty, const QVariant &price)
{
    return dec::multiply(qty.toDouble(), price.toDouble(), 2);
}

QString BillService::amountRefusal(int line, const QVariant &qty, const QVariant &price, qint64 otherLinesCents)
{
    const std::optional<qint64> cents = dec::multiplyUnits(qty.toDouble(), price.toDouble(), 2);
    if (!cents || *cents >= dec::kMaxAmountCents || *cents <= -dec::kMaxAmountCents)
        return u"第 %1 行金额超出范围：最多 13 位整数"_s.arg(line);
    const qint64 total = otherLinesCents + *cents;
    if (total >= dec::kMaxAmountCents || total <= -dec::kMaxAmountCents)
        return u"第 %1 行使合计金额超出范围：最多 13 位整数"_s.arg(line);
    return {};
}

qint64 BillService::otherLinesCents(int row) const
{
    qint64 sum = 0;
    for (int i = 0; i < m_detail->recordCount(); ++i) {
        if (i != row)
            sum += dec::toUnitsChecked(m_detail->value(i, u"fMoney"_s).toDouble(), 2).value_or(dec::kMaxAmountCents);
    }
    return sum;
}

bool BillService::checkLineAmount(const QVariant &qty, const QVariant &price, QString *message) const
{
    const int row = m_detail->currentRow();
    const QString why = amountRefusal(row + 1, qty, price, otherLinesCents(row));
    if (why.isEmpty())
        return true;
    if (message)
        *message = why;
    return false;
}

void BillService::recomputeAmount()
{
    if (m_inAmount || !m_detail->isEditing())
        return;
    m_inAmount = true;
    m_detail->setValue(u"fMoney"_s, lineAmount(m_detail->value(u"fQty"_s), m_detail->value(u"fUnitPrice"_s)));
    m_inAmount = false;
}

QString BillService::namelessLineRefusal(int row) const
{
    if (!trimmedText(m_detail->value(row, u"FNAME"_s)).isEmpty())
        return {};
    for (const QString &field : {u"fcode"_s, u"fQty"_s, u"fUnitPrice"_s}) {
        if (!trimmedText(m_detail->value(row, field)).isEmpty())
            return u"第 %1 行没有品名"_s.arg(row + 1);
    }
    return {};
}

bool BillService::lineBeforePost()
{
    m_lineRefusal.clear();
    // An empty row of the grid is no line: its insert or edit is dropped. A line that carries a
    // code, quantity or price but no name (a code that found no product) is never dropped
    // silently: it is refused, naming it, and stays as typed.
    if (trimmedText(m_detail->value(u"FNAME"_s)).isEmpty()) {
        m_lineRefusal = namelessLineRefusal(m_detail->currentRow());
        if (m_lineRefusal.isEmpty()) {
            m_detail->cancel();
        } else if (!m_posting && lineRefused) {
            lineRefused(refusedError(m_lineRefusal));
        }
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

QString BillService::nextHandNumber(const QString &fkhbh, DbError *error) const
{
    const QString code = fkhbh.trimmed();
    const QDate day = today();
    // The customer's full name through the note's customer code.
    CachedStatement nameStatement = m_db.statement(
        u"select fFullName from tcustomer where "_s + SqlDialect::codeEquals(u"fCode"_s)
        + u" order by fID limit 1"_s);
    QSqlQuery &name = *nameStatement;
    name.addBindValue(TextRules::codeKey(code));
    if (!name.exec()) {
        *error = DbError::fromSql(name.lastError());
        return {};
    }
    const QString fullName = name.next() ? trimmedText(name.value(0)) : QString();
    name.finish();
    const QString prefix = (fullName + day.toString(u"yyMM"_s)).trimmed();
    // Numbers are unique by their prefix, which customers without a full name (or with the same
    // one) share: saves whose numbers share a prefix take turns here, each counting and seeing
    // the numbers the others stored.
    if (!SqlDialect::lockKey(m_db.connection(), u"hand-number:"_s + prefix, error))
        return {};
    CachedStatement qStatement = m_db.statement(
        u"select count(*) from tsellout where rtrim(fkhbh)=? and "_s + SqlDialect::dateText(u"fDate"_s)
        + u" between ? and ?"_s);
    QSqlQuery &q = *qStatement;
    q.addBindValue(code);
    q.addBindValue(QDate(day.year(), day.month(), 1).toString(u"yyyy-MM-dd"_s));
    q.addBindValue(QDate(day.year(), day.month(), day.daysInMonth()).toString(u"yyyy-MM-dd"_s));
    if (!q.exec() || !q.next()) {
        *error = DbError::fromSql(q.lastError());
        return {};
    }
    const qint64 start = q.value(0).toLongLong() + 1;
    q.finish();
    // After a deletion the count can point at a number still in use: take the next free one.
    // Numbers this transaction gave to the notes saved before in it are passed over unread.
    const bool memo = m_handNumbers && m_db.inTransaction();
    const auto [takenFrom, takenTo] = memo ? m_handNumbers->taken(m_db, prefix) : std::pair<qint64, qint64>{1, 0};
    CachedStatement existsStatement = m_db.statement(u"select 1 from tsellout where rtrim(fHandWorkNO)=? limit 1"_s);
    QSqlQuery &exists = *existsStatement;
    for (qint64 seq = start;; ++seq) {
        if (seq >= takenFrom && seq <= takenTo)
            seq = takenTo + 1;
        const QString candidate = prefix + u"%1"_s.arg(seq, 4, 10, QLatin1Char('0'));
        exists.bindValue(0, candidate);
        if (!exists.exec()) {
            *error = DbError::fromSql(exists.lastError());
            return {};
        }
        if (!exists.next()) {
            if (memo)
                m_handNumbers->remember(m_db, prefix, start, seq);
            return candidate;
        }
        exists.finish();
    }
}

HandNumberMemo::~HandNumberMemo()
{
    if (m_db)
        m_db->withdraw(this);
}

std::pair<qint64, qint64> HandNumberMemo::taken(const Database &db, const QString &prefix) const
{
    if (m_db != &db || !db.inTransaction())
        return {1, 0};
    return m_taken.value(prefix, {1, 0});
}

void HandNumberMemo::remember(Database &db, const QString &prefix, qint64 from, qint64 to)
{
    if (!db.inTransaction())
        return;
    if (m_db != &db) {
        if (m_db)
            m_db->withdraw(this);
        m_taken.clear();
        m_db = &db;
    }
    db.enlist(this);
    // One run per prefix: joined with the one known when they meet, else the newer one.
    auto it = m_taken.find(prefix);
    if (it != m_taken.end() && from <= it->second + 1 && to + 1 >= it->first)
        *it = {std::min(from, it->first), std::max(to, it->second)};
    else
        m_taken.insert(prefix, {from, to});
}

void HandNumberMemo::transactionEnded(bool)
{
    m_taken.clear();
    m_db = nullptr;
}

RuleVerdict BillService::post()
{
    m_priceNotice.clear();
    if (!m_master->isEditing())
        return RuleVerdict::ok();
    // The line being typed belongs to the save (an empty one is dropped by the line rule).
    if (m_detail->isEditing()) {
        m_posting = true;
        const bool posted = m_detail->post();
        m_posting = false;
        if (!posted && m_detail->isEditing()) {
            if (!m_lineRefusal.isEmpty())
                return refusedError(m_lineRefusal);
            return refusedError(u"存盘失败！"_s + kCrLf + m_detail->lastError().description);
        }
    }
    if (trimmedText(m_master->value(u"fkhbh"_s)).isEmpty())
        return refusedError(u"请指定客户！"_s);
    // Every line as it will be stored: named, and amounts a total can hold.
    qint64 totalCents = 0;
    for (int i = 0; i < m_detail->recordCount(); ++i) {
        const QString nameless = namelessLineRefusal(i);
        if (!nameless.isEmpty())
            return refusedError(nameless);
        const QString why = amountRefusal(i + 1, m_detail->value(i, u"fQty"_s), m_detail->value(i, u"fUnitPrice"_s),
                                          totalCents);
        if (!why.isEmpty())
            return refusedError(why);
        totalCents += *dec::multiplyUnits(m_detail->value(i, u"fQty"_s).toDouble(),
                                          m_detail->value(i, u"fUnitPrice"_s).toDouble(), 2);
    }

    const bool inserting = m_master->state() == Dataset::Insert;
    if (inserting && trimmedText(m_master->value(u"fNO"_s)).isEmpty()) {
        // Drawn before the save transaction, in its own: a number taken for a save that then
        // fails stays with this note and is never given to another.
        // A draw that met another workstation's (a busy file, a conflict) is tried again, as the
        // save itself is.
        BillNumbering numbering(m_db, m_billTypeId);
        QString no;
        if (m_drawsInCallersTransaction && m_db.inTransaction())
            no = numbering.drawBillNumber(today());
        for (int attempt = 1; no.isEmpty() && !m_db.inTransaction(); ++attempt) {
            no = numbering.drawBillNumber(today());
            if (!no.isEmpty() || attempt == HeaderLinesSave::kAttempts
                || !SqlDialect::isRetryable(numbering.lastDbError().nativeCode))
                break;
            QThread::msleep(20 * attempt);
        }
        if (no.isEmpty())
            return refusedError(u"取单据号失败！"_s + kCrLf
                                + (m_db.inTransaction() && !m_drawsInCallersTransaction ? u"保存前有未结束的事务"_s
                                                                                         : numbering.lastError()));
        setHeader(u"fNO"_s, no);
    }

    // Header, lines and the customer's prices in one transaction. A failure rolls it back and
    // the datasets take back what they wrote: the header is in its edit or insert state again
    // with what was typed, every cached line pending.
    HeaderLinesSave unit(*m_master);
    bool changedMeanwhile = false;
    const QVariant noteId = m_master->value(u"fID"_s);
    unit.setBeforeHeader([this, inserting, noteId, &changedMeanwhile](DbError *error) {
        if (!inserting) {
            // A stored note is saved only while it is stored unaudited and not voided: the row is
            // claimed by a statement that says so (and, on a server, held until the commit),
            // whether or not the header itself has changed columns to write.
            // With 单据打印后不允许修改, a note printed meanwhile is no longer this one's to change.
            CachedStatement claimStatement = m_db.statement(u"update tsellout set fSubmitFlag=fSubmitFlag where fID=? "
                "and coalesce(fSubmitFlag,0)=0 and coalesce(fCancelFlag,0)=0"_s
                + (m_options.lockPrinted ? u" and coalesce(rtrim(Fstate),'') not in ('已打印','已签回')"_s
                : QString()));
            QSqlQuery &claim = *claimStatement;
            claim.addBindValue(noteId);
            if (!claim.exec()) {
                *error = DbError::fromSql(claim.lastError());
                return false;
            }
            if (claim.numRowsAffected() != 1) {
                changedMeanwhile = true;
                error->description = changedElsewhereText();
                return false;
            }
        } else {
            const QString hand = nextHandNumber(trimmedText(m_master->value(u"fkhbh"_s)), error);
            if (hand.isEmpty())
                return false;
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
    // The note's history, in the same transaction.
    unit.addStep([this, inserting, noteId](DbError *error) {
        return NoteHistory::record(m_db, noteId.toLongLong(),
                                   inserting ? NoteHistory::Event::Created : NoteHistory::Event::Saved, operatorName(),
                                   QString(), error);
    });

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
    if (changedMeanwhile)
        return refusedError(changedElsewhereText());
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
    // A price on the line that the lookup did not put there is the clerk's: it stays.
    const quint64 serial = m_detail->rowSerial(m_detail->currentRow());
    const QVariant current = m_detail->value(u"fUnitPrice"_s);
    const auto put = m_lookedUpPrice.constFind(serial);
    const bool fromLookup = put != m_lookedUpPrice.constEnd() && !current.isNull()
                            && dec::toUnits(put->toDouble(), 4) == dec::toUnits(current.toDouble(), 4);
    if (!trimmedText(current).isEmpty() && !fromLookup)
        return RuleVerdict::ok();
    DbError error;
    const QVariant price = optionPrice(&error);
    if (error.isValid())
        return refusedError(u"操作失败！"_s + kCrLf + error.description);
    if (price.isNull())
        return RuleVerdict::ok();
    QString message;
    m_inLookup = true;
    const bool set = m_detail->setValue(u"fUnitPrice"_s, price, &message);
    m_inLookup = false;
    if (!set)
        return refusedError(message);
    m_lookedUpPrice.insert(serial, m_detail->value(u"fUnitPrice"_s));
    return RuleVerdict::ok();
}

QVariant BillService::optionPrice(DbError *error) const
{
    using Source = NoteOptions::PriceSource;
    const CustomerPriceBook::Item item = lineItem(-1);
    switch (m_options.price) {
    case Source::None:
        return {};
    case Source::CustomerLast:
    case Source::PriceList: // the customer's price list is the table every save keeps up to date
        return CustomerPriceBook(m_db).lookup(m_master->value(u"fkhmc"_s).toString(), item, error);
    case Source::CustomerLastElseZero: {
        const QVariant p = CustomerPriceBook(m_db).lookup(m_master->value(u"fkhmc"_s).toString(), item, error);
        return p.isNull() && !error->isValid() ? QVariant(0) : p;
    }
    case Source::AnyLast: {
        // The last line of this product on any note, whoever the customer.
        const QString sql = u"select s.fUnitPrice from tselloutsub s join tsellout m on m.fID=s.fID "
                            "where rtrim(coalesce(s.FNAME,''))=? and rtrim(coalesce(s.FSPEC,''))=? "
                            "and rtrim(coalesce(s.FCOLOR,''))=? and rtrim(coalesce(s.FUNITS,''))=? "
                            "and s.fUnitPrice is not null order by m.fDate desc, s.fID desc, s.id desc limit 1"_s;
        return firstRow(m_db, sql, {item.name, item.spec, item.colour, item.unit}).value(u"funitprice"_s);
    }
    case Source::ProductRecord: {
        QVariantHash p;
        if (!item.code.isEmpty())
            p = productByCode(item.code);
        if (p.isEmpty())
            p = firstRow(m_db, u"select * from tproduct where rtrim(fName)=? order by fID limit 1"_s, {item.name});
        return p.value(u"fretailprice"_s);
    }
    }
    return {};
}

RuleVerdict BillService::checkEditable() const
{
    if (!m_options.lockPrinted || m_master->isEmpty())
        return RuleVerdict::ok();
    const QString state = trimmedText(m_master->value(u"fstate"_s));
    if (state == u"已打印"_s || state == u"已签回"_s)
        return RuleVerdict::refused(u"该单据已打印，不允许修改！"_s, RuleVerdict::Plain);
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
    if (!SqlDialect::lockKey(m_db.connection(), u"prices:"_s + customerName, error))
        return false;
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
    m_savedId = 0;
    const bool wasEditing = m_master->isEditing();
    // The note this save writes, known before anything moves the cursor.
    const qint64 id = m_master->value(u"fID"_s).toLongLong();
    RuleVerdict v = post();
    if (!v.accepted)
        return v;
    if (!wasEditing || id <= 0)
        return RuleVerdict::ok();
    // Stored: everything after this works on that note by its id, never on "the current row".
    m_savedId = id;
    if (m_showsSavedNote)
        v = showNote(id);
    if (v.accepted)
        v = updateMasterData(id);
    for (auto it = m_saveSteps.cbegin(); v.accepted && it != m_saveSteps.cend(); ++it)
        v = (*it)();
    return v;
}

RuleVerdict BillService::showNote(qint64 id)
{
    if (m_master->isActive() && m_master->refresh() && m_master->locate(u"fID"_s, id))
        return RuleVerdict::ok();
    // The header's list cannot hold the note (narrowed by a search, or dated before the list
    // begins): the list is opened again on it.
    bool shown = false;
    if (reopenListOn) {
        CachedStatement qStatement = m_db.statement(
            u"select "_s + SqlDialect::dateText(u"fDate"_s) + u" from tsellout where fID=?"_s);
        QSqlQuery &q = *qStatement;
        q.addBindValue(id);
        const QDate date = q.exec() && q.next() ? QDate::fromString(q.value(0).toString(), u"yyyy-MM-dd"_s) : QDate();
        q.finish();
        shown = reopenListOn(id, date.isValid() ? date : today());
    } else {
        m_master->close();
        m_master->setSql(DeliveryNoteQuery::noteById());
        m_master->setParams({id});
        shown = m_master->open();
    }
    if (shown && m_master->locate(u"fID"_s, id))
        return RuleVerdict::ok();
    return refusedError(u"操作失败！"_s + kCrLf + u"已保存的送货单（内码 %1）无法显示："_s.arg(id)
                        + m_master->lastError().description);
}

namespace {
/// Codes and names as master-data upkeep compares them: without surrounding blanks, ASCII
/// letters in upper case (the engines' upper() folds ASCII only on our text columns).
QString upkeepKey(const QVariant &v)
{
    QString s = trimmedText(v);
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return s;
}
} // namespace

RuleVerdict BillService::updateMasterData(qint64 noteId)
{
    RuleVerdict v;
    for (int attempt = 1;; ++attempt) {
        DbError error;
        v = updateMasterDataOnce(noteId, &error);
        if (v.accepted || attempt == HeaderLinesSave::kAttempts || !SqlDialect::isRetryable(error.nativeCode))
            return v;
        QThread::msleep(20 * attempt);
    }
}

RuleVerdict BillService::updateMasterDataOnce(qint64 noteId, DbError *error)
{
    const auto fail = [error](const DbError &e) {
        *error = e;
        return refusedError(u"操作失败！"_s + kCrLf + e.description);
    };
    Transaction tx(m_db);
    if (!tx.isValid())
        return fail(m_db.lastError());
    // Upkeep by several workstations at once takes turns (the embedded engine's write lock does
    // the same): a product or customer missing for two saves is added once.
    if (DbError lockError; !SqlDialect::lockKey(m_db.connection(), u"master-data-upkeep"_s, &lockError))
        return fail(lockError);

    // The stored note's own lines and header, by its id.
    CachedStatement linesStatement = m_db.statement(
        u"select fcode, FNAME, FSPEC, FCOLOR, FUNITS from tselloutsub where fID=? order by id"_s);
    QSqlQuery &lines = *linesStatement;
    lines.addBindValue(noteId);
    if (!lines.exec())
        return fail(DbError::fromSql(lines.lastError()));
    QList<QVariantList> products;
    while (lines.next())
        products.append({lines.value(0), lines.value(1), lines.value(2), lines.value(3), lines.value(4)});
    lines.finish();

    CachedStatement findStatement = m_db.statement(
        u"select 1 from tproduct where upper(trim(fName))=? and upper(trim(coalesce(fCode,'')))=? "
        "and upper(trim(coalesce(fSpec,'')))=? and upper(trim(coalesce(fColor,'')))=? "
        "and upper(trim(coalesce(fUnitsName,'')))=? limit 1"_s);
    QSqlQuery &find = *findStatement;
    CachedStatement addStatement = m_db.statement(
        u"insert into tproduct (fCode, fName, fSpec, fColor, fUnitsName, fTypeID, fTypeCode, fStatus) "
        "values (?, ?, ?, ?, ?, 1, '001', -1)"_s);
    QSqlQuery &add = *addStatement;
    for (const QVariantList &line : std::as_const(products)) {
        if (trimmedText(line.at(1)).isEmpty())
            continue;
        // Compared as the name, code, spec, colour and unit.
        const int order[] = {1, 0, 2, 3, 4};
        for (int i = 0; i < 5; ++i)
            find.bindValue(i, upkeepKey(line.at(order[i])));
        if (!find.exec())
            return fail(DbError::fromSql(find.lastError()));
        const bool known = find.next();
        find.finish();
        if (known)
            continue;
        for (int i = 0; i < 5; ++i)
            add.bindValue(i, trimmedText(line.at(i)));
        if (!add.exec())
            return fail(DbError::fromSql(add.lastError()));
    }

    CachedStatement headerStatement = m_db.statement(
        u"select fkhbh, fkhmc, flxr, flxdh, flxdz from tsellout where fID=?"_s);
    QSqlQuery &header = *headerStatement;
    header.addBindValue(noteId);
    if (!header.exec())
        return fail(DbError::fromSql(header.lastError()));
    if (header.next() && !trimmedText(header.value(1)).isEmpty()) {
        const QVariantList h{header.value(0), header.value(1), header.value(2), header.value(3), header.value(4)};
        header.finish();
        // Known by its name; a code another customer already has is not given to a second one.
        CachedStatement cStatement = m_db.statement(
            u"select 1 from tcustomer where upper(trim(fName))=? or (?<>'' and upper(trim(fCode))=?) limit 1"_s);
        QSqlQuery &c = *cStatement;
        const QString code = upkeepKey(h.at(0));
        c.addBindValue(upkeepKey(h.at(1)));
        c.addBindValue(code);
        c.addBindValue(code);
        if (!c.exec())
            return fail(DbError::fromSql(c.lastError()));
        if (!c.next()) {
            c.finish();
            CachedStatement insStatement = m_db.statement(
                u"insert into tcustomer (fCode, fName, fRelation, fTel, fAddress, fAreaID, fAreaCode, fStatus) "
                "values (?, ?, ?, ?, ?, 1, '001', -1)"_s);
            QSqlQuery &ins = *insStatement;
            for (const QVariant &value : h)
                ins.addBindValue(trimmedText(value));
            if (!ins.exec())
                return fail(DbError::fromSql(ins.lastError()));
        }
    }
    if (!tx.commit())
        return fail(m_db.lastError());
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
    if (m_master->toBool(u"fSubmitFlag"_s))
        return refusedError(u"单据已审核，不能删除！"_s);
    const QString number = m_master->text(u"fNO"_s).trimmed();
    // The header goes only while it is stored unaudited, whatever this workstation read; its
    // lines go with it in the same transaction. Until that is certain nothing typed is dropped.
    {
        Transaction tx(m_db);
        if (!tx.isValid())
            return refusedError(u"删除失败!"_s + m_db.lastError().text());
        // The history row first, while the note still gives its number; it outlives the note.
        if (DbError e; !NoteHistory::record(m_db, key.toLongLong(), NoteHistory::Event::Deleted, operatorName(), QString(), &e))
            return refusedError(u"删除失败!"_s + e.text());
        CachedStatement qStatement = m_db.statement(
            u"delete from tsellout where fID=? and coalesce(fSubmitFlag,0)=0"_s);
        QSqlQuery &q = *qStatement;
        q.addBindValue(key);
        if (!q.exec())
            return refusedError(u"删除失败!"_s + DbError::fromSql(q.lastError()).text());
        if (q.numRowsAffected() != 1)
            return changedElsewhere();
        for (const QString &sql : {u"delete from tselloutsub where fID=?"_s, u"delete from tnotereceipt where fNoteID=?"_s}) {
            CachedStatement linesStatement = m_db.statement(sql);
            QSqlQuery &lines = *linesStatement;
            lines.addBindValue(key);
            if (!lines.exec())
                return refusedError(u"删除失败!"_s + DbError::fromSql(lines.lastError()).text());
        }
        if (!tx.commit())
            return refusedError(u"删除失败!"_s + m_db.lastError().text());
    }
    SysLog(&m_db).write(u"删除送货单 %1"_s.arg(number), u"删除"_s);
    if (m_master->isEditing()) {
        m_detail->cancelUpdates();
        m_master->cancel();
    }
    m_detail->detachMaster();
    const bool reread = m_master->refresh();
    m_detail->attachMaster();
    if (!reread)
        return refusedError(u"操作失败！"_s + kCrLf + m_master->lastError().description);
    return RuleVerdict::ok();
}

RuleVerdict BillService::changedElsewhere()
{
    // The editor shows what is stored now, unless the user is typing (what was typed stays).
    if (!m_master->isEditing()) {
        const QVariant key = m_master->value(u"fID"_s);
        if (m_master->refresh())
            m_master->locate(u"fID"_s, key);
    }
    return refusedError(changedElsewhereText());
}

QString BillService::changedElsewhereText()
{
    return u"该单据已被其他用户审核或修改，请刷新后重试。"_s;
}

RuleVerdict BillService::changeState(const QString &assignments, const QVariantList &values, const QString &expected,
                                     const QVariantList &expectedValues, int historyEvent)
{
    const QVariant key = m_master->value(u"fID"_s);
    {
        Transaction tx(m_db);
        if (!tx.isValid())
            return refusedError(u"操作失败！"_s + kCrLf + m_db.lastError().description);
        // The stored state this change starts from is part of the statement: a note another
        // workstation audited, voided or signed back meanwhile is left as it is.
        CachedStatement qStatement = m_db.statement(
            u"update tsellout set "_s + assignments + u" where fID=? and "_s + expected);
        QSqlQuery &q = *qStatement;
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.addBindValue(key);
        for (const QVariant &v : expectedValues)
            q.addBindValue(v);
        if (!q.exec())
            return refusedError(u"操作失败！"_s + kCrLf + DbError::fromSql(q.lastError()).description);
        if (q.numRowsAffected() != 1)
            return changedElsewhere();
        if (DbError e; !NoteHistory::record(m_db, key.toLongLong(), NoteHistory::Event(historyEvent), operatorName(),
                                            QString(), &e))
            return refusedError(u"操作失败！"_s + kCrLf + e.description);
        if (!tx.commit())
            return refusedError(u"操作失败！"_s + kCrLf + m_db.lastError().description);
    }
    if (!m_master->refresh())
        return refusedError(u"操作失败！"_s + kCrLf + m_master->lastError().description);
    m_master->locate(u"fID"_s, key);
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
    return changeState(u"fSubmitFlag=-1, fSubmitDate=?, fSubmitUser=?"_s,
                       {today().toString(u"yyyy-MM-dd"_s), operatorName()},
                       u"coalesce(fSubmitFlag,0)=0 and coalesce(fCancelFlag,0)=0"_s, {}, int(NoteHistory::Event::Audited));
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
    const RuleVerdict v = changeState(u"fCancelFlag=-1, fCancelDate=?, fCancelUser=?, fCancelNO=?, fBeCancel=-1, fstate=?"_s,
                                      {today().toString(u"yyyy-MM-dd"_s), operatorName(), u""_s, u"已作废"_s},
                                      u"coalesce(fSubmitFlag,0)<>0 and coalesce(fCancelFlag,0)=0"_s, {},
                                      int(NoteHistory::Event::Voided));
    if (v.accepted)
        SysLog(&m_db).write(u"作废送货单 %1"_s.arg(number), u"作废"_s);
    return v;
}

RuleVerdict BillService::signBack(const QString &receiver)
{
    if (m_master->isEmpty() || m_master->isEditing())
        return RuleVerdict::refused(QString(), RuleVerdict::NoBox);
    const QString state = trimmedText(m_master->value(u"fstate"_s));
    if (state == u"已签回"_s)
        return RuleVerdict::refused(u"单据号:["_s + m_master->text(u"fno"_s) + u"]已签回"_s, RuleVerdict::Plain);
    const QString name = receiver.trimmed();
    // Signed back from the state this workstation shows, not from one written since.
    if (m_options.askReceiver) {
        if (name.isEmpty())
            return RuleVerdict::refused(u"请输入签收人姓名!"_s, RuleVerdict::Plain);
        QString message;
        if (!m_master->checkValue(u"fReceiver"_s, name, &message))
            return RuleVerdict::refused(message, RuleVerdict::Plain);
        return changeState(u"fstate=?, fReceiver=?"_s, {u"已签回"_s, name}, u"coalesce(rtrim(fstate),'')=?"_s, {state},
                           int(NoteHistory::Event::SignedBack));
    }
    return changeState(u"fstate=?"_s, {u"已签回"_s}, u"coalesce(rtrim(fstate),'')=?"_s, {state},
                       int(NoteHistory::Event::SignedBack));
}

} // namespace shd
