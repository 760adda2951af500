#include "dataset.h"

#include "decimal.h"
#include "sqldialect.h"
#include "statementprogress.h"
#include "transaction.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QMetaMethod>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <utility>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
const QString kKeyField = u"shd_key"_s;

// Characters as the engines count them for a VARCHAR(n): code points.
qsizetype characterCount(const QString &s)
{
    qsizetype n = 0;
    for (QChar c : s)
        n += c.isLowSurrogate() ? 0 : 1;
    return n;
}

// The decimal text of a number: typed text as it is, a binary double in its shortest form that
// reads back the same (2.555, not 2.55499999…).
QString decimalText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().trimmed();
    case QMetaType::Bool:
        return v.toBool() ? u"-1"_s : u"0"_s; // yes is -1, as everywhere in the tables
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString().trimmed();
    }
}

QString changedElsewhereText()
{
    return QObject::tr("该记录已被其他用户修改或删除，请刷新后重试。");
}

// The live datasets, so that a connection closed around work on the file (a restore) can close
// and re-open them.
QList<Dataset *> &liveDatasets()
{
    static QList<Dataset *> list;
    return list;
}

/// What the embedded engine's catalogue says of a table, kept for one opening of a database
/// (Database::openSerial) and read again once its schema changed (its schema version moved
/// on): datasets opened one after another on the same table read it once.
struct CachedTable
{
    qint64 schemaVersion = -1;
    QString target;
    QList<SqlDialect::Column> columns;
    bool infoRead = false;
    QList<QVariantList> info; ///< pragma table_info rows: name, type, default, pk
};

QMutex &catalogueLock()
{
    static QMutex lock;
    return lock;
}

QHash<QString, CachedTable> &catalogue()
{
    static QHash<QString, CachedTable> tables;
    return tables;
}

/// The schema version of an embedded database, -1 for a server (whose catalogue is not kept).
qint64 cacheableSchemaVersion(const Database &owner, const QSqlDatabase &db)
{
    if (owner.openSerial() == 0 || SqlDialect::engineOf(db) != SqlDialect::SQLite)
        return -1;
    CachedStatement q = owner.statement(u"pragma schema_version"_s);
    return q && q->exec() && q->next() ? q->value(0).toLongLong() : -1;
}

QString catalogueKey(const Database &owner, const QString &table)
{
    return QString::number(owner.openSerial()) + u'/' + table.toLower();
}

/// The table's name as the catalogue spells it and its columns.
void readTable(const Database &owner, const QSqlDatabase &db, const QString &table, QString *target,
               QList<SqlDialect::Column> *columns)
{
    const qint64 version = cacheableSchemaVersion(owner, db);
    const QString key = catalogueKey(owner, table);
    if (version >= 0) {
        QMutexLocker lock(&catalogueLock());
        const auto it = catalogue().constFind(key);
        if (it != catalogue().cend() && it->schemaVersion == version) {
            *target = it->target;
            *columns = it->columns;
            return;
        }
    }
    *target = SqlDialect::tableName(db, table);
    columns->clear();
    if (!target->isEmpty())
        *columns = SqlDialect::columns(db, *target);
    if (version >= 0) {
        QMutexLocker lock(&catalogueLock());
        catalogue().insert(key, CachedTable{version, *target, *columns, false, {}});
    }
}

/// The embedded engine's pragma table_info rows of a table (name, type, default, pk); false
/// when they cannot be read.
bool readTableInfo(const Database &owner, const QSqlDatabase &db, const QString &table, QList<QVariantList> *rows)
{
    const qint64 version = cacheableSchemaVersion(owner, db);
    const QString key = catalogueKey(owner, table);
    if (version >= 0) {
        QMutexLocker lock(&catalogueLock());
        const auto it = catalogue().constFind(key);
        if (it != catalogue().cend() && it->schemaVersion == version && it->infoRead) {
            *rows = it->info;
            return true;
        }
    }
    QSqlQuery q(db);
    if (!q.exec(u"pragma table_info(\"%1\")"_s.arg(QString(table).replace(u'"', u"\"\""_s))))
        return false;
    rows->clear();
    while (q.next())
        rows->append({q.value(1), q.value(2), q.value(4), q.value(5)});
    if (version >= 0) {
        QMutexLocker lock(&catalogueLock());
        auto it = catalogue().find(key);
        if (it != catalogue().end() && it->schemaVersion == version) {
            it->info = *rows;
            it->infoRead = true;
        }
    }
    return true;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}
} // namespace

struct Dataset::BatchStatements
{
    struct Statement
    {
        explicit Statement(CachedStatement s)
            : lease(std::move(s))
            , query(*lease)
        {
        }
        CachedStatement lease; ///< the connection's kept statement, held for the batch
        QSqlQuery &query;
        QList<QPair<int, int>> fills; ///< result column → field its value goes to
        bool mapped = false;
    };
    QHash<QString, std::shared_ptr<Statement>> prepared;

    /// An insert of one form (the fields a row writes), worked out for its first row.
    struct InsertForm
    {
        Statement *statement = nullptr;
        bool readsBack = false;                  ///< "returning": what the engine filled comes back
        QList<QPair<int, QVariant>> literalFills; ///< field → its column's literal default
    };
    QHash<QByteArray, InsertForm> inserts; ///< by the fields the row writes ('1')

    /// What every row of the batch shares, read once.
    bool connected = false;
    QSqlDatabase db;
    bool returning = false;

    /// What the target's catalogue says about a column left empty in a new row.
    struct Default
    {
        bool constant = false; ///< a literal: its stored value is known without reading it back
        QVariant value;        ///< that value, as the engine stores and reads it
    };
    bool catalogueRead = false;
    bool catalogueKnown = false; ///< false: another engine's catalogue, every default read back
    bool rowidKey = false;       ///< the key is the row id: a new row's key is the last insert id
    QHash<QString, Default> defaults; ///< lower-case names of the target's columns with a default

    /// Reads the target's column defaults once per batch (the embedded engine's catalogue).
    void readCatalogue(const Database &owner, const QSqlDatabase &db, const QString &table, const QString &keyColumn)
    {
        if (catalogueRead)
            return;
        catalogueRead = true;
        if (SqlDialect::engine() != SqlDialect::SQLite)
            return;
        QList<QVariantList> rows;
        if (!readTableInfo(owner, db, table, &rows))
            return;
        catalogueKnown = true;
        int keys = 0;
        bool integerKey = false;
        for (const QVariantList &row : std::as_const(rows)) {
            const QString name = row.at(0).toString();
            const QString type = row.at(1).toString().trimmed().toUpper();
            if (row.at(3).toInt() > 0) {
                ++keys;
                integerKey = type == u"INTEGER"_s && name.compare(keyColumn, Qt::CaseInsensitive) == 0;
            }
            if (!row.at(2).isNull())
                defaults.insert(name.toLower(), literalDefault(row.at(2).toString(), type));
        }
        // Only "integer primary key" names the row id; another key type is a column of its own.
        rowidKey = keys == 1 && integerKey;
    }

    /// Whether a column left empty in a new row must be read back: it has a default that is not
    /// a literal (a time, an expression). Unknown catalogues read back every such column.
    bool mustReadBack(const QString &column) const
    {
        if (!catalogueKnown)
            return true;
        const auto it = defaults.constFind(column.toLower());
        return it != defaults.cend() && !it->constant;
    }

    /// A literal default as the engine stores it in a column of this declared type (the column's
    /// affinity applied); not constant when the default is an expression.
    static Default literalDefault(const QString &sql, const QString &type)
    {
        // The schema has a few dozen defaults: each is worked out once.
        thread_local QHash<QString, Default> known;
        const QString key = type + u'\n' + sql;
        if (const auto it = known.constFind(key); it != known.cend())
            return *it;
        const Default d = workOutDefault(sql, type);
        known.insert(key, d);
        return d;
    }

    static Default workOutDefault(const QString &sql, const QString &type)
    {
        static const QRegularExpression number(u"^\\(?\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?)\\s*\\)?$"_s);
        static const QRegularExpression text(u"^'((?:[^']|'')*)'$"_s);
        const QString t = sql.trimmed();
        QVariant v;
        if (t.compare(u"null"_s, Qt::CaseInsensitive) == 0)
            return {true, QVariant()};
        if (const auto m = number.match(t); m.hasMatch()) {
            bool isInt = false;
            const qlonglong n = m.captured(1).toLongLong(&isInt);
            v = isInt ? QVariant(n) : QVariant(m.captured(1).toDouble());
        } else if (const auto m = text.match(t); m.hasMatch()) {
            v = m.captured(1).replace(u"''"_s, u"'"_s);
        } else {
            return {}; // an expression: read back
        }
        // The column's affinity, by the engine's own rules on the declared type.
        if (type.contains(u"INT"_s) || !(type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s)
                                         || type.contains(u"BLOB"_s) || type.isEmpty())) {
            const bool real = !type.contains(u"INT"_s)
                              && (type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s));
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (v.typeId() == QMetaType::QString && !ok)
                return {true, v}; // text that is no number stays text
            if (real)
                return {true, QVariant(d)};
            if (v.typeId() == QMetaType::LongLong)
                return {true, v};
            bool whole = false;
            const qlonglong n = v.toString().trimmed().toLongLong(&whole);
            if (whole)
                return {true, QVariant(n)};
            if (d == double(qlonglong(d)) && std::abs(d) < 9.2e18)
                return {true, QVariant(qlonglong(d))};
            return {true, QVariant(d)};
        }
        if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s))
            return {true, QVariant(v.toString())};
        return {true, v};
    }

    /// The statement taken from the connection's kept statements on the first use in the batch;
    /// null when it cannot be prepared (*err says why).
    Statement *get(Database &owner, const QString &sql, DbError *err)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            CachedStatement st = owner.statement(sql);
            if (!st) {
                *err = DbError::fromSql(st->lastError());
                return nullptr;
            }
            it = prepared.insert(sql, std::make_shared<Statement>(std::move(st)));
        }
        return it.value().get();
    }

};

Dataset::Dataset(QObject *parent)
    : QObject(parent)
{
    liveDatasets().append(this);
}

Dataset::Dataset(Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    liveDatasets().append(this);
}

Dataset::~Dataset()
{
    if (m_enlistedIn)
        m_enlistedIn->withdraw(this);
    liveDatasets().removeOne(this);
}

QList<Dataset *> Dataset::workingOn(const Database *db)
{
    QList<Dataset *> result;
    for (Dataset *ds : std::as_const(liveDatasets())) {
        if (db && ds->database() == db)
            result.append(ds);
    }
    return result;
}

Database *Dataset::database() const
{
    return m_db ? m_db : Database::current();
}

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_named.insert(name.startsWith(u':') ? name.mid(1).toLower() : name.toLower(), value);
}

QVariant Dataset::param(const QString &name) const
{
    return m_named.value(name.startsWith(u':') ? name.mid(1).toLower() : name.toLower());
}

void Dataset::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    Q_EMIT stateChanged();
}

void Dataset::resolveTarget()
{
    m_targetTable.clear();
    m_keyColumn.clear();
    m_tableColumns.clear();
    if (m_resultOnly)
        return;
    QString table = m_updateTable;
    if (table.isEmpty()) {
        // A window opens its few statements again and again: each is looked at once.
        thread_local QHash<QString, QString> tableOfStatement;
        if (const auto it = tableOfStatement.constFind(m_sql); it != tableOfStatement.cend()) {
            table = *it;
        } else {
            static const QRegularExpression re(
                uR"(^\s*select\s+(?!distinct\b)(?:(?!\bfrom\b).)*\bfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:where\b|order\b|$))"_s,
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            const auto m = re.match(m_sql);
            if (m.hasMatch())
                table = m.captured(1);
            if (tableOfStatement.size() > 1000)
                tableOfStatement.clear();
            tableOfStatement.insert(m_sql, table);
        }
    }
    if (table.isEmpty())
        return;
    readTable(*database(), database()->connection(), table, &m_targetTable, &m_tableColumns);
    if (m_targetTable.isEmpty())
        return;
    int keys = 0;
    for (const SqlDialect::Column &c : std::as_const(m_tableColumns)) {
        if (c.isKey) {
            ++keys;
            m_keyColumn = c.name;
        }
    }
    if (keys != 1)
        m_keyColumn.clear(); // no key of its own (or one of several columns): never written
}

namespace {
/// What a declared column type says of the values it holds.
struct DeclaredType
{
    int precision = -1;
    int scale = -1;
    int length = -1;
    bool integer = false;
};

DeclaredType parseDeclaredType(const QString &type)
{
    static const QRegularExpression decRe(uR"(^(?:DECIMAL|NUMERIC)\s*\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"_s);
    static const QRegularExpression lenRe(uR"(^(?:(?:N?VAR)?CHAR|TEXT)\s*\(\s*(\d+)\s*\))"_s);
    static const QRegularExpression intRe(uR"(^(?:INTEGER|INT|SMALLINT|BIGINT|TINYINT)$)"_s);
    // The schema declares few types: each is read once.
    thread_local QHash<QString, DeclaredType> known;
    if (const auto it = known.constFind(type); it != known.cend())
        return *it;
    DeclaredType t;
    if (const auto m = decRe.match(type); m.hasMatch()) {
        t.precision = m.captured(1).toInt();
        t.scale = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    }
    if (const auto m = lenRe.match(type); m.hasMatch())
        t.length = m.captured(1).toInt();
    t.integer = intRe.match(type).hasMatch();
    known.insert(type, t);
    return t;
}
} // namespace

void Dataset::readFieldInfo()
{
    for (DatasetField &f : m_fields) {
        if (f.hidden) {
            f.isKey = true;
            continue;
        }
        const auto it = std::find_if(m_tableColumns.cbegin(), m_tableColumns.cend(), [&f](const SqlDialect::Column &c) {
            return c.name.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        if (it == m_tableColumns.cend())
            continue;
        f.declaredType = it->declaredType;
        f.isKey = it->isKey && !m_keyColumn.isEmpty();
        f.isAutoIncrement = f.isKey && it->isAutoIncrement;
        f.isBool = f.declaredType == u"BOOLEAN"_s;
        f.isDate = f.declaredType == u"DATETIME"_s;
        const DeclaredType t = parseDeclaredType(f.declaredType);
        if (t.precision >= 0) {
            f.precision = t.precision;
            f.scale = t.scale;
        }
        if (t.length >= 0)
            f.length = t.length;
        f.isInteger = !f.isKey && t.integer;
    }
}

QString Dataset::writeRefusal() const
{
    if (m_targetTable.isEmpty())
        return tr("数据集是只读的");
    if (m_keyColumn.isEmpty())
        return tr("表 %1 没有主键，不能写入").arg(m_targetTable);
    return {};
}

void Dataset::fillFromRecord(Row &row, const QSqlQuery &q) const
{
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        const int c = fieldIndex(name);
        if (c >= 0)
            row.values[c] = SqlDialect::value(q, i);
        if (name.compare(m_keyColumn, Qt::CaseInsensitive) == 0) {
            const int hidden = fieldIndex(kKeyField);
            if (hidden >= 0)
                row.values[hidden] = SqlDialect::value(q, i);
        }
    }
}

bool Dataset::open()
{
    Database *db = database();
    m_lastError = {};
    if (!db || !db->isOpen()) {
        m_lastError.description = tr("数据库未打开");
        return false;
    }
    // The rows are replaced only when nothing typed, cached or not yet committed goes with them.
    if (!canReplaceRows())
        return false;
    if (isActive())
        close();
    resolveTarget();

    QString sql = m_sql;
    bool injectKey = false;
    // The statement as run, worked out once per statement and key column.
    thread_local QHash<QString, std::pair<QString, bool>> asRun;
    const QString asRunKey = m_keyColumn + u'\n' + m_sql;
    if (const auto it = asRun.constFind(asRunKey); it != asRun.cend()) {
        sql = it->first;
        injectKey = it->second;
    } else if (!m_keyColumn.isEmpty()) {
        // A statement that leaves out the table's key gets it as a hidden first field, so that
        // its rows can be written back.
        static const QRegularExpression starRe(uR"(^\s*select\s+\*\s)"_s, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression fromRe(u"\\bfrom\\b"_s, QRegularExpression::CaseInsensitiveOption);
        // One expression per key column, made on its first use.
        thread_local QHash<QString, QRegularExpression> keyRes;
        auto colRe = keyRes.find(m_keyColumn);
        if (colRe == keyRes.end())
            colRe = keyRes.insert(m_keyColumn, QRegularExpression(u"\\b"_s + QRegularExpression::escape(m_keyColumn) + u"\\b"_s,
                                                                 QRegularExpression::CaseInsensitiveOption));
        const qsizetype fromPos = sql.indexOf(fromRe);
        injectKey = !starRe.match(sql).hasMatch() && !colRe->match(sql.left(fromPos)).hasMatch();
        if (injectKey) {
            static const QRegularExpression selRe(uR"(^\s*select\s+)"_s, QRegularExpression::CaseInsensitiveOption);
            sql.replace(selRe, u"select "_s + m_keyColumn + u" as "_s + kKeyField + u", "_s);
        }
        if (asRun.size() > 1000)
            asRun.clear();
        asRun.insert(asRunKey, {sql, injectKey});
    }

    std::optional<CachedStatement> statement;
    const auto run = [&] {
        statement.emplace(db->statement(sql));
        QSqlQuery &q = **statement;
        if (!*statement)
            return false;
        for (const QVariant &v : std::as_const(m_positional))
            q.addBindValue(v);
        if (!m_named.isEmpty()) {
            for (const QString &name : SqlDialect::parameterNames(sql))
                q.bindValue(u':' + name, m_named.value(name.toLower()));
        }
        return StatementProgress::exec(q, db);
    };
    bool ran = run();
    if (!ran && db->isServer() && !db->inTransaction() && !StatementProgress::wasStopped(db)) {
        // A server keeps a prepared statement's result columns: one prepared before its table was
        // made again is refused. It is prepared anew, once.
        statement.reset();
        db->forgetStatement(sql);
        ran = run();
    }
    QSqlQuery &q = **statement;
    if (!ran) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }

    m_fields.clear();
    m_fieldIndex.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        DatasetField f;
        f.name = rec.fieldName(i);
        f.hidden = injectKey && i == 0;
        m_fieldIndex.insert(f.name.toLower(), i);
        m_fields.append(f);
    }
    readFieldInfo();

    m_rows.clear();
    m_deleted.clear();
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    while (q.next()) {
        Row r = newRow();
        r.values.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            r.values.append(SqlDialect::value(q, i));
        r.original = r.values;
        m_rows.append(std::move(r));
    }
    if (q.lastError().isValid()) {
        // The rows ended with an error (the statement was stopped, or the engine failed half-way):
        // what was read is not the result.
        m_lastError = DbError::fromSql(q.lastError());
        m_rows.clear();
        return false;
    }
    rebuildView();
    toFirstRow();
    m_state = Inactive;
    setState(Browse);
    Q_EMIT rowsReset();
    Q_EMIT opened();
    emitMoved();
    return true;
}

void Dataset::close()
{
    if (m_state == Inactive)
        return;
    m_rows.clear();
    m_view.clear();
    m_deleted.clear();
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    m_current = -1;
    m_bof = m_eof = true;
    setState(Inactive);
    Q_EMIT rowsReset();
}

bool Dataset::refresh()
{
    const int key = keyField();
    const QVariant keyValue = (key >= 0 && m_current >= 0) ? valueAt(m_current, key) : QVariant();
    const int oldRow = m_current;
    if (!open())
        return false;
    if (!keyValue.isNull() && locate(m_fields.at(key).name, keyValue))
        return true;
    if (oldRow >= 0 && !m_view.isEmpty())
        moveTo(qMin(oldRow, recordCount() - 1));
    return true;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const DatasetField &f : m_fields) {
        if (!f.hidden)
            names.append(f.name);
    }
    return names;
}

int Dataset::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

const Dataset::Row *Dataset::rowForView(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_view.size())
        return nullptr;
    return &m_rows.at(m_view.at(viewRow));
}

Dataset::Row &Dataset::currentSourceRow()
{
    return m_rows[m_view.at(m_current)];
}

QVariant Dataset::valueAt(int viewRow, int column) const
{
    const Row *r = rowForView(viewRow);
    if (!r || column < 0 || column >= r->values.size())
        return {};
    return r->values.at(column);
}

QVariant Dataset::value(int viewRow, const QString &field) const
{
    return valueAt(viewRow, fieldIndex(field));
}

QVariant Dataset::value(const QString &field) const
{
    return valueAt(m_current, fieldIndex(field));
}

QVariant Dataset::sourceValue(int sourceRow, const QString &field) const
{
    const int c = fieldIndex(field);
    if (sourceRow < 0 || sourceRow >= m_rows.size() || c < 0)
        return {};
    return m_rows.at(sourceRow).values.at(c);
}

QVariant Dataset::normalise(int fieldIdx, const QVariant &v, QString *refusal) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const DatasetField &f = m_fields.at(fieldIdx);
    const QString name = displayLabel(f.name);
    auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        return v;
    };
    if (f.isBool) {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? -1 : 0;
        return v.toInt() != 0 ? -1 : 0;
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    if (f.scale >= 0 || f.isInteger) {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        // Rounded from the number's decimal text (2.555 → 2.56), never from a binary fraction.
        const int scale = f.isInteger ? 0 : f.scale;
        const std::optional<dec::Exact> exact = dec::fromText(decimalText(v), scale);
        if (!exact)
            return refuse(tr("%1 必须是数字").arg(name));
        // A whole-number column never rounds away what was typed after the point.
        if (f.isInteger) {
            const QString t = decimalText(v);
            const qsizetype point = t.indexOf(u'.');
            if (point >= 0 && t.mid(point + 1).contains(QRegularExpression(u"[1-9]"_s)))
                return refuse(tr("%1 必须是整数").arg(name));
        }
        // A decimal is held as a double: beyond its exact digits it would come back changed.
        int most = f.precision > 0 ? f.precision - scale : -1;
        if (!f.isInteger)
            most = most < 0 ? dec::kExactDigits - scale : qMin(most, dec::kExactDigits - scale);
        if (most >= 0 && exact->integerDigits > most)
            return refuse(tr("%1 超出范围：最多 %2 位整数").arg(name).arg(most));
        if (exact->overflow)
            return refuse(tr("%1 超出范围").arg(name));
        if (f.isInteger)
            return QVariant(qlonglong(exact->units));
        return QVariant(exact->toDouble());
    }
    if (v.typeId() == QMetaType::QString
        && (f.declaredType.startsWith(u"DOUBLE"_s) || f.declaredType.startsWith(u"REAL"_s)
            || f.declaredType.startsWith(u"FLOAT"_s))) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const double d = t.toDouble(&ok);
        // "nan" and "inf" read as numbers, but no engine keeps them (the embedded one stores
        // a NaN as null).
        return ok && std::isfinite(d) ? QVariant(d) : refuse(tr("%1 必须是数字").arg(name));
    }
    // Columns count characters, not UTF-16 units: an emoji is one character.
    if (f.length > 0 && v.typeId() == QMetaType::QString && characterCount(v.toString()) > f.length)
        return refuse(tr("%1 最多 %2 个字符").arg(name).arg(f.length));
    return v;
}

void Dataset::setDisplayLabel(const QString &field, const QString &label)
{
    m_labels.insert(field.toLower(), label);
}

QString Dataset::displayLabel(const QString &field) const
{
    return m_labels.value(field.toLower(), field);
}

void Dataset::setValidator(const QString &field, Validator v)
{
    m_validators.insert(field.toLower(), std::move(v));
}

bool Dataset::checkValue(const QString &field, const QVariant &value, QString *message) const
{
    const int c = fieldIndex(field);
    if (c < 0) {
        if (message)
            *message = tr("没有字段 %1").arg(field);
        return false;
    }
    QString refusal;
    normalise(c, value, &refusal);
    if (message)
        *message = refusal;
    return refusal.isEmpty();
}

bool Dataset::setValue(const QString &field, const QVariant &value, QString *message)
{
    const int c = fieldIndex(field);
    if (c < 0 || !isEditing() || m_current < 0) {
        if (message)
            *message = c < 0 ? tr("字段 %1 不存在").arg(field) : tr("数据集不在编辑状态");
        return false;
    }
    // The column's own limits come first, one rule for every box and grid.
    Row &row = currentSourceRow();
    QVariant given = value;
    if (given.typeId() == QMetaType::QString && m_trimmed.contains(field.toLower()))
        given = given.toString().trimmed();
    QString refusal;
    const QVariant v = normalise(c, given, &refusal);
    if (!refusal.isEmpty() && !(sameValue(row.values.at(c), given) && row.values.at(c).isNull() == given.isNull())) {
        if (message)
            *message = refusal;
        return false;
    }
    const auto vit = m_validators.constFind(field.toLower());
    if (vit != m_validators.constEnd() && *vit) {
        QString msg;
        if (!(*vit)(v, &msg)) {
            if (message)
                *message = msg;
            return false;
        }
    }
    Row &r = currentSourceRow();
    if (sameValue(r.values.at(c), v) && r.values.at(c).isNull() == v.isNull())
        return true;
    if (!refusal.isEmpty())
        return true; // a stored value beyond the limits, given back unchanged: kept as it is
    r.values[c] = v;
    Q_EMIT rowChanged(m_current);
    Q_EMIT dataChanged(m_fields.at(c).name);
    return true;
}

void Dataset::rebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_filter || m_filter(*this, i))
            m_view.append(i);
    }
}

bool Dataset::setRowFilter(RowFilter f)
{
    if (!canLeaveRow())
        return false;
    m_filter = std::move(f);
    rebuildView();
    toFirstRow();
    Q_EMIT rowsReset();
    emitMoved();
    return true;
}

void Dataset::emitMoved()
{
    // A loop over many rows with nobody bound: no signal per row.
    static const QMetaMethod changed = QMetaMethod::fromSignal(&Dataset::dataChanged);
    static const QMetaMethod scrolled = QMetaMethod::fromSignal(&Dataset::afterScroll);
    if (isSignalConnected(changed))
        Q_EMIT dataChanged(QString());
    if (isSignalConnected(scrolled))
        Q_EMIT afterScroll();
}

void Dataset::toFirstRow()
{
    m_current = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
}

bool Dataset::postIfEditing()
{
    return !isEditing() || post();
}

bool Dataset::canLeaveRow()
{
    if (!postIfEditing())
        return false;
    for (const QPointer<Dataset> &d : std::as_const(m_details)) {
        if (d && d->m_master == this && d->m_masterAttached && !d->canReplaceRows()) {
            m_lastError = d->m_lastError;
            return false;
        }
    }
    return true;
}

bool Dataset::canReplaceRows()
{
    if (!isActive())
        return true;
    if (!canLeaveRow())
        return false;
    if (m_enlistedIn) {
        m_lastError = {};
        m_lastError.description = tr("保存尚未完成，不能重新读取数据");
        return false;
    }
    if (m_cached && hasPendingUpdates()) {
        m_lastError = {};
        m_lastError.description = tr("有未保存的修改，请先保存或取消");
        return false;
    }
    return true;
}

void Dataset::first()
{
    if (!isActive() || !canLeaveRow())
        return;
    toFirstRow();
    emitMoved();
}

void Dataset::last()
{
    if (!isActive() || !canLeaveRow())
        return;
    m_current = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
    emitMoved();
}

void Dataset::next()
{
    if (!isActive() || !canLeaveRow())
        return;
    if (m_current + 1 < m_view.size()) {
        ++m_current;
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
    emitMoved();
}

void Dataset::prior()
{
    if (!isActive() || !canLeaveRow())
        return;
    if (m_current > 0) {
        --m_current;
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
    emitMoved();
}

bool Dataset::moveTo(int viewRow)
{
    if (!isActive() || viewRow < 0 || viewRow >= m_view.size())
        return false;
    if (viewRow == m_current)
        return true;
    if (!canLeaveRow())
        return false;
    m_current = viewRow;
    m_bof = m_eof = false;
    emitMoved();
    return true;
}

bool Dataset::locate(const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return false;
    const QString wanted = value.toString().trimmed();
    for (int i = 0; i < m_view.size(); ++i) {
        const QVariant v = valueAt(i, c);
        if (!v.isNull() && v.toString().trimmed() == wanted) {
            if (i == m_current)
                return true;
            return moveTo(i);
        }
    }
    return false;
}

bool Dataset::append()
{
    if (!isActive())
        return false;
    if (!postIfEditing())
        return false;
    if (beforeInsert && !beforeInsert())
        return false;
    if (m_cached && !m_snapshotTaken) {
        m_cacheSnapshot = m_rows;
        m_snapshotTaken = true;
    }
    Row r = newRow();
    r.values.resize(m_fields.size());
    for (auto it = m_defaults.constBegin(); it != m_defaults.constEnd(); ++it) {
        const int c = fieldIndex(it.key());
        if (c >= 0)
            r.values[c] = normalise(c, it.value());
    }
    r.original.resize(m_fields.size());
    r.status = Inserted;
    m_rows.append(r);
    m_view.append(int(m_rows.size()) - 1);
    m_rowBeforeInsert = m_current;
    m_current = int(m_view.size()) - 1;
    m_bof = m_eof = false;
    setState(Insert);
    Q_EMIT rowInserted(m_current);
    if (afterInsert)
        afterInsert();
    emitMoved();
    return true;
}

bool Dataset::edit()
{
    if (!isActive() || m_current < 0)
        return false;
    if (isEditing())
        return true;
    if (m_cached && !m_snapshotTaken) {
        m_cacheSnapshot = m_rows;
        m_snapshotTaken = true;
    }
    m_editBackup = currentSourceRow().values;
    setState(Edit);
    return true;
}

int Dataset::keyField() const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).isKey)
            return i;
    }
    return -1;
}

bool Dataset::writeRow(Row &row, DbError *err, BatchStatements *batch)
{
    BatchStatements single;
    BatchStatements &statements = batch ? *batch : single;
    if (!statements.connected) {
        statements.connected = true;
        statements.db = database()->connection();
        statements.returning = SqlDialect::hasReturning(statements.db);
    }
    const QSqlDatabase &db = statements.db;
    const int key = keyField();
    if (key < 0 || m_keyColumn.isEmpty()) {
        err->description = writeRefusal();
        return false;
    }
    QVariantList vals;
    QByteArray shape(m_fields.size(), '0'); // the fields written ('1'): the statement's form
    for (int i = 0; i < m_fields.size(); ++i) {
        const DatasetField &f = m_fields.at(i);
        if (f.hidden || f.declaredType.isEmpty())
            continue; // not a column of the target table
        if (row.status == Inserted) {
            if (row.values.at(i).isNull())
                continue; // let the table's default apply
        } else if (sameValue(row.values.at(i), row.original.at(i))) {
            continue;
        }
        shape[i] = '1';
        vals.append(row.values.at(i));
    }
    const auto writtenColumns = [&] {
        QStringList cols;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (shape.at(i) == '1')
                cols.append(m_fields.at(i).name);
        }
        return cols;
    };
    if (row.status == Inserted) {
        const bool returning = statements.returning;
        // Rows of one batch mostly leave the same columns empty: their statement is made once.
        auto form = statements.inserts.find(shape);
        if (form == statements.inserts.end()) {
            statements.readCatalogue(*database(), db, m_targetTable, m_keyColumn);
            const QStringList cols = writtenColumns();
            QString sql;
            if (cols.isEmpty()) {
                sql = u"insert into \"%1\" default values"_s.arg(m_targetTable);
            } else {
                QStringList marks;
                for (int i = 0; i < cols.size(); ++i)
                    marks.append(u"?"_s);
                sql = u"insert into \"%1\" (%2) values (%3)"_s.arg(m_targetTable, cols.join(u','), marks.join(u','));
            }
            BatchStatements::InsertForm made;
            // What the database fills comes back: the key, unless the row id gives it, and the
            // defaults of the columns left empty that are not literals known from the catalogue.
            // The values given are already as the columns store them.
            if (returning) {
                QStringList back;
                if (!statements.rowidKey)
                    back.append(u'"' + m_keyColumn + u'"');
                for (int i = 0; i < m_fields.size(); ++i) {
                    const DatasetField &f = m_fields.at(i);
                    if (shape.at(i) == '1' || f.hidden || f.declaredType.isEmpty()
                        || f.name.compare(m_keyColumn, Qt::CaseInsensitive) == 0 || !statements.mustReadBack(f.name))
                        continue;
                    back.append(u'"' + f.name + u'"');
                }
                if (!back.isEmpty()) {
                    sql += u" returning "_s + back.join(u',');
                    made.readsBack = true;
                }
            }
            // The literal defaults of the columns left empty, as the catalogue gives them.
            if (statements.catalogueKnown) {
                for (int i = 0; i < m_fields.size(); ++i) {
                    const DatasetField &f = m_fields.at(i);
                    if (shape.at(i) == '1' || f.hidden || f.declaredType.isEmpty())
                        continue;
                    const auto d = statements.defaults.constFind(f.name.toLower());
                    if (d != statements.defaults.cend() && d->constant)
                        made.literalFills.append({i, d->value});
                }
            }
            made.statement = statements.get(*database(), sql, err);
            if (!made.statement)
                return false;
            form = statements.inserts.insert(shape, made);
        }
        BatchStatements::Statement *st = form->statement;
        QSqlQuery &q = st->query;
        for (int i = 0; i < vals.size(); ++i)
            q.bindValue(i, vals.at(i));
        if (!q.exec()) {
            *err = DbError::fromSql(q.lastError());
            return false;
        }
        for (const auto &fill : std::as_const(form->literalFills))
            row.values[fill.first] = fill.second;
        const bool readBack = form->readsBack;
        if (returning && !readBack) {
            // Nothing to read back: the key is the value given, else the row id.
            const QVariant newKey = row.values.at(key).isNull() ? q.lastInsertId() : row.values.at(key);
            q.finish();
            row.values[key] = newKey;
            if (const int hidden = fieldIndex(kKeyField); hidden >= 0)
                row.values[hidden] = newKey;
        } else if (returning) {
            if (statements.rowidKey) {
                const QVariant newKey = row.values.at(key).isNull() ? q.lastInsertId() : row.values.at(key);
                row.values[key] = newKey;
                if (const int hidden = fieldIndex(kKeyField); hidden >= 0)
                    row.values[hidden] = newKey;
            }
            if (q.next()) {
                if (!st->mapped) {
                    // Where each returned column goes, worked out once per statement.
                    st->mapped = true;
                    const QSqlRecord rec = q.record();
                    const int hidden = fieldIndex(kKeyField);
                    for (int i = 0; i < rec.count(); ++i) {
                        const int c = fieldIndex(rec.fieldName(i));
                        if (c >= 0)
                            st->fills.append({i, c});
                        if (hidden >= 0 && rec.fieldName(i).compare(m_keyColumn, Qt::CaseInsensitive) == 0)
                            st->fills.append({i, hidden});
                    }
                }
                for (const auto &fill : std::as_const(st->fills))
                    row.values[fill.second] = SqlDialect::value(q, fill.first);
            }
            q.finish();
        } else {
            const QVariant newKey = m_fields.at(key).isAutoIncrement || row.values.at(key).isNull()
                                        ? q.lastInsertId()
                                        : row.values.at(key);
            BatchStatements::Statement *r =
                statements.get(*database(), u"select * from \"%1\" where %2=?"_s.arg(m_targetTable, m_keyColumn), err);
            if (!r)
                return false;
            r->query.bindValue(0, newKey);
            if (r->query.exec() && r->query.next())
                fillFromRecord(row, r->query);
            r->query.finish();
        }
    } else {
        const QStringList cols = writtenColumns();
        if (cols.isEmpty())
            return true;
        // Found by its key and by the stored values of the columns it changes, so that a row
        // another user changed or deleted in the meantime is not overwritten.
        QStringList sets;
        QStringList where;
        for (const QString &c : std::as_const(cols)) {
            sets.append(c + u"=?"_s);
            where.append(SqlDialect::sameAs(c));
        }
        const QString keyCol = m_keyColumn;
        BatchStatements::Statement *st = statements.get(
            *database(), u"update \"%1\" set %2 where %3=? and %4"_s.arg(m_targetTable, sets.join(u','), keyCol, where.join(u" and "_s)),
            err);
        if (!st)
            return false;
        QSqlQuery *q = &st->query;
        int at = 0;
        for (const QVariant &v : std::as_const(vals))
            q->bindValue(at++, v);
        q->bindValue(at++, row.original.at(key));
        for (int i = 0; i < m_fields.size(); ++i) {
            const DatasetField &f = m_fields.at(i);
            if (cols.contains(f.name))
                q->bindValue(at++, row.original.at(i));
        }
        if (!q->exec()) {
            *err = DbError::fromSql(q->lastError());
            return false;
        }
        if (q->numRowsAffected() != 1) {
            err->description = changedElsewhereText();
            return false;
        }
    }
    return true;
}

bool Dataset::deleteRow(const Row &row, DbError *err, BatchStatements *batch)
{
    const int key = keyField();
    if (key < 0 || m_keyColumn.isEmpty()) {
        err->description = writeRefusal();
        return false;
    }
    BatchStatements single;
    BatchStatements &statements = batch ? *batch : single;
    BatchStatements::Statement *st = statements.get(*database(),
                                                    u"delete from \"%1\" where %2=?"_s.arg(m_targetTable, m_keyColumn), err);
    if (!st)
        return false;
    QSqlQuery *q = &st->query;
    q->bindValue(0, row.original.at(key));
    if (!q->exec()) {
        *err = DbError::fromSql(q->lastError());
        return false;
    }
    if (q->numRowsAffected() != 1) {
        err->description = changedElsewhereText();
        return false;
    }
    return true;
}

bool Dataset::post()
{
    if (!isEditing())
        return true;
    m_lastError = {};
    if (beforePost && !beforePost())
        return false;
    Row &row = currentSourceRow();
    const State was = m_state;
    Database *db = database();
    if (m_cached) {
        if (row.status == Unchanged)
            row.status = Modified;
    } else {
        if (!writeRefusal().isEmpty()) {
            m_lastError = {};
            m_lastError.description = writeRefusal();
            if (onPostError)
                onPostError(m_lastError);
            return false;
        }
        DbError err;
        Row work = row;
        if (!writeRow(work, &err)) {
            m_lastError = err;
            if (onPostError)
                onPostError(err);
            return false;
        }
        const Row before = row;
        row = work;
        row.original = row.values;
        row.status = Unchanged;
        if (db->inTransaction()) {
            rememberWritten(before);
            m_unsettled.postedSerial = before.serial;
            m_unsettled.postedFrom = was;
            m_unsettled.rowBeforeInsert = m_rowBeforeInsert;
            enlist();
        }
    }
    setState(Browse);
    Q_EMIT rowChanged(m_current);
    if (afterPost)
        afterPost();
    Q_EMIT dataChanged(QString());
    return true;
}

void Dataset::cancel()
{
    if (m_state == Insert) {
        const int removed = m_current;
        const int source = m_view.at(removed);
        m_rows.removeAt(source);
        rebuildView();
        m_current = m_view.isEmpty() ? -1 : qBound(0, m_rowBeforeInsert, int(m_view.size()) - 1);
        m_bof = m_current <= 0;
        m_eof = m_view.isEmpty();
        setState(Browse);
        Q_EMIT rowRemoved(removed);
        emitMoved();
    } else if (m_state == Edit) {
        currentSourceRow().values = m_editBackup;
        setState(Browse);
        Q_EMIT rowChanged(m_current);
        Q_EMIT dataChanged(QString());
    }
}

bool Dataset::remove()
{
    if (!isActive() || m_current < 0)
        return false;
    if (m_state == Insert) {
        cancel();
        return true;
    }
    // Lines not yet saved hold their record: it goes only once they are saved or cancelled.
    for (const QPointer<Dataset> &d : std::as_const(m_details)) {
        if (d && d->m_master == this && d->m_masterAttached && d->isActive()
            && (d->isEditing() || (d->m_cached && d->hasPendingUpdates()))) {
            m_lastError = {};
            m_lastError.description = tr("有未保存的明细，请先保存或取消");
            return false;
        }
    }
    if (beforeDelete && !beforeDelete())
        return false;
    const int removed = m_current;
    const int source = m_view.at(removed);
    Row &row = m_rows[source];
    if (m_state == Edit)
        row.values = m_editBackup;
    if (m_cached) {
        if (!m_snapshotTaken) {
            m_cacheSnapshot = m_rows;
            m_snapshotTaken = true;
        }
        if (row.status != Inserted)
            m_deleted.append(row);
    } else {
        DbError err;
        if (!writeRefusal().isEmpty()) {
            err.description = writeRefusal();
        } else if (deleteRow(row, &err)) {
            err = {};
        }
        if (err.isValid()) {
            m_lastError = err;
            if (onDeleteError)
                onDeleteError(err);
            return false;
        }
        if (database()->inTransaction()) {
            m_unsettled.removed.append({row, source});
            enlist();
        }
    }
    m_rows.removeAt(source);
    rebuildView();
    m_current = m_view.isEmpty() ? -1 : qMin(removed, int(m_view.size()) - 1);
    m_bof = m_current <= 0;
    m_eof = m_view.isEmpty();
    setState(Browse);
    Q_EMIT rowRemoved(removed);
    if (afterDelete)
        afterDelete();
    emitMoved();
    return true;
}

bool Dataset::hasPendingUpdates() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Row &r : m_rows) {
        if (r.status != Unchanged)
            return true;
    }
    return false;
}

bool Dataset::applyUpdates()
{
    if (!postIfEditing())
        return false;
    if (!hasPendingUpdates())
        return true;
    Database *db = database();
    m_lastError = {};
    if (!writeRefusal().isEmpty()) {
        m_lastError.description = writeRefusal();
        return false;
    }
    const bool outer = db->inTransaction();
    Transaction tx(*db);
    if (!tx.isValid()) {
        m_lastError = db->lastError();
        return false;
    }
    // Inside someone else's transaction a savepoint keeps the batch all or nothing.
    QSqlQuery sp(db->connection());
    if (outer && !sp.exec(u"savepoint shd_batch"_s)) {
        m_lastError = DbError::fromSql(sp.lastError());
        return false;
    }
    auto fail = [&](const DbError &e) {
        m_lastError = e;
        if (outer) {
            sp.exec(u"rollback to shd_batch"_s);
            sp.exec(u"release shd_batch"_s);
        }
        return false;
    };
    // Work on copies, so that a failed batch leaves every pending change as it was.
    QVector<Row> work = m_rows;
    DbError err;
    BatchStatements statements;
    for (const Row &r : std::as_const(m_deleted)) {
        if (!deleteRow(r, &err, &statements))
            return fail(err);
    }
    for (Row &r : work) {
        if (r.status == Unchanged)
            continue;
        if (!writeRow(r, &err, &statements))
            return fail(err);
    }
    statements.prepared.clear();
    if (outer && !sp.exec(u"release shd_batch"_s))
        return fail(DbError::fromSql(sp.lastError()));

    // Written, not yet settled: what a rollback of the transaction gives back as pending.
    if (!m_unsettled.batch) {
        m_unsettled.batch = true;
        m_unsettled.snapshot = m_cacheSnapshot;
        m_unsettled.snapshotTaken = m_snapshotTaken;
    }
    // Each row's state before its first write is what a rollback gives back.
    QSet<quint64> remembered;
    for (const Row &r : std::as_const(m_unsettled.rows))
        remembered.insert(r.serial);
    for (const Row &r : std::as_const(m_rows)) {
        if (r.status != Unchanged && !remembered.contains(r.serial)) {
            remembered.insert(r.serial);
            m_unsettled.rows.append(r);
        }
    }
    m_unsettled.deletes += m_deleted;
    for (Row &r : work) {
        r.original = r.values;
        r.status = Unchanged;
    }
    m_rows = work;
    m_deleted.clear();
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    enlist();
    for (int i = 0; i < m_view.size(); ++i)
        Q_EMIT rowChanged(i);
    // The commit tells this dataset how it ended: settled, or pending again.
    if (!tx.commit()) {
        m_lastError = db->lastError();
        return false;
    }
    return true;
}

void Dataset::cancelUpdates()
{
    if (isEditing())
        cancel();
    if (!m_snapshotTaken)
        return;
    m_rows = m_cacheSnapshot;
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    m_deleted.clear();
    rebuildView();
    toFirstRow();
    Q_EMIT rowsReset();
    emitMoved();
}

quint64 Dataset::rowSerial(int viewRow) const
{
    const Row *r = rowForView(viewRow);
    return r ? r->serial : 0;
}

Dataset::Row Dataset::newRow()
{
    Row r;
    r.serial = m_nextSerial++;
    return r;
}

int Dataset::sourceIndexOf(quint64 serial) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).serial == serial)
            return i;
    }
    return -1;
}

void Dataset::rememberWritten(const Row &before)
{
    for (const Row &r : std::as_const(m_unsettled.rows)) {
        if (r.serial == before.serial)
            return; // the first write's "before" is what a rollback gives back
    }
    m_unsettled.rows.append(before);
}

void Dataset::enlist()
{
    Database *db = database();
    if (!db->inTransaction())
        return;
    if (m_enlistedIn && m_enlistedIn != db)
        m_enlistedIn->withdraw(this);
    m_enlistedIn = db;
    db->enlist(this);
}

void Dataset::transactionEnded(bool committed)
{
    m_enlistedIn = nullptr;
    const Unsettled u = std::exchange(m_unsettled, {});
    if (committed || m_state == Inactive)
        return;

    const quint64 currentSerial = m_current >= 0 ? currentSourceRow().serial : 0;
    // Rows deleted at once come back where they were.
    for (qsizetype i = u.removed.size() - 1; i >= 0; --i) {
        const auto &[row, at] = u.removed.at(i);
        m_rows.insert(qBound(0, at, int(m_rows.size())), row);
    }
    for (const Row &before : u.rows) {
        const int i = sourceIndexOf(before.serial);
        if (i >= 0) {
            m_rows[i] = before;
            continue;
        }
        // Removed since it was written: an undone insert leaves nothing to delete, and the
        // delete of an undone edit finds the row by what is stored again.
        for (qsizetype d = 0; d < m_deleted.size(); ++d) {
            if (m_deleted.at(d).serial != before.serial)
                continue;
            if (before.status == Inserted)
                m_deleted.removeAt(d);
            else
                m_deleted[d].original = before.original;
            break;
        }
    }
    m_deleted += u.deletes;
    if (u.batch) {
        m_cacheSnapshot = u.snapshot;
        m_snapshotTaken = u.snapshotTaken;
    }
    rebuildView();
    m_current = -1;
    for (int v = 0; v < m_view.size(); ++v) {
        if (m_rows.at(m_view.at(v)).serial == currentSerial)
            m_current = v;
    }
    if (m_current < 0 && !m_view.isEmpty())
        m_current = 0;
    m_bof = m_current <= 0;
    m_eof = m_view.isEmpty();
    Q_EMIT rowsReset();
    // The record a save posted is again being edited, as the user left it.
    if (u.postedSerial && m_state == Browse && m_current >= 0 && u.postedFrom != Browse
        && currentSourceRow().serial == u.postedSerial) {
        if (u.postedFrom == Edit)
            m_editBackup = currentSourceRow().original;
        else
            m_rowBeforeInsert = u.rowBeforeInsert;
        setState(u.postedFrom);
    }
    Q_EMIT dataChanged(QString());
}

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &param)
{
    if (m_master) {
        disconnect(m_master, nullptr, this, nullptr);
        m_master->m_details.removeAll(this);
    }
    m_master = master;
    m_masterField = masterField;
    m_masterParam = param;
    m_masterAttached = true;
    if (!master)
        return;
    master->m_details.append(this);
    // The master asks its details before it moves (canLeaveRow), so a reopen here finds
    // nothing pending; one that would drop something is refused by open() itself.
    connect(master, &Dataset::afterScroll, this, [this] { followMaster(); });
}

bool Dataset::followMaster()
{
    if (!m_masterAttached || !m_master || m_master->state() == Insert)
        return true;
    const QVariant key = m_master->value(m_masterField);
    // Still the same record (a re-attach after its save): the lines stay as they are.
    if (isActive() && sameValue(param(m_masterParam), key) && param(m_masterParam).isNull() == key.isNull()
        && (isEditing() || hasPendingUpdates()))
        return true;
    if (!canReplaceRows())
        return false;
    setParam(m_masterParam, key);
    return open();
}

bool Dataset::attachMaster()
{
    m_masterAttached = true;
    if (!m_master || !m_master->isActive())
        return true;
    return followMaster();
}

} // namespace shd
