#pragma once

#include "forms/tfrmlookupbase.h"

#include "tracking/notebatch.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shd {

class DataGrid;
class Dataset;
class ResultSet;

/// "批量处理": ticks any number of delivery notes and, in one go, sets their state (未打印,
/// 已打印, 已签回, 已作废) or deletes them. Opened (not modally) by the delivery-note editor,
/// which owns it. The ticks live in this window, not in the notes' FCHECK1 column, so two
/// workstations never overwrite each other's. The batch is one transaction (NoteBatch): a failure
/// changes no note and says "操作失败！" with the reason. Afterwards batchProcessed() tells the
/// editor to read its list again.
class TfrmPLCL : public TfrmLookupBase
{
    Q_OBJECT
public:
    explicit TfrmPLCL(QWidget *parent = nullptr);

    QComboBox *cbxCustomer;
    QLineEdit *edtNO, *edtHandNO;
    QDateEdit *dtpBegin, *dtpEnd;
    QPushButton *btnQuery, *btnSelectAll, *btnSelectNone, *btnProcess, *btnCancel;
    QRadioButton *rbUnprinted, *rbPrinted, *rbSignedBack, *rbVoided, *rbDelete;
    DataGrid *grdNotes;
    ResultSet *QNotes;
    Dataset *QCustomer;

    /// The action chosen; false when none is.
    bool chosenAction(NoteBatch::Action *action) const;
    /// The ids of the ticked notes, in the list's order.
    QList<qint64> tickedIds() const;

public Q_SLOTS:
    void btnQueryClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnProcessClick();

Q_SIGNALS:
    /// A batch was stored: the owner reads its notes again.
    void batchProcessed();

protected:
    void FormCreate() override;

private:
    QButtonGroup *m_actions;
};

} // namespace shd
