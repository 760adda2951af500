#pragma once

#include "report/printoutcome.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QPrintPreviewWidget;

namespace shd::report {

class ReportEngine;

/// The modal preview of a prepared report: zoom, whole page or page width, page by page,
/// page setup, print, export to PDF or a spreadsheet, close (Esc).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    /// The engine must have been prepared; it stays the caller's.
    explicit ReportPreview(ReportEngine &engine, QWidget *parent = nullptr);
    ~ReportPreview() override;

    /// Prepares the engine and shows the preview modally; false with *error when the report
    /// cannot be laid out (the preview is then not shown).
    static bool preview(ReportEngine &engine, QWidget *parent = nullptr, QString *error = nullptr);
    /// The same, answering what the user did: closed it, printed, or exported the pages.
    static PrintOutcome present(ReportEngine &engine, QWidget *parent = nullptr, QString *error = nullptr);

    /// Printed when a print went to a printer, else Exported when pages were written to a
    /// file, else Closed.
    PrintOutcome outcome() const { return m_outcome; }

    QPrintPreviewWidget *previewWidget() const { return m_view; }
    int currentPage() const;
    /// The actions behind the buttons, without their file dialogs.
    bool exportPdf(const QString &path);
    bool exportXlsx(const QString &path);
    bool printWithoutDialog();

private:
    void paintRequested(QPrinter *printer);
    void updatePageLabel();
    void pageSetup();
    void print();
    void exportPdfAsked();
    void exportXlsxAsked();

    ReportEngine &m_engine;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    PrintOutcome m_outcome = PrintOutcome::Closed;
};

} // namespace shd::report
