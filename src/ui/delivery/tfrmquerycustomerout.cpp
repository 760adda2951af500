#include "tfrmquerycustomerout.h"

#include "data/dataset.h"
#include "delivery/deliverynotequery.h"

#include <QAction>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace shd {

TfrmQueryCustomerOut::TfrmQueryCustomerOut(QWidget *parent)
    : TfrmCustomerOut(parent)
{
    setObjectName(u"frmQueryCustomerOut"_s);
    setWindowTitle(u"送货单查询"_s);
    // Not offered at all: an invisible action has no shortcut either.
    for (QAction *a : {acNew, acModify, acDelete, acSave, acCancel, acAddLine, acDelLine}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    edtID = new QLineEdit(this);
    edtID->setObjectName(u"edtID"_s);
    edtID->hide();
}

void TfrmQueryCustomerOut::FormCreate()
{
    // A caller that chose a note already set the header query; otherwise the editor's list.
    if (edtID->text().isEmpty()) {
        TfrmCustomerOut::FormCreate();
        return;
    }
    const QString sql = QMaster->sql();
    const QVariantList params{edtID->text().toLongLong()};
    TfrmCustomerOut::FormCreate();
    setHeaderQuery(sql, params);
}

bool TfrmQueryCustomerOut::showNote(qint64 id)
{
    edtID->setText(QString::number(id));
    if (!isCreated()) {
        QMaster->setSql(DeliveryNoteQuery::noteById());
        return true;
    }
    return setHeaderQuery(DeliveryNoteQuery::noteById(), {id});
}

void TfrmQueryCustomerOut::dsMasterStateChange()
{
    TfrmCustomerOut::dsMasterStateChange();
    for (QAction *a : {acNew, acModify, acDelete, acSave, acCancel, acAddLine, acDelLine})
        a->setEnabled(false);
}

} // namespace shd
