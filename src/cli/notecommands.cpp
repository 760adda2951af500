// shdctl note: delivery notes through the editor's own services (add, show, audit, void, sign;
// print and sign --scan, which lay out or read pages, are in notepagecommands.cpp).
#include "cli.h"

#include "admin/operatorservice.h"
#include "data/dataset.h"
#include "data/sqldialect.h"
#include "data/transaction.h"
#include "delivery/billservice.h"
#include "delivery/deliverynotequery.h"
#include "delivery/noteentry.h"
#include "masterdata/sellerquery.h"
#include "tracking/notehistory.h"
#include "tracking/signbackservice.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// One note sub-command: its name, its usage lines, its help paragraphs and its own options; the
// same record drives both the help text and the parser built in runNote.
struct Sub
{
    QString name;
    QString usage;
    QString description;
    QList<QCommandLineOption> options;
};

// Built once on first use and kept for the life of the process. The order here is the order of the
// family help. runNote looks a sub-command up here by name and sends every name it does not branch
// on by name to noteChange, so a new entry needs its own branch there too.
const QList<Sub> &subs()
{
    static const QList<Sub> list = {
        {u"add"_s,
         u"--customer CODE --line CODE:QTY[:PRICE]\n"
         "    [--line ...] [--date YYYY-MM-DD] [--salesman NAME]\n"
         "    [--vehicle TEXT] [--remarks TEXT]"_s,
         u"Writes one delivery note through the editor's own save: numbering, hand-written\n"
         "number, totals, master data and the customer's prices. A line without PRICE takes\n"
         "the customer's stored price. Everything is checked before anything is stored: an\n"
         "unknown customer, product or salesman, or a value a column cannot hold, is refused\n"
         "(exit 2, nothing stored).\n"
         "Prints \"<number> <hand-written number>\".\n"_s,
         {QCommandLineOption(u"customer"_s, u"the customer's code (客户编号)"_s, u"CODE"_s),
          QCommandLineOption(u"date"_s, u"the note's date (default: today)"_s, u"YYYY-MM-DD"_s),
          QCommandLineOption(u"salesman"_s, u"a salesman's name (业务员), as stored"_s, u"NAME"_s),
          QCommandLineOption(u"vehicle"_s, u"the delivery vehicle (送货车号)"_s, u"TEXT"_s),
          QCommandLineOption(u"remarks"_s, u"the note's remarks (备注)"_s, u"TEXT"_s),
          QCommandLineOption(u"line"_s,
                             u"one line: product code, quantity and, optionally, unit price; give --line "
                             "once per line, in the order of the note"_s,
                             u"CODE:QTY[:PRICE]"_s)}},
        {u"show"_s, u"NO [--json] [--history]"_s,
         u"Prints the header and the lines of note NO; with --history also what was done\n"
         "to it (created, saved, printed, audited, voided, signed back, batch-changed,\n"
         "deleted), by whom, when and on which computer. The history of a deleted note\n"
         "is still shown.\n"_s,
         {QCommandLineOption(u"json"_s, u"one JSON object: the header's columns and \"lines\" (and \"history\")"_s),
          QCommandLineOption(u"history"_s, u"the note's history (单据历程), oldest first"_s)}},
        {u"audit"_s, u"NO"_s, u"Audits note NO, as the window's 审核 does. Exit 2 when it is already audited.\n"_s, {}},
        {u"void"_s, u"NO"_s,
         u"Voids note NO, as the window's 作废 does; only an audited note that is not voided yet\n"
         "can be (else exit 2, nothing changed).\n"_s,
         {}},
        {u"sign"_s, u"NO [--date YYYY-MM-DD]\n--scan FILE|FOLDER [--date YYYY-MM-DD]"_s,
         u"Signs note NO back, as the receipt-scanning window (回单扫描) does: state\n"
         "已签回, the sign-back operator and date. Blanks and line breaks around NO are\n"
         "ignored. Exit 2 with \"单号不对或已签回!\" when no note has the number or it\n"
         "is signed back already (nothing changed).\n"
         "With --scan: the pages an office scanner produced (PDF, JPEG, PNG, TIFF; a\n"
         "folder gives its files of those kinds). The Code 128 barcode the note\n"
         "templates print names each page's note, which is signed back and keeps the\n"
         "page as its receipt. Prints one line per page: the page, the number (- when\n"
         "unreadable) and 已签回, 此前已签回 (kept with a note signed back before),\n"
         "单号不对 or 无法识别. Exit 2 when a page still needs its number (the other\n"
         "pages are stored all the same).\n"_s,
         {QCommandLineOption(u"date"_s, u"the sign-back date (default: today)"_s, u"YYYY-MM-DD"_s),
          QCommandLineOption(u"scan"_s, u"scanned receipt pages: a file or a folder"_s, u"FILE|FOLDER"_s)}},
        {u"print"_s, u"NO --pdf FILE [--template NAME] [--mark-printed]"_s,
         u"The note as the editor prints it, through the default delivery-note template (or the\n"
         "stored template NAME), written to FILE as PDF.\n"_s,
         {QCommandLineOption(u"pdf"_s, u"the PDF file to write"_s, u"FILE"_s),
          QCommandLineOption(u"template"_s, u"a stored template's name (打印模板名称)"_s, u"NAME"_s),
          QCommandLineOption(u"mark-printed"_s,
                             u"then set the note's state to 已打印 (a signed-back or voided note keeps its state)"_s)}},
    };
    return list;
}

Help subInfo(const Sub &s)
{
    // The command shown in help and errors is "note " plus the sub-command's name, for example
    // "note add".
    return {u"note "_s + s.name, s.usage, s.description};
}

// Collects every sub-command's usage lines, then a short description of each, then the exit codes;
// runNote also prints this when the sub-command is missing or unknown.
QString familyHelp()
{
    QString text;
    for (const Sub &s : subs()) {
        QString usage = usageLines(u"shdctl [--home DIR] note "_s + s.name, s.usage);
        // Every block from usageLines begins with the seven characters "Usage: "; for the second
        // and later sub-commands they are replaced by seven blanks, so all the forms line up under
        // the first "Usage:" line.
        if (!text.isEmpty())
            usage.replace(0, 7, QString(7, u' '));
        text += usage;
    }
    text += u"\nDelivery notes (送货单) through the same services as the delivery-note window.\n\n"_s;
    for (const Sub &s : subs()) {
        text += u"  "_s + s.name + u'\n';
        // Blank lines in a description are dropped and each remaining line is indented six spaces
        // under its sub-command's name.
        for (const QString &line : s.description.split(u'\n', Qt::SkipEmptyParts))
            text += u"      "_s + line + u'\n';
    }
    text += u"\nshdctl help note SUBCOMMAND (or shdctl note SUBCOMMAND --help) shows its options.\n\n"_s
            + exitStatusText();
    return text;
}

/// Opens the note with this number; the message printed and the exit status answered when
/// there is none or it cannot be read; -1 when it is open.
int openNote(NoteEntry &work, const QString &no)
{
    // openNumber returning false means the note could not be read; the exit status comes from
    // failureCode, so a busy database answers 3 and other errors 1.
    if (!work.openNumber(no))
        return fail(QString(), work.openError().description, failureCode(work.openError()));
    // The read succeeded but found no row: no note has that number, which is a refusal (exit 2).
    if (work.header().isEmpty())
        return fail(QString(), u"no note with number %1"_s.arg(no), Refused);
    // -1 follows the same convention as CommandParser::parse: carry on.
    return -1;
}

int noteAdd(Context &ctx, CommandParser &p)
{
    // add takes everything through options; a positional argument is bad usage.
    if (!p.positional().isEmpty())
        return p.usageError(u"unexpected argument %1"_s.arg(p.positional().first()));
    const QString customerCode = p.value(u"customer"_s);
    const QString date = p.value(u"date"_s);
    const QString salesman = p.value(u"salesman"_s);
    const QString vehicle = p.value(u"vehicle"_s);
    const QString remarks = p.value(u"remarks"_s);
    const QStringList lineSpecs = p.values(u"line"_s);
    // A customer code of only blanks counts as missing; the --line option may be repeated and at
    // least one is required.
    if (customerCode.trimmed().isEmpty() || lineSpecs.isEmpty())
        return p.usageError(u"--customer and at least one --line are needed"_s);
    // Without --date the note's date stays a null QDate, and that is what reaches the note.
    QDate noteDate;
    if (!date.isEmpty()) {
        // The format is strict: a month or day written without its leading zero gives an invalid
        // date and exit 2.
        noteDate = QDate::fromString(date, u"yyyy-MM-dd"_s);
        if (!noteDate.isValid())
            return fail(u"note add"_s, u"the date must be YYYY-MM-DD: %1"_s.arg(date), Refused);
    }
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    // The command line works as the administrator operator; NoteEntry's service supplies the
    // lookups by code below.
    NoteEntry work(*db, commandLineOperator(*db));
    BillService &svc = work.service();

    // Everything is checked before anything is drawn or stored.
    NoteEntry::Note note;
    // An empty result means no customer has this code.
    note.customer = svc.customerByCode(customerCode);
    if (note.customer.isEmpty())
        return fail(u"note add"_s, u"no customer with code %1"_s.arg(customerCode), Refused);
    if (!salesman.isEmpty()) {
        // hasName answers false both for an unknown name and for a failed query; a valid error
        // separates the two, giving a database failure code or a refusal.
        DbError error;
        if (!SellerQuery::hasName(*db, salesman, &error))
            return error.isValid() ? fail(QString(), error.description, failureCode(error))
                                   : fail(u"note add"_s, u"no salesman named %1"_s.arg(salesman), Refused);
    }
    note.date = noteDate;
    note.salesman = salesman.trimmed();
    note.vehicle = vehicle;
    note.remarks = remarks;
    for (const QString &spec : lineSpecs) {
        // The spec is split on every colon. "A1:3" gives a quantity and an empty price, so the
        // customer's stored price is used; "A1:3:2.5" also sets the price. "A1", "A1:3:2:1",
        // "A1::2" (empty quantity) and "A1:3:" (empty price after a colon) are all refused.
        const QStringList parts = spec.split(u':');
        NoteEntry::Line line;
        if (parts.size() >= 2)
            line.qty = parts.at(1).trimmed();
        if (parts.size() == 3)
            line.price = parts.at(2).trimmed();
        if (parts.size() < 2 || parts.size() > 3 || line.qty.isEmpty() || (parts.size() == 3 && line.price.isEmpty()))
            return fail(u"note add"_s, u"a line is CODE:QTY[:PRICE], not %1"_s.arg(spec), Refused);
        // The product is looked up by the text before the first colon; an empty result means no
        // product has that code.
        line.product = svc.productByCode(parts.at(0));
        if (line.product.isEmpty())
            return fail(u"note add"_s, u"no product with code %1"_s.arg(parts.at(0)), Refused);
        note.lines.append(line);
    }
    // A new note is opened in the editor only after all lookups have passed; the line-count and
    // column checks below go through this open note.
    if (!work.openNew())
        return fail(QString(), work.openError().description, failureCode(work.openError()));
    // The line-count rule is checked on the number of --line options given, before any value is
    // checked.
    if (const RuleVerdict v = svc.checkLineCount(int(note.lines.size())); !v.accepted)
        return fail(u"note add"_s, v.message, Refused);
    // Each value through its column's limits, as the editor takes it, before anything is drawn.
    for (int i = 0; i < note.lines.size(); ++i) {
        const NoteEntry::Line &line = note.lines.at(i);
        // The quantity is checked first; the price only when one was given, since an omitted price
        // is filled later from the customer's stored price.
        QString why = work.lineRefusal(u"fQty"_s, line.qty);
        if (why.isEmpty() && !line.price.isEmpty())
            why = work.lineRefusal(u"fUnitPrice"_s, line.price);
        if (!why.isEmpty())
            return fail(u"note add"_s, u"--line %1: %2"_s.arg(lineSpecs.at(i), why), Refused);
    }
    // These values are paired by index with NoteEntry::headerFields(), so that list must name
    // salesman, vehicle and remarks in this order and hold no more than three entries.
    const QString headerValues[] = {note.salesman, note.vehicle, note.remarks};
    const auto headerFields = NoteEntry::headerFields();
    for (qsizetype i = 0; i < headerFields.size(); ++i) {
        if (const QString why = work.headerRefusal(headerFields.at(i).first, headerValues[i]); !why.isEmpty())
            return fail(u"note add"_s, why, Refused);
    }

    // One note, one transaction and one commit: the numbers drawn for it, the note, its prices,
    // its history and the master-data upkeep. Whatever fails stores none of it.
    Transaction tx(*db);
    // A transaction that cannot begin stores nothing and answers by failureCode, so a locked
    // database gives exit 3.
    if (!tx.isValid())
        return fail(QString(), db->lastError().description, failureCode(db->lastError()));
    // o.line, when 0 or more, is the index of the line the outcome concerns, which is the same
    // index into lineSpecs.
    const NoteEntry::Outcome o = work.write(note);
    if (!o.stored()) {
        const QString where = o.line >= 0 ? u"--line %1: "_s.arg(lineSpecs.at(o.line)) : QString();
        // A refusal is exit 2, with a default text when write gave no message.
        if (o.kind == NoteEntry::Outcome::Refused)
            return fail(u"note add"_s, where + (o.message.isEmpty() ? u"the line was not taken"_s : o.message), Refused);
        // A database error tied to one line is reported with that line's spec and the error's
        // failure code.
        if (o.line >= 0 && o.error.isValid())
            return fail(u"note add"_s, where + o.message, failureCode(o.error));
        // Other failures name no line; without a valid database error the exit status is 1.
        return fail(QString(), o.message + u"\nnothing was stored."_s, o.error.isValid() ? failureCode(o.error) : Failed);
    }
    // A failed commit leaves nothing stored, even though write succeeded.
    if (!tx.commit())
        return fail(QString(), db->lastError().description + u"\nnothing was stored."_s, failureCode(db->lastError()));
    // The price notice goes to stderr so stdout carries only the "<number> <hand-written number>"
    // line a script reads.
    if (!svc.priceNotice().isEmpty())
        err() << u"shdctl note add: "_s << svc.priceNotice() << u'\n';
    // The stored note is read back by its id so the printed numbers are those actually committed;
    // if that read fails or does not find exactly one row, the editor's header is printed instead.
    Dataset stored(db.get());
    stored.setSql(DeliveryNoteQuery::noteById());
    stored.setParams({o.id});
    const Dataset &shown = stored.open() && stored.recordCount() == 1 ? stored : work.header();
    out() << shown.text(u"fNO"_s).trimmed() << u' ' << shown.text(u"fHandWorkNO"_s).trimmed() << u'\n';
    return Ok;
}

QJsonArray historyJson(const QList<NoteHistory::Entry> &rows)
{
    // One object per history entry, with the keys time, event, detail, operator and computer, in
    // the order the entries were given.
    QJsonArray a;
    for (const NoteHistory::Entry &e : rows)
        a.append(QJsonObject{{u"time"_s, e.time},
                             {u"event"_s, e.event},
                             {u"detail"_s, e.detail},
                             {u"operator"_s, e.operatorName},
                             {u"computer"_s, e.computer}});
    return a;
}

void printHistory(const QList<NoteHistory::Entry> &rows)
{
    // One tab-separated line per entry: time, event, detail, operator, computer.
    out() << u"单据历程:\n"_s;
    for (const NoteHistory::Entry &e : rows) {
        out() << e.time << u'\t' << e.event << u'\t' << e.detail << u'\t' << e.operatorName << u'\t' << e.computer
              << u'\n';
    }
}

int noteShow(Context &ctx, CommandParser &p)
{
    const QStringList pos = p.positional();
    // show takes exactly one note number; with more, the message names the second argument.
    if (pos.size() != 1)
        return p.usageError(pos.isEmpty() ? u"which note (NO)?"_s : u"unexpected argument %1"_s.arg(pos.at(1)));
    const bool withHistory = p.isSet(u"history"_s);
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    NoteEntry work(*db, commandLineOperator(*db));
    // A failure here is a read error; a note that simply does not exist still returns true, with
    // an empty header.
    if (!work.openNumber(pos.first()))
        return fail(QString(), work.openError().description, failureCode(work.openError()));
    QList<NoteHistory::Entry> history;
    if (withHistory) {
        DbError error;
        // A deleted note has no header, so its history is looked up by number; a note that still
        // exists is looked up by its id.
        history = work.header().isEmpty() ? NoteHistory::ofNumber(*db, pos.first(), &error)
                                          : NoteHistory::ofNote(*db, work.header().value(u"fID"_s).toLongLong(), &error);
        if (error.isValid())
            return fail(QString(), error.description, failureCode(error));
    }
    // No header and no history means the number was never used: exit 2.
    if (work.header().isEmpty()) {
        // A deleted note is gone, but its history is kept.
        if (history.isEmpty())
            return fail(QString(), u"no note with number %1"_s.arg(pos.first()), Refused);
        if (p.isSet(u"json"_s)) {
            // For a deleted note the JSON holds only its trimmed number, "deleted": true and its
            // history.
            out() << QString::fromUtf8(QJsonDocument(QJsonObject{{u"fNO"_s, pos.first().trimmed()},
                                                                 {u"deleted"_s, true},
                                                                 {u"history"_s, historyJson(history)}})
                                           .toJson(QJsonDocument::Indented));
        } else {
            out() << u"单号: "_s << pos.first().trimmed() << u"  (已删除)\n"_s;
            printHistory(history);
        }
        return Ok;
    }
    const Dataset &h = work.header();
    const Dataset &d = work.lines();
    if (p.isSet(u"json"_s)) {
        QJsonObject header;
        // Keys as the schema spells the columns, whichever engine answered.
        for (const QString &f : h.fieldNames())
            header.insert(SqlDialect::declaredName(u"tsellout"_s, f), QJsonValue::fromVariant(h.value(f)));
        QJsonArray lines;
        for (int i = 0; i < d.recordCount(); ++i) {
            QJsonObject line;
            for (const QString &f : d.fieldNames())
                line.insert(SqlDialect::declaredName(u"tselloutsub"_s, f), QJsonValue::fromVariant(d.value(i, f)));
            lines.append(line);
        }
        header.insert(u"lines"_s, lines);
        // Without --history the "history" key is left out rather than written as an empty array.
        if (withHistory)
            header.insert(u"history"_s, historyJson(history));
        out() << QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Indented));
        return Ok;
    }
    // Header texts are trimmed of the blanks stored values may carry.
    const auto t = [&h](const char16_t *f) { return h.text(QString::fromUtf16(f)).trimmed(); };
    // Only the first ten characters of the date text are printed.
    out() << u"单号: "_s << t(u"fNO") << u"  手工单号: "_s << t(u"fHandWorkNO") << u"  日期: "_s << t(u"fDate").left(10)
          << u"  状态: "_s << t(u"Fstate") << u'\n';
    out() << u"客户: "_s << t(u"fkhbh") << u' ' << t(u"fkhmc") << u"  联系人: "_s << t(u"flxr") << u"  电话: "_s << t(u"flxdh")
          << u"  地址: "_s << t(u"flxdz") << u'\n';
    out() << u"业务员: "_s << t(u"fseller") << u"  送货车号: "_s << t(u"fShch") << u"  制单人: "_s << t(u"fMaker")
          << u"  审核: "_s << (h.toBool(u"fSubmitFlag"_s) ? u"是"_s : u"否"_s) << u"  作废: "_s
          << (h.toBool(u"fCancelFlag"_s) ? u"是"_s : u"否"_s) << u'\n';
    for (int i = 0; i < d.recordCount(); ++i) {
        const auto l = [&d, i](const char16_t *f) { return d.value(i, QString::fromUtf16(f)).toString().trimmed(); };
        // Quantity prints in its shortest form (2.50 becomes 2.5), unit price with four decimals
        // and amount with two.
        out() << l(u"fcode") << u'\t' << l(u"FNAME") << u'\t' << l(u"FSPEC") << u'\t' << l(u"FCOLOR") << u'\t' << l(u"FUNITS")
              << u'\t' << QString::number(d.value(i, u"fQty"_s).toDouble(), 'f', QLocale::FloatingPointShortest) << u'\t'
              << QString::number(d.value(i, u"fUnitPrice"_s).toDouble(), 'f', 4) << u'\t'
              << QString::number(d.value(i, u"fMoney"_s).toDouble(), 'f', 2) << u'\n';
    }
    out() << u"合计: "_s << QString::number(h.value(u"famountmoney"_s).toDouble(), 'f', 2) << u'\n';
    if (withHistory)
        printHistory(history);
    return Ok;
}

int noteSign(Context &ctx, CommandParser &p)
{
    const QStringList pos = p.positional();
    // --scan is handled before the positional check, so it needs no note number; its date is
    // checked here and the parsed options go on to runNoteSignScan.
    if (p.isSet(u"scan"_s)) {
        // Without --date the sign-back date is today.
        QDate date = QDate::currentDate();
        if (p.isSet(u"date"_s)) {
            date = QDate::fromString(p.value(u"date"_s).trimmed(), u"yyyy-MM-dd"_s);
            if (!date.isValid())
                return fail(u"note sign"_s, u"the date must be YYYY-MM-DD: %1"_s.arg(p.value(u"date"_s)), Refused);
        }
        return runNoteSignScan(ctx, p, date);
    }
    if (pos.size() != 1)
        return p.usageError(pos.isEmpty() ? u"which note (NO)?"_s : u"unexpected argument %1"_s.arg(pos.at(1)));
    QDate date = QDate::currentDate();
    if (p.isSet(u"date"_s)) {
        // The date is trimmed before parsing, so blanks around it are accepted.
        date = QDate::fromString(p.value(u"date"_s).trimmed(), u"yyyy-MM-dd"_s);
        if (!date.isValid())
            return fail(u"note sign"_s, u"the date must be YYYY-MM-DD: %1"_s.arg(p.value(u"date"_s)), Refused);
    }
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    SignBackService service(*db);
    service.setOperatorName(commandLineOperator(*db));
    // The number is passed as given; the refusal text covers both an unknown number and a note
    // already signed back.
    const SignBackService::Result r = service.signBack(pos.first(), date);
    switch (r.outcome) {
    case SignBackService::Outcome::Signed:
        out() << u"已签回 "_s << r.number << u'\n';
        return Ok;
    case SignBackService::Outcome::Refused:
        // Every refusal prints the service's single fixed text, exit 2.
        return fail(QString(), SignBackService::refusalText(), Refused);
    case SignBackService::Outcome::Failed:
        break;
    }
    // Reached for Failed and for any outcome the switch does not return on; the database error
    // decides between exit 1 and exit 3.
    return fail(QString(), r.error.description, failureCode(r.error));
}

int noteChange(Context &ctx, CommandParser &p, const QString &what)
{
    const QStringList pos = p.positional();
    // audit and void each take exactly one note number and nothing else.
    if (pos.size() != 1)
        return p.usageError(u"give one note number"_s);
    int rc = Ok;
    auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    NoteEntry work(*db, commandLineOperator(*db));
    // openNote answers -1 once the note is open; otherwise its exit status is returned.
    if (const int code = openNote(work, pos.first()); code >= 0)
        return code;
    // runNote sends only audit and void here, so any name other than "audit" means void.
    const bool audit = what == u"audit"_s;
    // The rule first: a refusal changes nothing (exit 2); a failure of the change itself is exit 1.
    if (const RuleVerdict v = audit ? work.service().checkAudit() : work.service().checkVoid(); !v.accepted)
        return fail(QString(), v.message, Refused);
    // The rule was already accepted, so a refusal now is a failure of the change itself, and the
    // exit status follows the database's last error.
    const RuleVerdict v = audit ? work.service().audit() : work.service().voidBill();
    if (!v.accepted)
        return fail(QString(), v.message, failureCode(db->lastError()));
    out() << (audit ? u"已审核 "_s : u"已作废 "_s) << pos.first().trimmed() << u'\n';
    return Ok;
}

} // namespace

// An empty sub gives the family help; an unknown sub gives an empty string, which `shdctl help`
// treats as no such command.
QString noteHelp(const QString &sub)
{
    if (sub.isEmpty())
        return familyHelp();
    for (const Sub &s : subs()) {
        if (s.name == sub) {
            CommandParser p(subInfo(s));
            for (const QCommandLineOption &o : s.options)
                p.addOption(o);
            return p.helpText();
        }
    }
    return QString();
}

int runNote(Context &ctx, const QStringList &args)
{
    const QString subName = args.value(0);
    // subName is empty when no arguments follow "note"; the search then finds nothing.
    const auto it = std::find_if(subs().cbegin(), subs().cend(), [&](const Sub &s) { return s.name == subName; });
    // checkSubCommand answers -1 only when the sub-command was found, so it is safe to dereference
    // it below.
    if (const int rc = checkSubCommand(u"note"_s, subName, it != subs().cend(), familyHelp()); rc >= 0)
        return rc;
    CommandParser p(subInfo(*it));
    for (const QCommandLineOption &o : it->options)
        p.addOption(o);
    // Only the arguments after the sub-command's name are parsed, with that sub-command's own
    // options.
    if (const int rc = p.parse(ctx, args.mid(1)); rc >= 0)
        return rc;
    if (it->name == u"add"_s)
        return noteAdd(ctx, p);
    if (it->name == u"show"_s)
        return noteShow(ctx, p);
    if (it->name == u"print"_s)
        return runNotePrint(ctx, p);
    if (it->name == u"sign"_s)
        return noteSign(ctx, p);
    // The remaining entries in subs() are audit and void, both handled by noteChange.
    return noteChange(ctx, p, it->name);
}

} // namespace shd::cli
