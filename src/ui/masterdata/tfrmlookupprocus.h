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
    /// window: the customer window, whose list "确定[&O]" shows anew with the conditions.
    explicit TfrmLookupProCus(TfrmInfoBase *window);

    Dataset *QArea;
    TreeComboBox *cbxArea;

    void btnOkClick() override;
    /// The region code "确定[&O]" uses.
    QString regionCode() const;

private:
    QVariant m_lastRegion; ///< fID of the region last chosen in the picker
};

} // namespace shd
