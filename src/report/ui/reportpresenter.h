#pragma once

#include "report/printoutcome.h"

#include <QString>

#include <functional>

class QWidget;

namespace shd::report {

class ReportEngine;

/// How the windows show a report: the modal preview. One place, so that a test can put a PDF
/// export in its stead and read what the window would have shown.
class ReportPresenter
{
public:
    /// Prepares the engine and shows it; false with *error when it cannot be laid out.
    using PreviewFunction = std::function<bool(ReportEngine &engine, QWidget *parent, QString *error)>;

    static bool preview(ReportEngine &engine, QWidget *parent, QString *error = nullptr);
    /// Replaces the preview (tests); an empty function restores the real one.
    static void setPreviewFunction(PreviewFunction f);

    /// Shows, prints or writes a report and answers what became of it.
    using OutputFunction = std::function<PrintOutcome(ReportEngine &engine, QWidget *parent, QString *error)>;
    /// The preview, answering whether the user printed or exported from it.
    static PrintOutcome show(ReportEngine &engine, QWidget *parent, QString *error = nullptr);
    /// Prints at once, without a dialog, on the printer stored for the report's title.
    static PrintOutcome printDirect(ReportEngine &engine, QWidget *parent, QString *error = nullptr);
    /// Prints through the print dialog first (`dialog`), or on the printer named (empty: the one
    /// stored for the report's title). Tests' print function stands in for it as for printDirect.
    static PrintOutcome printOn(ReportEngine &engine, QWidget *parent, QString *error, bool dialog,
                                const QString &printerName);
    /// Replace show() and printDirect() (tests); an empty function restores the real one.
    static void setShowFunction(OutputFunction f);
    static void setPrintFunction(OutputFunction f);
};

} // namespace shd::report
