/*
 * Gives a report window its print and design commands over one template file in the home's report
 * folder. loadBytes reads and validates that file, and falls back to a copy in the resources with
 * a notice. print and the designer's preview both go through showReport, which puts the title,
 * blanked fields, variables, the rows under rmdb_detail, the company record and the pictures into
 * a fresh engine. The rows come from the first available of a rows-source callback, an open
 * ResultSet, an open Dataset, or else an empty source with the preset columns. design offers the
 * field list columns chosen in the same order and saves straight back to the home file.
 */
#include "reportfiletemplate.h"

#include "report/reporttemplate.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "forms/prompter.h"
#include "report/reportdatasource.h"
#include "report/reportengine.h"
#include "report/templatestore.h"
#include "report/ui/reportdesigner.h"
#include "report/ui/reportpresenter.h"
#include "reports/deliverynoteprintdata.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// The result set of a window that has not queried yet: no rows, and any column a template
/// names exists (and is empty), so the report prints its frame and zero totals.
class NoRowsSource : public report::ReportDataSource
{
public:
    // Holds only column names; it reads no table.
    explicit NoRowsSource(QStringList fields)
        : m_fields(std::move(fields))
    {
    }
    int rowCount() const override { return 0; }
    QStringList fieldNames() const override { return m_fields; }
    // Every name maps to column 0 and every cell is an empty variant, so each field a template
    // names can be looked up.
    int fieldIndex(const QString &) const override { return 0; }
    QVariant value(int, int) const override { return {}; }

private:
    QStringList m_fields;
};

} // namespace

// Parented to the window, so it and both actions go when the window does. The company source
// defaults to rmdb_COMPANY, and runDesigner defaults to a modal exec that a caller may replace.
ReportFileTemplate::ReportFileTemplate(const QString &fileName, const QString &home, QWidget *window)
    : QObject(window)
    , m_fileName(fileName)
    , m_home(home)
    , m_window(window)
    , m_companyName(u"rmdb_COMPANY"_s)
    , m_print(new QAction(u"打   印"_s, this))
    , m_design(new QAction(u"模板设计"_s, this))
{
    m_print->setObjectName(u"acReportPrint"_s);
    m_design->setObjectName(u"acReportDesign"_s);
    connect(m_print, &QAction::triggered, this, &ReportFileTemplate::print);
    connect(m_design, &QAction::triggered, this, &ReportFileTemplate::design);
    runDesigner = [](report::ReportDesigner *d) { d->exec(); };
}

void ReportFileTemplate::setDesignCaption(const QString &caption) { m_design->setText(caption); }

QString ReportFileTemplate::templatePath() const
{
    // For example, a home of /app puts the file in /app/report/, under the name withTemplateSuffix
    // returns for m_fileName.
    return QDir(m_home).filePath(u"report/"_s + report::TemplateStore::withTemplateSuffix(m_fileName));
}

QByteArray ReportFileTemplate::loadBytes(bool *fromDelivered)
{
    // Cleared up front, so the flag is set on every return path.
    if (fromDelivered)
        *fromDelivered = false;
    const QString path = templatePath();
    QFile f(path);
    QString why;
    // A missing, unreadable or invalid file only records its reason here. All three then fall
    // through to the delivered copy below.
    if (!f.exists()) {
        why = u"找不到报表模板文件 %1"_s.arg(QDir::toNativeSeparators(path));
    } else if (!f.open(QIODevice::ReadOnly)) {
        why = u"无法读取报表模板文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), f.errorString());
    } else {
        const QByteArray bytes = f.readAll();
        QString err;
        // The only way the home file's bytes are returned is by passing validation.
        if (report::TemplateStore::validate(bytes, &err))
            return bytes;
        why = u"报表模板文件 %1 有误：%2"_s.arg(QDir::toNativeSeparators(path), err);
    }
    // The delivered copy is looked up in the resources under the same file name.
    QFile delivered(u":/delivered/report/"_s + QFileInfo(path).fileName());
    if (!delivered.open(QIODevice::ReadOnly)) {
        // With neither source available, the reason is shown as an error and empty bytes are
        // returned, which showReport previews without loading any layout.
        Prompter::error(why, m_window);
        return {};
    }
    Prompter::inform(why + u"\n改用程序自带的模板。"_s, m_window);
    if (fromDelivered)
        *fromDelivered = true;
    return delivered.readAll();
}

// Bytes are loaded afresh at each print, so a file just saved by the designer counts at once.
void ReportFileTemplate::print() { showReport(loadBytes(), m_window); }

void ReportFileTemplate::showReport(const QByteArray &bytes, QWidget *parent)
{
    report::ReportEngine engine;
    QString error;
    // Empty bytes skip loading and leave the engine's default layout. Only bytes that fail to load
    // stop the preview.
    if (!bytes.isEmpty() && !engine.loadFromBytes(bytes, &error)) {
        Prompter::error(error, parent);
        return;
    }
    if (!m_title.isEmpty())
        engine.setTitle(m_title);
    if (blankFields)
        report::blankTextsShowing(engine.layout(), blankFields());
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        engine.setVariable(it.key(), it.value());
    // What the grid shows, filter and order as they are; before the first query, nothing.
    std::shared_ptr<report::ReportDataSource> built = m_rowsSource ? m_rowsSource() : nullptr;
    // The first available source wins. A closed result or dataset counts as absent, so a window
    // that has not queried yet prints the empty source with m_columns.
    if (built)
        engine.setDataSource(u"rmdb_detail"_s, built);
    else if (m_resultRows && m_resultRows->isActive())
        engine.setResultSet(u"rmdb_detail"_s, m_resultRows);
    else if (m_rows && m_rows->isActive())
        engine.setDataset(u"rmdb_detail"_s, m_rows);
    else
        engine.setDataSource(u"rmdb_detail"_s, std::make_shared<NoRowsSource>(m_columns));
    // The company record is read again for each preview and set on its first row. setRecord is
    // called whether or not the open succeeded.
    Dataset company(Database::current());
    company.setSql(DeliveryNotePrintData::companyStatement());
    if (company.open())
        company.first();
    engine.setRecord(m_companyName, &company);
    // The picture bytes are taken at this moment; for example, the summary window's chart as it
    // was last computed.
    if (pictures) {
        const QHash<QString, QByteArray> shown = pictures();
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            engine.setPicture(it.key(), it.value());
    }
    if (!report::ReportPresenter::preview(engine, parent, &error))
        Prompter::error(error, parent);
}

void ReportFileTemplate::design()
{
    // The designer starts from the same bytes a print would use, delivered copy included. A save
    // after a fallback therefore writes the edited delivered layout to the home path.
    const QByteArray bytes = loadBytes();
    report::ReportDesigner designer(m_window);
    QString error;
    // A load failure is reported, but the designer still opens.
    if (!designer.loadTemplate(bytes, &error))
        Prompter::error(error, m_window);
    designer.setWindowTitle(u"模板设计 - "_s + QFileInfo(templatePath()).fileName());
    QStringList columns = m_columns;
    // The field list uses the same order as showReport: a built source, an open result, an open
    // dataset, else the preset columns.
    if (const auto built = m_rowsSource ? m_rowsSource() : nullptr)
        columns = built->fieldNames();
    else if (m_resultRows && m_resultRows->isActive())
        columns = m_resultRows->fieldNames();
    else if (m_rows && m_rows->isActive())
        columns = m_rows->fieldNames();
    Dataset company(Database::current());
    company.setSql(DeliveryNotePrintData::companyStatement());
    // Company fields are listed only if its statement opens; otherwise the source appears with no
    // fields.
    const QStringList companyFields = company.open() ? company.fieldNames() : QStringList();
    designer.setDataSources({{u"rmdb_detail"_s, columns}, {m_companyName, companyFields}});
    // Only the variable names are passed, sorted for the list.
    QStringList vars = m_variables.keys();
    vars.sort();
    designer.setVariables(vars);
    const QString path = templatePath();
    // The path is captured by value. The folder is created first. QSaveFile writes to a temporary
    // file and replaces the target only on commit, so a failed write leaves the old template in
    // place.
    designer.setSaveHandler([path](const QByteArray &b, QString *err) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.write(b) == b.size() && f.commit())
            return true;
        if (err)
            *err = u"无法写入报表模板文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    });
    // Previews from the designer use the unsaved bytes with this window's current rows, variables
    // and company record.
    designer.setPreviewHandler([this](const QByteArray &b, QWidget *parent) { showReport(b, parent); });
    runDesigner(&designer);
}

} // namespace shd
