/*
 * Copies a whole database between the embedded SQLite file and a PostgreSQL server, in either
 * direction, and checks the copy. toServer and fromServer open the source through Database, open a
 * separate connection to the target, begin one read transaction on the source, and hand both
 * connections to copyInOneTransaction. That function runs migrateAll inside one target
 * transaction: the program's schema is made, planMigration pairs tables and columns, migrateTable
 * copies rows converted by migrationValue, migrateCounters carries key numbering, and
 * verifyMigration compares row counts and column sums. Any failure rolls the target back, and
 * fromServer builds a side file that is renamed into place only after success.
 */
#include "databasemigration.h"

#include "syslog.h"

#include "data/database.h"
#include "data/databaseurl.h"
#include "data/schemascripts.h"
#include "data/sqldialect.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Numbers the migration connections: each run takes the next value (shd-migrate-0, then
// shd-migrate-1), so no two runs in the process share a Qt connection name.
QAtomicInt g_migrationConnections;

/// What a column holds, as far as copying and checking it is concerned.
enum class MigrationKind { Integer, Decimal, Float, Text, Blob };

// One column as it is copied. Its names on the two sides may differ only in letter case, since
// planMigration pairs them by lower-case name. The target's type is split into a kind, a text
// length and decimal digits.
struct MigrationColumn
{
    QString sourceName;
    QString targetName;
    QString declaredType; ///< the target's, as SqlDialect tells it
    MigrationKind kind = MigrationKind::Text;
    int length = 0; ///< VARCHAR(n): n; 0 when the text has no limit
    // From DECIMAL(p,s) or NUMERIC(p,s): p and s. Both are 0 for other types, and s is 0 when only
    // p is given.
    int precision = 0;
    int scale = 0;
    // Taken from the source's column. migrateTable orders its read by the key columns and names
    // failing rows by their values.
    bool isKey = false;
    // Taken from the target's column; migrateCounters carries numbering only for these columns.
    bool isAutoIncrement = false;
    bool smallInteger = false; ///< a server's yes/no column (SMALLINT)
};

// One source table paired with its target table. Its columns are in the source's order, which is
// also the order of the values bound in each insert.
struct MigrationTable
{
    QString sourceName;
    QString targetName;
    QList<MigrationColumn> columns;
};

// Double-quotes an identifier and doubles any quote inside it, so a"b becomes "a""b"; both engines
// read this form.
QString migrationQuoted(const QString &name)
{
    return u"\""_s + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

// The upper-cased, trimmed type decides the kind, and the three outputs are zeroed first. For
// example, varchar(40) gives Text with length 40, NUMERIC(19) gives Decimal 19,0, boolean gives
// Integer and DOUBLE PRECISION gives Float. Any type not matched, such as TIMESTAMP or TEXT, falls
// to Text with no length.
MigrationKind migrationKindOf(const QString &declared, int *length, int *precision, int *scale)
{
    static const QRegularExpression varcharRe(u"^(?:VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)"_s);
    static const QRegularExpression decimalRe(u"^(?:DECIMAL|NUMERIC)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"_s);
    const QString t = declared.trimmed().toUpper();
    *length = *precision = *scale = 0;
    if (const auto m = varcharRe.match(t); m.hasMatch()) {
        *length = m.captured(1).toInt();
        return MigrationKind::Text;
    }
    if (const auto m = decimalRe.match(t); m.hasMatch()) {
        *precision = m.captured(1).toInt();
        *scale = m.captured(2).toInt();
        return MigrationKind::Decimal;
    }
    if (t == u"INTEGER"_s || t == u"INT"_s || t == u"BIGINT"_s || t == u"SMALLINT"_s || t == u"BOOLEAN"_s)
        return MigrationKind::Integer;
    if (t.startsWith(u"DOUBLE"_s) || t == u"REAL"_s || t == u"FLOAT"_s)
        return MigrationKind::Float;
    if (t == u"BLOB"_s || t == u"BYTEA"_s)
        return MigrationKind::Blob;
    return MigrationKind::Text;
}

/// The base tables of ours on a connection (the embedded engine's own tables left out).
QStringList migrationTablesOf(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    // The ESCAPE makes the underscore literal, so only names starting with sqlite_ are left out,
    // not every name with any character in that place.
    const bool ok = SqlDialect::engineOf(db) == SqlDialect::PostgreSQL
                        ? q.exec(u"select table_name from information_schema.tables where table_schema=current_schema() "
                                 "and table_type='BASE TABLE' order by table_name"_s)
                        : q.exec(u"select name from sqlite_master where type='table' and name not like 'sqlite\\_%' "
                                 "escape '\\' order by lower(name)"_s);
    QStringList out;
    // On a failed query the list is empty and *error holds the driver's text.
    if (!ok) {
        *error = q.lastError().text();
        return out;
    }
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

/// Pairs the source's tables and columns with the target's: the same names (whatever their
/// case) and the same kinds of value on both sides, else *error says what differs.
/// ours: the tables the program's schema made on the target. Tables of the source that are not
/// among them are no part of the program's database; they are named in *skipped.
bool planMigration(const QSqlDatabase &src, const QSqlDatabase &dst, const QStringList &ours,
                   QList<MigrationTable> *plan, QStringList *skipped, QString *error)
{
    // A failed read or a source without tables ends the plan here.
    const QStringList allSourceTables = migrationTablesOf(src, error);
    if (allSourceTables.isEmpty())
        return false;
    // Target names keyed by lower case, so a source table Accounts finds the target's accounts.
    QHash<QString, QString> targetByLower;
    for (const QString &t : ours)
        targetByLower.insert(t.toLower(), t);
    QStringList sourceTables;
    QSet<QString> seen;
    for (const QString &t : allSourceTables) {
        if (targetByLower.contains(t.toLower()))
            sourceTables.append(t);
        else
            skipped->append(t);
        // Holds every source table, copied or skipped, so the loop below can find program tables
        // the source lacks.
        seen.insert(t.toLower());
    }
    QStringList missing;
    for (const QString &t : ours) {
        if (!seen.contains(t.toLower()))
            missing.append(t);
    }
    // Every missing table is named in a single message rather than only the first one.
    if (!missing.isEmpty()) {
        *error = QObject::tr("the source lacks tables of this program's database: %1").arg(missing.join(u", "_s));
        return false;
    }
    for (const QString &t : sourceTables) {
        MigrationTable table;
        table.sourceName = t;
        table.targetName = targetByLower.value(t.toLower());
        const QList<SqlDialect::Column> sourceColumns = SqlDialect::columns(src, t);
        const QList<SqlDialect::Column> targetColumns = SqlDialect::columns(dst, table.targetName);
        QHash<QString, SqlDialect::Column> targetColumnByLower;
        for (const SqlDialect::Column &c : targetColumns)
            targetColumnByLower.insert(c.name.toLower(), c);
        // The counts must match before names are compared, so an extra column on either side
        // refuses the migration.
        if (sourceColumns.size() != targetColumns.size()) {
            *error = QObject::tr("table %1 has %2 columns in the source and %3 in the target")
                         .arg(t)
                         .arg(sourceColumns.size())
                         .arg(targetColumns.size());
            return false;
        }
        for (const SqlDialect::Column &s : sourceColumns) {
            if (!targetColumnByLower.contains(s.name.toLower())) {
                *error = QObject::tr("column %1.%2 is not in the target").arg(t, s.name);
                return false;
            }
            const SqlDialect::Column &d = targetColumnByLower[s.name.toLower()];
            MigrationColumn c;
            c.sourceName = s.name;
            c.targetName = d.name;
            c.declaredType = d.declaredType;
            // The target's type sets the kind and limits; the source's type need only give the
            // same kind and scale. NUMERIC(10,2) against DECIMAL(19,2) passes, while DECIMAL(19,2)
            // against DECIMAL(19,4), or TEXT against INTEGER, is refused. Lengths and precisions
            // are not compared here, because migrationValue checks each value against the
            // target's.
            c.kind = migrationKindOf(d.declaredType, &c.length, &c.precision, &c.scale);
            int l = 0, p = 0, sc = 0;
            if (migrationKindOf(s.declaredType, &l, &p, &sc) != c.kind || sc != c.scale) {
                *error = QObject::tr("column %1.%2 is %3 in the source and %4 in the target")
                             .arg(t, s.name, s.declaredType, d.declaredType);
                return false;
            }
            c.isKey = s.isKey;
            c.isAutoIncrement = d.isAutoIncrement;
            // Set only when the target is PostgreSQL and reports exactly BOOLEAN; migrationValue
            // then limits the column's values to -32768..32767.
            c.smallInteger = SqlDialect::engineOf(dst) == SqlDialect::PostgreSQL && d.declaredType == u"BOOLEAN"_s;
            table.columns.append(c);
        }
        plan->append(table);
    }
    return true;
}

/// A stored value as the target takes it; false and *why when the target cannot hold it.
bool migrationValue(const QVariant &v, const MigrationColumn &c, bool toServer, QVariant *out, QString *why)
{
    // A typed null lets the driver bind a null of a fitting type: blob columns get a byte-array
    // null and all others a string null.
    if (v.isNull()) {
        *out = c.kind == MigrationKind::Blob ? QVariant(QMetaType::fromType<QByteArray>())
                                             : QVariant(QMetaType::fromType<QString>());
        return true;
    }
    // Text is trimmed only for the numeric kinds, so " 42 " is taken as 42. The Text kind below
    // uses the value untrimmed.
    const bool isText = v.typeId() == QMetaType::QString;
    const QString text = isText ? v.toString().trimmed() : QString();
    switch (c.kind) {
    case MigrationKind::Integer: {
        bool ok = false;
        qlonglong n = isText ? text.toLongLong(&ok) : 0;
        if (!isText) {
            // A double passes only when it is finite, whole and below 9.2e18 in size, which keeps
            // the cast within qlonglong. So 3.0 becomes 3, while 3.5, NaN or infinity are refused.
            if (v.typeId() == QMetaType::Double) {
                const double d = v.toDouble();
                ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18;
                n = ok ? qlonglong(d) : 0;
            } else {
                n = v.toLongLong(&ok);
            }
        }
        if (!ok) {
            *why = QObject::tr("'%1' is not a whole number").arg(v.toString());
            return false;
        }
        // Range applies only when writing to the server: -32768..32767 for smallInteger columns,
        // otherwise -2147483648..2147483647. Toward SQLite any 64-bit value passes.
        if (toServer) {
            const qlonglong limit = c.smallInteger ? 32767 : std::numeric_limits<qint32>::max();
            if (n > limit || n < -limit - 1) {
                *why = QObject::tr("%1 is out of the server column's range (%2)").arg(n).arg(c.declaredType);
                return false;
            }
        }
        *out = n;
        return true;
    }
    case MigrationKind::Decimal: {
        bool ok = false;
        // With scale 0, text or an integer value is kept as qlonglong so a 19-digit amount keeps
        // every digit, and it is sent to the server as decimal text. A double, or text that does
        // not parse as an integer, falls through to the floating check below.
        if (c.scale == 0) {
            // Whole amounts (DECIMAL(19,0)) may need all 64 bits: keep them as integers.
            const qlonglong n = isText ? text.toLongLong(&ok) : v.toLongLong(&ok);
            if (ok && (isText || v.typeId() != QMetaType::Double)) {
                *out = toServer ? QVariant(QString::number(n)) : QVariant(n);
                return true;
            }
        }
        const double d = isText ? text.toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            *why = QObject::tr("'%1' is not a number").arg(v.toString());
            return false;
        }
        // Scales the value to whole units and demands it be whole within a small tolerance. At
        // scale 2, 12.34 gives about 1234.0000000000002, rounds to 1234 and passes. 12.345 gives
        // about 1234.5, a difference near 0.5, and is refused.
        const double units = d * std::pow(10.0, c.scale);
        const double whole = std::round(units);
        if (std::fabs(units - whole) > std::max(1e-6, std::fabs(units) * 8 * DBL_EPSILON)) {
            *why = QObject::tr("%1 has more than %2 decimal places").arg(v.toString()).arg(c.scale);
            return false;
        }
        // The precision counts every digit, so it bounds the scaled units. For DECIMAL(5,2),
        // 999.99 is 99999 units and fits, while 1000.00 is 100000 units, reaches 10^5 and does
        // not.
        if (c.precision > 0 && std::fabs(whole) >= std::pow(10.0, c.precision)) {
            *why = QObject::tr("%1 does not fit %2").arg(v.toString(), c.declaredType);
            return false;
        }
        *out = toServer ? QVariant(QString::number(d, 'f', c.scale)) : QVariant(d);
        return true;
    }
    case MigrationKind::Float: {
        bool ok = false;
        // Floats are taken as parsed, with no range or precision check.
        const double d = isText ? text.toDouble(&ok) : v.toDouble(&ok);
        if (!ok) {
            *why = QObject::tr("'%1' is not a number").arg(v.toString());
            return false;
        }
        *out = d;
        return true;
    }
    // Bytes pass as they are; any other value is stored as the UTF-8 bytes of its text.
    case MigrationKind::Blob:
        *out = v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
        return true;
    case MigrationKind::Text:
        break;
    }
    // Only the server refuses bytes in a text column; SQLite stores them as they come.
    if (v.typeId() == QMetaType::QByteArray && toServer) {
        *why = QObject::tr("holds binary data, not text");
        return false;
    }
    const QString s = v.toString();
    if (toServer) {
        // PostgreSQL text cannot hold a NUL character, so such a value is refused before the
        // insert fails on it.
        if (s.contains(QChar(0))) {
            *why = QObject::tr("the text holds a NUL character, which the server cannot store");
            return false;
        }
        // The length is counted in code points, as VARCHAR limits are, not in UTF-16 units. "a😀"
        // is three units but two characters, so it fits VARCHAR(2).
        const qsizetype characters = s.toUcs4().size();
        if (c.length > 0 && characters > c.length) {
            *why = QObject::tr("a text of %1 characters is longer than the server column's %2")
                       .arg(characters)
                       .arg(c.declaredType);
            return false;
        }
    }
    *out = s;
    return true;
}

// Builds one insert for several rows. A table t with columns a and b and rows = 2 gives: insert
// into "t" ("a","b") values (?,?),(?,?).
QString migrationInsert(const MigrationTable &t, int rows)
{
    QStringList names;
    for (const MigrationColumn &c : t.columns)
        names.append(migrationQuoted(c.targetName));
    const QString one = u"("_s + QStringList(t.columns.size(), u"?"_s).join(u',') + u')';
    return u"insert into %1 (%2) values %3"_s.arg(migrationQuoted(t.targetName), names.join(u','),
                                                  QStringList(rows, one).join(u','));
}

/// Copies one table's rows, keys as they are; *rows gets how many.
/// `moved` counts the rows of every table so far; `progress` is told it against `total`.
bool migrateTable(const QSqlDatabase &src, const QSqlDatabase &dst, const MigrationTable &t, qint64 *rows, QString *error,
                  const Progress &progress, qint64 *moved, qint64 total)
{
    // The target's engine decides how migrationValue converts values and how many rows go into one
    // statement.
    const bool toServer = SqlDialect::engineOf(dst) == SqlDialect::PostgreSQL;
    QStringList names, keys;
    QList<int> keyAt;
    for (int i = 0; i < t.columns.size(); ++i) {
        names.append(migrationQuoted(t.columns.at(i).sourceName));
        if (t.columns.at(i).isKey) {
            keys.append(migrationQuoted(t.columns.at(i).sourceName));
            keyAt.append(i);
        }
    }
    QSqlQuery read(src);
    // Forward-only reading keeps rows from being cached while large tables stream through.
    read.setForwardOnly(true);
    // High precision makes PostgreSQL numerics arrive as exact text, which migrationValue parses
    // along its text path.
    if (SqlDialect::engineOf(src) == SqlDialect::PostgreSQL)
        read.setNumericalPrecisionPolicy(QSql::HighPrecision); // amounts as their exact text
    // Rows are read in key order when there are keys, so the first and last keys named in a failed
    // batch bound a contiguous range.
    if (!read.exec(u"select %1 from %2%3"_s.arg(names.join(u','), migrationQuoted(t.sourceName),
                                                  keys.isEmpty() ? QString() : u" order by "_s + keys.join(u',')))) {
        *error = QObject::tr("cannot read table %1: %2").arg(t.sourceName, read.lastError().text());
        return false;
    }
    // A server answers each statement over the network: several rows to a statement.
    const int batch = toServer ? std::clamp(1000 / int(std::max<qsizetype>(t.columns.size(), 1)), 1, 100) : 1;
    QSqlQuery full(dst);
    // Prepared once and reused for every full batch; a shorter remainder needs its own statement.
    if (!full.prepare(migrationInsert(t, batch))) {
        *error = QObject::tr("cannot write table %1: %2").arg(t.targetName, full.lastError().text());
        return false;
    }
    QVariantList pending;
    QStringList pendingKeys;
    qint64 position = 0;
    // Binds the pending values in row and column order and runs the insert. On failure the error
    // names the batch's rows, e.g. "id=201 … id=300". On success both lists are cleared for the
    // next batch.
    const auto flush = [&](QSqlQuery &insert) {
        for (const QVariant &v : std::as_const(pending))
            insert.addBindValue(v);
        if (!insert.exec()) {
            *error = QObject::tr("cannot write table %1 (%2): %3")
                         .arg(t.targetName, pendingKeys.size() == 1 ? pendingKeys.first()
                                                                    : pendingKeys.first() + u" … "_s + pendingKeys.last(),
                              insert.lastError().text());
            return false;
        }
        pending.clear();
        pendingKeys.clear();
        return true;
    };
    while (read.next()) {
        ++position;
        QStringList keyParts;
        for (int i : std::as_const(keyAt))
            keyParts.append(t.columns.at(i).sourceName + u'=' + read.value(i).toString());
        const QString rowKey = keyParts.isEmpty() ? QObject::tr("row %1").arg(position) : keyParts.join(u", "_s);
        for (int i = 0; i < t.columns.size(); ++i) {
            QVariant value;
            QString why;
            if (!migrationValue(read.value(i), t.columns.at(i), toServer, &value, &why)) {
                *error = QObject::tr("table %1, %2, column %3: %4").arg(t.sourceName, rowKey, t.columns.at(i).sourceName, why);
                return false;
            }
            pending.append(value);
        }
        pendingKeys.append(rowKey);
        // A batch is written as soon as it fills, so at most one batch of converted values is held
        // in memory.
        if (pendingKeys.size() == batch && !flush(full))
            return false;
        // Progress counts across all tables against the total from migrateAll; when tellProgress
        // answers false the copy stops with cancelledText().
        if (!tellProgress(progress, ++*moved, total, 500)) {
            *error = cancelledText();
            return false;
        }
    }
    // next() also returns false on a read error, so the error state tells a broken read from the
    // end of the rows.
    if (read.lastError().isValid()) {
        *error = QObject::tr("cannot read table %1: %2").arg(t.sourceName, read.lastError().text());
        return false;
    }
    // Writes the remainder: 250 rows in batches of 100 leave 50 rows for a statement prepared for
    // 50. With one-row batches nothing is ever left here.
    if (!pendingKeys.isEmpty()) {
        QSqlQuery tail(dst);
        if (!tail.prepare(migrationInsert(t, int(pendingKeys.size()))) || !flush(tail)) {
            // flush sets *error itself when its insert fails; a failed prepare leaves it empty,
            // and the prepare's error is reported instead.
            if (error->isEmpty())
                *error = QObject::tr("cannot write table %1: %2").arg(t.targetName, tail.lastError().text());
            return false;
        }
    }
    *rows = position;
    return true;
}

/// The key numbering of every table continues on the target where it stopped on the source:
/// above the highest key, and above any key the source had drawn and since deleted.
bool migrateCounters(const QSqlDatabase &src, const QSqlDatabase &dst, const QList<MigrationTable> &plan, QString *error)
{
    const bool toServer = SqlDialect::engineOf(dst) == SqlDialect::PostgreSQL;
    // With a server target, SqlDialect::syncKeys runs over the whole target first, before the
    // source's counters are carried table by table.
    if (toServer && !SqlDialect::syncKeys(dst, QString(), error))
        return false;
    for (const MigrationTable &t : plan) {
        for (const MigrationColumn &c : t.columns) {
            if (!c.isAutoIncrement)
                continue;
            // The counter comes from the source's engine. Toward the server the source is SQLite,
            // which keeps the last drawn key in sqlite_sequence; otherwise the source is
            // PostgreSQL, whose column sequence gives it.
            QSqlQuery q(src);
            if (toServer) {
                q.prepare(u"select seq from sqlite_sequence where lower(name)=lower(?)"_s);
                q.addBindValue(t.sourceName);
            } else {
                q.prepare(u"select pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"_s);
                q.addBindValue(migrationQuoted(t.sourceName));
                q.addBindValue(c.sourceName);
            }
            if (!q.exec()) {
                *error = q.lastError().text();
                return false;
            }
            // No row or a null value (nothing drawn yet) gives 0, and such a column is skipped.
            const qint64 drawn = q.next() ? q.value(0).toLongLong() : 0;
            if (drawn <= 0)
                continue;
            QSqlQuery w(dst);
            if (toServer) {
                // Sets the sequence only when the drawn value is at least the highest key now in
                // the table, so it never falls below an existing key. With is_called true the next
                // key is drawn+1: a source that drew 120 while its rows reach 100 continues at
                // 121.
                w.prepare(u"select setval(pg_get_serial_sequence(?, ?), ?, true) where ? >= (select coalesce(max(%1), 0) from %2)"_s
                              .arg(migrationQuoted(c.targetName), migrationQuoted(t.targetName)));
                w.addBindValue(migrationQuoted(t.targetName));
                w.addBindValue(c.targetName);
                w.addBindValue(drawn);
                w.addBindValue(drawn);
                if (!w.exec()) {
                    *error = w.lastError().text();
                    return false;
                }
                continue;
            }
            // The embedded engine keeps its counters in sqlite_sequence, for AUTOINCREMENT keys only.
            QSqlQuery kind(dst);
            kind.prepare(u"select sql from sqlite_master where type='table' and name=?"_s);
            kind.addBindValue(t.targetName);
            if (!kind.exec() || !kind.next() || !kind.value(0).toString().contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive))
                continue;
            // Only raises the counter: a row already at or above the drawn value is left alone.
            w.prepare(u"update sqlite_sequence set seq=? where name=? and seq<?"_s);
            w.addBindValue(drawn);
            w.addBindValue(t.targetName);
            w.addBindValue(drawn);
            if (!w.exec()) {
                *error = w.lastError().text();
                return false;
            }
            if (w.numRowsAffected() > 0)
                continue;
            // No row yet (an empty table), or one at the count already: add it when missing.
            QSqlQuery ins(dst);
            // Adds the counter only when no row exists, so a row that already stood at the count
            // is not duplicated.
            ins.prepare(u"insert into sqlite_sequence (name, seq) select ?, ? "
                        "where not exists (select 1 from sqlite_sequence where name=?)"_s);
            ins.addBindValue(t.targetName);
            ins.addBindValue(drawn);
            ins.addBindValue(t.targetName);
            if (!ins.exec()) {
                *error = ins.lastError().text();
                return false;
            }
        }
    }
    return true;
}

/// SqlDialect::sumUnits for the engine of another connection than the program's own.
QString migrationSumUnits(const QString &column, int scale, SqlDialect::Engine engine)
{
    // Switches the program-wide engine just long enough to build SQL for the other connection,
    // then restores it. The program may run on SQLite while the sums are read from a server.
    const SqlDialect::Engine programs = SqlDialect::engine();
    SqlDialect::setEngine(engine);
    const QString sql = SqlDialect::sumUnits(column, scale);
    SqlDialect::setEngine(programs);
    return sql;
}

/// The row count and one sum per column of a table: amounts in whole cents, other numbers as
/// they are, text and pictures by their length in bytes.
QVariantList migrationSums(const QSqlDatabase &db, const QString &table, const QList<MigrationColumn> &columns,
                           bool source, QString *error)
{
    const SqlDialect::Engine engine = SqlDialect::engineOf(db);
    // Values come out in this order: the row count at index 0, then column i at i+1. A sum over no
    // rows or only nulls is NULL, which migrationSameSum matches only with NULL.
    QStringList parts{u"count(*)"_s};
    for (const MigrationColumn &c : columns) {
        const QString col = migrationQuoted(source ? c.sourceName : c.targetName);
        switch (c.kind) {
        case MigrationKind::Decimal:
            parts.append(migrationSumUnits(col, c.scale, engine));
            break;
        case MigrationKind::Integer:
        case MigrationKind::Float:
            parts.append(u"sum(%1)"_s.arg(col));
            break;
        case MigrationKind::Text:
        case MigrationKind::Blob:
            parts.append(engine == SqlDialect::PostgreSQL ? u"sum(octet_length(%1))"_s.arg(col)
                                                          : u"sum(length(cast(%1 as blob)))"_s.arg(col));
            break;
        }
    }
    QSqlQuery q(db);
    QVariantList out;
    // An empty list signals failure; verifyMigration tests for it.
    if (!q.exec(u"select %1 from %2"_s.arg(parts.join(u','), migrationQuoted(table))) || !q.next()) {
        *error = QObject::tr("cannot sum table %1: %2").arg(table, q.lastError().text());
        return out;
    }
    for (int i = 0; i < parts.size(); ++i)
        out.append(q.value(i));
    return out;
}

// Null sums match only each other. Floats are compared with a relative tolerance, and everything
// else as 64-bit integers, so amounts summed in whole units must agree exactly.
bool migrationSameSum(const QVariant &a, const QVariant &b, MigrationKind kind)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (kind == MigrationKind::Float) {
        // Floating sums may differ in their last place with the order of adding.
        const double x = a.toDouble(), y = b.toDouble();
        // The tolerance scales with the larger sum: 1000000 against 1000000.0005 differs by 5e-4,
        // within 1e-3, and matches.
        return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    }
    return a.toLongLong() == b.toLongLong();
}

/// Every table's rows and sums alike on both sides; *counts gets the rows of each.
bool verifyMigration(const QSqlDatabase &src, const QSqlDatabase &dst, const QList<MigrationTable> &plan,
                     QList<DatabaseMigration::TableCount> *counts, QString *error)
{
    // Stops at the first table whose row count or any column sum differs; counts are appended only
    // for tables that fully match.
    for (const MigrationTable &t : plan) {
        const QVariantList a = migrationSums(src, t.sourceName, t.columns, true, error);
        if (a.isEmpty())
            return false;
        const QVariantList b = migrationSums(dst, t.targetName, t.columns, false, error);
        if (b.isEmpty())
            return false;
        if (a.at(0).toLongLong() != b.at(0).toLongLong()) {
            *error = QObject::tr("check failed: table %1 has %2 rows in the source and %3 in the target")
                         .arg(t.sourceName)
                         .arg(a.at(0).toLongLong())
                         .arg(b.at(0).toLongLong());
            return false;
        }
        for (int i = 0; i < t.columns.size(); ++i) {
            if (!migrationSameSum(a.at(i + 1), b.at(i + 1), t.columns.at(i).kind)) {
                *error = QObject::tr("check failed: column %1.%2 sums to %3 in the source and %4 in the target")
                             .arg(t.sourceName, t.columns.at(i).sourceName, a.at(i + 1).toString(), b.at(i + 1).toString());
                return false;
            }
        }
        counts->append({t.targetName, a.at(0).toLongLong()});
    }
    return true;
}

/// Makes the tables on dst (inside its open transaction), copies every row, carries the key
/// counters and checks the result.
bool migrateAll(const QSqlDatabase &src, const QSqlDatabase &dst, DatabaseMigration::Result *r, const Progress &progress)
{
    const QStringList before = migrationTablesOf(dst, &r->error);
    if (!r->error.isEmpty() || !SchemaScripts::createEmpty(dst, &r->error))
        return false;
    // The program's tables are those createEmpty added, found by comparing the lists before and
    // after; tables the target held beforehand are never planned.
    QStringList ours;
    for (const QString &t : migrationTablesOf(dst, &r->error)) {
        if (!before.contains(t))
            ours.append(t);
    }
    QList<MigrationTable> plan;
    if (!planMigration(src, dst, ours, &plan, &r->skipped, &r->error)) {
        // refused marks a database that does not fit the plan, apart from failures while copying.
        r->refused = true;
        return false;
    }
    // The rows to move, for the progress (the source is read in one snapshot: the counts hold).
    qint64 total = 0;
    // Rows are counted only when progress is listened to; the counts stay true because the source
    // is read inside one transaction.
    if (progress) {
        for (const MigrationTable &t : std::as_const(plan)) {
            QSqlQuery count(src);
            if (count.exec(u"select count(*) from %1"_s.arg(migrationQuoted(t.sourceName))) && count.next())
                total += count.value(0).toLongLong();
        }
    }
    qint64 moved = 0;
    for (const MigrationTable &t : std::as_const(plan)) {
        qint64 rows = 0;
        if (!migrateTable(src, dst, t, &rows, &r->error, progress, &moved, total))
            return false;
    }
    if (!migrateCounters(src, dst, plan, &r->error))
        return false;
    if (!verifyMigration(src, dst, plan, &r->tables, &r->error))
        return false;
    for (const DatabaseMigration::TableCount &c : std::as_const(r->tables))
        r->rows += c.rows;
    return true;
}

/// Opens the source through Database, so that its schema is brought up to date, and refuses
/// one whose version is not this program's.
bool openMigrationSource(Database &db, const QString &target, DatabaseMigration::Result *r)
{
    // After open, which brings the schema up to date, a source still at another version is
    // refused.
    if (!db.open(target, &r->error))
        return false;
    if (db.schemaVersion() != Database::latestSchemaVersion()) {
        r->error = QObject::tr("the source's schema version is %1, this program's is %2")
                       .arg(db.schemaVersion())
                       .arg(Database::latestSchemaVersion());
        r->refused = true;
        return false;
    }
    return true;
}

/// A read that sees one state of the source from its first statement to its last.
bool beginMigrationRead(const QSqlDatabase &src, QString *error)
{
    QSqlQuery q(src);
    // On PostgreSQL a repeatable-read, read-only transaction keeps one snapshot for all its
    // statements; on SQLite the plain BEGIN holds reads to one state until the rollback in
    // copyInOneTransaction.
    if (q.exec(SqlDialect::engineOf(src) == SqlDialect::PostgreSQL
                   ? u"begin transaction isolation level repeatable read read only"_s
                   : u"begin"_s))
        return true;
    *error = q.lastError().text();
    return false;
}

// Everything on the target in one transaction (its schema first, when the URL names one); the
// source's snapshot ends with it. False with r->error; the target then holds nothing of it.
bool copyInOneTransaction(const QSqlDatabase &src, const QSqlDatabase &dst, const QString &schema,
                          const QString &from, DatabaseMigration::Result *r, const Progress &progress)
{
    QSqlQuery q(dst);
    // The target's transaction starts before its schema and tables are made, so rolling back also
    // undoes the CREATE SCHEMA.
    bool ok = q.exec(u"begin"_s);
    if (ok && !schema.isEmpty())
        ok = q.exec(u"create schema if not exists %1"_s.arg(migrationQuoted(schema)));
    if (!ok)
        r->error = q.lastError().text();
    // When begin or the schema failed, r->error is already set and migrateAll is not run.
    ok = ok && migrateAll(src, dst, r, progress);
    // The new database's log says where it came from, in the same transaction as its rows.
    if (ok)
        ok = SysLog::insert(dst,
                            SysLog::Row{SysLog::now(), SysLog::currentUserName(), SysLog::currentUserId(),
                                        QObject::tr("迁移数据库自 %1").arg(from), QObject::tr("迁移")},
                            &r->error);
    if (ok && !q.exec(u"commit"_s)) {
        r->error = q.lastError().text();
        ok = false;
    }
    // Any failure rolls the target back, so it keeps nothing of the copy. The source is always
    // rolled back, which ends the read transaction opened by beginMigrationRead and loses nothing,
    // since it only read.
    if (!ok)
        QSqlQuery(dst).exec(u"rollback"_s);
    QSqlQuery(src).exec(u"rollback"_s);
    return ok;
}

} // namespace

// Checks in order: the URL parses, the file exists, the source opens at this program's version,
// the server connection opens, and the server holds none of the source's tables. Only then is
// everything copied in one transaction. Failures before copying that concern the input set
// refused.
DatabaseMigration::Result DatabaseMigration::toServer(const QString &filePath, const QString &url, const Progress &progress)
{
    Result r;
    DatabaseUrl parsed;
    if (!DatabaseUrl::parse(url, &parsed, &r.error)) {
        r.refused = true;
        return r;
    }
    if (!QFileInfo::exists(filePath)) {
        r.error = QObject::tr("there is no database at %1").arg(QDir::toNativeSeparators(filePath));
        r.refused = true;
        return r;
    }
    Database source;
    if (!openMigrationSource(source, filePath, &r))
        return r;
    const QSqlDatabase src = source.connection();
    // Each migration gets its own connection name, which removeDatabase below releases.
    const QString name = u"shd-migrate-"_s + QString::number(g_migrationConnections.fetchAndAddRelaxed(1));
    if (openServerConnection(name, url, &r.error)) {
        QSqlDatabase dst = QSqlDatabase::database(name, false);
        QStringList present;
        for (const QString &t : migrationTablesOf(src, &r.error)) {
            // A non-empty tableName answer counts as the table being present on the server.
            if (!SqlDialect::tableName(dst, t).isEmpty())
                present.append(t);
        }
        if (!present.isEmpty()) {
            // At most five names are listed: with seven present, the first five followed by ", …".
            r.error = QObject::tr("%1 already holds tables of a database (%2)")
                          .arg(parsed.display(), present.size() > 5 ? present.mid(0, 5).join(u", "_s) + u", …"_s
                                                                    : present.join(u", "_s));
            r.refused = true;
        } else if (r.error.isEmpty() && beginMigrationRead(src, &r.error)) {
            r.ok = copyInOneTransaction(src, dst, parsed.schema, QDir::toNativeSeparators(filePath), &r, progress);
        }
        dst.close();
    }
    QSqlDatabase::removeDatabase(name);
    // A failed result reports no tables and no rows, even if some were counted before the failure.
    if (!r.ok) {
        r.tables.clear();
        r.rows = 0;
    }
    return r;
}

// Checks that the URL parses, that the target file does not yet exist and that the server's schema
// is at this program's version. It then copies into a side file in one transaction and renames
// that file into place.
DatabaseMigration::Result DatabaseMigration::fromServer(const QString &url, const QString &filePath, const Progress &progress)
{
    Result r;
    DatabaseUrl parsed;
    if (!DatabaseUrl::parse(url, &parsed, &r.error)) {
        r.refused = true;
        return r;
    }
    // An existing file is never overwritten, so the new database cannot mix with old data.
    if (QFileInfo::exists(filePath)) {
        r.error = QObject::tr("%1 already exists").arg(QDir::toNativeSeparators(filePath));
        r.refused = true;
        return r;
    }
    Database source;
    if (!openMigrationSource(source, url, &r))
        return r;
    const QSqlDatabase src = source.connection();
    // The target's folder is made when missing.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        r.error = QObject::tr("cannot make the folder %1").arg(QDir::toNativeSeparators(QFileInfo(filePath).absolutePath()));
        return r;
    }
    // Built beside the target and renamed into place once checked: a failure leaves no half-made file.
    const QString building = filePath + u".migrating"_s;
    // Leftovers of an earlier failed run, the side file and SQLite's rollback journal, are removed
    // so the copy starts from an empty database.
    QFile::remove(building);
    QFile::remove(building + u"-journal"_s);
    const QString name = u"shd-migrate-"_s + QString::number(g_migrationConnections.fetchAndAddRelaxed(1));
    {
        QSqlDatabase dst = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        dst.setDatabaseName(building);
        if (!dst.open()) {
            r.error = dst.lastError().text();
        } else if (beginMigrationRead(src, &r.error)) {
            // A SQLite target needs no schema name; the log row names the server as shown by
            // DatabaseUrl::display.
            r.ok = copyInOneTransaction(src, dst, QString(), parsed.display(), &r, progress);
        }
        dst.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The database is the owner's alone (its -wal and -shm take the file's permissions).
    if (r.ok && (!QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner) || !QFile::rename(building, filePath))) {
        r.ok = false;
        r.error = QObject::tr("cannot write %1").arg(QDir::toNativeSeparators(filePath));
    }
    if (!r.ok) {
        // On any failure the side file is deleted and no counts are reported.
        QFile::remove(building);
        r.tables.clear();
        r.rows = 0;
    }
    return r;
}

} // namespace shd
