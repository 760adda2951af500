#pragma once

#include "treelookupdialog.h"

#include <QVariant>

namespace shd {

/// "检索": narrows the customer window's list by region, code and name. The region condition is
/// always present: the region last chosen in the picker (kept through "清除[&C]"), else the first.
class TfrmLookupProCus : public TreeLookupDialog
{
    Q_OBJECT
public:
    /// customers: the customer window's list, which "确定[&O]" re-opens with the conditions.
    TfrmLookupProCus(QWidget *owner, Dataset *customers);

    Dataset *QArea;
    TreeComboBox *cbxArea;

    void btnOkClick() override;
    /// The region code "确定[&O]" uses.
    QString regionCode() const;

private:
    QVariant m_lastRegion; ///< fID of the region last chosen in the picker
};

} // namespace shd
