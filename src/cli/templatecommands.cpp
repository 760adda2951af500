// shdctl template: the delivery-note print templates of the database.
#include "cli.h"

#include "report/templatestore.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

// Shared opening text, put in front of each subcommand's help and in the middle of the family
// help.
const QString kAbout = u"The delivery-note print templates of the database (table treportfile), as the window\n"
                       "\"自定义打印模板\" keeps them. NAME is the template's name (打印模板名称).\n"_s;

// One subcommand. The spaces in usage also decide how many positional arguments runTemplate
// requires.
struct Sub
{
    QString name;
    QString usage;
    QString description;
};

const QList<Sub> &subs()
{
    // A static list whose order sets both the order in the family help and the order of lookup.
    static const QList<Sub> list = {
        {u"list"_s, QString(),
         u"One line per template in creation order: id, name, default mark (√), bill kind, last\n"
         "change, and \"(empty)\" for a template never designed.\n"_s},
        {u"export"_s, u"NAME FILE"_s,
         u"Writes the stored layout of template NAME unchanged to FILE (.rmf added to a name\n"
         "without extension).\n"_s},
        {u"import"_s, u"NAME FILE"_s,
         u"Checks FILE and stores it as the layout of template NAME. A file that is no template\n"
         "changes nothing (exit 2, with the reason).\n"_s},
        {u"validate"_s, u"FILE"_s,
         u"Reads FILE as the report engine does; exit 2 with the reason when it is no template.\n"_s},
    };
    return list;
}

Help subInfo(const Sub &s)
{
    return {u"template "_s + s.name, s.usage, kAbout + u'\n' + s.description};
}

// The family help puts all usage blocks first, then kAbout, then each description indented under
// its name, and ends with the exit statuses.
QString familyHelp()
{
    QString text;
    for (const Sub &s : subs()) {
        QString usage = usageLines(u"shdctl [--home DIR] template "_s + s.name, s.usage);
        if (!text.isEmpty())
            usage.replace(0, 7, QString(7, u' '));
        text += usage;
    }
    text += u'\n' + kAbout + u'\n';
    for (const Sub &s : subs()) {
        text += u"  "_s + s.name + u'\n';
        // Descriptions are split at line breaks with empty lines dropped, and each line is
        // indented six spaces.
        for (const QString &line : s.description.split(u'\n', Qt::SkipEmptyParts))
            text += u"      "_s + line + u'\n';
    }
    text += u"\nshdctl help template SUBCOMMAND shows its options.\n\n"_s
            + exitStatusText();
    return text;
}

// Validates a file without a database. A file that cannot be read and a file that is no template
// are both Refused.
int validate(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QString(), u"cannot read %1: %2"_s.arg(file, f.errorString()), Refused);
    QString why;
    if (!report::TemplateStore::validate(f.readAll(), &why))
        return fail(QString(), u"%1 is not a valid template: %2"_s.arg(file, why), Refused);
    out() << u"%1: valid template\n"_s.arg(file);
    return Ok;
}

} // namespace

QString templateHelp(const QString &sub)
{
    // An empty name gives the family help; an unknown name gives an empty string.
    if (sub.isEmpty())
        return familyHelp();
    for (const Sub &s : subs()) {
        if (s.name == sub)
            return CommandParser(subInfo(s)).helpText();
    }
    return QString();
}

int runTemplate(Context &ctx, const QStringList &args)
{
    const QString subName = args.value(0);
    const auto it = std::find_if(subs().cbegin(), subs().cend(), [&](const Sub &s) { return s.name == subName; });
    // This returns 0 or more when the subcommand is missing or unknown, so *it is only
    // dereferenced once a match is certain.
    if (const int rc = checkSubCommand(u"template"_s, subName, it != subs().cend(), familyHelp()); rc >= 0)
        return rc;
    CommandParser p(subInfo(*it));
    if (const int rc = p.parse(ctx, args.mid(1)); rc >= 0)
        return rc;
    const QStringList pos = p.positional();
    // The argument count is the number of words in usage: "NAME FILE" has one space, so 2; "FILE"
    // gives 1; an empty usage gives 0.
    const qsizetype wanted = it->usage.isEmpty() ? 0 : it->usage.count(u' ') + 1;
    if (pos.size() != wanted)
        return p.usageError(pos.size() < wanted ? u"missing arguments"_s : u"unexpected argument %1"_s.arg(pos.at(wanted)));
    // validate needs no database, so it runs before openDatabase.
    if (it->name == u"validate"_s)
        return validate(pos.at(0));

    int rc = Ok;
    // On failure openDatabase returns null and leaves the exit code in rc.
    const auto db = openDatabase(ctx, &rc);
    if (!db)
        return rc;
    report::TemplateStore store(*db);
    if (it->name == u"list"_s) {
        bool ok = false;
        const auto rows = store.list(report::TemplateStore::Order::ById, &ok);
        if (!ok)
            return fail(QString(), u"cannot read the templates"_s, failureCode(db->lastError()));
        // Rows are tab-separated. A blank sign prints "-", and the sixth column is "\t(empty)"
        // only for a template without a layout, for example "3\tA\t-\t-\t<date>\t(empty)".
        for (const auto &r : rows)
            out() << u"%1\t%2\t%3\t%4\t%5%6\n"_s.arg(QString::number(r.id), r.name.trimmed(), r.isDefault ? u"√"_s : u"-"_s,
                                                     r.sign.trimmed().isEmpty() ? u"-"_s : r.sign.trimmed(), r.lastDate,
                                                     r.hasLayout ? QString() : u"\t(empty)"_s);
        return Ok;
    }
    const QString name = pos.at(0);
    const QString file = pos.at(1);
    const auto row = store.findByName(name);
    // An unknown name is bad input (Refused), for both export and import.
    if (!row)
        return fail(QString(), u"no template named %1"_s.arg(name), Refused);
    QString error;
    if (it->name == u"export"_s) {
        QString written;
        // written is the path exportFile reports, which is the one printed, and may differ from
        // the FILE that was typed.
        if (!store.exportFile(row->id, file, &written, &error))
            return fail(QString(), error, Failed);
        out() << u"exported %1 to %2\n"_s.arg(row->name.trimmed(), QDir::toNativeSeparators(written));
        return Ok;
    }
    // import: a file that cannot be read or is no template is bad input; nothing is changed.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QString(), u"cannot read %1: %2"_s.arg(file, f.errorString()), Refused);
    QString why;
    if (!report::TemplateStore::validate(f.readAll(), &why))
        return fail(QString(), u"%1 is not a valid template: %2"_s.arg(file, why), Refused);
    // The file is validated before importFile opens it again by path, so a file that is no
    // template never reaches the store.
    if (!store.importFile(row->id, file, &error))
        return fail(QString(), error, failureCode(db->lastError()));
    out() << u"imported %1 into %2\n"_s.arg(QDir::toNativeSeparators(file), row->name.trimmed());
    return Ok;
}

} // namespace shd::cli
