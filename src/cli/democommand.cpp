// shdctl demo: a demo business in an empty database.
#include "cli.h"
#include "progressline.h"

#include "delivery/demobusiness.h"

#include <QElapsedTimer>


using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// Both demoHelp and runDemo build their parser from this one Help, so `shdctl help demo` and
// `shdctl demo --help` print the same usage and description.
Help demoInfo()
{
    return {u"demo"_s, u"[--notes N] [--years Y] [--seed S]"_s,
            u"Fills an empty database with a demo business: regions and customers,\n"
            "product types and products with units and prices, salesmen, vehicles,\n"
            "and N delivery notes (about five lines each) over the last Y years in\n"
            "every state (未打印, 已打印, 已签回, audited, voided), numbered as the\n"
            "program numbers them, with the customers' prices. A database that\n"
            "already holds notes, customers or products is refused (exit 2).\n"
            "The same seed gives the same business. Prints what was written.\n"_s};
}

// The options are added in the order the help lists them; calling this from both demoHelp and
// runDemo keeps the parsed options and the printed ones the same.
void addDemoOptions(CommandParser &p)
{
    p.addOption(QCommandLineOption(u"notes"_s, u"how many delivery notes (default 20000)"_s, u"N"_s));
    p.addOption(QCommandLineOption(u"years"_s, u"over how many years up to today (default 3)"_s, u"Y"_s));
    p.addOption(QCommandLineOption(u"seed"_s, u"the random seed (default 1)"_s, u"S"_s));
}

} // namespace

QString demoHelp()
{
    CommandParser p(demoInfo());
    addDemoOptions(p);
    return p.helpText();
}

int runDemo(Context &ctx, const QStringList &args)
{
    CommandParser p(demoInfo());
    addDemoOptions(p);
    // The demo takes no positional arguments, so any given one is bad usage; a result of 0 or more
    // (help printed, or a usage error) is returned as it stands.
    if (const int rc = p.parseWithoutArguments(ctx, args); rc >= 0)
        return rc;
    DemoBusiness::Options o;
    bool ok = true;
    // An option that is not given leaves the field at the default DemoBusiness::Options holds. A
    // value that is not a whole number, such as "12x", makes toInt clear ok and is refused with
    // exit 2, as is anything outside 0 to 10000000.
    if (p.isSet(u"notes"_s)) {
        o.notes = p.value(u"notes"_s).toInt(&ok);
        if (!ok || o.notes < 0 || o.notes > 10000000)
            return p.usageError(u"--notes is a number of notes (0 to 10000000), not %1"_s.arg(p.value(u"notes"_s)));
    }
    if (p.isSet(u"years"_s)) {
        o.years = p.value(u"years"_s).toInt(&ok);
        if (!ok || o.years < 1 || o.years > 50)
            return p.usageError(u"--years is 1 to 50, not %1"_s.arg(p.value(u"years"_s)));
    }
    if (p.isSet(u"seed"_s)) {
        // toUInt also clears ok for a negative value, so "--seed -1" is refused rather than
        // wrapped round.
        o.seed = p.value(u"seed"_s).toUInt(&ok);
        if (!ok)
            return p.usageError(u"--seed is a whole number, not %1"_s.arg(p.value(u"seed"_s)));
    }
    int rc = Ok;
    // On failure openDatabase has printed the message and set rc, which is returned as the exit
    // status.
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    DemoBusiness demo(*db);
    QElapsedTimer timer;
    timer.start();
    QString error;
    bool refused = false;
    // The progress line exists only inside this lambda, so it is gone before the summary or an
    // error is printed.
    const bool filled = [&] {
        ProgressLine line(u"写入送货单"_s);
        return demo.fill(o, [&](qint64 done, qint64 total) { line.show(done, total); }, &error, &refused);
    }();
    // refused marks a request the demo declined (for example a database already holding data):
    // exit 2; any other failure is exit 1.
    if (!filled)
        return fail(u"demo"_s, error, refused ? Refused : Failed);
    // The elapsed milliseconds are shown as seconds with one decimal: 12345 ms prints "12.3 s".
    out() << u"%1 customers, %2 products, %3 notes, %4 lines in %5 s\n"_s.arg(demo.customersWritten())
                 .arg(demo.productsWritten())
                 .arg(demo.notesWritten())
                 .arg(demo.linesWritten())
                 .arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    return Ok;
}

} // namespace shd::cli
