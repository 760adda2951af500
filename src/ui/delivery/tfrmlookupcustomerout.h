#pragma once

#include "forms/tfrmlookupbase.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace shd {

class Dataset;
class TfrmCustomerOut;

/// "查询": the search dialog of the delivery-note editor and of its read-only view. "确定"
/// replaces the owner's header query with the notes matching the boxes (every value bound),
/// ordered by date and id; the dialog is hidden between uses and keeps what was typed.
class TfrmLookupCustomerOut : public TfrmLookupBase
{
    Q_OBJECT
public:
    explicit TfrmLookupCustomerOut(TfrmCustomerOut *owner);

    QLineEdit *edtNO, *edtHandNO, *edtMaker, *edtSubmitUser;
    QComboBox *lkcbCustomerCode, *lkcbStorage;
    QDateEdit *edtDateBegin, *edtDateEnd, *edtSubmitDateBegin, *edtSubmitDateEnd;
    Dataset *QCustomer, *QStorage;

    void bitbtnOkClick();
    void bitbtnClearClick();

    /// A date box's date, or a null date when it is empty.
    static QDate dateOf(const QDateEdit *box);

protected:
    void FormCreate() override;

private:
    void beginChanged(QDateEdit *begin, QDateEdit *end);
    void endChanged(QDateEdit *begin, QDateEdit *end);
    static void clearDate(QDateEdit *box);

    TfrmCustomerOut *m_owner;
};

} // namespace shd
