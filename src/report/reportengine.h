#pragma once

#include "reportdatasource.h"
#include "reportdocument.h"
#include "reporttemplate.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <memory>

namespace shd {
class Dataset;
class ResultSet;
}

namespace shd::report {

/// What a window or command does with a report: load a layout, bind named data, set a title,
/// variables and pictures, then prepare pages and export them (printing and the preview live in
/// the widget part, ReportPrinting and ReportPreview).
class ReportEngine
{
public:
    ReportEngine();
    ~ReportEngine();

    /// Replaces the layout; false with *error (what and where) when the bytes are no template,
    /// and the layout is then empty.
    bool loadFromBytes(const QByteArray &bytes, QString *error = nullptr);
    /// ".rmf" is added to a name without extension. A missing file answers false and leaves
    /// the current layout as it was.
    bool loadFromFile(const QString &path, QString *error = nullptr);
    /// The layout's bytes: unchanged since loading, byte for byte the loaded ones.
    QByteArray saveToBytes();
    bool saveToFile(const QString &path, QString *error = nullptr);
    ReportTemplate &layout() { return *m_template; }
    /// An object of the layout by name ("Picture1"), or nullptr.
    ReportObject *findObject(const QString &name) const { return m_template->findObject(name); }

    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    void setDataSource(const QString &name, std::shared_ptr<ReportDataSource> source);
    /// The dataset's visible rows (its filter applied) under `name`.
    void setDataset(const QString &name, Dataset *dataset);
    /// Only the dataset's current row (a note header, the company record).
    void setRecord(const QString &name, Dataset *dataset);
    /// A read-only result's rows as its grid shows them (filters and sort), read page by page
    /// (ResultSetSource); `currentRow` is the row read outside its data band.
    void setResultSet(const QString &name, ResultSet *rows, int currentRow = 0);
    void setVariable(const QString &name, const QVariant &value);
    /// Picture bytes in memory for the picture object of this name; false when they are no picture.
    bool setPicture(const QString &objectName, const QByteArray &bytes);
    void setPrintActualRows(bool on) { m_printActualRows = on; }

    /// Lays the report out; on failure *error says what and where.
    bool prepare(QString *error = nullptr);
    /// The pages of the last prepare().
    const ReportDocument &document() const { return m_document; }

    /// prepare() and write: PDF, one PNG per page, or a spreadsheet of the data rows.
    bool exportPdf(const QString &path, QString *error = nullptr);
    bool exportPng(const QString &path, int dpi = 150, QString *error = nullptr);
    bool exportXlsx(const QString &path, QString *error = nullptr);

private:
    void configure(class ReportRenderer &r) const;

    std::unique_ptr<ReportTemplate> m_template;
    QString m_title;
    QHash<QString, std::shared_ptr<ReportDataSource>> m_sources;
    QHash<QString, QVariant> m_variables;
    QHash<QString, QImage> m_pictures;
    bool m_printActualRows = false;
    ReportDocument m_document;
};

} // namespace shd::report
