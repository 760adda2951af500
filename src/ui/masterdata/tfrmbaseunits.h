#pragma once

#include "forms/tfrmbaseinfobase.h"

class QLineEdit;
class QPlainTextEdit;

namespace shd {

class DataGrid;

/// "计量单位基础资料": the units of measure the product window offers. Names are not tested for
/// uniqueness; an empty name is refused on saving.
class TfrmBaseUnits : public TfrmBaseInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseUnits(QWidget *parent = nullptr);

    DataGrid *grdList;
    QWidget *pnlDetail;
    QLineEdit *edtName;
    QPlainTextEdit *memNotes;

    void acNewExecute() override;

protected:
    void dsBaseInfoStateChange() override;
    bool QBaseInfoBeforePost() override;
};

} // namespace shd
