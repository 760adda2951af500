/*
 * Checks a connection against the newest schema this program builds. The expected shape is made
 * once per process by running every schema script into a private in-memory SQLite connection and
 * reading back its catalogue. The checked connection's shape is read from either the SQLite
 * catalogue or the server's information_schema and pg_indexes, chosen by its driver. Both shapes
 * hold lower-cased names, and missing() lists in a stable order what the connection lacks,
 * ignoring extras.
 */
#include "schemacheck.h"

#include "schemascripts.h"
#include "sqldialect.h"

#include <QAtomicInt>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// Names in lower case: tables with their columns, views, indexes.
struct SchemaShape
{
    QMap<QString, QStringList> tables; // table -> columns in order
    QSet<QString> views;
    QSet<QString> indexes;
    // Empty when reading succeeded; otherwise the message that ended it, and the other members
    // hold only what was read before that.
    QString failure;
};

QString failureOf(const QSqlQuery &q)
{
    // Prefers the engine's own message and falls back to Qt's combined error text when the driver
    // gave none.
    return QObject::tr("无法读取数据库结构 (%1)")
        .arg(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText());
}

SchemaShape shapeOfFile(const QSqlDatabase &db)
{
    SchemaShape s;
    QSqlQuery q(db);
    // The escaped underscore keeps the pattern literal so only SQLite's internal objects are
    // dropped; indexes without sql are those SQLite makes for key and unique constraints.
    if (!q.exec(u"select type, name from sqlite_master where name not like 'sqlite\\_%' escape '\\' "
                "and (type in ('table', 'view') or (type = 'index' and sql is not null))"_s)) {
        s.failure = failureOf(q);
        return s;
    }
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString name = q.value(1).toString().toLower();
        if (type == u"table"_s)
            s.tables.insert(name, {});
        else if (type == u"view"_s)
            s.views.insert(name);
        else
            s.indexes.insert(name);
    }
    // Each table's columns fill its map value in declaration order; a failure on any table
    // abandons the whole shape.
    for (auto it = s.tables.begin(); it != s.tables.end(); ++it) {
        QSqlQuery c(db);
        c.prepare(u"select name from pragma_table_info(?)"_s);
        c.addBindValue(it.key());
        if (!c.exec()) {
            s.failure = failureOf(c);
            return s;
        }
        while (c.next())
            it.value().append(c.value(0).toString().toLower());
    }
    return s;
}

SchemaShape shapeOnServer(const QSqlDatabase &db)
{
    SchemaShape s;
    QSqlQuery q(db);
    if (!q.exec(u"select c.table_name, c.column_name, t.table_type from information_schema.columns c "
                "join information_schema.tables t on t.table_schema = c.table_schema and t.table_name = c.table_name "
                "where c.table_schema = current_schema() order by c.table_name, c.ordinal_position"_s)) {
        s.failure = failureOf(q);
        return s;
    }
    while (q.next()) {
        const QString table = q.value(0).toString().toLower();
        // Views appear in information_schema.columns too; their rows go to views so a view is
        // never taken for a table.
        if (q.value(2).toString() == u"VIEW"_s)
            s.views.insert(table);
        else
            s.tables[table].append(q.value(1).toString().toLower());
    }
    // A table without columns has no row above.
    if (!q.exec(u"select table_name, table_type from information_schema.tables where table_schema = current_schema()"_s)) {
        s.failure = failureOf(q);
        return s;
    }
    while (q.next()) {
        const QString table = q.value(0).toString().toLower();
        if (q.value(1).toString() == u"VIEW"_s)
            s.views.insert(table);
        else if (!s.tables.contains(table))
            s.tables.insert(table, {});
    }
    // pg_indexes also lists the indexes the server makes for primary keys; they are harmless
    // extras, since only expected names are looked up.
    if (!q.exec(u"select indexname from pg_indexes where schemaname = current_schema()"_s)) {
        s.failure = failureOf(q);
        return s;
    }
    while (q.next())
        s.indexes.insert(q.value(0).toString().toLower());
    return s;
}

/// The newest schema, made once in a database in memory.
const SchemaShape &expectedShape()
{
    // Computed once per process under call_once; a failure, once recorded, is returned to every
    // later caller.
    static SchemaShape shape;
    static std::once_flag once;
    std::call_once(once, [] {
        static QAtomicInt counter;
        const QString name = u"shd-expected-schema-"_s + QString::number(counter.fetchAndAddRelaxed(1));
        {
            // The inner block ends db's handle before removeDatabase, which Qt needs to drop a
            // connection that is no longer in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(u":memory:"_s);
            QString error;
            if (!db.open()) {
                shape.failure = db.lastError().text();
            } else {
                // The scripts are written in the embedded engine's dialect; reading them must
                // not change the dialect of the program's own connection.
                const SqlDialect::Engine engine = SqlDialect::engine();
                // engine() is process-wide, so it is switched to SQLite only while the scripts run
                // and then restored, whatever the outcome.
                SqlDialect::setEngine(SqlDialect::SQLite);
                if (!SchemaScripts::createEmpty(db, &error))
                    shape.failure = error;
                else
                    shape = shapeOfFile(db);
                SqlDialect::setEngine(engine);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    });
    return shape;
}

} // namespace

QStringList SchemaCheck::expectedTables()
{
    return expectedShape().tables.keys();
}

QStringList SchemaCheck::expectedViews()
{
    const SchemaShape &s = expectedShape();
    // Set order is unspecified, so this list and the index list carry no particular order.
    return QStringList(s.views.cbegin(), s.views.cend());
}

QStringList SchemaCheck::expectedIndexes()
{
    const SchemaShape &s = expectedShape();
    return QStringList(s.indexes.cbegin(), s.indexes.cend());
}

QStringList SchemaCheck::missing(const QSqlDatabase &db)
{
    const SchemaShape &want = expectedShape();
    if (!want.failure.isEmpty())
        return {QObject::tr("无法建立本程序的数据库结构 (%1)").arg(want.failure)};
    // The reader follows this connection's driver, not the process-wide engine().
    const SchemaShape have = SqlDialect::engineOf(db) == SqlDialect::PostgreSQL ? shapeOnServer(db) : shapeOfFile(db);
    if (!have.failure.isEmpty())
        return {have.failure};
    QStringList lacking;
    for (auto it = want.tables.cbegin(); it != want.tables.cend(); ++it) {
        const auto found = have.tables.constFind(it.key());
        if (found == have.tables.cend()) {
            lacking.append(QObject::tr("缺少表 %1").arg(it.key()));
            continue;
        }
        // Only presence is tested, not order: if expected tsellout columns include fno and the
        // table lacks it, one line "表 tsellout 缺少列 fno" results.
        for (const QString &column : it.value()) {
            if (!found.value().contains(column))
                lacking.append(QObject::tr("表 %1 缺少列 %2").arg(it.key(), column));
        }
    }
    QStringList views(want.views.cbegin(), want.views.cend());
    // Sorting gives views and indexes the same stable order on every run that the map already
    // gives tables.
    views.sort();
    for (const QString &v : std::as_const(views)) {
        if (!have.views.contains(v))
            lacking.append(QObject::tr("缺少视图 %1").arg(v));
    }
    QStringList indexes(want.indexes.cbegin(), want.indexes.cend());
    indexes.sort();
    for (const QString &i : std::as_const(indexes)) {
        if (!have.indexes.contains(i))
            lacking.append(QObject::tr("缺少索引 %1").arg(i));
    }
    return lacking;
}

} // namespace shd
