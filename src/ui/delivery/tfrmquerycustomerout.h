#pragma once

#include "tfrmcustomerout.h"

namespace shd {

/// "送货单查询": the read-only view of delivery notes that the detail report and the customer
/// statement open on one note. It is the editor without its editing commands (neither buttons
/// nor shortcuts); navigation, find, audit, void, sign-back, batch processing and print work.
class TfrmQueryCustomerOut : public TfrmCustomerOut
{
    Q_OBJECT
public:
    explicit TfrmQueryCustomerOut(QWidget *parent = nullptr);

    /// The id of the note shown (hidden).
    QLineEdit *edtID;

    /// Shows the note with this internal id: the header query becomes that one note.
    bool showNote(qint64 id);

protected:
    void FormCreate() override;
    void dsMasterStateChange() override;
};

} // namespace shd
