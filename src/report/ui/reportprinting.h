#pragma once

#include <QString>

class QPrinter;
class QSettings;
class QWidget;

namespace shd::report {

class ReportDocument;

/// Printing a rendered report through QPrinter, with the printer settings remembered per report
/// title (the printer, copies, duplex and colour a user chose last time for "送货单").
class ReportPrinting
{
public:
    enum Mode { WithoutDialog, WithDialog };

    /// Paper as the report's pages, full page, no margins of the printer's own.
    static void preparePrinter(QPrinter &printer, const ReportDocument &doc);
    static void restoreSettings(QPrinter &printer, const QString &title, QSettings &settings);
    static void rememberSettings(const QPrinter &printer, const QString &title, QSettings &settings);
    /// Paints every page onto the printer as it is set up.
    static bool printTo(QPrinter &printer, const ReportDocument &doc, QString *error = nullptr);
    /// The whole print: the title's stored settings, the print dialog if asked for (cancel
    /// answers false with an empty *error), the pages, and the settings stored again.
    /// A printer name puts that printer in place of the remembered one (refused when the
    /// computer has no printer of that name).
    static bool print(const ReportDocument &doc, const QString &title, Mode mode, QWidget *parent = nullptr,
                      QString *error = nullptr, const QString &printerName = QString());
    /// The settings of the program (QSettings' own place), group "ReportSettings".
    static QString settingsGroup(const QString &title);
};

} // namespace shd::report
