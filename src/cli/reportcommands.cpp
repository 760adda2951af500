// shdctl report: the report windows' statements written to PDF, XLSX or CSV (and the summaries'
// charts to PNG).
#include "cli.h"
#include "progressline.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "data/statementprogress.h"
#include "report/reportengine.h"
#include "report/reportrowsexport.h"
#include "report/tablesource.h"
#include "reports/deliverynoteprintdata.h"
#include "reports/deliveryreportquery.h"
#include "reports/summaryreportquery.h"
#include "report/barchart.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

using R = DeliveryReportQuery;
using S = SummaryReportQuery;

// A report of the delivery windows (detail, statements) or a summary.
struct ReportSub
{
    // Exactly one of report and summary is set in every entry of reportSubs; name(), reportOptions
    // and runReportSub branch on which one it is.
    std::optional<R::Report> report;
    std::optional<S::Report> summary;
    // The option synopsis shown after "report NAME" in help.
    QString usage;
    QString description;
    // Uses the delivery report's command name when report is set, otherwise the summary's. Calling
    // it with neither set would dereference an empty optional.
    QString name() const { return report ? R::commandName(*report) : S::commandName(*summary); }
};

// Shared by the three non-annual summaries other than Goods, which has --product and
// --include-zero in place of --customer.
QString summaryUsage()
{
    return u"[--from D] [--to D] [--customer NAME]\n"
           "    [--salesman NAME] [--include-void]\n"
           "    --out FILE.pdf|.xlsx|.csv [--chart FILE.png]"_s;
}

// Same as summaryUsage, but annual summaries take --year in place of --from and --to.
QString annualUsage()
{
    return u"[--year YYYY] [--customer NAME]\n"
           "    [--salesman NAME] [--include-void]\n"
           "    --out FILE.pdf|.xlsx|.csv [--chart FILE.png]"_s;
}

// Built once on first use and kept for the process. findReportSub hands out pointers into this
// static list, so those pointers stay valid.
const QList<ReportSub> &reportSubs()
{
    static const QList<ReportSub> list = {
        {R::Detail, {},
         u"[--from D] [--to D] [--customer NAME]\n"
         "    [--vehicle T] [--order NO] [--product NAME]\n"
         "    [--spec T] [--salesman NAME] [--type CODE]\n"
         "    [--state STATE] [--include-void]\n"
         "    --out FILE.pdf|.xlsx|.csv"_s,
         u"送货明细: the delivered lines, one row per line with its note.\n"
         "Text filters are prefixes (the customer too); --type lists the lines\n"
         "of products whose type code begins with CODE (with none given,\n"
         "products that have a type code).\n"_s},
        {R::Statement, {},
         u"--customer NAME [--from D] [--to D]\n"
         "    [--vehicle T] [--order NO] [--product NAME]\n"
         "    [--spec T] [--salesman NAME] [--state STATE]\n"
         "    [--include-void] --out FILE.pdf|.xlsx|.csv"_s,
         u"对帐单: the lines of exactly one customer. The PDF prints through\n"
         "report/dzd.rmf.\n"_s},
        {R::MonthlyStatement, {},
         u"--customer NAME\n"
         "    [--from D] [--to D] [--vehicle T] [--order NO]\n"
         "    [--salesman NAME]\n"
         "    [--state STATE] [--include-void]\n"
         "    --out FILE.pdf|.xlsx|.csv"_s,
         u"客户对帐单二: the notes of exactly one customer, one row per note. The PDF\n"
         "prints four notes side by side per row through report/yjd.rmf.\n"_s},
        {{}, S::Goods,
         u"[--from D] [--to D] [--product NAME]\n"
         "    [--salesman NAME] [--include-void] [--include-zero]\n"
         "    --out FILE.pdf|.xlsx|.csv [--chart FILE.png]"_s,
         u"送货汇总(按货品): quantity, average price and amount per product, unit and\n"
         "规格 (size or model) over the days; products whose quantities sum to 0 are\n"
         "left out unless --include-zero.\n"_s},
        {{}, S::Customers, summaryUsage(), u"送货汇总(按客户): amount and number of notes per customer.\n"_s},
        {{}, S::Salesmen, summaryUsage(), u"送货汇总(按业务员): amount and number of notes per salesman.\n"_s},
        {{}, S::Vehicles, summaryUsage(), u"送货汇总(按车号): amount and number of notes per vehicle.\n"_s},
        {{}, S::AnnualGoods, annualUsage(),
         u"送货年度统计(货品): quantity and amount of every product in each month of\n"
         "the year. Every product delivered in the year is listed; the months count\n"
         "the lines that pass the filters.\n"_s},
        {{}, S::AnnualCustomers, annualUsage(), u"送货年度统计(客户名称): each customer's amount in each month.\n"_s},
        {{}, S::AnnualSalesmen, annualUsage(), u"送货年度统计(业务员名称): each salesman's amount in each month.\n"_s},
    };
    return list;
}

// Annual summaries take --year in place of --from and --to. Goods filters by product, where the
// others filter by customer, and it alone has --include-zero. runReportSub reads exactly these
// names, so the two must change together.
QList<QCommandLineOption> summaryOptions(S::Report summary)
{
    QList<QCommandLineOption> list;
    if (S::isAnnual(summary)) {
        list << QCommandLineOption(u"year"_s, u"the year (年份, default: this year)"_s, u"YYYY"_s);
    } else {
        list << QCommandLineOption(u"from"_s, u"the first day (default: today)"_s, u"YYYY-MM-DD"_s)
             << QCommandLineOption(u"to"_s, u"the last day (default: today)"_s, u"YYYY-MM-DD"_s);
    }
    if (summary == S::Goods)
        list << QCommandLineOption(u"product"_s, u"the beginning of the product's name (产品名称)"_s, u"NAME"_s);
    else
        list << QCommandLineOption(u"customer"_s, u"the beginning of the customer's name (客户)"_s, u"NAME"_s);
    list << QCommandLineOption(u"salesman"_s, u"the beginning of the salesman's name (业务员)"_s, u"NAME"_s)
         << QCommandLineOption(u"include-void"_s, u"count voided notes too (作废送货单不汇总 unticked)"_s);
    if (summary == S::Goods)
        list << QCommandLineOption(u"include-zero"_s, u"list products whose quantities sum to 0 (不显求销量为0的货品 unticked)"_s);
    list << QCommandLineOption(u"out"_s, u"the file to write: .pdf, .xlsx or .csv (UTF-8 with BOM)"_s, u"FILE"_s)
         << QCommandLineOption(u"chart"_s,
                               S::isAnnual(summary) ? u"also the chart of the year's months (all rows) as PNG"_s
                                                    : u"also the chart of the 20 largest amounts as PNG"_s,
                               u"FILE.png"_s);
    return list;
}

// Summaries delegate to summaryOptions. The delivery reports share from, to, customer, vehicle and
// order; the rest depend on the report.
QList<QCommandLineOption> reportOptions(const ReportSub &s)
{
    if (s.summary)
        return summaryOptions(*s.summary);
    const R::Report report = *s.report;
    QList<QCommandLineOption> list = {
        QCommandLineOption(u"from"_s, u"the first day (default: today)"_s, u"YYYY-MM-DD"_s),
        QCommandLineOption(u"to"_s, u"the last day (default: today)"_s, u"YYYY-MM-DD"_s),
        QCommandLineOption(u"customer"_s,
                           report == R::Detail ? u"the customer's name, or its beginning"_s
                                               : u"the customer's name (客户), exactly"_s,
                           u"NAME"_s),
        QCommandLineOption(u"vehicle"_s, u"the delivery vehicle (送货车号)"_s, u"TEXT"_s),
        QCommandLineOption(u"order"_s, u"the order number (订单号)"_s, u"NO"_s),
    };
    // The monthly statement has no --product or --spec; runReportSub likewise reads them only for
    // the other reports.
    if (report != R::MonthlyStatement) {
        list << QCommandLineOption(u"product"_s, u"the product's name (品名)"_s, u"NAME"_s)
             << QCommandLineOption(u"spec"_s, u"the product's size or model (规格)"_s, u"TEXT"_s);
    }
    list << QCommandLineOption(u"salesman"_s, u"the salesman's name (业务员)"_s, u"NAME"_s);
    // Only Detail takes --type, matching the typeCode filter set in runReportSub.
    if (report == R::Detail)
        list << QCommandLineOption(u"type"_s, u"a product-type code (类别)"_s, u"CODE"_s);
    // The help lists every accepted state and names 所有 as the default, the value runReportSub uses
    // when --state is absent.
    list << QCommandLineOption(u"state"_s, u"状态: "_s + R::stateChoices().join(u", "_s) + u" (default: 所有)"_s,
                               u"STATE"_s)
         << QCommandLineOption(u"include-void"_s, u"list voided notes too (不显示作废单据 unticked)"_s)
         << QCommandLineOption(u"out"_s, u"the file to write: .pdf, .xlsx or .csv (UTF-8 with BOM)"_s, u"FILE"_s);
    return list;
}

// The subcommand's own description gets a shared note appended about CSV and XLSX layout.
Help reportSubHelp(const ReportSub &s)
{
    return {u"report "_s + s.name(), s.usage,
            s.description
                + u"The same statement and columns as the window; CSV and XLSX have a header row of\n"
                  "the grid's captions and one row per grid row.\n"_s};
}

// Builds the family help: all usage blocks, then each name with its description indented, then the
// pointer to per-report help and the exit statuses.
QString reportFamilyHelp()
{
    QString text;
    for (const ReportSub &s : reportSubs()) {
        QString usage = usageLines(u"shdctl [--home DIR] report "_s + s.name(), s.usage);
        // Every usage block after the first has its first seven characters turned into spaces, so
        // only the first block keeps its opening text.
        if (!text.isEmpty())
            usage.replace(0, 7, QString(7, u' '));
        text += usage;
    }
    text += u"\nThe report windows' statements written to a file.\n\n"_s;
    for (const ReportSub &s : reportSubs()) {
        text += u"  "_s + s.name() + u'\n';
        // Blank lines in a description are skipped so each entry stays compact.
        for (const QString &line : s.description.split(u'\n', Qt::SkipEmptyParts))
            text += u"      "_s + line + u'\n';
    }
    text += u"\nshdctl help report NAME (or shdctl report NAME --help) shows its options.\n\n"_s + exitStatusText();
    return text;
}

void addReportOptions(CommandParser &p, const ReportSub &s)
{
    for (const QCommandLineOption &o : reportOptions(s))
        p.addOption(o);
}

// The PDF of a report: its template (or a plain list), the variables, the rows under
// rmdb_detail (bound by `bindRows`) and the company record.
int writePdf(Database &db, const Context &ctx, const QString &templateFile, const QString &title,
             const QList<R::Column> &columns, const QHash<QString, QVariant> &variables,
             const std::function<bool(report::ReportEngine &)> &bindRows, const QString &path, const QString &command)
{
    // Loads the layout, sets title and variables, binds rows through the caller's function,
    // attaches the company record, then exports.
    report::ReportEngine engine;
    QString error;
    QByteArray bytes;
    // Reports without a template file get a plain list layout built from the title and columns.
    if (templateFile.isEmpty()) {
        bytes = report::ReportRowsExport::listTemplate(title, columns);
    } else {
        QString note;
        // A note from loading the template file goes to stderr as a warning and does not stop the
        // export.
        bytes = report::ReportRowsExport::templateFile(ctx.home(), templateFile, &note);
        if (!note.isEmpty())
            err() << u"shdctl "_s << command << u": "_s << note << u'\n';
    }
    if (!engine.loadFromBytes(bytes, &error))
        return fail(command, error, Failed);
    engine.setTitle(title);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        engine.setVariable(it.key(), it.value());
    // bindRows reports its own error, so only the exit code is returned here.
    if (!bindRows(engine))
        return Failed;
    // The company record is bound even if its query fails to open. It is a local, so it must be in
    // place before exportPdf and live until it finishes, as it does here.
    Dataset company(&db);
    company.setSql(DeliveryNotePrintData::companyStatement());
    if (company.open())
        company.first();
    engine.setRecord(u"rmdb_COMPANY"_s, &company);
    if (!engine.exportPdf(path, &error))
        return fail(command, error, Failed);
    return Ok;
}

// The summary's chart: the 20 largest amounts, or an annual summary's months over all rows.
bool summaryChart(S::Report summary, const ResultSet &rows, report::BarChart *chart)
{
    QList<QPair<QString, double>> amounts;
    // Twelve monthly totals starting at 0.0, each summed over all rows for annual summaries.
    QVariantList months(12, 0.0);
    QList<int> labelAt;
    // Field positions are looked up once before the row loop. Label fields may be several, joined
    // by chartLabel.
    for (const QString &f : S::labelFields(summary))
        labelAt << rows.fieldIndex(f);
    const int amount = rows.fieldIndex(S::amountField(summary));
    QList<int> monthAt;
    for (const QString &f : S::monthFields(u'm'))
        monthAt << rows.fieldIndex(f);
    // forEachRow returns false when reading fails. The chart is still assigned, and the caller
    // reports rows.lastError().
    const bool read = rows.forEachRow([&](const QVector<QVariant> &row) {
        if (S::isAnnual(summary)) {
            for (int m = 0; m < 12; ++m)
                months[m] = months.at(m).toDouble() + row.value(monthAt.at(m)).toDouble();
        } else {
            QStringList texts;
            for (int i : std::as_const(labelAt))
                texts << row.value(i).toString();
            // Non-annual summaries collect one label and amount pair per row; BarChart::top builds
            // the chart from them.
            amounts.append({S::chartLabel(texts), row.value(amount).toDouble()});
        }
        return true;
    });
    *chart = S::isAnnual(summary) ? report::BarChart::months(S::title(summary), months)
                                  : report::BarChart::top(S::title(summary), amounts);
    return read;
}

// The days of --from and --to (today when not given); false when one is no date.
bool reportDays(CommandParser &p, QDate *from, QDate *to, int *rc)
{
    // Each option defaults to today on its own, so giving only --from yields the range from that
    // day to today.
    for (const QString &name : {u"from"_s, u"to"_s}) {
        QDate day = QDate::currentDate();
        if (p.isSet(name)) {
            // Only the yyyy-MM-dd form is accepted; anything else is a usage error naming the
            // option and the text given.
            day = QDate::fromString(p.value(name), u"yyyy-MM-dd"_s);
            if (!day.isValid()) {
                *rc = p.usageError(u"--%1 must be YYYY-MM-DD, not %2"_s.arg(name, p.value(name)));
                return false;
            }
        }
        (name == u"from"_s ? *from : *to) = day;
    }
    return true;
}

// Validates the output options, builds the filters from the parsed options, opens the database,
// runs the statement, then writes PDF or CSV/XLSX, the optional chart, and the paths.
int runReportSub(Context &ctx, const ReportSub &s, CommandParser &p)
{
    const QString command = u"report "_s + s.name();
    if (!p.positional().isEmpty())
        return p.usageError(u"unexpected argument %1"_s.arg(p.positional().first()));
    const QString outPath = p.value(u"out"_s);
    // The suffix is lowercased, so FILE.PDF counts as a PDF.
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (outPath.isEmpty())
        return p.usageError(u"--out FILE is needed"_s);
    if (suffix != u"pdf"_s && suffix != u"xlsx"_s && suffix != u"csv"_s)
        return p.usageError(u"--out names a .pdf, .xlsx or .csv file, not %1"_s.arg(outPath));
    // Only summaries read --chart. For delivery reports chartPath stays empty, which later skips
    // the chart work.
    const QString chartPath = s.summary ? p.value(u"chart"_s) : QString();
    if (s.summary && p.isSet(u"chart"_s) && QFileInfo(chartPath).suffix().toLower() != u"png"_s)
        return p.usageError(u"--chart names a .png file, not %1"_s.arg(chartPath));

    int rc = Ok;
    R::Query query;
    QList<R::Column> columns;
    QString templateFile, title;
    QHash<QString, QVariant> variables;
    R::Filters f;
    S::Filters sf;
    // Summaries fill sf and delivery reports fill f. The unused one stays default, and the rebuild
    // after opening the database picks the right one by s.summary.
    if (s.summary) {
        const S::Report summary = *s.summary;
        if (S::isAnnual(summary)) {
            // Without --year the current year is used, as text, and validYear checks either form.
            sf.year = p.isSet(u"year"_s) ? p.value(u"year"_s) : QString::number(QDate::currentDate().year());
            if (!S::validYear(sf.year))
                return p.usageError(S::yearMessage() + u" (--year %1)"_s.arg(sf.year));
        } else if (!reportDays(p, &sf.from, &sf.to, &rc)) {
            return rc;
        }
        if (summary == S::Goods) {
            sf.product = p.value(u"product"_s);
            // The flags are inverted: hiding zeros and voided notes is the default, and the
            // --include options turn it off.
            sf.hideZero = !p.isSet(u"include-zero"_s);
        } else {
            sf.customer = p.value(u"customer"_s);
        }
        sf.salesman = p.value(u"salesman"_s);
        sf.hideVoided = !p.isSet(u"include-void"_s);
        query = S::build(summary, sf);
        columns = S::columns(summary);
        templateFile = S::templateFile(summary);
        title = S::title(summary);
        variables = S::printVariables(summary, sf);
    } else {
        const R::Report report = *s.report;
        if (!reportDays(p, &f.from, &f.to, &rc))
            return rc;
        f.customer = p.value(u"customer"_s);
        f.vehicle = p.value(u"vehicle"_s);
        f.orderNo = p.value(u"order"_s);
        if (report != R::MonthlyStatement) {
            f.product = p.value(u"product"_s);
            f.spec = p.value(u"spec"_s);
        }
        f.salesman = p.value(u"salesman"_s);
        if (report == R::Detail)
            f.typeCode = p.value(u"type"_s);
        // --state is trimmed and must exactly match one of stateChoices; 所有 is used when the
        // option is absent.
        f.state = p.isSet(u"state"_s) ? p.value(u"state"_s).trimmed() : u"所有"_s;
        if (!R::stateChoices().contains(f.state))
            return p.usageError(u"--state is one of %1, not %2"_s.arg(R::stateChoices().join(u", "_s), f.state));
        f.hideVoided = !p.isSet(u"include-void"_s);
        query = R::build(report, f);
        columns = R::columns(report);
        templateFile = R::templateFile(report);
        title = R::title(report);
    }
    // A refusal from the filters is reported before any database connection is made.
    if (query.isRefused())
        return fail(command, query.refusal, Refused);

    // rc receives openDatabase's exit code when the connection fails.
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // Built again now that the database is open: the statement is written in its engine's
    // dialect (above, it was built only to be refused).
    query = s.summary ? S::build(*s.summary, sf) : R::build(*s.report, f);
    // Delivery reports take their print variables from the database. Summary variables were
    // already built from the filters alone.
    if (s.report)
        variables = R::printVariables(f, *db);
    // A long report shows on a terminal that it is at work, until its file is written.
    ProgressLine working(u"报表"_s);
    // Feeds the progress line while the statement runs. Both objects live until return, and
    // ProgressLine's destructor ends the line on early exits.
    const StatementProgress watching(db.get(), working.callback(), 200);
    ResultSet rows(db.get());
    query.applyTo(rows);
    if (!rows.open())
        return fail(command, rows.lastError().text(), failureCode(rows.lastError()));
    report::BarChart chart;
    // The chart is computed when --chart is given or the output is a PDF, whose summary template
    // shows it. A read failure here stops the command with the row set's error.
    if (s.summary && (!chartPath.isEmpty() || suffix == u"pdf"_s) && !summaryChart(*s.summary, rows, &chart))
        return fail(command, rows.lastError().text(), failureCode(rows.lastError()));
    QString error;
    if (suffix == u"pdf"_s) {
        const auto bindRows = [&](report::ReportEngine &engine) {
            // Compares the optional with a value, so summaries, whose report is empty, take the
            // else branch.
            if (s.report == R::MonthlyStatement) {
                QVector<QVariantList> printRows;
                // The monthly statement's rows are regrouped into print rows under
                // monthlyPrintFields. The failure message is printed here because writePdf prints
                // none for bindRows.
                if (!R::monthlyPrintRows(rows, &printRows)) {
                    fail(command, rows.lastError().text(), failureCode(rows.lastError()));
                    return false;
                }
                engine.setDataSource(u"rmdb_detail"_s,
                                     std::make_shared<report::TableSource>(R::monthlyPrintFields(), printRows));
            } else {
                engine.setResultSet(u"rmdb_detail"_s, &rows);
            }
            // A summary's template shows its chart where it has a picture named Chart1.
            if (s.summary)
                engine.setPicture(u"Chart1"_s, chart.png());
            return true;
        };
        // Any non-Ok code from writePdf, including a failed bindRows, ends the command.
        rc = writePdf(*db, ctx, templateFile, title, columns, variables, bindRows, outPath, command);
        if (rc != Ok)
            return rc;
    } else {
        const bool written = suffix == u"csv"_s
                                 ? report::ReportRowsExport::writeCsv(rows, columns, outPath, &error)
                                 : report::ReportRowsExport::writeXlsx(rows, columns, outPath, &error);
        if (!written)
            return fail(command, error, Failed);
    }
    // The PNG is written only after the main file succeeded, so a failure here leaves the report
    // file already written.
    if (!chartPath.isEmpty() && !chart.writePng(chartPath, &error))
        return fail(command, error, Failed);
    // Ends the progress line first so the printed paths start on lines of their own.
    working.end();
    out() << QDir::toNativeSeparators(outPath) << u'\n';
    if (!chartPath.isEmpty())
        out() << QDir::toNativeSeparators(chartPath) << u'\n';
    // An empty result is still Ok; the file is written and only a note goes to stderr.
    if (rows.rowCount() == 0)
        err() << u"shdctl "_s << command << u": "_s << R::noRowsMessage() << u'\n';
    return Ok;
}

// Linear search by command name; returns nullptr for unknown names.
const ReportSub *findReportSub(const QString &name)
{
    for (const ReportSub &s : reportSubs()) {
        if (s.name() == name)
            return &s;
    }
    return nullptr;
}

} // namespace

QString reportHelp(const QString &sub)
{
    if (sub.isEmpty())
        return reportFamilyHelp();
    const ReportSub *s = findReportSub(sub);
    // An unknown subcommand gives empty help text, which the caller can treat as not found.
    if (!s)
        return QString();
    CommandParser p(reportSubHelp(*s));
    addReportOptions(p, *s);
    return p.helpText();
}

int runReport(Context &ctx, const QStringList &args)
{
    const QString subName = args.value(0);
    const ReportSub *s = findReportSub(subName);
    // A non-negative rc means checkSubCommand has already handled the call, such as a missing or
    // unknown name or help, so s is only dereferenced after this returns negative.
    if (const int rc = checkSubCommand(u"report"_s, subName, s != nullptr, reportFamilyHelp()); rc >= 0)
        return rc;
    CommandParser p(reportSubHelp(*s));
    addReportOptions(p, *s);
    // Same convention: parse returns a non-negative code for errors or --help, and a negative one
    // to go on running.
    if (const int rc = p.parse(ctx, args.mid(1)); rc >= 0)
        return rc;
    return runReportSub(ctx, *s, p);
}

} // namespace shd::cli
