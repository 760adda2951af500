#pragma once

#include "database.h"
#include "sqldialect.h"
#include "transactionlistener.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QSqlQuery;

namespace shd {

/// What a field of a dataset holds, read from the declared column type of its table.
struct DatasetField
{
    QString name;
    QString declaredType;   ///< as declared in the table, upper case ("DECIMAL(10,2)", "BOOLEAN" …)
    int scale = -1;         ///< places of a DECIMAL column, -1 for other types
    int precision = -1;     ///< digits of a DECIMAL column, -1 for other types
    int length = -1;        ///< characters a VARCHAR(n)/CHAR(n)/TEXT(n) column holds, -1 when unlimited
    bool isInteger = false; ///< an INTEGER column that is not the key: stores whole numbers
    bool isBool = false;    ///< yes/no column: true stored as -1
    bool isDate = false;
    bool isKey = false;
    bool isAutoIncrement = false;
    bool hidden = false;    ///< the table's key, added when the statement leaves it out
};

/// A set of rows from one statement, with a cursor, edit states and write-back to its table.
/// Windows do everything with data through this class; widgets bind to it in ui/forms.
class Dataset : public QObject, public TransactionListener
{
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(QObject *parent = nullptr);
    explicit Dataset(Database *db, QObject *parent = nullptr);
    ~Dataset() override;

    void setDatabase(Database *db) { m_db = db; }
    Database *database() const;
    /// The table posts and deletes write to; empty while none is known.
    QString targetTable() const { return m_targetTable; }
    /// Every dataset that works on db now (its own or the current database), oldest first.
    static QList<Dataset *> workingOn(const Database *db);

    // --- statement -------------------------------------------------------------------------
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    /// Positional values for '?' placeholders.
    void setParams(const QVariantList &values) { m_positional = values; }
    /// A named parameter (":Code" or "Code").
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    /// The table that posts and deletes write to. Found from "select … from table" when unset;
    /// a dataset over a join or a view is read-only, and so is one over a table without a
    /// primary key of its own (it cannot tell its rows apart for sure).
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    /// Rows that are no table's own (the groups of a summary): no table is looked up for them,
    /// no key is added to the statement, and nothing is written.
    void setResultOnly(bool on) { m_resultOnly = on; }
    QString updateTable() const { return m_updateTable; }
    bool isReadOnly() const { return !writeRefusal().isEmpty(); }

    /// Runs the statement. Refused (false, lastError() says why) while an edit cannot be posted,
    /// while cached changes are pending or rows written in an open transaction are not yet
    /// settled: re-reading must never drop what the user typed.
    bool open();
    /// Closes and forgets the rows, pending changes included: the caller's choice.
    void close();
    bool isActive() const { return m_state != Inactive; }
    /// Re-runs the statement and moves back to the row with the same key, if it is still there.
    bool refresh();
    DbError lastError() const { return m_lastError; }

    // --- fields and values -------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const;   ///< case-insensitive; -1 when unknown
    const DatasetField &field(int i) const { return m_fields.at(i); }
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }

    QVariant value(const QString &field) const;
    QVariant value(int viewRow, const QString &field) const;
    QVariant valueAt(int viewRow, int column) const;
    QString text(const QString &field) const { return value(field).toString(); }
    int toInt(const QString &field) const { return value(field).toInt(); }
    double toDouble(const QString &field) const { return value(field).toDouble(); }
    bool toBool(const QString &field) const { return value(field).toInt() != 0; }
    bool isNull(const QString &field) const { return value(field).isNull(); }

    /// Assigns a field of the current row; only in edit or insert state. The column's limits
    /// come first: text longer than its declared length, a number with more integer digits than
    /// its DECIMAL(p,s) holds, or text that is no number in a number column is refused with a
    /// message naming the field and its limit. Decimals are rounded half away from zero to the
    /// column's places from their decimal text; an INTEGER column stores a whole number. Then
    /// the field's validator runs: a refused value leaves the old one and answers false
    /// (with *message). A stored value beyond the limits, given back unchanged, is kept.
    bool setValue(const QString &field, const QVariant &value, QString *message = nullptr);
    /// Whether the column's limits (as setValue applies them, before the validator) take the
    /// value; false with *message when they refuse it or there is no such field. Changes nothing.
    bool checkValue(const QString &field, const QVariant &value, QString *message = nullptr) const;
    /// Text given to this field is stored without surrounding blanks (codes: " 001" is "001").
    void setTrimmed(const QString &field) { m_trimmed.insert(field.toLower()); }
    /// The field's name in messages ("产品编码" for fCode); the field name itself when unset.
    void setDisplayLabel(const QString &field, const QString &label);
    QString displayLabel(const QString &field) const;
    bool hasDisplayLabel(const QString &field) const { return m_labels.contains(field.toLower()); }

    using Validator = std::function<bool(const QVariant &newValue, QString *message)>;
    void setValidator(const QString &field, Validator v);

    // --- cursor ------------------------------------------------------------------------------
    int recordCount() const { return int(m_view.size()); }
    int currentRow() const { return m_current; } ///< -1 when empty
    /// Which row this is: the same number for as long as the row is held (moves, filters,
    /// posts and a rolled-back write keep it), never given to another row. 0 when none.
    quint64 rowSerial(int viewRow) const;
    bool isEmpty() const { return m_view.isEmpty(); }
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int viewRow);
    /// Moves to the first row whose trimmed text of field equals the trimmed text of value.
    bool locate(const QString &field, const QVariant &value);

    // --- editing -----------------------------------------------------------------------------
    State state() const { return m_state; }
    bool isEditing() const { return m_state == Edit || m_state == Insert; }
    bool append();
    bool edit();
    bool post();
    void cancel();
    bool remove();

    /// Values of a new row before the user types anything (field name → value).
    void setDefaults(const QVariantHash &defaults) { m_defaults = defaults; }

    // --- events the windows hang their rules on -------------------------------------------
    std::function<bool()> beforeInsert;           ///< false abandons the append silently
    std::function<void()> afterInsert;
    std::function<bool()> beforePost;             ///< false refuses the save (the check told the user)
    std::function<void()> afterPost;
    std::function<bool()> beforeDelete;
    std::function<void()> afterDelete;
    std::function<void(const DbError &)> onPostError;
    std::function<void(const DbError &)> onDeleteError;

    // --- cached mode -------------------------------------------------------------------------
    /// In cached mode posts and deletes stay in memory until applyUpdates() writes them all in
    /// one transaction, or cancelUpdates() throws them away.
    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    bool hasPendingUpdates() const;
    /// Writes every pending change in one transaction: all or nothing. On failure the pending
    /// changes stay as they were and lastError() tells why.
    bool applyUpdates();
    void cancelUpdates();

    // --- row filter ----------------------------------------------------------------------------
    using RowFilter = std::function<bool(const Dataset &ds, int sourceRow)>;
    /// Shows only the fetched rows the filter accepts, without a new query. An edit in progress
    /// is posted first; false when that post is refused (the filter is then not applied).
    bool setRowFilter(RowFilter f);
    QVariant sourceValue(int sourceRow, const QString &field) const;

    // --- master and detail -----------------------------------------------------------------
    /// Re-opens this dataset with param = master's masterField whenever the master's row changes.
    /// The master does not move while this dataset has an edit that cannot be posted or cached
    /// changes pending; nor is it deleted then.
    void setMaster(Dataset *master, const QString &masterField, const QString &param);
    /// Detached around a save, so that the master's post moves nothing here.
    void detachMaster() { m_masterAttached = false; }
    /// Follows the master again: re-opened for the master's current record, unless it still
    /// shows that record with changes pending (they stay). False when a re-open is refused.
    bool attachMaster();

    /// Rows written inside a transaction are settled when it commits; on a rollback they are
    /// pending again exactly as before the write (a posted row back in its edit or insert state).
    void transactionEnded(bool committed) override;

Q_SIGNALS:
    void stateChanged();
    /// field is empty when the whole row changed (a move, a reopen).
    void dataChanged(const QString &field);
    void afterScroll();
    void rowsReset();
    void rowInserted(int viewRow);
    void rowRemoved(int viewRow);
    void rowChanged(int viewRow);
    void opened();

private:
    enum RowStatus { Unchanged, Modified, Inserted };
    struct Row
    {
        QVector<QVariant> values;
        QVector<QVariant> original; ///< values as stored, for the key of an update and for undo
        RowStatus status = Unchanged;
        quint64 serial = 0;         ///< which row this is, across copies and moves
    };
    /// What a rollback gives back: the rows written in the open transaction as they were before.
    struct Unsettled
    {
        QVector<Row> rows;                  ///< each written row before its first write
        QVector<Row> deletes;               ///< cached deletes written
        QVector<QPair<Row, int>> removed;   ///< rows deleted at once, with their place
        QVector<Row> snapshot;              ///< the cancel point of a written batch
        bool snapshotTaken = false;
        bool batch = false;
        quint64 postedSerial = 0;           ///< the row the last direct post wrote …
        State postedFrom = Browse;          ///< … and the state it was posted from
        int rowBeforeInsert = -1;
    };

    void setState(State s);
    void resolveTarget();
    void readFieldInfo();
    /// Why rows cannot be written to the target table; empty when they can.
    QString writeRefusal() const;
    void fillFromRecord(Row &row, const QSqlQuery &q) const;
    /// v as the column stores it; *refusal tells why a value breaks the column's limits.
    QVariant normalise(int fieldIdx, const QVariant &v, QString *refusal = nullptr) const;
    int keyField() const;
    /// The statements of one batch, each prepared once and run for every row that needs it.
    struct BatchStatements;
    bool writeRow(Row &row, DbError *err, BatchStatements *batch = nullptr);
    bool deleteRow(const Row &row, DbError *err, BatchStatements *batch = nullptr);
    void rebuildView();
    void emitMoved();
    /// The cursor on the first visible row, at the beginning mark (at both marks when empty).
    void toFirstRow();
    /// Posts an edit in progress before the cursor leaves the row or the rows change; false
    /// when the post is refused, and the row stays in edit.
    bool postIfEditing();
    /// Before the cursor leaves the row: the edit posted, and no detail holding unsaved lines.
    bool canLeaveRow();
    /// Before the rows are replaced: as canLeaveRow, and nothing cached or unsettled.
    bool canReplaceRows();
    bool followMaster();
    Row &currentSourceRow();
    const Row *rowForView(int viewRow) const;
    Row newRow();
    int sourceIndexOf(quint64 serial) const;
    /// Keeps `before` (once per row) to give back if the open transaction rolls back.
    void rememberWritten(const Row &before);
    void enlist();

    Database *m_db = nullptr;
    QString m_sql;
    QVariantList m_positional;
    QVariantHash m_named;
    QString m_updateTable;
    bool m_resultOnly = false;
    QString m_targetTable;
    QString m_keyColumn;                       ///< the target's one primary-key column
    QList<SqlDialect::Column> m_tableColumns;
    QVector<DatasetField> m_fields;
    QHash<QString, int> m_fieldIndex;
    QVector<Row> m_rows;
    QVector<int> m_view;         ///< source row of each visible row
    QVector<Row> m_deleted;      ///< cached deletes
    QVector<Row> m_cacheSnapshot;
    bool m_snapshotTaken = false;
    RowFilter m_filter;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = Inactive;
    QVector<QVariant> m_editBackup;
    int m_rowBeforeInsert = -1;
    bool m_cached = false;
    QHash<QString, Validator> m_validators;
    QHash<QString, QString> m_labels;
    QSet<QString> m_trimmed;
    QVariantHash m_defaults;
    DbError m_lastError;
    quint64 m_nextSerial = 1;
    Unsettled m_unsettled;
    Database *m_enlistedIn = nullptr;

    QPointer<Dataset> m_master;
    QString m_masterField;
    QString m_masterParam;
    bool m_masterAttached = false;
    QList<QPointer<Dataset>> m_details;
};

} // namespace shd
