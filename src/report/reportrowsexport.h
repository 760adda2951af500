#pragma once

#include "reports/deliveryreportquery.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace shd {
class ResultSet;
}

namespace shd::report {

/// A report's rows written out as its grid shows them: a header row of the grid's captions,
/// then every row of the result in its order, the visible columns only, read with one forward
/// statement so that the memory stays flat however many rows there are.
class ReportRowsExport
{
public:
    using Columns = QList<DeliveryReportQuery::Column>;

    /// CSV in UTF-8 with a byte-order mark (spreadsheets on Chinese desktops read it right),
    /// comma-separated, quoted where a value needs it, each value as the grid shows it.
    static bool writeCsv(const ResultSet &rows, const Columns &columns, const QString &path, QString *error);
    /// .xlsx as the grid's export writes it: numbers as numbers with the column's format, the
    /// rest as the grid shows it.
    static bool writeXlsx(const ResultSet &rows, const Columns &columns, const QString &path, QString *error);

    /// A plain list layout for a report without a template of its own: the title, the column
    /// captions on every page, one row per data row, the footers' sums at the end (landscape
    /// A4; column widths shared out by the columns' widths).
    static QByteArray listTemplate(const QString &title, const Columns &columns);

    /// The template file `fileName` of the home's report/ folder; when it is missing or no
    /// template, the delivered copy, and *note says why.
    static QByteArray templateFile(const QString &home, const QString &fileName, QString *note);
};

} // namespace shd::report
