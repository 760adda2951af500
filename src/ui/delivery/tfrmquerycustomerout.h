#pragma once

#include "tfrmcustomerout.h"

class QListWidget;
class QTabWidget;

namespace shd {

/// "送货单查询": the read-only view of delivery notes that the detail report and the customer
/// statement open on one note. It is the editor without its editing commands (neither buttons
/// nor shortcuts); navigation, find, audit, void, sign-back, batch processing and print work.
/// Beside the lines, the note's history (单据历程: who did what, when, on which computer) and the
/// pages of its signed receipt (回单).
class TfrmQueryCustomerOut : public TfrmCustomerOut
{
    Q_OBJECT
public:
    explicit TfrmQueryCustomerOut(QWidget *parent = nullptr);

    /// The id of the note shown (hidden).
    QLineEdit *edtID;
    /// 明细, 单据历程, 回单.
    QTabWidget *tabNote;
    DataGrid *grdHistory;
    ResultSet *QHistory;
    QListWidget *lstReceipts;

    /// Shows the note with this internal id: the header query becomes that one note.
    bool showNote(qint64 id);
    /// The history and receipt pages of the current note, read again.
    void showTracking();
    /// Shows one stored receipt page at full size.
    void showReceiptPage(qint64 receiptId);

protected:
    void FormCreate() override;
    void dsMasterStateChange() override;

private:
    void showReceipts();
    qint64 m_trackedId = -1;
};

} // namespace shd
