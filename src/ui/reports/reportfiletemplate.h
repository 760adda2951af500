#pragma once

#include "data/dataset.h"
#include "data/resultset.h"
#include "report/ui/fieldlist.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace shd {

namespace report {
class ReportDataSource;
class ReportDesigner;
}

/// The print and design commands of a report window over the window's template file
/// (report/<file> in the home): "打   印" previews the window's current rows as the grid shows
/// them (filter and order included) under `rmdb_detail`, with the company record; "模板设计"
/// opens the designer on the file and its save writes the file back. A missing or unreadable
/// file falls back to the delivered copy, and the user is told. Before the window's first query
/// the report is empty: it never reads the table by itself.
class ReportFileTemplate : public QObject
{
    Q_OBJECT
public:
    /// `fileName`: "dzd.rmf", …; `home`: the home folder (its report/ holds the file).
    ReportFileTemplate(const QString &fileName, const QString &home, QWidget *window);

    /// The window's result set (null or closed before the first query).
    void setRows(Dataset *rows) { m_rows = rows; }
    /// A read-only result instead (the list windows): printed as its grid shows it, filters and
    /// sort applied, read page by page. Null or closed before the first query.
    void setRows(ResultSet *rows) { m_resultRows = rows; }
    /// Rows built for each print and design instead of a result set (the monthly statement's
    /// rows of four notes); asked again every time.
    void setRowsSource(std::function<std::shared_ptr<report::ReportDataSource>()> source) { m_rowsSource = std::move(source); }
    /// The name the company record goes by in this window's template (rmdb_COMPANY, RMDBDataSet1).
    void setCompanySourceName(const QString &name) { m_companyName = name; }
    /// Columns the field list offers when the result set is not open yet.
    void setColumns(const QStringList &columns) { m_columns = columns; }
    void setVariable(const QString &name, const QVariant &value) { m_variables.insert(name, value); }
    void setTitle(const QString &title) { m_title = title; }
    /// Fields whose texts print blank (the statement without prices and amounts); asked at
    /// every print, so a changed option counts at once.
    std::function<QStringList()> blankFields;
    /// Pictures by object name (a summary's chart as Chart1), asked at every print.
    std::function<QHash<QString, QByteArray>()> pictures;

    /// "打   印" and the design command, ready for the window's toolbar.
    QAction *printAction() const { return m_print; }
    QAction *designAction() const { return m_design; }
    void setDesignCaption(const QString &caption);

    /// The file in the home.
    QString templatePath() const;
    /// The bytes to work on: the home's file, else the delivered copy (with a message). Empty
    /// when neither exists.
    QByteArray loadBytes(bool *fromDelivered = nullptr);

    void print();
    void design();
    /// Runs the designer modally (tests drive and close it themselves).
    std::function<void(report::ReportDesigner *)> runDesigner;

private:
    void showReport(const QByteArray &bytes, QWidget *parent);

    QString m_fileName;
    QString m_home;
    QPointer<QWidget> m_window;
    QPointer<Dataset> m_rows;
    QPointer<ResultSet> m_resultRows;
    std::function<std::shared_ptr<report::ReportDataSource>()> m_rowsSource;
    QString m_companyName;
    QStringList m_columns;
    QHash<QString, QVariant> m_variables;
    QString m_title;
    QAction *m_print;
    QAction *m_design;
};

} // namespace shd
