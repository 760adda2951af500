// shdctl: the command-line companion of the desktop program.
#include "admin/databasebackup.h"
#include "admin/databasemaintenance.h"
#include "admin/databasemigration.h"
#include "admin/databaserestore.h"
#include "admin/serverbackup.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/databaseurl.h"
#include "data/home.h"
#include "data/sqldialect.h"
#include "masterdata/masterdataimport.h"
#include "report/templatestore.h"
#include "delivery/billservice.h"
#include "delivery/deliverynotequery.h"
#include "report/deliverynoteprinter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

/// --database URL of the command line, when given.
QString g_databaseArg;

/// The database the commands work on: --database URL, SHD_DATABASE, the home's shd.ini, else
/// the home's file.
QString databaseTarget(const QString &home)
{
    return shd::DatabaseUrl::resolve(g_databaseArg, home);
}

const char *kUsage =
    "Usage: shdctl [--home DIR] [--database URL] <command>\n"
    "\n"
    "Commands:\n"
    "  init      create the delivered database and the folders DataBackup/, report/, web/\n"
    "            in the home folder; refuses when the folder already holds a database; with\n"
    "            --database URL the tables are made in that (empty) server database instead\n"
    "  import customers|products FILE.csv [--dry-run]\n"
    "            import customers or products from a UTF-8 CSV file whose header row names\n"
    "            the columns; every row is checked first and one bad row stores nothing\n"
    "            (exit 2); codes already stored are skipped, never overwritten\n"
    "  template list                 the delivery-note print templates\n"
    "  template export NAME FILE     write a template's layout to FILE (.rmf added without extension)\n"
    "  template import NAME FILE     check FILE and store it as the layout of template NAME\n"
    "  template validate FILE        check that FILE is a template; exit 2 with the reason if not\n"
    "  note add --customer CODE [--date YYYY-MM-DD] [--salesman NAME] [--vehicle TEXT]\n"
    "           [--remarks TEXT] --line CODE:QTY[:PRICE] [--line ...]\n"
    "            one delivery note through the editor's own save (numbering, hand-written\n"
    "            number, totals, master data, the customer's prices); a line without PRICE\n"
    "            takes the customer's stored price; prints \"<number> <hand-written number>\"\n"
    "  note show NO [--json]   header and lines of a note\n"
    "  note audit NO           audit a note (审核)\n"
    "  note void NO            void an audited note (作废)\n"
    "  note print NO --pdf FILE [--template NAME] [--mark-printed]\n"
    "            the note as the editor prints it, through the default delivery-note template\n"
    "            (or the stored template NAME), written to FILE as PDF; --mark-printed then sets\n"
    "            the note's state to 已打印 (a signed-back or voided note keeps its state)\n"
    "  backup [--to DIR]\n"
    "            a consistent copy of the database (taken while programs keep working) into\n"
    "            DIR, by default the home's DataBackup/, as DataBak_yyyyMMdd_HHmm.bak (_2, _3 ...\n"
    "            when that name is taken); prints the file written\n"
    "  restore FILE\n"
    "            puts the backup FILE in place of the database: FILE is checked first (exit 2\n"
    "            when refused, nothing changed), the database as it was is kept in DataBackup/\n"
    "            as DataBak_..._beforeRestore.bak\n"
    "  compact   backs up, checks, then compacts the database (VACUUM)\n"
    "  check     runs SQLite's integrity check; prints ok or the problems (exit 1)\n"
    "  migrate --to URL | --from URL\n"
    "            moves the home's database onto an empty server database, or from a server\n"
    "            back into the home's embedded file (shdctl help migrate)\n"
    "  help      show this text\n"
    "\n"
    "Options:\n"
    "  --home DIR   the home folder (default: SHD_HOME, else the program's folder when it\n"
    "               holds Delivery.pmc, else the user's data folder)\n"
    "  --database URL\n"
    "               work on a PostgreSQL server: postgresql://user[:password]@host[:port]/dbname\n"
    "               (default: SHD_DATABASE, else [Database] Url= in the home's shd.ini, else the\n"
    "               home's embedded Delivery.pmc); without a password in the URL ~/.pgpass and\n"
    "               the server's own authentication apply\n";

const char *kMigrateHelp =
    "Usage: shdctl [--home DIR] migrate --to URL\n"
    "       shdctl [--home DIR] migrate --from URL\n"
    "\n"
    "--to URL copies the home's embedded database (Delivery.pmc) into the PostgreSQL database\n"
    "URL names (postgresql://user[:password]@host[:port]/dbname[?schema=NAME]), which must hold\n"
    "none of the program's tables yet. --from URL copies such a server database back into the\n"
    "home's embedded file, which must not exist yet (move it away first).\n"
    "\n"
    "Every table is copied row for row with its keys, and the numbering of notes and keys goes\n"
    "on where it stopped. The tables are made and filled in one transaction on the target; before\n"
    "it is committed, the row count of every table and the sum of every column (amounts to the\n"
    "cent) must be equal on both sides, else nothing is kept. A value the target cannot hold (a\n"
    "text longer than the server column allows, say) stops the copy, naming its table, row and\n"
    "column. The source is only read; it must have this program's schema version (opening it\n"
    "brings an older one up to date first). Programs still writing to the source while it is\n"
    "copied write past the copy: stop them first.\n"
    "\n"
    "Prints the rows copied per table. Exit 0 when copied and checked, 1 when the work failed\n"
    "(nothing is kept on the target), 2 when the request was refused (nothing was changed).\n"
    "Afterwards point the programs at the new database: --database URL, SHD_DATABASE, or\n"
    "[Database] Url= in the home's shd.ini (take it out again after --from).\n";

int migrate(const QString &homeArg, const QStringList &args)
{
    QString to, from;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if ((a == u"--to"_s || a == u"--from"_s) && i + 1 < args.size())
            (a == u"--to"_s ? to : from) = args.at(++i);
        else if (a.startsWith(u"--to="_s))
            to = a.mid(5);
        else if (a.startsWith(u"--from="_s))
            from = a.mid(7);
        else {
            err() << u"shdctl migrate: unknown argument %1\n"_s.arg(a) << QString::fromUtf8(kMigrateHelp);
            return 2;
        }
    }
    if (to.isEmpty() == from.isEmpty()) {
        err() << QString::fromUtf8(kMigrateHelp);
        return 2;
    }
    if (!g_databaseArg.isEmpty()) {
        err() << u"shdctl migrate: the server is the one --to or --from names; leave out --database\n"_s;
        return 2;
    }
    const QString url = to.isEmpty() ? from : to;
    if (!shd::DatabaseUrl::isServer(url)) {
        err() << u"shdctl migrate: %1 is not a server URL (postgresql://user@host[:port]/dbname)\n"_s.arg(url);
        return 2;
    }
    const QString home = shd::Home::resolve(homeArg);
    const QString file = shd::Home::databasePath(home);
    const QString server = shd::DatabaseUrl::displayTarget(url);
    const auto r = to.isEmpty() ? shd::DatabaseMigration::fromServer(url, file) : shd::DatabaseMigration::toServer(file, url);
    if (!r.ok) {
        err() << u"shdctl: migrate failed: %1\n"_s.arg(r.error);
        err() << (r.refused ? u"nothing was changed\n"_s : u"nothing was kept on the target\n"_s);
        return r.refused ? 2 : 1;
    }
    QString error;
    if (!to.isEmpty()) {
        out() << u"copied %1 rows in %2 tables from %3 to %4\n"_s.arg(r.rows).arg(r.tables.size()).arg(
            QDir::toNativeSeparators(file), server);
    } else {
        out() << u"copied %1 rows in %2 tables from %3 to %4\n"_s.arg(r.rows).arg(r.tables.size()).arg(
            server, QDir::toNativeSeparators(file));
        if (!shd::Home::installDeliveredFiles(home, &error)) {
            err() << u"shdctl: %1\n"_s.arg(error);
            return 1;
        }
    }
    for (const auto &t : r.tables)
        out() << u"  %1 %2\n"_s.arg(t.table, -24).arg(t.rows);
    out() << u"checked: row counts and column sums equal on both sides\n"_s;
    if (!r.skipped.isEmpty())
        out() << u"not copied (not tables of this program): %1\n"_s.arg(r.skipped.join(u", "_s));
    return 0;
}

int init(const QString &homeArg)
{
    const QString home = shd::Home::resolve(homeArg);
    const QString target = databaseTarget(home);
    if (shd::DatabaseUrl::isServer(target)) {
        QString error;
        bool alreadyThere = false;
        shd::DatabaseUrl url;
        if (!shd::DatabaseUrl::parse(target, &url, &error)) {
            err() << u"shdctl: %1\n"_s.arg(error);
            return 2;
        }
        if (!shd::Database::createDelivered(target, &error, &alreadyThere)) {
            err() << (alreadyThere ? u"shdctl: %1; nothing was changed.\n"_s : u"shdctl: %1\n"_s).arg(error);
            return alreadyThere ? 2 : 1;
        }
        if (!shd::Home::installDeliveredFiles(home, &error)) {
            err() << u"shdctl: %1\n"_s.arg(error);
            return 1;
        }
        out() << u"Created the delivered database in %1\n"_s.arg(url.display());
        out() << u"Folders: %1, %2, %3\n"_s.arg(QDir::toNativeSeparators(QDir(home).filePath(u"DataBackup"_s)),
                                                QDir::toNativeSeparators(QDir(home).filePath(u"report"_s)),
                                                QDir::toNativeSeparators(QDir(home).filePath(u"web"_s)));
        return 0;
    }
    const QString db = target;
    if (QFileInfo::exists(db)) {
        err() << u"shdctl: %1 already holds a database (%2); nothing was changed.\n"_s.arg(
            QDir::toNativeSeparators(home), QDir::toNativeSeparators(db));
        return 2;
    }
    QString error;
    if (!QDir().mkpath(home) || !shd::Database::createDelivered(db, &error)
        || !shd::Home::installDeliveredFiles(home, &error)) {
        err() << u"shdctl: cannot create the database in %1: %2\n"_s.arg(QDir::toNativeSeparators(home), error);
        return 1;
    }
    out() << u"Created %1\n"_s.arg(QDir::toNativeSeparators(db));
    out() << u"Folders: %1, %2, %3\n"_s.arg(QDir::toNativeSeparators(QDir(home).filePath(u"DataBackup"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"report"_s)),
                                            QDir::toNativeSeparators(QDir(home).filePath(u"web"_s)));
    return 0;
}

const char *kImportHelp =
    "Usage: shdctl [--home DIR] import customers|products FILE.csv [--dry-run]\n"
    "\n"
    "FILE.csv is UTF-8 (with or without a byte-order mark), RFC 4180 quoting, and a header\n"
    "row of column names in any order:\n"
    "  customers: 客户编号, 客户名称 (required), 全称, 联系人, 电话, 地址, 地区编号 (default 001)\n"
    "  products:  产品代码, 产品名称 (required), 规格, 颜色, 单位, 预设单价, 类别代码 (default 001)\n"
    "Every row is checked with the windows' rules before anything is stored. Any bad row:\n"
    "each one is reported with its line, nothing is stored, exit code 2. Rows whose code is\n"
    "already stored are skipped. All new rows are stored in one transaction.\n"
    "Prints \"imported N\" and, when there were known codes, \"skipped N existing\".\n"
    "--dry-run checks and reports without storing (\"would import N\").\n";

int runImport(const QString &homeArg, const QStringList &params)
{
    QString kindArg;
    QString file;
    bool dryRun = false;
    for (const QString &p : params) {
        if (p == u"--dry-run"_s)
            dryRun = true;
        else if (kindArg.isEmpty())
            kindArg = p;
        else if (file.isEmpty())
            file = p;
        else {
            err() << u"shdctl: unexpected argument %1\n"_s.arg(p) << QString::fromUtf8(kImportHelp);
            return 2;
        }
    }
    if ((kindArg != u"customers"_s && kindArg != u"products"_s) || file.isEmpty()) {
        err() << QString::fromUtf8(kImportHelp);
        return 2;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        err() << u"shdctl: cannot read %1: %2\n"_s.arg(QDir::toNativeSeparators(file), in.errorString());
        return 2;
    }
    const QByteArray csv = in.readAll();

    const QString home = shd::Home::resolve(homeArg);
    const QString target = databaseTarget(home);
    QString error;
    if (!shd::DatabaseUrl::isServer(target) && !shd::Home::ensure(home, &error)) {
        err() << u"shdctl: cannot open the database in %1: %2\n"_s.arg(QDir::toNativeSeparators(home), error);
        return 1;
    }
    shd::Database db;
    if (!db.open(target, &error)) {
        err() << u"shdctl: cannot open the database: %1\n"_s.arg(error);
        return 1;
    }
    shd::MasterDataImport importer(db, kindArg == u"customers"_s ? shd::MasterDataImport::Customers
                                                                 : shd::MasterDataImport::Products);
    const shd::MasterDataImport::Report r = dryRun ? importer.check(csv) : importer.run(csv);
    if (!r.problems.isEmpty()) {
        for (const auto &p : r.problems)
            err() << QDir::toNativeSeparators(file) << u':' << p.line << u": "_s << p.reason << u'\n';
        err() << u"shdctl: nothing was imported.\n"_s;
        return 2;
    }
    if (!r.error.isEmpty()) {
        err() << u"shdctl: "_s << r.error.trimmed() << u"\nshdctl: nothing was imported.\n"_s;
        return 1;
    }
    out() << (dryRun ? u"would import %1\n"_s : u"imported %1\n"_s).arg(r.imported);
    if (r.skipped > 0)
        out() << u"skipped %1 existing\n"_s.arg(r.skipped);
    return 0;
}

const char *kTemplateHelp =
    "Usage: shdctl [--home DIR] template list\n"
    "       shdctl [--home DIR] template export NAME FILE\n"
    "       shdctl [--home DIR] template import NAME FILE\n"
    "       shdctl template validate FILE\n"
    "\n"
    "The delivery-note print templates of the database (table treportfile), as the window\n"
    "\"自定义打印模板\" keeps them. NAME is the template's name (打印模板名称).\n"
    "  list       one line per template in creation order: id, name, default mark (√),\n"
    "             bill kind, last change, and \"(empty)\" for a template never designed\n"
    "  export     writes the stored layout unchanged\n"
    "  import     the file is checked first; a file that is no template changes nothing\n"
    "  validate   reads FILE as the report engine does\n"
    "Exit status: 0 done, 1 the work failed (database, file), 2 bad usage or bad input.\n";

int templateCommand(const QString &homeArg, const QStringList &args)
{
    if (args.isEmpty()) {
        err() << QString::fromUtf8(kTemplateHelp);
        return 2;
    }
    const QString sub = args.first();
    auto usage = [] {
        err() << QString::fromUtf8(kTemplateHelp);
        return 2;
    };
    if (sub == u"validate"_s) {
        if (args.size() != 2)
            return usage();
        QFile f(args.at(1));
        if (!f.open(QIODevice::ReadOnly)) {
            err() << u"shdctl: cannot read %1: %2\n"_s.arg(args.at(1), f.errorString());
            return 2;
        }
        QString why;
        if (!shd::report::TemplateStore::validate(f.readAll(), &why)) {
            err() << u"shdctl: %1 is not a valid template: %2\n"_s.arg(args.at(1), why);
            return 2;
        }
        out() << u"%1: valid template\n"_s.arg(args.at(1));
        return 0;
    }
    const bool isList = sub == u"list"_s;
    if (!isList && sub != u"export"_s && sub != u"import"_s)
        return usage();
    if ((isList && args.size() != 1) || (!isList && args.size() != 3))
        return usage();

    const QString home = shd::Home::resolve(homeArg);
    const QString dbPath = databaseTarget(home);
    shd::Database db;
    QString error;
    if (!db.open(dbPath, &error)) {
        err() << u"shdctl: cannot open %1: %2\n"_s.arg(shd::DatabaseUrl::displayTarget(dbPath), error);
        return 1;
    }
    shd::report::TemplateStore store(db);
    if (isList) {
        bool ok = false;
        const auto rows = store.list(shd::report::TemplateStore::Order::ById, &ok);
        if (!ok) {
            err() << u"shdctl: cannot read the templates\n"_s;
            return 1;
        }
        for (const auto &r : rows)
            out() << u"%1\t%2\t%3\t%4\t%5%6\n"_s.arg(QString::number(r.id), r.name.trimmed(),
                                                     r.isDefault ? u"√"_s : u"-"_s,
                                                     r.sign.trimmed().isEmpty() ? u"-"_s : r.sign.trimmed(),
                                                     r.lastDate, r.hasLayout ? QString() : u"\t(empty)"_s);
        return 0;
    }
    const auto row = store.findByName(args.at(1));
    if (!row) {
        err() << u"shdctl: no template named %1\n"_s.arg(args.at(1));
        return 2;
    }
    if (sub == u"export"_s) {
        QString written;
        if (!store.exportFile(row->id, args.at(2), &written, &error)) {
            err() << u"shdctl: %1\n"_s.arg(error);
            return 1;
        }
        out() << u"exported %1 to %2\n"_s.arg(row->name.trimmed(), QDir::toNativeSeparators(written));
        return 0;
    }
    // import: a file that cannot be read or is no template is bad input; nothing is changed.
    QFile f(args.at(2));
    if (!f.open(QIODevice::ReadOnly)) {
        err() << u"shdctl: cannot read %1: %2\n"_s.arg(args.at(2), f.errorString());
        return 2;
    }
    QString why;
    if (!shd::report::TemplateStore::validate(f.readAll(), &why)) {
        err() << u"shdctl: %1 is not a valid template: %2\n"_s.arg(args.at(2), why);
        return 2;
    }
    if (!store.importFile(row->id, args.at(2), &error)) {
        err() << u"shdctl: %1\n"_s.arg(error);
        return 1;
    }
    out() << u"imported %1 into %2\n"_s.arg(QDir::toNativeSeparators(args.at(2)), row->name.trimmed());
    return 0;
}


/// The database of the home, opened for a command; nullptr (and the message printed) when it
/// cannot be opened.
std::unique_ptr<shd::Database> openHome(const QString &homeArg)
{
    const QString home = shd::Home::resolve(homeArg);
    const QString file = databaseTarget(home);
    if (!shd::DatabaseUrl::isServer(file) && !QFileInfo::exists(file)) {
        err() << u"shdctl: %1 holds no database (run shdctl init)\n"_s.arg(QDir::toNativeSeparators(home));
        return nullptr;
    }
    auto db = std::make_unique<shd::Database>();
    QString error;
    if (!db->open(file, &error)) {
        err() << u"shdctl: cannot open %1: %2\n"_s.arg(shd::DatabaseUrl::displayTarget(file), error);
        return nullptr;
    }
    shd::Database::setCurrent(db.get());
    return db;
}

QString backupFolderOf(const QString &home)
{
    return QDir(home).filePath(u"DataBackup"_s);
}

int backup(const QString &homeArg, const QStringList &args)
{
    QString to;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == u"--to"_s && i + 1 < args.size()) {
            to = args.at(++i);
        } else if (args.at(i).startsWith(u"--to="_s)) {
            to = args.at(i).mid(5);
        } else {
            err() << u"shdctl backup: unknown argument %1\nUsage: shdctl backup [--to DIR]\n"_s.arg(args.at(i));
            return 2;
        }
    }
    const QString home = shd::Home::resolve(homeArg);
    const auto db = openHome(homeArg);
    if (!db)
        return 1;
    const auto r = shd::DatabaseBackup(db.get()).backupTo(to.isEmpty() ? backupFolderOf(home) : to);
    if (!r.ok) {
        err() << u"shdctl: backup failed: %1\n"_s.arg(r.error);
        return 1;
    }
    out() << QDir::toNativeSeparators(r.filePath) << u"\n"_s;
    return 0;
}

int restore(const QString &homeArg, const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        err() << u"Usage: shdctl restore FILE\n"_s;
        return 2;
    }
    const QString home = shd::Home::resolve(homeArg);
    const auto db = openHome(homeArg);
    if (!db)
        return 1;
    const auto r = shd::DatabaseRestore(db.get()).restore(args.first(), backupFolderOf(home));
    if (!r.ok) {
        err() << u"shdctl: restore failed: %1\n"_s.arg(r.error);
        return r.refused ? 2 : 1;
    }
    out() << u"restored %1\n"_s.arg(QDir::toNativeSeparators(args.first()));
    out() << u"the database before the restore: %1\n"_s.arg(QDir::toNativeSeparators(r.previousBackup));
    return 0;
}

int compact(const QString &homeArg, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << u"Usage: shdctl compact\n"_s;
        return 2;
    }
    const QString home = shd::Home::resolve(homeArg);
    const auto db = openHome(homeArg);
    if (!db)
        return 1;
    const qint64 before = QFileInfo(db->filePath()).size();
    const auto r = shd::DatabaseMaintenance(db.get()).compact(backupFolderOf(home));
    if (!r.ok) {
        err() << u"shdctl: compact failed: %1\n"_s.arg(r.error);
        if (!r.backupFile.isEmpty())
            err() << u"backup taken before: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
        return 1;
    }
    out() << u"backup: %1\n"_s.arg(QDir::toNativeSeparators(r.backupFile));
    if (db->isServer())
        out() << u"compacted: VACUUM ANALYZE on %1\n"_s.arg(db->displayName());
    else
        out() << u"compacted: %1 -> %2 bytes\n"_s.arg(before).arg(QFileInfo(db->filePath()).size());
    return 0;
}

int check(const QString &homeArg, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << u"Usage: shdctl check\n"_s;
        return 2;
    }
    const QString home = shd::Home::resolve(homeArg);
    const auto db = openHome(homeArg);
    if (!db)
        return 1;
    // On a server: every table read whole and every key counter checked, and said so.
    QString summary;
    const QStringList problems =
        db->isServer() ? shd::ServerBackup(db.get()).check(&summary) : shd::DatabaseMaintenance(db.get()).check();
    if (!problems.isEmpty()) {
        for (const QString &p : problems)
            err() << p << u"\n"_s;
        return 1;
    }
    out() << u"ok\n"_s;
    if (!summary.isEmpty())
        out() << summary << u"\n"_s;
    return 0;
}

/// Notes written from the command line carry the delivered administrator (operator 001) as maker.
QString commandLineOperator(shd::Database &db)
{
    QSqlQuery q(db.connection());
    if (q.exec(u"select fname from tuser where rtrim(fcode)='001'"_s) && q.next())
        return q.value(0).toString().trimmed();
    return u"001"_s;
}

struct NoteLine
{
    QVariantHash product;
    double qty = 0;
    QVariant price;
};

/// The header and line datasets of one note, and the service working on them.
struct NoteWork
{
    explicit NoteWork(shd::Database &db)
        : master(&db)
        , detail(&db)
        , service(db, &master, &detail)
    {
        detail.setSql(u"select * from tselloutsub where fID=:fID order by id"_s);
        service.setOperatorName(commandLineOperator(db));
    }
    bool open(const QString &no)
    {
        master.setSql(u"select * from tsellout where rtrim(fNO)=?"_s);
        master.setParams({no.trimmed()});
        return master.open() && detail.open();
    }
    shd::Dataset master;
    shd::Dataset detail;
    shd::BillService service;
};

int noteAdd(const QString &homeArg, const QStringList &args)
{
    QString customerCode, date, salesman, vehicle, remarks;
    QStringList lineSpecs;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const auto value = [&](QString *into) {
            if (i + 1 >= args.size())
                return false;
            *into = args.at(++i);
            return true;
        };
        QString v;
        bool ok = true;
        if (a == u"--customer"_s)
            ok = value(&customerCode);
        else if (a == u"--date"_s)
            ok = value(&date);
        else if (a == u"--salesman"_s)
            ok = value(&salesman);
        else if (a == u"--vehicle"_s)
            ok = value(&vehicle);
        else if (a == u"--remarks"_s)
            ok = value(&remarks);
        else if (a == u"--line"_s && (ok = value(&v)))
            lineSpecs.append(v);
        else
            ok = false;
        if (!ok) {
            err() << u"shdctl note add: bad argument %1\n"_s.arg(a);
            return 2;
        }
    }
    if (customerCode.trimmed().isEmpty() || lineSpecs.isEmpty()) {
        err() << u"shdctl note add: --customer and at least one --line are needed\n"_s;
        return 2;
    }
    QDate noteDate;
    if (!date.isEmpty()) {
        noteDate = QDate::fromString(date, u"yyyy-MM-dd"_s);
        if (!noteDate.isValid()) {
            err() << u"shdctl note add: the date must be YYYY-MM-DD: %1\n"_s.arg(date);
            return 2;
        }
    }
    auto db = openHome(homeArg);
    if (!db)
        return 1;
    NoteWork work(*db);
    shd::BillService &svc = work.service;

    // Everything is checked before anything is drawn or stored.
    const QVariantHash customer = svc.customerByCode(customerCode);
    if (customer.isEmpty()) {
        err() << u"shdctl note add: no customer with code %1\n"_s.arg(customerCode);
        return 2;
    }
    if (!salesman.isEmpty()) {
        QSqlQuery q(db->connection());
        q.prepare(u"select 1 from tseller where rtrim(fname)=?"_s);
        q.addBindValue(salesman.trimmed());
        if (!q.exec() || !q.next()) {
            err() << u"shdctl note add: no salesman named %1\n"_s.arg(salesman);
            return 2;
        }
    }
    QList<NoteLine> lines;
    for (const QString &spec : std::as_const(lineSpecs)) {
        const QStringList parts = spec.split(u':');
        bool qtyOk = false, priceOk = true;
        NoteLine line;
        if (parts.size() >= 2)
            line.qty = parts.at(1).toDouble(&qtyOk);
        if (parts.size() == 3)
            line.price = parts.at(2).toDouble(&priceOk);
        if (parts.size() < 2 || parts.size() > 3 || !qtyOk || !priceOk) {
            err() << u"shdctl note add: a line is CODE:QTY[:PRICE], not %1\n"_s.arg(spec);
            return 2;
        }
        line.product = svc.productByCode(parts.at(0));
        if (line.product.isEmpty()) {
            err() << u"shdctl note add: no product with code %1\n"_s.arg(parts.at(0));
            return 2;
        }
        lines.append(line);
    }
    // The new note is found again by its internal id once it is saved.
    work.master.setSql(u"select * from tsellout where fID=?"_s);
    work.master.setParams({-1});
    if (!work.master.open() || !work.detail.open())
        return err() << u"shdctl: "_s << work.master.lastError().description << u"\n"_s, 1;
    {
        QSqlQuery q(db->connection());
        if (q.exec(u"select frows from tCompanyInfo order by id limit 1"_s) && q.next()
            && lines.size() > q.value(0).toInt()) {
            err() << u"shdctl note add: 超过每张最多开单数！ (%1)\n"_s.arg(q.value(0).toInt());
            return 2;
        }
    }

    shd::RuleVerdict v = svc.newBill();
    if (!v.accepted) {
        err() << u"shdctl: "_s << v.message << u"\n"_s;
        return 1;
    }
    work.master.setParams({work.master.value(u"fID"_s)});
    svc.fillCustomer(customer);
    if (noteDate.isValid())
        work.master.setValue(u"fDate"_s, noteDate);
    if (!salesman.isEmpty())
        work.master.setValue(u"fseller"_s, salesman.trimmed());
    if (!vehicle.isEmpty())
        work.master.setValue(u"fShch"_s, vehicle);
    if (!remarks.isEmpty())
        work.master.setValue(u"fRemarks"_s, remarks);
    for (const NoteLine &line : std::as_const(lines)) {
        v = svc.addLine();
        if (!v.accepted) {
            err() << u"shdctl: "_s << v.message << u"\n"_s;
            svc.cancel();
            return 1;
        }
        svc.fillLineFromProduct(line.product, true);
        // A value the line refuses (beyond its column, an amount too large) stops the note.
        QString refusal;
        if (!work.detail.setValue(u"fQty"_s, line.qty, &refusal)
            || (!line.price.isNull() && !work.detail.setValue(u"fUnitPrice"_s, line.price, &refusal))) {
            err() << u"shdctl: "_s << refusal << u"\n"_s;
            svc.cancel();
            return 2;
        }
        work.detail.post();
    }
    v = svc.save();
    if (!v.accepted) {
        err() << u"shdctl: "_s << v.message.trimmed() << u"\n"_s;
        if (work.master.isEditing())
            svc.cancel();
        return 1;
    }
    if (!svc.priceNotice().isEmpty())
        err() << u"shdctl note add: "_s << svc.priceNotice() << u"\n"_s;
    out() << work.master.text(u"fNO"_s).trimmed() << u' ' << work.master.text(u"fHandWorkNO"_s).trimmed() << u'\n';
    return 0;
}

/// Opens the note with this number; the message is printed and 2 answered when there is none.
int openNote(NoteWork &work, const QString &no)
{
    if (!work.open(no)) {
        err() << u"shdctl: "_s << work.master.lastError().description << u"\n"_s;
        return 1;
    }
    if (work.master.isEmpty()) {
        err() << u"shdctl: no note with number %1\n"_s.arg(no);
        return 2;
    }
    return 0;
}

int noteShow(const QString &homeArg, const QStringList &args)
{
    QString no;
    bool json = false;
    for (const QString &a : args) {
        if (a == u"--json"_s)
            json = true;
        else if (no.isEmpty() && !a.startsWith(u'-'))
            no = a;
        else
            return err() << u"shdctl note show: bad argument %1\n"_s.arg(a), 2;
    }
    if (no.isEmpty())
        return err() << u"shdctl note show: which note (NO)?\n"_s, 2;
    auto db = openHome(homeArg);
    if (!db)
        return 1;
    NoteWork work(*db);
    if (const int rc = openNote(work, no))
        return rc;
    const shd::Dataset &h = work.master;
    const shd::Dataset &d = work.detail;
    if (json) {
        QJsonObject header;
        // Keys as the schema spells the columns, whichever engine answered.
        for (const QString &f : h.fieldNames())
            header.insert(shd::SqlDialect::declaredName(u"tsellout"_s, f), QJsonValue::fromVariant(h.value(f)));
        QJsonArray lines;
        for (int i = 0; i < d.recordCount(); ++i) {
            QJsonObject line;
            for (const QString &f : d.fieldNames())
                line.insert(shd::SqlDialect::declaredName(u"tselloutsub"_s, f), QJsonValue::fromVariant(d.value(i, f)));
            lines.append(line);
        }
        header.insert(u"lines"_s, lines);
        out() << QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Indented));
        return 0;
    }
    const auto t = [&h](const char16_t *f) { return h.text(QString::fromUtf16(f)).trimmed(); };
    out() << u"单号: "_s << t(u"fNO") << u"  手工单号: "_s << t(u"fHandWorkNO") << u"  日期: "_s << t(u"fDate").left(10)
          << u"  状态: "_s << t(u"Fstate") << u'\n';
    out() << u"客户: "_s << t(u"fkhbh") << u' ' << t(u"fkhmc") << u"  联系人: "_s << t(u"flxr") << u"  电话: "_s << t(u"flxdh")
          << u"  地址: "_s << t(u"flxdz") << u'\n';
    out() << u"业务员: "_s << t(u"fseller") << u"  送货车号: "_s << t(u"fShch") << u"  制单人: "_s << t(u"fMaker")
          << u"  审核: "_s << (h.toBool(u"fSubmitFlag"_s) ? u"是"_s : u"否"_s) << u"  作废: "_s
          << (h.toBool(u"fCancelFlag"_s) ? u"是"_s : u"否"_s) << u'\n';
    for (int i = 0; i < d.recordCount(); ++i) {
        const auto l = [&d, i](const char16_t *f) { return d.value(i, QString::fromUtf16(f)).toString().trimmed(); };
        out() << l(u"fcode") << u'\t' << l(u"FNAME") << u'\t' << l(u"FSPEC") << u'\t' << l(u"FCOLOR") << u'\t' << l(u"FUNITS")
              << u'\t' << QString::number(d.value(i, u"fQty"_s).toDouble(), 'f', QLocale::FloatingPointShortest) << u'\t'
              << QString::number(d.value(i, u"fUnitPrice"_s).toDouble(), 'f', 4) << u'\t'
              << QString::number(d.value(i, u"fMoney"_s).toDouble(), 'f', 2) << u'\n';
    }
    out() << u"合计: "_s << QString::number(h.value(u"famountmoney"_s).toDouble(), 'f', 2) << u'\n';
    return 0;
}

int noteChange(const QString &homeArg, const QString &what, const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u'-'))
        return err() << u"shdctl note %1: give one note number\n"_s.arg(what), 2;
    auto db = openHome(homeArg);
    if (!db)
        return 1;
    NoteWork work(*db);
    if (const int rc = openNote(work, args.first()))
        return rc;
    const shd::RuleVerdict v = what == u"audit"_s ? work.service.audit() : work.service.voidBill();
    if (!v.accepted) {
        err() << u"shdctl: "_s << v.message.trimmed() << u"\n"_s;
        return 1;
    }
    out() << (what == u"audit"_s ? u"已审核 "_s : u"已作废 "_s) << args.first().trimmed() << u'\n';
    return 0;
}

int notePrint(const QString &homeArg, const QStringList &args)
{
    QString no, pdf, templateName;
    bool mark = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--pdf"_s && i + 1 < args.size())
            pdf = args.at(++i);
        else if (a == u"--template"_s && i + 1 < args.size())
            templateName = args.at(++i);
        else if (a == u"--mark-printed"_s)
            mark = true;
        else if (no.isEmpty() && !a.startsWith(u'-'))
            no = a;
        else
            return err() << u"shdctl note print: bad argument %1\n"_s.arg(a), 2;
    }
    if (no.isEmpty() || pdf.isEmpty())
        return err() << u"shdctl note print: give the note number and --pdf FILE\n"_s, 2;
    if (templateName.trimmed().isEmpty() && args.contains(u"--template"_s))
        return err() << u"shdctl note print: --template needs a name\n"_s, 2;
    auto db = openHome(homeArg);
    if (!db)
        return 1;
    shd::report::DeliveryNotePrinter printer(*db);
    QString error;
    if (!printer.setNoteNumber(no, &error))
        return err() << u"shdctl: "_s << error << u"\n"_s, 2;
    if (!templateName.isEmpty()) {
        if (!printer.useTemplate(templateName, &error))
            return err() << u"shdctl: "_s << error << u"\n"_s, 2;
    } else if (!printer.useDefaultTemplate(&error)) {
        return err() << u"shdctl: "_s << error << u"\n"_s, 1;
    }
    // Blank rows as the editor prints them when it opens: the company's "按实际行数打印" setting.
    shd::Dataset options;
    options.setSql(shd::DeliveryNoteQuery::printOptions());
    if (!options.open())
        return err() << u"shdctl: "_s << options.lastError().description << u"\n"_s, 1;
    printer.setPrintActualRows(options.toBool(u"fsjxs"_s));
    const auto r = printer.print(
        [&pdf](shd::report::ReportEngine &engine, QString *why) {
            return engine.exportPdf(pdf, why) ? shd::report::PrintOutcome::Exported : shd::report::PrintOutcome::Failed;
        },
        mark);
    if (r.outcome == shd::report::PrintOutcome::Failed)
        return err() << u"shdctl: cannot print %1: %2\n"_s.arg(no.trimmed(), r.error), 1;
    out() << QDir::toNativeSeparators(pdf) << u'\n';
    if (!mark)
        return 0;
    if (!r.error.isEmpty())
        return err() << u"shdctl: "_s << r.error << u"\n"_s, 1;
    if (r.marked)
        out() << u"已打印 "_s << no.trimmed() << u'\n';
    else
        out() << u"状态不变："_s << r.state << u' ' << no.trimmed() << u'\n';
    return 0;
}

/// Commands that lay out pages need fonts, hence a GUI application (offscreen without a display).
bool rendersPages(const QStringList &args)
{
    const qsizetype at = args.indexOf(u"note"_s);
    return at >= 0 && args.value(at + 1) == u"print"_s;
}

int note(const QString &homeArg, const QStringList &args)
{
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    if (sub == u"add"_s)
        return noteAdd(homeArg, rest);
    if (sub == u"show"_s)
        return noteShow(homeArg, rest);
    if (sub == u"audit"_s || sub == u"void"_s)
        return noteChange(homeArg, sub, rest);
    if (sub == u"print"_s)
        return notePrint(homeArg, rest);
    err() << QString::fromLatin1(kUsage);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> application;
    if (rendersPages(rawArgs)) {
        // A command line needs no window: without a platform chosen, render offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);

    QStringList args = app.arguments().mid(1);
    // --database URL may stand anywhere; the commands take it from g_databaseArg.
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == u"--database"_s && i + 1 < args.size()) {
            g_databaseArg = args.at(i + 1);
            args.remove(i, 2);
            --i;
        } else if (args.at(i).startsWith(u"--database="_s)) {
            g_databaseArg = args.at(i).mid(11);
            args.remove(i);
            --i;
        }
    }
    QString home;
    QString command;
    QStringList params;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == u"--home"_s && i + 1 < args.size()) {
            home = args.at(++i);
        } else if (a.startsWith(u"--home="_s)) {
            home = a.mid(7);
        } else if (a == u"--help"_s || a == u"-h"_s || (a == u"help"_s && command.isEmpty())) {
            if (a == u"help"_s && i + 1 < args.size() && args.at(i + 1) == u"import"_s) {
                out() << QString::fromUtf8(kImportHelp);
                return 0;
            }
            if (a == u"help"_s && i + 1 < args.size() && args.at(i + 1) == u"migrate"_s) {
                out() << QString::fromUtf8(kMigrateHelp);
                return 0;
            }
            if (a == u"help"_s && i + 1 < args.size() && args.at(i + 1) == u"template"_s) {
                out() << QString::fromUtf8(kTemplateHelp);
                return 0;
            }
            out() << QString::fromUtf8(kUsage);
            return 0;
        } else if (command == u"template"_s) {
            rest.append(a); // the sub-command and its arguments
        } else if (command.isEmpty() && !a.startsWith(u'-')) {
            command = a;
            const QStringList withArgs = {u"note"_s, u"backup"_s, u"restore"_s, u"compact"_s, u"check"_s, u"migrate"_s};
            if (withArgs.contains(command)) {
                QStringList rest;
                for (int j = i + 1; j < args.size(); ++j) {
                    if (args.at(j) == u"--home"_s && j + 1 < args.size())
                        home = args.at(++j);
                    else if (args.at(j).startsWith(u"--home="_s))
                        home = args.at(j).mid(7);
                    else
                        rest.append(args.at(j));
                }
                if (command == u"backup"_s)
                    return backup(home, rest);
                if (command == u"restore"_s)
                    return restore(home, rest);
                if (command == u"compact"_s)
                    return compact(home, rest);
                if (command == u"check"_s)
                    return check(home, rest);
                if (command == u"migrate"_s)
                    return migrate(home, rest);
                return note(home, rest);
            }
        } else if (command == u"import"_s) {
            params << a;
        } else {
            err() << u"shdctl: unknown argument %1\n"_s.arg(a) << QString::fromLatin1(kUsage);
            return 2;
        }
    }
    if (command == u"init"_s)
        return init(home);
    if (command == u"import"_s)
        return runImport(home, params);
    if (command == u"template"_s)
        return templateCommand(home, rest);
    err() << QString::fromLatin1(kUsage);
    return 2;
}
