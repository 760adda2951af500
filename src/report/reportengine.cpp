/*
 * Holds one report template together with the data sources, variables and pictures set for it,
 * loads and saves the template as bytes or as a file, and renders on demand. Each render builds a
 * fresh ReportRenderer over the template and hands it everything set so far through configure. The
 * result goes into m_document or straight into a workbook. Nothing is rendered until prepare or an
 * export is called.
 */
#include "reportengine.h"

#include "datasetsource.h"
#include "resultsetsource.h"
#include "reportrenderer.h"
#include "templatexml.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace shd::report {

ReportEngine::ReportEngine()
    : m_template(std::make_unique<ReportTemplate>())
{
}

ReportEngine::~ReportEngine() = default;

bool ReportEngine::loadFromBytes(const QByteArray &bytes, QString *error)
{
    return TemplateXml::load(*m_template, bytes, error);
}

namespace {
QString withExtension(const QString &path)
{
    // A path with no suffix gets ".rmf": "notes" becomes "notes.rmf", while "notes.xml" stays.
    // Load and save both use it, so they name the same file.
    return QFileInfo(path).suffix().isEmpty() ? path + u".rmf"_s : path;
}
} // namespace

bool ReportEngine::loadFromFile(const QString &path, QString *error)
{
    QFile f(withExtension(path));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"无法打开模板文件“%1”：%2"_s.arg(f.fileName(), f.errorString());
        return false;
    }
    return loadFromBytes(f.readAll(), error);
}

QByteArray ReportEngine::saveToBytes()
{
    return TemplateXml::save(*m_template);
}

bool ReportEngine::saveToFile(const QString &path, QString *error)
{
    QSaveFile f(withExtension(path));
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves the
    // existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(saveToBytes()) < 0 || !f.commit()) {
        if (error)
            *error = u"无法写入模板文件“%1”：%2"_s.arg(f.fileName(), f.errorString());
        return false;
    }
    return true;
}

void ReportEngine::setDataSource(const QString &name, std::shared_ptr<ReportDataSource> source)
{
    // A source already set under this name is replaced.
    m_sources.insert(name, std::move(source));
}

void ReportEngine::setDataset(const QString &name, Dataset *dataset)
{
    setDataSource(name, std::make_shared<DatasetSource>(dataset, DatasetSource::AllRows));
}

void ReportEngine::setRecord(const QString &name, Dataset *dataset)
{
    setDataSource(name, std::make_shared<DatasetSource>(dataset, DatasetSource::CurrentRecord));
}

void ReportEngine::setResultSet(const QString &name, ResultSet *rows, int currentRow)
{
    setDataSource(name, std::make_shared<ResultSetSource>(rows, currentRow));
}

void ReportEngine::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
}

bool ReportEngine::setPicture(const QString &objectName, const QByteArray &bytes)
{
    const QImage img = QImage::fromData(bytes);
    // A picture that does not decode also removes any earlier picture under that name.
    if (img.isNull()) {
        m_pictures.remove(objectName);
        return false;
    }
    m_pictures.insert(objectName, img);
    return true;
}

void ReportEngine::configure(ReportRenderer &r) const
{
    for (auto it = m_sources.begin(); it != m_sources.end(); ++it)
        r.setDataSource(it.key(), it.value());
    for (auto it = m_variables.begin(); it != m_variables.end(); ++it)
        r.setVariable(it.key(), it.value());
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
        r.setPicture(it.key(), it.value());
    // With no title set, the template's name becomes the document title.
    r.setTitle(m_title.isEmpty() ? m_template->name() : m_title);
    r.setPrintActualRows(m_printActualRows);
}

bool ReportEngine::prepare(QString *error)
{
    ReportRenderer r(*m_template);
    configure(r);
    // Renders into m_document, which the exports then write out.
    return r.render(&m_document, error);
}

bool ReportEngine::exportPdf(const QString &path, QString *error)
{
    // Writing runs only when the render succeeded; error holds the message from whichever step
    // failed.
    return prepare(error) && m_document.writePdf(path, error);
}

bool ReportEngine::exportPng(const QString &path, int dpi, QString *error)
{
    return prepare(error) && m_document.writePng(path, dpi, error);
}

bool ReportEngine::exportXlsx(const QString &path, QString *error)
{
    // The workbook comes from the renderer directly, not from m_document. ".xlsx" is added unless
    // the path already ends with it in any case: "a.XLSX" stays, "a.pdf" becomes "a.pdf.xlsx".
    ReportRenderer r(*m_template);
    configure(r);
    QString target = path;
    if (!target.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        target += u".xlsx"_s;
    return r.writeXlsx(target, error);
}

} // namespace shd::report
