#pragma once

#include "database.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace shd {

/// What a field of a dataset holds, read from the declared column type of its table.
struct DatasetField
{
    QString name;
    QString declaredType;   ///< as declared in the table, upper case ("DECIMAL(10,2)", "BOOLEAN" …)
    int scale = -1;         ///< places of a DECIMAL column, -1 for other types
    bool isBool = false;    ///< yes/no column: true stored as -1
    bool isDate = false;
    bool isKey = false;
    bool isAutoIncrement = false;
    bool hidden = false;    ///< the row id a dataset adds for tables without a key
};

/// A set of rows from one statement, with a cursor, edit states and write-back to its table.
/// Windows do everything with data through this class; widgets bind to it in ui/forms.
class Dataset : public QObject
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
    /// a dataset over a join or a view is read-only.
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    QString updateTable() const { return m_updateTable; }
    bool isReadOnly() const { return m_targetTable.isEmpty(); }

    bool open();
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

    /// Assigns a field of the current row; only in edit or insert state. Runs the field's
    /// validator first: a refused value leaves the old one and answers false (with *message).
    bool setValue(const QString &field, const QVariant &value, QString *message = nullptr);

    using Validator = std::function<bool(const QVariant &newValue, QString *message)>;
    void setValidator(const QString &field, Validator v);

    // --- cursor ------------------------------------------------------------------------------
    int recordCount() const { return int(m_view.size()); }
    int currentRow() const { return m_current; } ///< -1 when empty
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
    /// Shows only the fetched rows the filter accepts, without a new query.
    void setRowFilter(RowFilter f);
    QVariant sourceValue(int sourceRow, const QString &field) const;

    // --- master and detail -----------------------------------------------------------------
    /// Re-opens this dataset with param = master's masterField whenever the master's row changes.
    void setMaster(Dataset *master, const QString &masterField, const QString &param);
    void detachMaster() { m_masterAttached = false; }
    void attachMaster();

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
    };

    void setState(State s);
    void resolveTarget();
    void readFieldInfo();
    QVariant normalise(int fieldIdx, const QVariant &v) const;
    int keyField() const;
    bool writeRow(Row &row, DbError *err);
    bool deleteRow(const Row &row, DbError *err);
    bool reloadRow(Row &row);
    void rebuildView();
    void emitMoved();
    /// The cursor on the first visible row, at the beginning mark (at both marks when empty).
    void toFirstRow();
    /// Posts an edit in progress before the cursor leaves the row or the rows change; false
    /// when the post is refused, and the row stays in edit.
    bool postIfEditing();
    Row &currentSourceRow();
    const Row *rowForView(int viewRow) const;

    Database *m_db = nullptr;
    QString m_sql;
    QVariantList m_positional;
    QVariantHash m_named;
    QString m_updateTable;
    QString m_targetTable;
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
    QVariantHash m_defaults;
    DbError m_lastError;

    Dataset *m_master = nullptr;
    QString m_masterField;
    QString m_masterParam;
    bool m_masterAttached = false;
};

} // namespace shd
