#pragma once

#include "reportdatasource.h"

#include <QPointer>

namespace shd {
class ResultSet;
}

namespace shd::report {

/// A read-only ResultSet as the report sees it: the rows a grid over it shows — the result's
/// filters (a window's query and category conditions) and its current sort applied, in the same
/// order —, read page by page as the report asks for them (each page one keyset statement of
/// the result), so a report over 200,000 rows never holds them all. Nothing is copied: what the
/// result holds when the report is prepared is what prints.
///
///     engine.setDataSource(u"rmdb_detail"_s,
///                          std::make_shared<report::ResultSetSource>(rs, grid->currentRow()));
///
/// A closed result that has a statement is opened first; one without a statement (a window that
/// has not queried yet) has no rows and no columns. The source does not own the result; when the
/// result is destroyed the source answers no rows.
class ResultSetSource : public ReportDataSource
{
public:
    /// `currentRow`: the row a field reads outside the source's own data band (the grid's
    /// current row; 0 when none).
    explicit ResultSetSource(ResultSet *rows, int currentRow = 0);

    int rowCount() const override;
    QStringList fieldNames() const override;
    int fieldIndex(const QString &name) const override;
    QVariant value(int row, int field) const override;
    int currentRow() const override;

private:
    QPointer<ResultSet> m_rows;
    int m_current;
};

} // namespace shd::report
