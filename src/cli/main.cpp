// shdctl: the command-line companion of the desktop program.
#include "data/database.h"
#include "data/home.h"
#include "masterdata/masterdataimport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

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

const char *kUsage =
    "Usage: shdctl [--home DIR] <command>\n"
    "\n"
    "Commands:\n"
    "  init      create the delivered database and the folders DataBackup/, report/, web/\n"
    "            in the home folder; refuses when the folder already holds a database\n"
    "  import customers|products FILE.csv [--dry-run]\n"
    "            import customers or products from a UTF-8 CSV file whose header row names\n"
    "            the columns; every row is checked first and one bad row stores nothing\n"
    "            (exit 2); codes already stored are skipped, never overwritten\n"
    "  help      show this text\n"
    "\n"
    "Options:\n"
    "  --home DIR   the home folder (default: SHD_HOME, else the program's folder when it\n"
    "               holds Delivery.pmc, else the user's data folder)\n";

int init(const QString &homeArg)
{
    const QString home = shd::Home::resolve(homeArg);
    const QString db = shd::Home::databasePath(home);
    if (QFileInfo::exists(db)) {
        err() << u"shdctl: %1 already holds a database (%2); nothing was changed.\n"_s.arg(
            QDir::toNativeSeparators(home), QDir::toNativeSeparators(db));
        return 2;
    }
    QString error;
    bool created = false;
    if (!shd::Home::ensure(home, &error, &created)) {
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
    QString error;
    if (!shd::Home::ensure(home, &error)) {
        err() << u"shdctl: cannot open the database in %1: %2\n"_s.arg(QDir::toNativeSeparators(home), error);
        return 1;
    }
    shd::Database db;
    if (!db.open(shd::Home::databasePath(home), &error)) {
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"shd"_s);
    QCoreApplication::setOrganizationName(u"shd"_s);

    QStringList args = app.arguments().mid(1);
    QString home;
    QString command;
    QStringList params;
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
            out() << QString::fromLatin1(kUsage);
            return 0;
        } else if (command.isEmpty() && !a.startsWith(u'-')) {
            command = a;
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
    err() << QString::fromLatin1(kUsage);
    return 2;
}
