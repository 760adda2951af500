#pragma once

#include "gridcolumn.h"
#include "tfrmbase.h"

#include <QList>

class QAction;
class QToolBar;
class QToolButton;

namespace shd {

class Dataset;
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
    QAction *makeAction(const QString &name, const QString &caption, const QKeySequence &shortcut, int icon);
    void hookDataset();
    /// Runs a before-post or before-delete check, guarded; false when it refuses or raises an
    /// error, and then a transaction it began is rolled back.
    bool runBeforeCheck(const std::function<bool()> &check);
    /// Begins a transaction on the shared connection unless one is open.
    bool beginTransaction();

    QList<GridColumn> m_findColumns;
    bool m_beganTransaction = false;
};

} // namespace shd
