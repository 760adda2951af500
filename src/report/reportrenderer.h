#pragma once

#include "reportdatasource.h"
#include "reportdocument.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

namespace shd::report {

class ReportTemplate;
class RendererState;

/// Lays a template out over its data: pages as display lists in millimetres. Bands that do not
/// fit move to the next page whole, page headers and column headers repeat, page sums are kept
/// apart from report sums, and [TotalPages] and totals are filled in at the end.
class ReportRenderer
{
public:
    /// The most pages one print lays out; a layout that would pass it stops with an error.
    static constexpr int MaxPages = 10000;
    /// The most blank rows a data band is padded with (padRows beyond it count as this).
    static constexpr int MaxPadRows = 1000;

    explicit ReportRenderer(const ReportTemplate &t);
    ~ReportRenderer();

    /// A data source by the name the template uses (case-insensitive).
    void setDataSource(const QString &name, std::shared_ptr<ReportDataSource> source);
    /// A variable the template reads by name: [Title], [DateFrom], [Customer] …
    void setVariable(const QString &name, const QVariant &value);
    /// The picture shown by the picture object of this name (Picture1 ← the company logo).
    void setPicture(const QString &objectName, const QImage &image);
    void setTitle(const QString &title);
    /// When set, data bands print only their rows: no padding with blank rows.
    void setPrintActualRows(bool on);

    /// Renders; on failure *error names the object and the position of the fault.
    bool render(ReportDocument *document, QString *error = nullptr);
    /// One sheet: a header row from the column header's captions, one row per row of the first
    /// data band with its text columns from left to right, numbers as numbers.
    bool writeXlsx(const QString &path, QString *error = nullptr);

private:
    const ReportTemplate &m_template;
    QHash<QString, std::shared_ptr<ReportDataSource>> m_sources;
    QHash<QString, QVariant> m_variables;
    QHash<QString, QImage> m_pictures;
    QString m_title;
    bool m_printActualRows = false;
};

} // namespace shd::report
