/*
 * Static helpers that print a ReportDocument onto a QPrinter. They store the printer name, copies,
 * duplex and colour in a QSettings group per report title, set the paper to the document's page
 * size, and paint the chosen page range. print chains them: restore, optionally replace the
 * printer name, prepare the paper, optionally show the dialog, paint, then remember the settings.
 */
#include "reportprinting.h"

#include "report/reportdocument.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace shd::report {

QString ReportPrinting::settingsGroup(const QString &title)
{
    // An empty title falls back to a fixed name. Slashes and backslashes become underscores so a
    // title cannot split into nested QSettings groups: "A/B" gives "ReportSettings/A_B".
    QString key = title.isEmpty() ? u"未命名"_s : title;
    key.replace(u'/', u'_').replace(u'\\', u'_');
    return u"ReportSettings/"_s + key;
}

void ReportPrinting::preparePrinter(QPrinter &printer, const ReportDocument &doc)
{
    // Full page with zero margins puts the origin at the paper's corner. ExactMatch keeps the
    // document's millimetre size instead of snapping it to the nearest standard paper; the
    // orientation is always portrait.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(doc.pageSize(), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
    printer.setDocName(doc.title());
}

void ReportPrinting::restoreSettings(QPrinter &printer, const QString &title, QSettings &settings)
{
    settings.beginGroup(settingsGroup(title));
    const QString name = settings.value(u"printer"_s).toString();
    // A printer that is gone leaves the default one in place.
    if (!name.isEmpty() && QPrinterInfo::printerInfo(name).printerName() == name)
        printer.setPrinterName(name);
    // A stored count below 1, or none at all, gives one copy; duplex and colour are stored as
    // ints, defaulting to no duplex and colour.
    printer.setCopyCount(qMax(1, settings.value(u"copies"_s, 1).toInt()));
    printer.setDuplex(QPrinter::DuplexMode(settings.value(u"duplex"_s, int(QPrinter::DuplexNone)).toInt()));
    printer.setColorMode(QPrinter::ColorMode(settings.value(u"color"_s, int(QPrinter::Color)).toInt()));
    settings.endGroup();
}

void ReportPrinting::rememberSettings(const QPrinter &printer, const QString &title, QSettings &settings)
{
    settings.beginGroup(settingsGroup(title));
    // The name is stored only for native printing, so output to a file does not overwrite the
    // remembered printer; sync writes the values at once.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        settings.setValue(u"printer"_s, printer.printerName());
    settings.setValue(u"copies"_s, printer.copyCount());
    settings.setValue(u"duplex"_s, int(printer.duplex()));
    settings.setValue(u"color"_s, int(printer.colorMode()));
    settings.endGroup();
    settings.sync();
}

bool ReportPrinting::printTo(QPrinter &printer, const ReportDocument &doc, QString *error)
{
    // With no pages, nothing is begun on the printer.
    if (doc.pageCount() == 0) {
        if (error)
            *error = u"报表没有页面可以打印"_s;
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) {
            // Without a printer name nothing was chosen and the computer has no default printer.
            *error = printer.printerName().isEmpty() && printer.outputFileName().isEmpty()
                ? u"没有可用的打印机：这台电脑没有安装打印机，也没有默认打印机。"_s
                : u"无法使用打印机“%1”"_s.arg(printer.printerName());
        }
        return false;
    }
    // The dialog's page numbers are 1-based and the document's 0-based, and both ends are clamped.
    // For example, pages 3 to 10 of a 5-page document print indices 2 to 4; a toPage of 0 clamps
    // to from, so only that one page prints.
    int from = 0, to = doc.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qBound(0, printer.fromPage() - 1, to);
        to = qBound(from, printer.toPage() - 1, to);
    }
    for (int p = from; p <= to; ++p) {
        // newPage comes only between pages, so no blank sheet leads.
        if (p > from)
            printer.newPage();
        doc.paintPage(painter, p);
    }
    painter.end();
    return true;
}

bool ReportPrinting::print(const ReportDocument &doc, const QString &title, Mode mode, QWidget *parent, QString *error,
                           const QString &printerName)
{
    QPrinter printer(QPrinter::HighResolution);
    QSettings settings;
    restoreSettings(printer, title, settings);
    // An explicit name must match an installed printer; otherwise the print is refused before
    // anything else happens.
    if (!printerName.isEmpty()) {
        if (QPrinterInfo::printerInfo(printerName).printerName() != printerName) {
            if (error)
                *error = u"打印机“%1”不存在，请在系统参数设置中重新指定打印机。"_s.arg(printerName);
            return false;
        }
        printer.setPrinterName(printerName);
    }
    preparePrinter(printer, doc);
    if (mode == WithDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, doc.pageCount());
        // Clearing *error is how callers tell a cancel from a failure.
        if (dialog.exec() != QDialog::Accepted) {
            if (error)
                error->clear();
            return false;
        }
    }
    if (!printTo(printer, doc, error))
        return false;
    // Only a finished print is remembered, including anything changed in the dialog.
    rememberSettings(printer, title, settings);
    return true;
}

} // namespace shd::report
