#include "dataset.h"

#include "decimal.h"
#include "transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
const QString kRowIdField = u"shd_rowid"_s;

// The live datasets, so that a connection closed around work on the file (a restore) can close
// and re-open them.
QList<Dataset *> &liveDatasets()
{
    static QList<Dataset *> list;
    return list;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}
} // namespace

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
    QString table = m_updateTable;
    if (table.isEmpty()) {
        static const QRegularExpression re(
            uR"(^\s*select\s+(?!distinct\b)(?:(?!\bfrom\b).)*\bfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:where\b|order\b|$))"_s,
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(m_sql);
        if (m.hasMatch())
            table = m.captured(1);
    }
    if (table.isEmpty())
        return;
    QSqlQuery q(database()->connection());
    q.prepare(u"select name from sqlite_master where type='table' and lower(name)=lower(?)"_s);
    q.addBindValue(table);
    if (q.exec() && q.next())
        m_targetTable = q.value(0).toString();
}

void Dataset::readFieldInfo()
{
    if (m_targetTable.isEmpty())
        return;
    QSqlQuery q(database()->connection());
    if (!q.exec(u"pragma table_info(\"%1\")"_s.arg(m_targetTable)))
        return;
    QHash<QString, std::tuple<QString, bool>> info;
    while (q.next())
        info.insert(q.value(1).toString().toLower(), {q.value(2).toString().toUpper(), q.value(5).toInt() > 0});
    static const QRegularExpression decRe(uR"(^(?:DECIMAL|NUMERIC)\s*\(\s*\d+\s*(?:,\s*(\d+)\s*)?\))"_s);
    for (DatasetField &f : m_fields) {
        if (f.hidden) {
            f.isKey = true;
            continue;
        }
        const auto it = info.constFind(f.name.toLower());
        if (it == info.constEnd())
            continue;
        f.declaredType = std::get<0>(*it);
        f.isKey = std::get<1>(*it);
        f.isAutoIncrement = f.isKey && f.declaredType.startsWith(u"INTEGER"_s);
        f.isBool = f.declaredType == u"BOOLEAN"_s;
        f.isDate = f.declaredType == u"DATETIME"_s;
        const auto m = decRe.match(f.declaredType);
        if (m.hasMatch())
            f.scale = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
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
    if (isActive())
        close();
    resolveTarget();

    QString sql = m_sql;
    bool injectRowId = false;
    if (!m_targetTable.isEmpty()) {
        // A table without its key in the statement is written back by SQLite's row id.
        QSqlQuery probe(db->connection());
        QString keyName;
        if (probe.exec(u"pragma table_info(\"%1\")"_s.arg(m_targetTable))) {
            while (probe.next()) {
                if (probe.value(5).toInt() == 1)
                    keyName = probe.value(1).toString();
            }
        }
        injectRowId = true;
        if (!keyName.isEmpty()) {
            static const QRegularExpression starRe(uR"(^\s*select\s+\*\s)"_s, QRegularExpression::CaseInsensitiveOption);
            const QRegularExpression colRe(u"\\b"_s + QRegularExpression::escape(keyName) + u"\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
            const qsizetype fromPos = sql.indexOf(QRegularExpression(u"\\bfrom\\b"_s, QRegularExpression::CaseInsensitiveOption));
            if (starRe.match(sql).hasMatch() || colRe.match(sql.left(fromPos)).hasMatch())
                injectRowId = false;
        }
        if (injectRowId) {
            static const QRegularExpression selRe(uR"(^\s*select\s+)"_s, QRegularExpression::CaseInsensitiveOption);
            sql.replace(selRe, u"select _rowid_ as "_s + kRowIdField + u", "_s);
        }
    }

    QSqlQuery q(db->connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    for (const QVariant &v : std::as_const(m_positional))
        q.addBindValue(v);
    if (!m_named.isEmpty()) {
        static const QRegularExpression paramRe(uR"(:([A-Za-z_][A-Za-z0-9_]*))"_s);
        auto it = paramRe.globalMatch(sql);
        while (it.hasNext()) {
            const auto m = it.next();
            q.bindValue(u':' + m.captured(1), m_named.value(m.captured(1).toLower()));
        }
    }
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }

    m_fields.clear();
    m_fieldIndex.clear();
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        DatasetField f;
        f.name = rec.fieldName(i);
        f.hidden = injectRowId && i == 0;
        m_fieldIndex.insert(f.name.toLower(), i);
        m_fields.append(f);
    }
    readFieldInfo();

    m_rows.clear();
    m_deleted.clear();
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    while (q.next()) {
        Row r;
        r.values.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            r.values.append(q.value(i));
        r.original = r.values;
        m_rows.append(std::move(r));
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

QVariant Dataset::normalise(int fieldIdx, const QVariant &v) const
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    const DatasetField &f = m_fields.at(fieldIdx);
    if (f.isBool) {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? -1 : 0;
        return v.toInt() != 0 ? -1 : 0;
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(u"yyyy-MM-dd"_s);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    if (f.scale >= 0) {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? QVariant(dec::round(d, f.scale)) : v;
    }
    return v;
}

void Dataset::setValidator(const QString &field, Validator v)
{
    m_validators.insert(field.toLower(), std::move(v));
}

bool Dataset::setValue(const QString &field, const QVariant &value, QString *message)
{
    const int c = fieldIndex(field);
    if (c < 0 || !isEditing() || m_current < 0) {
        if (message)
            *message = c < 0 ? tr("字段 %1 不存在").arg(field) : tr("数据集不在编辑状态");
        return false;
    }
    const QVariant v = normalise(c, value);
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

void Dataset::setRowFilter(RowFilter f)
{
    if (isEditing())
        cancel();
    m_filter = std::move(f);
    rebuildView();
    toFirstRow();
    Q_EMIT rowsReset();
    emitMoved();
}

void Dataset::emitMoved()
{
    Q_EMIT dataChanged(QString());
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

void Dataset::first()
{
    if (!isActive() || !postIfEditing())
        return;
    toFirstRow();
    emitMoved();
}

void Dataset::last()
{
    if (!isActive() || !postIfEditing())
        return;
    m_current = int(m_view.size()) - 1;
    m_eof = true;
    m_bof = m_view.isEmpty();
    emitMoved();
}

void Dataset::next()
{
    if (!isActive() || !postIfEditing())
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
    if (!isActive() || !postIfEditing())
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
    if (!postIfEditing())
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
    Row r;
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

bool Dataset::reloadRow(Row &row)
{
    const int key = keyField();
    if (key < 0)
        return false;
    const QString keyCol = m_fields.at(key).hidden ? u"_rowid_"_s : m_fields.at(key).name;
    QSqlQuery q(database()->connection());
    q.prepare(u"select _rowid_ as %1, * from \"%2\" where %3=?"_s.arg(kRowIdField, m_targetTable, keyCol));
    q.addBindValue(row.values.at(key));
    if (!q.exec() || !q.next())
        return false;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int c = fieldIndex(rec.fieldName(i));
        if (c >= 0)
            row.values[c] = q.value(i);
    }
    return true;
}

bool Dataset::writeRow(Row &row, DbError *err)
{
    QSqlDatabase db = database()->connection();
    QSqlQuery q(db);
    const int key = keyField();
    QStringList cols;
    QVariantList vals;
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
        cols.append(f.name);
        vals.append(row.values.at(i));
    }
    if (row.status == Inserted) {
        QString sql;
        if (cols.isEmpty()) {
            sql = u"insert into \"%1\" default values"_s.arg(m_targetTable);
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks.append(u"?"_s);
            sql = u"insert into \"%1\" (%2) values (%3)"_s.arg(m_targetTable, cols.join(u','), marks.join(u','));
        }
        q.prepare(sql);
        for (const QVariant &v : std::as_const(vals))
            q.addBindValue(v);
        if (!q.exec()) {
            *err = DbError::fromSql(q.lastError());
            return false;
        }
        if (key >= 0) {
            const QVariant rowid = q.lastInsertId();
            // Find the new row by its row id, whatever the key column is called.
            QSqlQuery r(db);
            r.prepare(u"select _rowid_ as %1, * from \"%2\" where _rowid_=?"_s.arg(kRowIdField, m_targetTable));
            r.addBindValue(rowid);
            if (r.exec() && r.next()) {
                const QSqlRecord rec = r.record();
                for (int i = 0; i < rec.count(); ++i) {
                    const int c = fieldIndex(rec.fieldName(i));
                    if (c >= 0)
                        row.values[c] = r.value(i);
                }
            }
        }
    } else {
        if (cols.isEmpty())
            return true;
        if (key < 0) {
            err->description = tr("表 %1 没有主键,无法修改").arg(m_targetTable);
            return false;
        }
        QStringList sets;
        for (const QString &c : std::as_const(cols))
            sets.append(c + u"=?"_s);
        const QString keyCol = m_fields.at(key).hidden ? u"_rowid_"_s : m_fields.at(key).name;
        q.prepare(u"update \"%1\" set %2 where %3=?"_s.arg(m_targetTable, sets.join(u','), keyCol));
        for (const QVariant &v : std::as_const(vals))
            q.addBindValue(v);
        q.addBindValue(row.original.at(key));
        if (!q.exec()) {
            *err = DbError::fromSql(q.lastError());
            return false;
        }
    }
    return true;
}

bool Dataset::deleteRow(const Row &row, DbError *err)
{
    const int key = keyField();
    if (key < 0) {
        err->description = tr("表 %1 没有主键,无法删除").arg(m_targetTable);
        return false;
    }
    const QString keyCol = m_fields.at(key).hidden ? u"_rowid_"_s : m_fields.at(key).name;
    QSqlQuery q(database()->connection());
    q.prepare(u"delete from \"%1\" where %2=?"_s.arg(m_targetTable, keyCol));
    q.addBindValue(row.original.at(key));
    if (!q.exec()) {
        *err = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

bool Dataset::post()
{
    if (!isEditing())
        return true;
    if (beforePost && !beforePost())
        return false;
    Row &row = currentSourceRow();
    const State was = m_state;
    if (m_cached) {
        if (row.status == Unchanged)
            row.status = Modified;
    } else {
        if (m_targetTable.isEmpty()) {
            m_lastError = {};
            m_lastError.description = tr("数据集是只读的");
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
        row = work;
        row.original = row.values;
        row.status = Unchanged;
    }
    Q_UNUSED(was)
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
        if (m_targetTable.isEmpty()) {
            err.description = tr("数据集是只读的");
        } else if (deleteRow(row, &err)) {
            err = {};
        }
        if (err.isValid()) {
            m_lastError = err;
            if (onDeleteError)
                onDeleteError(err);
            return false;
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
    if (m_targetTable.isEmpty()) {
        m_lastError.description = tr("数据集是只读的");
        return false;
    }
    Transaction tx(*db);
    if (!tx.isValid()) {
        m_lastError = db->lastError();
        return false;
    }
    // Work on copies, so that a failed batch leaves every pending change as it was.
    QVector<Row> work = m_rows;
    DbError err;
    for (const Row &r : std::as_const(m_deleted)) {
        if (!deleteRow(r, &err)) {
            m_lastError = err;
            return false;
        }
    }
    for (Row &r : work) {
        if (r.status == Unchanged)
            continue;
        if (!writeRow(r, &err)) {
            m_lastError = err;
            return false;
        }
    }
    if (!tx.commit()) {
        m_lastError = db->lastError();
        return false;
    }
    for (Row &r : work) {
        r.original = r.values;
        r.status = Unchanged;
    }
    m_rows = work;
    m_deleted.clear();
    m_cacheSnapshot.clear();
    m_snapshotTaken = false;
    for (int i = 0; i < m_view.size(); ++i)
        Q_EMIT rowChanged(i);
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

void Dataset::setMaster(Dataset *master, const QString &masterField, const QString &param)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterField = masterField;
    m_masterParam = param;
    m_masterAttached = true;
    if (!master)
        return;
    connect(master, &Dataset::afterScroll, this, [this] {
        if (m_masterAttached && m_master->state() != Insert) {
            setParam(m_masterParam, m_master->value(m_masterField));
            open();
        }
    });
}

void Dataset::attachMaster()
{
    m_masterAttached = true;
    if (m_master && m_master->isActive()) {
        setParam(m_masterParam, m_master->value(m_masterField));
        open();
    }
}

} // namespace shd
