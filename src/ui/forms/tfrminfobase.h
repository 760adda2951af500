#pragma once

#include "gridcolumn.h"
#include "tfrmbase.h"

#include <QList>
#include <QVariant>

#include <memory>

class QAction;
class QToolBar;
class QToolButton;

namespace shd {

class DataGrid;
class Dataset;
class ResultSet;
struct DbError;

/// The master-data maintenance window (caption "资料维护的基类"): one dataset QBaseInfo, a
/// toolbar of record actions with their enabling rules, the save, cancel and delete prompts, the
/// transaction bracket around saves and deletes, the close query and the find list.
///
/// A descendant sets the SQL of QBaseInfo (and of QIsUnique), lays out its detail panel on
/// pnlClient with binders to QBaseInfo, declares the find columns, and redefines
/// QBaseInfoBeforePost (calling this class's first) for its checks and dsBaseInfoStateChange
/// (calling this class's first, then lockEditingPanel) for its own enabling rules. Every handler
/// below is virtual and may be redefined the same way.
class TfrmInfoBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmInfoBase(QWidget *parent = nullptr);
    ~TfrmInfoBase() override;

    // Components, under the names the windows use.
    QToolBar *ToolBar;
    QToolButton *tbtNew, *tbtModify, *tbtDelete, *tbtFirst, *tbtPrior, *tbtNext, *tbtLast, *tbtSave, *tbtCancel,
        *tbtFind, *tbtFilter, *tbtExit;
    QAction *acNew, *acModify, *acDelete, *acSave, *acCancel, *acFirst, *acPrior, *acNext, *acLast, *acFind,
        *acFilter, *acPrint, *acExit;
    Dataset *QBaseInfo;
    /// Answers IsUnique: a parameterised statement such as "select fid from tArea where fcode=:Code".
    Dataset *QIsUnique;
    /// The area below the toolbar where a descendant lays out its panels.
    QWidget *pnlClient;
    /// The window's list when it is read through a result (setRecordList), else null.
    ResultSet *QBaseList = nullptr;

    /// Lists the records through a read-only result shown in grid (rows read as the grid
    /// scrolls; sorting and grouping are statements). QBaseInfo then holds only the record
    /// being edited: recordSql with one '?' for the key, opened again whenever the list's
    /// current record changes. Navigation, find, save and delete follow the list; after a save
    /// the list is read again with the saved record current.
    void setRecordList(DataGrid *grid, const QString &keyField, const QString &recordSql);
    DataGrid *recordListGrid() const { return m_listGrid; }
    /// Lists the records of sql (values bound), the first one current; without a record list
    /// QBaseInfo is opened with it. Refused (false) while a record is being edited.
    bool showList(const QString &sql, const QVariantList &params = {});
    /// Reads the list again (an import, another window), keeping the current record current.
    bool refreshList();

    /// The columns of the find list (field, width in characters, title).
    void setFindColumns(const QList<GridColumn> &columns) { m_findColumns = columns; }
    const QList<GridColumn> &findColumns() const { return m_findColumns; }

    /// Sets the named parameter of QIsUnique to value, runs it, and answers whether it found no row.
    bool IsUnique(const QString &param, const QVariant &value);

    /// The editing-panel lock: every bound single-line edit and memo placed directly on panel is
    /// read-only exactly when acSave is disabled. Combos, trees, check boxes and buttons on the
    /// panel are left as they are.
    void lockEditingPanel(QWidget *panel);

    /// "是否保存当前的修改？" when QBaseInfo is being edited; whether the window may close.
    virtual bool QuerySaveChanges();
    /// The database part of an error message: DbError::text().
    virtual QString GetDBErrorText(const DbError &e) const;

public Q_SLOTS:
    virtual void acNewExecute();
    virtual void acModifyExecute();
    virtual void acDeleteExecute();
    virtual void acSaveExecute();
    virtual void acCancelExecute();
    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acFindExecute();
    virtual void acExitExecute();

protected:
    /// Permission flags, set by InitRights.
    bool FCanNew = false;
    bool FCanModify = false;
    bool FCanDelete = false;
    bool FCanPrint = false;
    /// The unfiltered SELECT of a window that filters its dataset.
    QString FBaseSQL;

    /// Sets the four permission flags (all true in the base).
    virtual void InitRights();
    /// Rights, then the enabling rules (opening QBaseInfo when a descendant has not).
    void FormCreate() override;
    bool FormCloseQuery() override;

    /// The eleven enabling rules; runs on every state and data change of QBaseInfo.
    virtual void dsBaseInfoStateChange();
    virtual void dsBaseInfoDataChange(const QString &field);

    /// Begins a transaction unless one is open. Descendants add their checks after calling it;
    /// a check that refuses tells the user and answers false (the base then rolls back).
    virtual bool QBaseInfoBeforePost();
    /// Commits the open transaction (also after a delete).
    virtual void QBaseInfoAfterPost();
    virtual bool QBaseInfoBeforeDelete();
    virtual void QBaseInfoPostError(const DbError &e);
    virtual void QBaseInfoDeleteError(const DbError &e);

    /// Shows the find list; the chosen row, or -1. Tests and special windows may replace it.
    virtual int execFindDialog();

private:
    class ListCommitWatch;
    /// The list's current record changed: it is opened in QBaseInfo (an edit posted first).
    void listRowChanged();
    /// Opens QBaseInfo on the record with this key (null: none); false when refused.
    bool openRecord(const QVariant &key);
    /// Makes the record with this key current in the list without opening it again.
    void selectInList(const QVariant &key);
    /// A record was saved or deleted: the list is read again once the write is committed.
    void listWritten();
    void relistAfterWrite();
    enum class ListMove { First, Prior, Next, Last };
    void moveInList(ListMove move);
    bool listAtStart() const;
    bool listAtEnd() const;

    QAction *makeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int icon);
    void hookDataset();
    /// Runs a before-post or before-delete check, guarded; false when it refuses or raises an
    /// error, and then a transaction it began is rolled back.
    bool runBeforeCheck(const std::function<bool()> &check);
    /// Begins a transaction on the shared connection unless one is open.
    bool beginTransaction();

    QList<GridColumn> m_findColumns;
    bool m_beganTransaction = false;
    DataGrid *m_listGrid = nullptr;
    QString m_listKey;
    bool m_syncingList = false;
    QVariant m_wantedKey;   ///< the record a move in the list is heading for
    int m_deletedRow = -1;  ///< the list row of a record being deleted
    std::unique_ptr<ListCommitWatch> m_commitWatch;
};

} // namespace shd
