#pragma once

#include "reportdatasource.h"

#include <QPointer>

namespace shd {
class Dataset;
}

namespace shd::report {

/// A Dataset as the report sees it: the rows the dataset shows (its row filter and order
/// applied), so a report prints what the grid shows. A closed dataset is opened first.
class DatasetSource : public ReportDataSource
{
public:
    enum Mode {
        AllRows,      ///< every visible row (a list, a note's lines)
        CurrentRecord ///< only the row under the cursor (a note header, the company record)
    };
    explicit DatasetSource(Dataset *dataset, Mode mode = AllRows);

    int rowCount() const override;
    QStringList fieldNames() const override;
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override;

private:
    QPointer<Dataset> m_dataset;
    Mode m_mode;
};

} // namespace shd::report
