// shdctl report: the report windows' statements written to PDF, XLSX or CSV.
#include "cli.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "report/reportengine.h"
#include "report/reportrowsexport.h"
#include "report/tablesource.h"
#include "reports/deliverynoteprintdata.h"
#include "reports/deliveryreportquery.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

using R = DeliveryReportQuery;

struct ReportSub
{
    R::Report report;
    QString usage;
    QString description;
};

const QList<ReportSub> &reportSubs()
{
    static const QList<ReportSub> list = {
        {R::Detail,
         u"[--from D] [--to D] [--customer NAME]\n"
         "    [--vehicle T] [--order NO] [--product NAME]\n"
         "    [--spec T] [--salesman NAME] [--type CODE]\n"
         "    [--state STATE] [--include-void]\n"
         "    --out FILE.pdf|.xlsx|.csv"_s,
         u"送货明细: the delivered lines, one row per line with its note.\n"
         "Text filters are prefixes (the customer too); --type lists the lines\n"
         "of products whose type code begins with CODE (with none given,\n"
         "products that have a type code).\n"_s},
        {R::Statement,
         u"--customer NAME [--from D] [--to D]\n"
         "    [--vehicle T] [--order NO] [--product NAME]\n"
         "    [--spec T] [--salesman NAME] [--state STATE]\n"
         "    [--include-void] --out FILE.pdf|.xlsx|.csv"_s,
         u"对帐单: the lines of exactly one customer. The PDF prints through\n"
         "report/dzd.rmf.\n"_s},
        {R::MonthlyStatement,
         u"--customer NAME\n"
         "    [--from D] [--to D] [--vehicle T] [--order NO]\n"
         "    [--salesman NAME]\n"
         "    [--state STATE] [--include-void]\n"
         "    --out FILE.pdf|.xlsx|.csv"_s,
         u"客户对帐单二: the notes of exactly one customer, one row per note. The PDF\n"
         "prints four notes side by side per row through report/yjd.rmf.\n"_s},
    };
    return list;
}

QList<QCommandLineOption> reportOptions(R::Report report)
{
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
    if (report != R::MonthlyStatement) {
        list << QCommandLineOption(u"product"_s, u"the product's name (品名)"_s, u"NAME"_s)
             << QCommandLineOption(u"spec"_s, u"the product's size or model (规格)"_s, u"TEXT"_s);
    }
    list << QCommandLineOption(u"salesman"_s, u"the salesman's name (业务员)"_s, u"NAME"_s);
    if (report == R::Detail)
        list << QCommandLineOption(u"type"_s, u"a product-type code (类别)"_s, u"CODE"_s);
    list << QCommandLineOption(u"state"_s, u"状态: "_s + R::stateChoices().join(u", "_s) + u" (default: 所有)"_s,
                               u"STATE"_s)
         << QCommandLineOption(u"include-void"_s, u"list voided notes too (不显示作废单据 unticked)"_s)
         << QCommandLineOption(u"out"_s, u"the file to write: .pdf, .xlsx or .csv (UTF-8 with BOM)"_s, u"FILE"_s);
    return list;
}

Help reportSubHelp(const ReportSub &s)
{
    return {u"report "_s + R::commandName(s.report), s.usage,
            s.description
                + u"The same statement and columns as the window; CSV and XLSX have a header row of\n"
                  "the grid's captions and one row per grid row.\n"_s};
}

QString reportFamilyHelp()
{
    QString text;
    for (const ReportSub &s : reportSubs()) {
        QString usage = usageLines(u"shdctl [--home DIR] report "_s + R::commandName(s.report), s.usage);
        if (!text.isEmpty())
            usage.replace(0, 7, QString(7, u' '));
        text += usage;
    }
    text += u"\nThe report windows' statements written to a file.\n\n"_s;
    for (const ReportSub &s : reportSubs()) {
        text += u"  "_s + R::commandName(s.report) + u'\n';
        for (const QString &line : s.description.split(u'\n', Qt::SkipEmptyParts))
            text += u"      "_s + line + u'\n';
    }
    text += u"\nshdctl help report NAME (or shdctl report NAME --help) shows its options.\n\n"_s + exitStatusText();
    return text;
}

void addReportOptions(CommandParser &p, R::Report report)
{
    for (const QCommandLineOption &o : reportOptions(report))
        p.addOption(o);
}

int writePdf(Database &db, const Context &ctx, R::Report report, const R::Filters &filters, ResultSet &rows,
             const QString &path, const QString &command)
{
    report::ReportEngine engine;
    QString error;
    QByteArray bytes;
    if (report == R::Detail) {
        bytes = report::ReportRowsExport::listTemplate(R::title(report), R::columns(report));
    } else {
        QString note;
        bytes = report::ReportRowsExport::templateFile(ctx.home(), R::templateFile(report), &note);
        if (!note.isEmpty())
            err() << u"shdctl "_s << command << u": "_s << note << u'\n';
    }
    if (!engine.loadFromBytes(bytes, &error))
        return fail(command, error, Failed);
    engine.setTitle(R::title(report));
    const auto variables = R::printVariables(filters, db);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        engine.setVariable(it.key(), it.value());
    if (report == R::MonthlyStatement) {
        QVector<QVariantList> printRows;
        if (!R::monthlyPrintRows(rows, &printRows))
            return fail(command, rows.lastError().text(), failureCode(rows.lastError()));
        engine.setDataSource(u"rmdb_detail"_s, std::make_shared<report::TableSource>(R::monthlyPrintFields(), printRows));
    } else {
        engine.setResultSet(u"rmdb_detail"_s, &rows);
    }
    Dataset company(&db);
    company.setSql(DeliveryNotePrintData::companyStatement());
    if (company.open())
        company.first();
    engine.setRecord(u"rmdb_COMPANY"_s, &company);
    if (!engine.exportPdf(path, &error))
        return fail(command, error, Failed);
    return Ok;
}

int runReportSub(Context &ctx, const ReportSub &s, CommandParser &p)
{
    const QString command = u"report "_s + R::commandName(s.report);
    if (!p.positional().isEmpty())
        return p.usageError(u"unexpected argument %1"_s.arg(p.positional().first()));
    const QString outPath = p.value(u"out"_s);
    const QString suffix = QFileInfo(outPath).suffix().toLower();
    if (outPath.isEmpty())
        return p.usageError(u"--out FILE is needed"_s);
    if (suffix != u"pdf"_s && suffix != u"xlsx"_s && suffix != u"csv"_s)
        return p.usageError(u"--out names a .pdf, .xlsx or .csv file, not %1"_s.arg(outPath));

    R::Filters f;
    for (const QString &name : {u"from"_s, u"to"_s}) {
        QDate day = QDate::currentDate();
        if (p.isSet(name)) {
            day = QDate::fromString(p.value(name), u"yyyy-MM-dd"_s);
            if (!day.isValid())
                return p.usageError(u"--%1 must be YYYY-MM-DD, not %2"_s.arg(name, p.value(name)));
        }
        (name == u"from"_s ? f.from : f.to) = day;
    }
    f.customer = p.value(u"customer"_s);
    f.vehicle = p.value(u"vehicle"_s);
    f.orderNo = p.value(u"order"_s);
    if (s.report != R::MonthlyStatement) {
        f.product = p.value(u"product"_s);
        f.spec = p.value(u"spec"_s);
    }
    f.salesman = p.value(u"salesman"_s);
    if (s.report == R::Detail)
        f.typeCode = p.value(u"type"_s);
    f.state = p.isSet(u"state"_s) ? p.value(u"state"_s).trimmed() : u"所有"_s;
    if (!R::stateChoices().contains(f.state))
        return p.usageError(u"--state is one of %1, not %2"_s.arg(R::stateChoices().join(u", "_s), f.state));
    f.hideVoided = !p.isSet(u"include-void"_s);

    const R::Query query = R::build(s.report, f);
    if (query.isRefused())
        return fail(command, query.refusal, Refused);

    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    ResultSet rows(db.get());
    query.applyTo(rows);
    if (!rows.open())
        return fail(command, rows.lastError().text(), failureCode(rows.lastError()));
    QString error;
    if (suffix == u"pdf"_s) {
        rc = writePdf(*db, ctx, s.report, f, rows, outPath, command);
        if (rc != Ok)
            return rc;
    } else {
        const bool written = suffix == u"csv"_s
                                 ? report::ReportRowsExport::writeCsv(rows, R::columns(s.report), outPath, &error)
                                 : report::ReportRowsExport::writeXlsx(rows, R::columns(s.report), outPath, &error);
        if (!written)
            return fail(command, error, Failed);
    }
    out() << QDir::toNativeSeparators(outPath) << u'\n';
    if (rows.rowCount() == 0)
        err() << u"shdctl "_s << command << u": "_s << R::noRowsMessage() << u'\n';
    return Ok;
}

const ReportSub *findReportSub(const QString &name)
{
    for (const ReportSub &s : reportSubs()) {
        if (R::commandName(s.report) == name)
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
    if (!s)
        return QString();
    CommandParser p(reportSubHelp(*s));
    addReportOptions(p, s->report);
    return p.helpText();
}

int runReport(Context &ctx, const QStringList &args)
{
    const QString subName = args.value(0);
    const ReportSub *s = findReportSub(subName);
    if (const int rc = checkSubCommand(u"report"_s, subName, s != nullptr, reportFamilyHelp()); rc >= 0)
        return rc;
    CommandParser p(reportSubHelp(*s));
    addReportOptions(p, s->report);
    if (const int rc = p.parse(ctx, args.mid(1)); rc >= 0)
        return rc;
    return runReportSub(ctx, *s, p);
}

} // namespace shd::cli
