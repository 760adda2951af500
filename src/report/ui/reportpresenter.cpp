/*
 * Sends each way of showing or printing a report either to a replacement function or to the real
 * preview and printing code. The three replacements are process-wide statics: one for preview, one
 * for show, and one print replacement that both printDirect and printOn consult. Setting an empty
 * function restores the real path. On the real print paths the engine is prepared first, and the
 * boolean from ReportPrinting::print is turned into a PrintOutcome.
 */
#include "reportpresenter.h"

#include "reportpreview.h"
#include "reportprinting.h"

#include "report/reportengine.h"

namespace shd::report {

namespace {
// Each replacement is a function-local static, created on first use; an empty std::function tests
// false, so the real path runs until a setter stores one.
ReportPresenter::PreviewFunction &previewOverride()
{
    static ReportPresenter::PreviewFunction f;
    return f;
}
ReportPresenter::OutputFunction &showOverride()
{
    static ReportPresenter::OutputFunction f;
    return f;
}
ReportPresenter::OutputFunction &printOverride()
{
    static ReportPresenter::OutputFunction f;
    return f;
}
} // namespace

bool ReportPresenter::preview(ReportEngine &engine, QWidget *parent, QString *error)
{
    // A replacement is handed the engine unprepared, so it must prepare it itself.
    if (previewOverride())
        return previewOverride()(engine, parent, error);
    return ReportPreview::preview(engine, parent, error);
}

void ReportPresenter::setPreviewFunction(PreviewFunction f) { previewOverride() = std::move(f); }

PrintOutcome ReportPresenter::show(ReportEngine &engine, QWidget *parent, QString *error)
{
    if (showOverride())
        return showOverride()(engine, parent, error);
    return ReportPreview::present(engine, parent, error);
}

PrintOutcome ReportPresenter::printDirect(ReportEngine &engine, QWidget *parent, QString *error)
{
    if (printOverride())
        return printOverride()(engine, parent, error);
    // A failed prepare answers Failed, leaving in *error whatever prepare wrote.
    if (!engine.prepare(error))
        return PrintOutcome::Failed;
    if (!ReportPrinting::print(engine.document(), engine.document().title(), ReportPrinting::WithoutDialog, parent, error))
        return PrintOutcome::Failed;
    return PrintOutcome::Printed;
}

PrintOutcome ReportPresenter::printOn(ReportEngine &engine, QWidget *parent, QString *error, bool dialog,
                                      const QString &printerName)
{
    if (printOverride())
        return printOverride()(engine, parent, error);
    if (!engine.prepare(error))
        return PrintOutcome::Failed;
    // An empty printerName leaves the printer remembered for the title in place.
    if (!ReportPrinting::print(engine.document(), engine.document().title(),
                               dialog ? ReportPrinting::WithDialog : ReportPrinting::WithoutDialog, parent, error,
                               printerName))
        return error && error->isEmpty() ? PrintOutcome::Closed : PrintOutcome::Failed; // cancelled in the dialog
    return PrintOutcome::Printed;
}

void ReportPresenter::setShowFunction(OutputFunction f) { showOverride() = std::move(f); }
void ReportPresenter::setPrintFunction(OutputFunction f) { printOverride() = std::move(f); }

} // namespace shd::report
