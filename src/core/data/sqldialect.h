#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;

namespace shd {

struct DbError;

/// The few statement fragments that differ between the embedded engine and a server.
/// Services write their statements with these and bind every value.
class SqlDialect
{
public:
    enum Engine { SQLite, PostgreSQL };

    static Engine engine();
    static void setEngine(Engine e);
    /// The engine behind a connection (by its driver), whatever engine() says.
    static Engine engineOf(const QSqlDatabase &db);

    /// A schema script written for the embedded engine as the server runs it: the same tables,
    /// with the server's spelling of the types (yes/no and dates keep their own domains, so that
    /// the catalogue still tells them apart), byte-order text and server-numbered keys.
    static QString serverScript(const QString &script);
    /// After rows were written with explicit keys, the server's numbering continues above the
    /// highest key of each table (one table, or every table when table is empty).
    static bool syncKeys(const QSqlDatabase &db, const QString &table, QString *error);
    /// Whether a failed statement may succeed when its transaction is run again: the server
    /// gave up on a serialization conflict or a deadlock, or the embedded file stayed busy.
    static bool isRetryable(const QString &nativeErrorCode);
    /// Inside a transaction: waits until no other connection's transaction holds the same key,
    /// and holds it until this transaction ends (a server's advisory lock; the embedded engine's
    /// write lock already keeps writers apart).
    static bool lockKey(const QSqlDatabase &db, const QString &key, DbError *error);

    /// A column of a table as the engine's catalogue declares it.
    struct Column
    {
        QString name;
        QString declaredType;   ///< upper case, in the schema's own words: "VARCHAR(50)", "DECIMAL(10,2)" …
        bool isKey = false;     ///< part of the primary key
        bool isAutoIncrement = false;
    };
    /// The table's name as the catalogue spells it (found case-insensitively); empty when the
    /// database has no such table (a view, say).
    static QString tableName(const QSqlDatabase &db, const QString &name);
    /// The columns of a table, in order.
    static QList<Column> columns(const QSqlDatabase &db, const QString &table);
    /// A column's name as the schema spells it ("fNO"): a server hands every name back in lower
    /// case, and what the program writes out under a column's name (JSON, say) stays the same
    /// on both engines. A name the schema does not declare for that table comes back as given.
    static QString declaredName(const QString &table, const QString &column);
    /// Whether an insert can hand its new row back ("insert … returning *").
    static bool hasReturning(const QSqlDatabase &db);
    /// A column of the current row. A null reads as a null text whatever the column's type, as
    /// the embedded engine gives it (a server's typed null would read as "0").
    static QVariant value(const QSqlQuery &q, int column)
    {
        QVariant v = q.value(column);
        if (v.isNull() && v.metaType().id() != QMetaType::QString)
            return QVariant(QMetaType::fromType<QString>());
        return v;
    }
    /// The names of the named parameters (":name") of a statement, each once, without the
    /// colon; text in quotes and "::" casts are not parameters.
    static QStringList parameterNames(const QString &sql);

    /// The stored text without trailing blanks: rtrim(col).
    static QString trimmed(const QString &column);
    /// A code column equal to a bound code, as codes compare: trimmed on both sides, ASCII
    /// letters in either case ("upper(trim(col)) = ?"). Bind TextRules::codeKey(input). The
    /// code columns carry an index on this very expression, on both engines; byte-order text
    /// on the server keeps its upper() to ASCII letters, as the embedded engine's is.
    static QString codeEquals(const QString &column);
    /// An optional column counted as 0 when null: iif(col is null,0,col).
    static QString nullAsZero(const QString &column);
    /// A date or date-time column as 'yyyy-mm-dd' text (dates are stored as ISO text on both).
    static QString dateText(const QString &column);
    static QString year(const QString &column);
    static QString month(const QString &column);
    /// A sum of a money column, rounded to the cent.
    static QString sumMoney(const QString &column, int scale = 2);
    /// column equal to a bound value, where null equals null: the test of a row's stored values.
    static QString sameAs(const QString &column);
    /// The exact sum of a decimal column in whole units of its last place (an integer: 12.34
    /// counts as 1234 at scale 2), so that any number of rows adds up to the cent.
    /// With a condition, only the rows that meet it are added (none: null).
    static QString sumUnits(const QString &column, int scale = 2, const QString &condition = {});
    /// What ends a sub-select whose computed columns the outer statement reads in several places:
    /// the embedded engine would otherwise copy the sub-select's expressions into each of them
    /// and compute them again for every one ("limit -1" keeps the sub-select apart there; the
    /// server computes a column once anyway).
    static QString computedOnce();
    /// A prefix match on the trimmed column against a bound value that gets a trailing '%'.
    static QString prefixLike(const QString &column);
    /// "expression like ?" matching as the embedded engine does on both: '%' and '_' are the
    /// wildcards, no escape character (a backslash is itself), ASCII letters in either case.
    static QString like(const QString &expression);
    /// The value bound for prefixLike: the trimmed input followed by '%'. A '%' typed by the
    /// user keeps its meaning as a wildcard.
    static QString prefixValue(const QString &input);
    /// The value bound for a "contains" match (`column like ?`): the trimmed input between two
    /// '%'. A '%' typed by the user keeps its meaning as a wildcard.
    static QString containsValue(const QString &input);
};

} // namespace shd
