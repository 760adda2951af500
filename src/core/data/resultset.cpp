#include "resultset.h"

#include "statementprogress.h"

#include "decimal.h"
#include "sqldialect.h"
#include "textrules.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

const QRegularExpression &identifierRe()
{
    static const QRegularExpression re(uR"(^[A-Za-z_][A-Za-z0-9_]*$)"_s);
    return re;
}

// Where the statement's own trailing "order by" starts (outside brackets and quotes), -1 when
// it has none.
qsizetype trailingOrderBy(const QString &sql)
{
    static const QRegularExpression re(uR"(\border\s+by\b)"_s, QRegularExpression::CaseInsensitiveOption);
    qsizetype found = -1;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        int depth = 0;
        bool quote = false;
        for (qsizetype i = 0; i < m.capturedStart(); ++i) {
            const QChar c = sql.at(i);
            if (c == u'\'')
                quote = !quote;
            else if (!quote && c == u'(')
                ++depth;
            else if (!quote && c == u')')
                --depth;
        }
        if (depth == 0 && !quote)
            found = m.capturedStart();
    }
    return found;
}

// The order terms of a trailing "order by a, t.b desc" as "a", "b desc"; empty when a term is
// more than a column (then the order stays inside the statement).
QStringList plainOrderTerms(const QString &clause)
{
    QStringList terms;
    for (QString term : clause.split(u',')) {
        QStringList words = term.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            return {};
        QString name = words.at(0);
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0)
            name = name.mid(dot + 1);
        if (!identifierRe().match(name).hasMatch())
            return {};
        if (words.size() == 2) {
            const QString dir = words.at(1).toLower();
            if (dir != u"asc"_s && dir != u"desc"_s)
                return {};
            if (dir == u"desc"_s)
                name += u" desc"_s;
        }
        terms.append(name);
    }
    return terms;
}

QList<ResultSet *> &liveResultSets()
{
    static QList<ResultSet *> sets;
    return sets;
}

} // namespace

ResultSet::ResultSet(QObject *parent)
    : QObject(parent)
{
    liveResultSets().append(this);
}

ResultSet::ResultSet(Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    liveResultSets().append(this);
}

ResultSet::~ResultSet()
{
    liveResultSets().removeOne(this);
}

QList<ResultSet *> ResultSet::workingOn(const Database *db)
{
    QList<ResultSet *> result;
    for (ResultSet *rs : std::as_const(liveResultSets())) {
        if (db && rs->database() == db)
            result.append(rs);
    }
    return result;
}

Database *ResultSet::database() const
{
    return m_db ? m_db : Database::current();
}

void ResultSet::setSql(const QString &sql, const QVariantList &params)
{
    close();
    m_sql = sql.trimmed();
    while (m_sql.endsWith(u';'))
        m_sql.chop(1);
    m_params = params;
    m_defaultOrder.clear();
    const qsizetype at = trailingOrderBy(m_sql);
    if (at >= 0) {
        const QString clause = m_sql.mid(at).section(QRegularExpression(u"\\s+"_s), 2);
        const QStringList terms = plainOrderTerms(clause);
        // Plain columns: the order moves out, so that pages and sorts have one stable order.
        if (!terms.isEmpty()) {
            m_defaultOrder = terms;
            m_sql = m_sql.left(at).trimmed();
        }
    }
}

void ResultSet::setFilter(const QString &name, const QString &conditionSql, const QVariantList &values)
{
    for (auto &f : m_filters) {
        if (f.first == name) {
            f.second = {conditionSql, values};
            return;
        }
    }
    m_filters.append({name, {conditionSql, values}});
}

void ResultSet::removeFilter(const QString &name)
{
    m_filters.removeIf([&](const auto &f) { return f.first == name; });
}

void ResultSet::clearFilters()
{
    m_filters.clear();
}

QStringList ResultSet::filterNames() const
{
    QStringList names;
    for (const auto &f : m_filters)
        names.append(f.first);
    return names;
}

QString ResultSet::resolvedField(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i >= 0)
        return m_fields.at(i).name;
    // Before open, a plain name is taken as it is.
    return (m_fields.isEmpty() && identifierRe().match(field).hasMatch()) ? field : QString();
}

QString ResultSet::quoted(const QString &field) const
{
    QString f = field;
    return u"q.\""_s + f.replace(u'"', u"\"\""_s) + u'"';
}

QString ResultSet::fromWhere(QVariantList *values, const QList<Condition> &extra) const
{
    QString sql = u" from ("_s + m_sql + u") q"_s;
    *values = m_params;
    QStringList conds;
    auto add = [&](const Condition &c) {
        conds.append(u'(' + c.sql + u')');
        *values += c.values;
    };
    for (const auto &f : m_filters)
        add(f.second);
    for (const Condition &c : m_fixed)
        add(c);
    for (const Condition &c : extra)
        add(c);
    if (!conds.isEmpty())
        sql += u" where "_s + conds.join(u" and "_s);
    return sql;
}

QString ResultSet::orderBy() const
{
    // One stable order: the sort (or the statement's own order), then the key. Nulls sort
    // first ascending and last descending on every engine.
    QStringList parts;
    for (const Term &t : orderTerms())
        parts.append(quoted(resolvedField(t.field)) + (t.desc ? u" desc nulls last"_s : u" asc nulls first"_s));
    return parts.isEmpty() ? QString() : u" order by "_s + parts.join(u", "_s);
}

QString ResultSet::aggregateColumns() const
{
    QString cols = u"count(*)"_s;
    for (const Aggregate &a : m_aggregates) {
        if (a.kind == Aggregate::Count)
            cols += u", count(*)"_s;
        else
            cols += u", "_s + SqlDialect::sumUnits(quoted(resolvedField(a.field)), a.scale);
    }
    return cols;
}

QVariant ResultSet::aggregateValue(int i, const QVariant &raw) const
{
    const Aggregate &a = m_aggregates.at(i);
    if (a.kind == Aggregate::Count)
        return raw.toLongLong();
    // Sums are added up in whole units of the last place, so they are exact to it.
    return dec::fromUnits(raw.isNull() ? 0 : raw.toLongLong(), a.scale);
}

bool ResultSet::exec(QSqlQuery &q, const QString &sql, const QVariantList &values) const
{
    ++m_statements;
    // SHD_TRACE_RESULTS=1 prints each statement with its time (a developer's aid; values are
    // never printed).
    static const bool trace = qEnvironmentVariableIntValue("SHD_TRACE_RESULTS") > 0;
    QElapsedTimer timer;
    if (trace)
        timer.start();
    const auto done = qScopeGuard([&] {
        if (trace)
            qInfo("%.1f ms  %s", timer.nsecsElapsed() / 1e6, qPrintable(sql.right(160)));
    });
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!StatementProgress::exec(q, database())) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

namespace {
// The embedded engine's own statement behind a query; null on a server.
sqlite3_stmt *embeddedStatement(const QSqlQuery &q)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

// A server describes a column by its type's number and modifier: told apart the same way as the
// embedded engine's declared types (yes/no columns are the only small integers of the schema).
QString serverDeclaredType(const QSqlField &field)
{
    enum : int { Int2 = 21, Int4 = 23, Int8 = 20, Float4 = 700, Float8 = 701, Numeric = 1700 };
    switch (field.typeID()) {
    case Int2:
        return u"BOOLEAN"_s;
    case Int4:
    case Int8:
        return u"INTEGER"_s;
    case Float4:
    case Float8:
        return u"DOUBLE"_s;
    case Numeric:
        return field.precision() >= 0 ? u"DECIMAL(%1,%2)"_s.arg(qMax(field.length(), 1)).arg(field.precision())
                                      : u"NUMERIC"_s;
    default:
        return {};
    }
}
} // namespace

void ResultSet::readFields(QSqlQuery &q)
{
    static const QRegularExpression decRe(uR"(^(?:DECIMAL|NUMERIC)\s*\(\s*\d+\s*(?:,\s*(\d+)\s*)?\))"_s);
    m_fields.clear();
    m_fieldIndex.clear();
    const QSqlRecord rec = q.record();
    sqlite3_stmt *const stmt = embeddedStatement(q);
    for (int i = 0; i < rec.count(); ++i) {
        ResultField f;
        f.name = rec.fieldName(i);
        if (stmt) {
            if (const char *t = sqlite3_column_decltype(stmt, i))
                f.declaredType = QString::fromUtf8(t).toUpper();
        } else {
            f.declaredType = serverDeclaredType(rec.field(i));
        }
        const auto m = decRe.match(f.declaredType);
        if (m.hasMatch())
            f.scale = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
        f.isBool = f.declaredType == u"BOOLEAN"_s || rec.field(i).metaType().id() == QMetaType::Bool;
        const int type = rec.field(i).metaType().id();
        f.isNumeric = !f.isBool
                      && (f.scale >= 0 || f.declaredType.startsWith(u"INT"_s) || f.declaredType.startsWith(u"DOUBLE"_s)
                          || f.declaredType.startsWith(u"FLOAT"_s) || f.declaredType.startsWith(u"REAL"_s)
                          || f.declaredType.startsWith(u"NUMERIC"_s) || f.declaredType.startsWith(u"BIGINT"_s)
                          || (f.declaredType.isEmpty()
                              && (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double)));
        m_fieldIndex.insert(f.name.toLower(), int(m_fields.size()));
        m_fields.append(f);
    }
}

bool ResultSet::readAggregates()
{
    QSqlQuery q(database()->connection());
    QVariantList values;
    const QString sql = u"select "_s + aggregateColumns() + fromWhere(&values);
    if (!exec(q, sql, values) || !q.next()) {
        if (!m_lastError.isValid())
            m_lastError.description = tr("统计失败");
        return false;
    }
    m_rowCount = q.value(0).toInt();
    m_aggregateValues.clear();
    for (int i = 0; i < m_aggregates.size(); ++i)
        m_aggregateValues.append(aggregateValue(i, q.value(i + 1)));
    return true;
}

bool ResultSet::open()
{
    Database *db = database();
    m_lastError = {};
    const bool wasActive = m_active;
    m_active = false;
    dropPages();
    if (!db || !db->isOpen()) {
        m_lastError.description = tr("数据库未打开");
        if (wasActive)
            Q_EMIT reset();
        return false;
    }
    // The columns first (no rows read), so that sorts, sums and groups address real columns.
    {
        QSqlQuery q(db->connection());
        QVariantList values;
        if (!exec(q, u"select *"_s + fromWhere(&values) + u" limit 0"_s, values)) {
            if (wasActive)
                Q_EMIT reset();
            return false;
        }
        readFields(q);
    }
    if (!m_sortField.isEmpty() && fieldIndex(m_sortField) < 0)
        m_sortField.clear();
    if (!readAggregates()) {
        if (wasActive)
            Q_EMIT reset();
        return false;
    }
    m_active = true;
    Q_EMIT reset();
    return true;
}

void ResultSet::close()
{
    const bool was = m_active;
    m_active = false;
    m_rowCount = 0;
    m_aggregateValues.clear();
    dropPages();
    if (was)
        Q_EMIT reset();
}

bool ResultSet::refresh()
{
    return open();
}

void ResultSet::dropPages() const
{
    m_pages.clear();
}

QStringList ResultSet::fieldNames() const
{
    QStringList names;
    for (const ResultField &f : m_fields)
        names.append(f.name);
    return names;
}

int ResultSet::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

QList<ResultSet::Term> ResultSet::orderTerms() const
{
    QList<Term> terms;
    const bool desc = m_sortOrder == Qt::DescendingOrder;
    if (!m_sortField.isEmpty()) {
        terms.append({m_sortField, desc});
    } else {
        for (const QString &t : m_defaultOrder) {
            const bool d = t.endsWith(u" desc"_s);
            terms.append({d ? t.chopped(5) : t, d});
        }
    }
    const bool keyListed = std::any_of(terms.cbegin(), terms.cend(), [&](const Term &t) {
        return t.field.compare(m_keyField, Qt::CaseInsensitive) == 0;
    });
    if (!m_keyField.isEmpty() && !keyListed)
        terms.append({m_keyField, !m_sortField.isEmpty() && desc});
    return terms;
}

ResultSet::Condition ResultSet::relativeTo(const QList<Term> &terms, const QVariantList &at, Side side) const
{
    // Lexicographic over the order: t1 beyond v1, or t1 = v1 and the rest beyond the rest.
    // "After" in an ascending term is greater (nulls come first); in a descending one, smaller.
    QString cond;
    QVariantList condValues;
    for (int i = int(terms.size()) - 1; i >= 0; --i) {
        const QString col = quoted(resolvedField(terms.at(i).field));
        const QVariant &v = at.value(i);
        const bool towardsGreater = (side == Before) == terms.at(i).desc;
        QString beyond;
        QVariantList beyondValues;
        if (v.isNull()) {
            // Nulls are first ascending and last descending: only non-nulls lie towards greater.
            beyond = towardsGreater ? col + u" is not null"_s : u"0=1"_s;
        } else {
            beyond = towardsGreater ? col + u" > ?"_s : u"("_s + col + u" is null or "_s + col + u" < ?)"_s;
            beyondValues.append(v);
        }
        const QString equal = v.isNull() ? col + u" is null"_s : col + u" = ?"_s;
        if (cond.isEmpty()) {
            if (side == AtOrAfter) {
                cond = u"("_s + beyond + u" or "_s + equal + u")"_s;
                condValues = beyondValues;
                if (!v.isNull())
                    condValues.append(v);
            } else {
                cond = beyond;
                condValues = beyondValues;
            }
        } else {
            QVariantList vals = beyondValues;
            if (!v.isNull())
                vals.append(v);
            vals += condValues;
            cond = u"("_s + beyond + u" or ("_s + equal + u" and "_s + cond + u"))"_s;
            condValues = vals;
        }
    }
    return {cond, condValues};
}

QVariantList ResultSet::orderValues(const QList<Term> &terms, const QVector<QVariant> &row) const
{
    QVariantList at;
    for (const Term &t : terms)
        at.append(row.value(fieldIndex(t.field)));
    return at;
}

QString ResultSet::reversedOrderBy(const QList<Term> &terms) const
{
    QStringList parts;
    for (const Term &t : terms)
        parts.append(quoted(resolvedField(t.field)) + (t.desc ? u" asc nulls first"_s : u" desc nulls last"_s));
    return u" order by "_s + parts.join(u", "_s);
}

const ResultSet::Page *ResultSet::fetch(int start, int count, const Condition &cond, bool reversed, qint64 offset) const
{
    QSqlQuery q(database()->connection());
    QVariantList values;
    QList<Condition> extra;
    if (!cond.sql.isEmpty())
        extra.append(cond);
    QString sql = u"select *"_s + fromWhere(&values, extra) + (reversed ? reversedOrderBy(orderTerms()) : orderBy())
                  + u" limit ?"_s;
    values << count;
    if (offset > 0) {
        sql += u" offset ?"_s;
        values << offset;
    }
    if (!exec(q, sql, values))
        return nullptr;
    Page p;
    p.start = start;
    p.used = ++m_useClock;
    const int cols = q.record().count();
    while (q.next()) {
        QVector<QVariant> r(cols);
        for (int c = 0; c < cols; ++c)
            r[c] = SqlDialect::value(q, c);
        p.rows.append(std::move(r));
    }
    if (q.lastError().isValid()) {
        // Rows that ended with an error are no page.
        m_lastError = DbError::fromSql(q.lastError());
        return nullptr;
    }
    if (reversed)
        std::reverse(p.rows.begin(), p.rows.end());
    return keep(std::move(p));
}

const ResultSet::Page *ResultSet::keep(Page &&p) const
{
    m_rowsFetched += p.rows.size();
    if (m_pages.size() >= m_maxPages) {
        auto oldest = m_pages.begin();
        for (auto i = m_pages.begin(); i != m_pages.end(); ++i) {
            if (i->used < oldest->used)
                oldest = i;
        }
        m_pages.erase(oldest);
    }
    m_pages.append(std::move(p));
    return &m_pages.last();
}

const QVector<QVariant> *ResultSet::cachedRow(int r) const
{
    for (Page &p : m_pages) {
        if (r >= p.start && r < p.start + p.rows.size()) {
            p.used = ++m_useClock;
            return &p.rows.at(r - p.start);
        }
    }
    return nullptr;
}

const QVector<QVariant> *ResultSet::rowAt(int r) const
{
    if (r < 0 || r >= m_rowCount || !m_active)
        return nullptr;
    if (const QVector<QVariant> *row = cachedRow(r))
        return row;
    // A window repainted while a statement of this connection runs (its progress dialog) shows
    // what it holds: no second statement may start in the middle of the first.
    if (StatementProgress::telling())
        return nullptr;
    // Next to a page already read, the rows are found from its edge values (keyset: the
    // engine reads only a page's worth in order, at any depth); elsewhere the order's values of
    // the page's rows are read first, only the order's columns and from the nearer end (near
    // the end: the page that ends with the last row, the first rows of the reversed order), and
    // the rows are then read by their keys.
    const QList<Term> terms = orderTerms();
    const bool keyed = !m_keyField.isEmpty() && fieldIndex(m_keyField) >= 0;
    const Page *got = nullptr;
    if (keyed) {
        for (const Page &p : std::as_const(m_pages)) {
            if (!p.rows.isEmpty() && p.start + p.rows.size() == r) {
                got = fetch(r, qMin(m_pageSize, m_rowCount - r), relativeTo(terms, orderValues(terms, p.rows.last()), After),
                            false);
                break;
            }
            if (!p.rows.isEmpty() && p.start > r && p.start - r <= m_pageSize) {
                // The page before: the first rows of the reversed order from there, read as a
                // far page is (their order's values, then the rows by their keys).
                const int start = qMax(0, p.start - m_pageSize);
                QList<QVariantList> at;
                if (readOrderValues(terms, relativeTo(terms, orderValues(terms, p.rows.first()), Before), true, 0,
                                    p.start - start, &at)
                    && at.size() == p.start - start)
                    got = fetchByKeys(terms, start, at);
                break;
            }
        }
        if (!got && r >= m_pageSize) {
            const int start = r >= m_rowCount - m_pageSize ? m_rowCount - m_pageSize : r - r % m_pageSize;
            got = fetchAt(terms, start, qMin(m_pageSize, m_rowCount - start));
        }
    }
    if (!got) {
        const int start = r - r % m_pageSize;
        got = fetch(start, m_pageSize, {}, false, start);
    }
    if (!got)
        return nullptr;
    return cachedRow(r);
}

namespace {
// A column of the embedded engine's current row as the driver would give it (a null as a null
// text, as SqlDialect::value does).
QVariant storedValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
    default:
        return QVariant(QMetaType::fromType<QString>());
    }
}

} // namespace

bool ResultSet::readOrderValues(const QList<Term> &terms, const Condition &cond, bool reversed, qint64 skip, int count,
                                QList<QVariantList> *at) const
{
    // Only the order's columns are read: an index holding them serves the step.
    QStringList cols;
    for (const Term &t : terms)
        cols.append(quoted(resolvedField(t.field)));
    QVariantList values;
    QList<Condition> extra;
    if (!cond.sql.isEmpty())
        extra.append(cond);
    QString sql = u"select "_s + cols.join(u", "_s) + fromWhere(&values, extra)
                  + (reversed ? reversedOrderBy(terms) : orderBy());
    const bool embedded = SqlDialect::engineOf(database()->connection()) == SqlDialect::SQLite;
    // The embedded engine keeps a limited order in a tree that takes in every row arriving
    // ahead of the ones kept (a list read against the order it is stored in: each of its rows),
    // where a whole order is one sort; so it sorts the whole order and the rows before the page
    // are stepped over inside the engine. A server keeps a limited order in a heap.
    if (!embedded) {
        sql += u" limit ? offset ?"_s;
        values << count << skip;
    }
    QSqlQuery q(database()->connection());
    if (!exec(q, sql, values))
        return false;
    at->clear();
    const int n = int(terms.size());
    sqlite3_stmt *stmt = embedded ? embeddedStatement(q) : nullptr;
    if (stmt) {
        // Once the driver stands on the first row, so does the engine's statement: from there
        // the engine steps alone, and no value is read before the page.
        if (!q.next()) {
            if (!q.lastError().isValid())
                return true;
            m_lastError = DbError::fromSql(q.lastError());
            return false;
        }
        int rc = SQLITE_ROW;
        for (qint64 i = 0; i < skip && rc == SQLITE_ROW; ++i)
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW) {
            QVariantList v;
            for (int i = 0; i < n; ++i)
                v.append(storedValue(stmt, i));
            at->append(v);
            if (at->size() == count)
                break;
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_lastError.description = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            m_lastError.nativeCode = QString::number(rc);
            return false;
        }
    } else {
        for (qint64 i = 0; embedded && i < skip; ++i) {
            if (!q.next())
                break;
        }
        while (at->size() < count && q.next()) {
            QVariantList v;
            for (int i = 0; i < n; ++i)
                v.append(SqlDialect::value(q, i));
            at->append(v);
        }
        if (q.lastError().isValid()) {
            m_lastError = DbError::fromSql(q.lastError());
            return false;
        }
    }
    if (reversed)
        std::reverse(at->begin(), at->end());
    return true;
}

const ResultSet::Page *ResultSet::fetchAt(const QList<Term> &terms, int start, int count) const
{
    // Counted from whichever end is nearer: the rows after the page are the first of the
    // reversed order.
    const int after = qMax(0, m_rowCount - start - count);
    const bool fromEnd = after < start;
    QList<QVariantList> at;
    if (!readOrderValues(terms, {}, fromEnd, fromEnd ? after : start, count, &at) || at.isEmpty())
        return nullptr;
    return fetchByKeys(terms, start, at);
}

const ResultSet::Page *ResultSet::fetchByKeys(const QList<Term> &terms, int start, const QList<QVariantList> &at) const
{
    // A key's index finds each row at once, wherever the page lies.
    int keyTerm = -1;
    for (int i = 0; i < terms.size() && keyTerm < 0; ++i) {
        if (terms.at(i).field.compare(m_keyField, Qt::CaseInsensitive) == 0)
            keyTerm = i;
    }
    QHash<QString, int> place;
    QStringList marks;
    QVariantList keys;
    for (int i = 0; i < at.size(); ++i) {
        const QVariant &key = at.at(i).value(keyTerm);
        if (key.isNull())
            break;
        place.insert(key.toString(), i);
        marks.append(u"?"_s);
        keys.append(key);
    }
    if (keyTerm >= 0 && place.size() == at.size()) {
        QSqlQuery q(database()->connection());
        QVariantList values;
        const Condition byKey{quoted(resolvedField(m_keyField)) + u" in ("_s + marks.join(u',') + u')', keys};
        if (!exec(q, u"select *"_s + fromWhere(&values, {byKey}), values))
            return nullptr;
        const int keyColumn = fieldIndex(m_keyField);
        const int cols = q.record().count();
        Page p;
        p.start = start;
        p.used = ++m_useClock;
        p.rows.resize(at.size());
        int found = 0;
        while (q.next()) {
            QVector<QVariant> r(cols);
            for (int c = 0; c < cols; ++c)
                r[c] = SqlDialect::value(q, c);
            const int i = place.value(r.value(keyColumn).toString(), -1);
            if (i >= 0 && p.rows.at(i).isEmpty()) {
                p.rows[i] = std::move(r);
                ++found;
            }
        }
        if (q.lastError().isValid()) {
            m_lastError = DbError::fromSql(q.lastError());
            return nullptr;
        }
        if (found == at.size())
            return keep(std::move(p));
    }
    // A row changed or went between the two statements (or a key is null): the page is read in
    // order from its first row's values.
    return fetch(start, int(at.size()), relativeTo(terms, at.first(), AtOrAfter), false);
}

QVector<QVariant> ResultSet::row(int r) const
{
    const QVector<QVariant> *row = rowAt(r);
    return row ? *row : QVector<QVariant>();
}

QVariant ResultSet::value(int r, int column) const
{
    if (column < 0 || column >= m_fields.size())
        return {};
    const QVector<QVariant> *row = rowAt(r);
    return row ? row->value(column) : QVariant();
}

QVariant ResultSet::value(int r, const QString &field) const
{
    return value(r, fieldIndex(field));
}

QVariant ResultSet::keyOfRow(int r) const
{
    return m_keyField.isEmpty() ? QVariant() : value(r, m_keyField);
}

int ResultSet::positionOf(const QVariant &key, bool readPage) const
{
    if (!m_active || m_keyField.isEmpty() || key.isNull() || fieldIndex(m_keyField) < 0)
        return -1;
    // A record on a page already read (the first page after a sort, most often) needs no
    // statement; elsewhere the rows before it are counted.
    const int keyColumn = fieldIndex(m_keyField);
    const QString wanted = key.toString();
    for (const Page &p : std::as_const(m_pages)) {
        for (int i = 0; i < p.rows.size(); ++i) {
            if (p.rows.at(i).at(keyColumn).toString() == wanted)
                return p.start + i;
        }
    }
    const QList<Term> terms = orderTerms();
    QSqlQuery q(database()->connection());
    QVariantList values;
    const QString find = u"select *"_s + fromWhere(&values, {{quoted(resolvedField(m_keyField)) + u" = ?"_s, {key}}})
                         + u" limit 1"_s;
    if (!exec(q, find, values) || !q.next())
        return -1;
    QVector<QVariant> record(q.record().count());
    for (int c = 0; c < record.size(); ++c)
        record[c] = SqlDialect::value(q, c);
    const QVariantList at = orderValues(terms, record);
    QSqlQuery count(database()->connection());
    values.clear();
    const QString sql = u"select count(*)"_s + fromWhere(&values, {relativeTo(terms, at, Before)});
    if (!exec(count, sql, values) || !count.next())
        return -1;
    const int position = count.value(0).toInt();
    // The record's own page, read from its values: the grid shows it next.
    if (readPage && !cachedRow(position))
        fetch(position, qMin(m_pageSize, m_rowCount - position), relativeTo(terms, at, AtOrAfter), false);
    return position;
}

int ResultSet::rowOfKey(const QVariant &key) const
{
    // Whoever asks is about to show the record: its page is read with it, by its order values.
    return positionOf(key, true);
}

int ResultSet::sortBy(const QString &field, Qt::SortOrder order, int keepRow)
{
    const QString f = resolvedField(field);
    if (f.isEmpty())
        return -1;
    const QVariant key = keyOfRow(keepRow);
    m_sortField = f;
    m_sortOrder = order;
    dropPages();
    Q_EMIT reset();
    // A kept record is shown at the top: its place is counted and its own page read; the first
    // page is read only when the grid shows it.
    return positionOf(key, true);
}

int ResultSet::clearSort(int keepRow)
{
    const QVariant key = keyOfRow(keepRow);
    m_sortField.clear();
    m_sortOrder = Qt::AscendingOrder;
    dropPages();
    Q_EMIT reset();
    return positionOf(key, true);
}

QList<ResultSet::Group> ResultSet::groups(const QString &field) const
{
    QList<Group> out;
    const QString f = resolvedField(field);
    if (!m_active || f.isEmpty())
        return out;
    QSqlQuery q(database()->connection());
    QVariantList values;
    const QString col = quoted(f);
    const QString sql = u"select "_s + col + u", "_s + aggregateColumns() + fromWhere(&values) + u" group by "_s + col
                        + u" order by "_s + col + u" asc nulls first"_s;
    if (!exec(q, sql, values))
        return out;
    while (q.next()) {
        Group g;
        g.value = q.value(0);
        g.count = q.value(1).toLongLong();
        for (int i = 0; i < m_aggregates.size(); ++i)
            g.aggregates.append(aggregateValue(i, q.value(i + 2)));
        out.append(g);
    }
    if (q.lastError().isValid()) {
        m_lastError = DbError::fromSql(q.lastError());
        return {};
    }
    m_rowsFetched += out.size();
    return out;
}

std::unique_ptr<ResultSet> ResultSet::narrowed(const QString &field, const QVariant &value, QObject *parent) const
{
    auto r = std::make_unique<ResultSet>(m_db, parent);
    r->m_sql = m_sql;
    r->m_params = m_params;
    r->m_defaultOrder = m_defaultOrder;
    r->m_keyField = m_keyField;
    r->m_pageSize = m_pageSize;
    r->m_maxPages = m_maxPages;
    r->m_filters = m_filters;
    r->m_fixed = m_fixed;
    r->m_aggregates = m_aggregates;
    r->m_sortField = m_sortField;
    r->m_sortOrder = m_sortOrder;
    const QString col = quoted(resolvedField(field));
    if (value.isNull())
        r->m_fixed.append({col + u" is null"_s, {}});
    else
        r->m_fixed.append({col + u" = ?"_s, {value}});
    return r;
}

std::unique_ptr<ResultSet> ResultSet::narrowedToCode(const QString &field, const QString &code, QObject *parent) const
{
    auto r = narrowed(field, QVariant(), parent);
    r->m_fixed.last() = {SqlDialect::codeEquals(quoted(resolvedField(field))), {TextRules::codeKey(code)}};
    return r;
}

bool ResultSet::forEachRow(const std::function<bool(const QVector<QVariant> &)> &each) const
{
    if (!m_active)
        return false;
    QSqlQuery q(database()->connection());
    QVariantList values;
    if (!exec(q, u"select *"_s + fromWhere(&values) + orderBy(), values))
        return false;
    const int cols = q.record().count();
    QVector<QVariant> r(cols);
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            r[c] = SqlDialect::value(q, c);
        ++m_rowsFetched;
        if (!each(r))
            break;
    }
    if (q.lastError().isValid()) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

} // namespace shd
