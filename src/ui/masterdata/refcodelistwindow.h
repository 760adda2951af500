#pragma once

#include "forms/gridcolumn.h"
#include "forms/tfrmlookupbase.h"

#include <QList>

class QAction;
class QToolBar;

namespace shd {

class DataGrid;
class Dataset;

/// The construction the three list windows of trefcode share (logistics companies, payment
/// modes, vehicles): a toolbar (增加, 删除, 保存, 刷新, 关闭) over a grid edited in place. Rows
/// are written at once: on 保存, on leaving the row, on 删除. A new row carries the window's
/// domain_no. Each row is written back by its own row, so two rows with the same text stay
/// independent.
///
/// Opened by the delivery-note editor after it has put the marker "FH" into the session, the
/// window emits callerListChanged() when it closes (and clears the marker): the editor connects
/// it to a re-run of its list for this domain. Closing frees the window; the next opening
/// creates a new one.
class RefCodeListWindow : public TfrmLookupBase
{
    Q_OBJECT
public:
    RefCodeListWindow(const QString &domainNo, const QList<GridColumn> &columns, QWidget *owner = nullptr);

    QString domainNo() const { return m_domainNo; }

    Dataset *QMaster;
    QToolBar *ToolBar1;
    QAction *acAdd, *acDelete, *acSave, *acRefresh, *acClose;
    DataGrid *DBGridEh1;

public Q_SLOTS:
    virtual void acAddExecute();     ///< "增加"
    virtual void acDeleteExecute();  ///< "删除"
    virtual void acSaveExecute();    ///< "保存"
    virtual void acRefreshExecute(); ///< "刷新"

Q_SIGNALS:
    /// The window was opened by the delivery-note editor ("FH") and is closing: the editor's
    /// list of this domain should be read again.
    void callerListChanged(const QString &domainNo);

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    bool FormCloseQuery() override;
    void FormClose(CloseAction &action) override;

private:
    QString m_domainNo;
};

} // namespace shd
