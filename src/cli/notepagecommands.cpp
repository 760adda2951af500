// shdctl note print and note sign --scan: the note commands that lay out or read pages, built into
// shdctl-pages only (see pageforward.cpp).
#include "cli.h"

#include "data/dataset.h"
#include "delivery/deliverynotequery.h"
#include "report/deliverynoteprinter.h"
#include "scan/receiptscan.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace shd::cli {

// Exit status: Failed if any page failed; otherwise Refused if any page still needs a note number;
// otherwise Ok. Each page, whatever its outcome, is printed first as one tab-separated line:
// label, number, outcome and any error.
int runNoteSignScan(Context &ctx, CommandParser &p, const QDate &date)
{
    // A note number and --scan exclude each other, so any positional argument next to --scan is a
    // usage error.
    if (!p.positional().isEmpty())
        return p.usageError(u"either a note number or --scan, not both"_s);
    const QString path = p.value(u"scan"_s);
    // A blank or whitespace-only path, or one that does not exist, is refused before the database
    // is opened.
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path))
        return fail(u"note sign"_s, u"no such file or folder: %1"_s.arg(path), Refused);
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // The operator name and the date are set before importPaths, which reads the file or folder
    // and returns one result per page found.
    scan::ReceiptScan importer(*db);
    importer.setOperatorName(commandLineOperator(*db));
    importer.setDate(date);
    const QList<scan::ReceiptScan::PageResult> pages = importer.importPaths({path});
    // An empty result means no page was found in a readable format. This is Refused, not Failed.
    if (pages.isEmpty())
        return fail(u"note sign"_s, u"no PDF, JPEG, PNG or TIFF file in %1"_s.arg(path), Refused);
    bool unmatched = false;
    bool failed = false;
    for (const scan::ReceiptScan::PageResult &page : pages) {
        // A page without a recognised number shows "-" in the second column, so the columns stay
        // aligned for scripts that split on tabs.
        out() << page.label << u'\t' << (page.number.isEmpty() ? u"-"_s : page.number) << u'\t'
              << scan::ReceiptScan::outcomeText(page.outcome);
        if (!page.error.isEmpty())
            out() << u'\t' << page.error;
        out() << u'\n';
        unmatched = unmatched || page.needsNumber();
        failed = failed || page.outcome == scan::ReceiptScan::Outcome::Failed;
    }
    // Failure outranks a missing number. For example, one failed page plus one unmatched page
    // gives Failed; only unmatched pages give Refused.
    return failed ? Failed : unmatched ? Refused : Ok;
}

// The command needs exactly one positional note number and --pdf FILE. It sets the note, then the
// template, then the blank-row option, exports through a callback and optionally marks the note
// printed.
int runNotePrint(Context &ctx, CommandParser &p)
{
    const QStringList pos = p.positional();
    const QString pdf = p.value(u"pdf"_s);
    // With two or more positionals, the message names the second one. With none, or with --pdf
    // missing, it asks for both.
    if (pos.size() != 1 || pdf.isEmpty())
        return p.usageError(pos.size() > 1 ? u"unexpected argument %1"_s.arg(pos.at(1))
                                           : u"give the note number and --pdf FILE"_s);
    const QString no = pos.first();
    const QString templateName = p.value(u"template"_s);
    // A --template given with only blanks is a usage error. Leaving --template out entirely
    // selects the default template.
    if (p.isSet(u"template"_s) && templateName.trimmed().isEmpty())
        return p.usageError(u"--template needs a name"_s);
    const bool mark = p.isSet(u"mark-printed"_s);
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    report::DeliveryNotePrinter printer(*db);
    QString error;
    // The note must be set before a template is chosen; an unknown note is Refused.
    if (!printer.setNoteNumber(no, &error))
        return fail(QString(), error, Refused);
    if (!templateName.isEmpty()) {
        if (!printer.useTemplate(templateName, &error))
            return fail(QString(), error, Refused);
    } else if (!printer.useDefaultTemplate(&error)) {
        // A named template that cannot be used is Refused, while a missing default template is
        // Failed.
        return fail(QString(), error, Failed);
    }
    // Blank rows as the editor prints them when it opens: the company's "按实际行数打印" setting.
    Dataset options;
    options.setSql(DeliveryNoteQuery::printOptions());
    if (!options.open())
        return fail(QString(), options.lastError().description, failureCode(options.lastError()));
    // The print options query's fsjxs flag sets whether the printer prints the note's actual rows;
    // the existing comment above ties this to the blank rows the editor prints.
    printer.setPrintActualRows(options.toBool(u"fsjxs"_s));
    // The callback exports the engine's pages to the --pdf path; mark is passed along so print can
    // also update the note's state.
    const auto r = printer.print(
        [&pdf](report::ReportEngine &engine, QString *why) {
            return engine.exportPdf(pdf, why) ? report::PrintOutcome::Exported : report::PrintOutcome::Failed;
        },
        mark);
    if (r.outcome == report::PrintOutcome::Failed)
        return fail(QString(), u"cannot print %1: %2"_s.arg(no.trimmed(), r.error), Failed);
    // The path is printed once the PDF exists, even if marking it printed then reports an error.
    out() << QDir::toNativeSeparators(pdf) << u'\n';
    if (!mark)
        return Ok;
    // When marking was asked for, an error text left in the result makes the exit Failed, although
    // the PDF was already written.
    if (!r.error.isEmpty())
        return fail(QString(), r.error, Failed);
    // When the note was not marked, the note's current state is printed instead and the exit is
    // still Ok.
    if (r.marked)
        out() << u"已打印 "_s << no.trimmed() << u'\n';
    else
        out() << u"状态不变："_s << r.state << u' ' << no.trimmed() << u'\n';
    return Ok;
}

} // namespace shd::cli
