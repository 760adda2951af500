#pragma once

#include "database.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace shd {

/// What a column of a result holds, read from the declared type of the column it comes from.
struct ResultField
{
    QString name;
    QString declaredType;   ///< upper case ("DECIMAL(10,2)", "BOOLEAN" …); empty for an expression
    int scale = -1;         ///< places of a DECIMAL column, -1 for other types
    bool isBool = false;    ///< yes/no column: true stored as -1
    bool isNumeric = false; ///< integers, decimals and floating point
};

/// A read-only list of rows from one statement, for list and report windows. Nothing reads all
/// rows: the row count and the footers come from one aggregate statement, rows are fetched in
/// pages as they are asked for (a few pages kept), sorting re-runs the statement with an ORDER BY
/// (the key as tie-breaker), grouping runs a GROUP BY, and row filters are conditions of the
/// statement. Every value is bound.
///
/// The statement is used as a sub-select, so its columns are addressed by their result names;
/// give joined columns unique names. A trailing "order by" of plain column names becomes the
/// default order.
class ResultSet : public QObject
{
    Q_OBJECT
public:
    /// A footer: the number of rows, or the sum of a column exact to `scale` places.
    struct Aggregate
    {
        enum Kind { Count, Sum };
        Kind kind = Count;
        QString field;
        int scale = 2;
    };
    /// One group of a GROUP BY: its value, its row count and the aggregates over its rows.
    struct Group
    {
        QVariant value;
        qint64 count = 0;
        QVariantList aggregates;
    };
    /// A condition on the rows: a fragment with '?' placeholders and its values.
    struct Condition
    {
        QString sql;
        QVariantList values;
    };

    explicit ResultSet(QObject *parent = nullptr);
    explicit ResultSet(Database *db, QObject *parent = nullptr);
    ~ResultSet() override;

    void setDatabase(Database *db) { m_db = db; }
    Database *database() const;
    /// Every result that works on db now (its own or the current database), oldest first: a
    /// pause of the connection closes and re-opens them.
    static QList<ResultSet *> workingOn(const Database *db);

    /// The statement and the values of its '?' placeholders. Closes the result.
    void setSql(const QString &sql, const QVariantList &params = {});
    QString sql() const { return m_sql; }
    QVariantList params() const { return m_params; }
    /// A column whose value is unique in the result: the last sort key, and how a row is found
    /// again after a sort or a refresh.
    void setKeyField(const QString &field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }
    /// Rows a fetch reads, and how many fetched pages are kept.
    void setPageSize(int rows) { m_pageSize = qMax(1, rows); }
    int pageSize() const { return m_pageSize; }
    void setCachedPages(int pages) { m_maxPages = qMax(1, pages); }
    int cachedPages() const { return m_maxPages; }

    /// A named condition of the rows (a window's row filter); replaces one of the same name.
    /// Takes effect at the next open() or refresh().
    void setFilter(const QString &name, const QString &conditionSql, const QVariantList &values = {});
    void removeFilter(const QString &name);
    void clearFilters();
    QStringList filterNames() const;

    /// The footers computed with the row count at open.
    void setAggregates(const QList<Aggregate> &aggregates) { m_aggregates = aggregates; }
    const QList<Aggregate> &aggregates() const { return m_aggregates; }

    bool open();
    void close();
    bool isActive() const { return m_active; }
    /// Runs the statement again (the rows may have changed); the sort and filters stay.
    bool refresh();
    DbError lastError() const { return m_lastError; }

    // --- columns and rows --------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; ///< case-insensitive; -1 when unknown
    const ResultField &field(int i) const { return m_fields.at(i); }

    int rowCount() const { return m_rowCount; }
    /// A value; fetches its page when it is not cached. Null for a row or column out of range.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &field) const;
    /// Whole row (fetches its page when needed).
    QVector<QVariant> row(int row) const;
    /// The row holding this key in the current order, -1 when it is not in the result.
    int rowOfKey(const QVariant &key) const;

    /// Footer value i (Count: an integer; Sum: a double exact to its places). Null when unknown.
    QVariant aggregate(int i) const { return m_aggregateValues.value(i); }

    // --- order ---------------------------------------------------------------------------------
    /// Re-runs with "order by field" (nulls first ascending, last descending) and the key as
    /// tie-breaker. Answers the row the given row's record is on after the sort (-1 when none).
    int sortBy(const QString &field, Qt::SortOrder order, int keepRow = -1);
    /// Back to the statement's own order.
    int clearSort(int keepRow = -1);
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- groups --------------------------------------------------------------------------------
    /// One GROUP BY over the rows (filters included): every group's value, row count and the
    /// aggregates, in ascending order of the value (null first).
    QList<Group> groups(const QString &field) const;
    /// A new result with the same statement, filters, footers, order and key, narrowed to the
    /// rows whose field holds value (null: the rows where it is null). Not open yet.
    std::unique_ptr<ResultSet> narrowed(const QString &field, const QVariant &value, QObject *parent = nullptr) const;
    /// As narrowed, to the rows whose field holds code as codes compare (trimmed, ASCII letters
    /// in either case).
    std::unique_ptr<ResultSet> narrowedToCode(const QString &field, const QString &code, QObject *parent = nullptr) const;

    // --- streaming -----------------------------------------------------------------------------
    /// Reads every row in the current order with one forward-only statement, handing each to
    /// `row` without keeping it (an export of millions of rows). `row` answers false to stop.
    /// False when the statement failed.
    bool forEachRow(const std::function<bool(const QVector<QVariant> &row)> &row) const;

    // --- what was run (tests and benchmarks count statements and fetched rows) ---------------
    int statementsRun() const { return m_statements; }
    qint64 rowsFetched() const { return m_rowsFetched; }
    void resetCounters() const
    {
        m_statements = 0;
        m_rowsFetched = 0;
    }

Q_SIGNALS:
    /// Opened, re-run, re-sorted or closed: every row may be different.
    void reset();

private:
    struct Page
    {
        int start = 0; ///< the row the page begins with
        QVector<QVector<QVariant>> rows;
        quint64 used = 0;
    };
    struct Term
    {
        QString field;
        bool desc;
    };
    enum Side { Before, After, AtOrAfter };

    QString quoted(const QString &field) const;
    QString resolvedField(const QString &field) const;
    /// "select <what> from (<sql>) q where <conditions>"; values appended to *values.
    QString fromWhere(QVariantList *values, const QList<Condition> &extra = {}) const;
    QString orderBy() const;
    QString aggregateColumns() const;
    QVariant aggregateValue(int i, const QVariant &raw) const;
    bool exec(class QSqlQuery &q, const QString &sql, const QVariantList &values) const;
    bool readAggregates();
    void readFields(class QSqlQuery &q);
    /// The order's terms, the key last.
    QList<Term> orderTerms() const;
    /// The rows before or after a row with these order values, as a condition.
    Condition relativeTo(const QList<Term> &terms, const QVariantList &at, Side side) const;
    QVariantList orderValues(const QList<Term> &terms, const QVector<QVariant> &row) const;
    QString reversedOrderBy(const QList<Term> &terms) const;
    /// The order's values of `count` rows meeting cond, read without their other columns after
    /// `skip` rows of the order (reversed: of the reversed order, handed back in the order);
    /// false when the statement failed.
    bool readOrderValues(const QList<Term> &terms, const Condition &cond, bool reversed, qint64 skip, int count,
                         QList<QVariantList> *at) const;
    /// The page from row `start` holding the rows with these order values, read by their keys.
    const Page *fetchByKeys(const QList<Term> &terms, int start, const QList<QVariantList> &at) const;
    /// The page of `count` rows from row `start` far from any page read, counted from the
    /// nearer end.
    const Page *fetchAt(const QList<Term> &terms, int start, int count) const;
    const Page *fetch(int start, int count, const Condition &cond, bool reversed, qint64 offset = 0) const;
    /// Keeps a page read (the least used one goes when too many are kept).
    const Page *keep(Page &&page) const;
    const QVector<QVariant> *cachedRow(int r) const;
    const QVector<QVariant> *rowAt(int r) const;
    int positionOf(const QVariant &key, bool readPage = false) const;
    QVariant keyOfRow(int row) const;
    void dropPages() const;

    Database *m_db = nullptr;
    QString m_sql;
    QVariantList m_params;
    QStringList m_defaultOrder; ///< "field" or "field desc", from the statement's own order by
    QString m_keyField;
    int m_pageSize = 200;
    int m_maxPages = 8;
    QList<QPair<QString, Condition>> m_filters;
    QList<Condition> m_fixed; ///< conditions of a narrowed result
    QList<Aggregate> m_aggregates;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    bool m_active = false;
    QVector<ResultField> m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_rowCount = 0;
    QVariantList m_aggregateValues;
    mutable QList<Page> m_pages;
    mutable quint64 m_useClock = 0;
    mutable DbError m_lastError;
    mutable int m_statements = 0;
    mutable qint64 m_rowsFetched = 0;
};

} // namespace shd
