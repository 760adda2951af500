#include "serverbackup.h"

#include "data/connectionpause.h"
#include "data/databasefilelock.h"
#include "data/database.h"
#include "data/databaseurl.h"
#include "data/schemacheck.h"
#include "data/schemascripts.h"
#include "data/sqldialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

QString serverNativePath(const QString &p)
{
    return QDir::toNativeSeparators(p);
}

/// A value of a libpq connection string: quoted, with quotes and backslashes escaped.
QString conninfoValue(const QString &v)
{
    QString s = v;
    s.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s);
    return u"'"_s + s + u"'"_s;
}

/// A name as a pg_dump/pg_restore pattern matches it literally.
QString literalPattern(const QString &name)
{
    return u"\""_s + QString(name).replace(u'"', u"\"\""_s) + u"\""_s;
}

/// An identifier from the catalogue, quoted for a statement.
QString quotedName(const QString &name)
{
    return u"\""_s + QString(name).replace(u'"', u"\"\""_s) + u"\""_s;
}

/// A text as an SQL string literal.
QString serverLiteral(const QString &text)
{
    return u"'"_s + QString(text).replace(u'\'', u"''"_s) + u"'"_s;
}

/// A statement that fails when anything outside schema depends on something in it (a view,
/// a foreign key, a column of its types, a function taking them, an extension living in it):
/// dropping the schema with CASCADE would take those along, and they are not ours to drop.
/// The schema's tables are locked first, so that nothing comes to depend on them meanwhile.
/// An object is taken as living where its table lives (rules, triggers, defaults, policies,
/// constraints, toast tables) or in its own schema; one with none counts as outside.
QString outsideDependentsGuard(const QString &schema)
{
    const QString name = serverLiteral(schema);
    return uR"(do $shd$
declare
  ours oid := (select oid from pg_namespace where nspname = %1);
  outside text;
  rel regclass;
begin
  -- The schema's tables held first: nothing new comes to depend on them until the end.
  for rel in select c.oid::regclass from pg_class c
             where c.relnamespace = ours and c.relkind in ('r', 'p', 'v', 'm', 'f') loop
    execute format('lock table %s in access exclusive mode', rel);
  end loop;
  with inside(classid, objid) as (
    select 'pg_namespace'::regclass::oid, ours
    union all select 'pg_class'::regclass::oid, oid from pg_class where relnamespace = ours
    union all select 'pg_type'::regclass::oid, oid from pg_type where typnamespace = ours
    union all select 'pg_proc'::regclass::oid, oid from pg_proc where pronamespace = ours
    union all select 'pg_constraint'::regclass::oid, oid from pg_constraint where connamespace = ours
    union all select 'pg_collation'::regclass::oid, oid from pg_collation where collnamespace = ours
    union all select 'pg_operator'::regclass::oid, oid from pg_operator where oprnamespace = ours
    union all select 'pg_conversion'::regclass::oid, oid from pg_conversion where connamespace = ours
    union all select 'pg_opclass'::regclass::oid, oid from pg_opclass where opcnamespace = ours
    union all select 'pg_opfamily'::regclass::oid, oid from pg_opfamily where opfnamespace = ours
    union all select 'pg_statistic_ext'::regclass::oid, oid from pg_statistic_ext where stxnamespace = ours
    union all select 'pg_ts_config'::regclass::oid, oid from pg_ts_config where cfgnamespace = ours
    union all select 'pg_ts_dict'::regclass::oid, oid from pg_ts_dict where dictnamespace = ours
    union all select 'pg_ts_parser'::regclass::oid, oid from pg_ts_parser where prsnamespace = ours
    union all select 'pg_ts_template'::regclass::oid, oid from pg_ts_template where tmplnamespace = ours
    union all select 'pg_rewrite'::regclass::oid, r.oid from pg_rewrite r join pg_class c on c.oid = r.ev_class
              where c.relnamespace = ours
    union all select 'pg_trigger'::regclass::oid, g.oid from pg_trigger g join pg_class c on c.oid = g.tgrelid
              where c.relnamespace = ours
    union all select 'pg_attrdef'::regclass::oid, a.oid from pg_attrdef a join pg_class c on c.oid = a.adrelid
              where c.relnamespace = ours
  )
  select string_agg(distinct pg_describe_object(d.classid, d.objid, d.objsubid), ', ') into outside
  from pg_depend d
  join inside i on i.classid = d.refclassid and i.objid = d.refobjid
  where coalesce(
          case d.classid
            when 'pg_class'::regclass then
              (select coalesce((select o.relnamespace from pg_class o where o.reltoastrelid = c.oid), c.relnamespace)
               from pg_class c where c.oid = d.objid)
            when 'pg_rewrite'::regclass then
              (select c.relnamespace from pg_rewrite r join pg_class c on c.oid = r.ev_class where r.oid = d.objid)
            when 'pg_trigger'::regclass then
              (select c.relnamespace from pg_trigger g join pg_class c on c.oid = g.tgrelid where g.oid = d.objid)
            when 'pg_attrdef'::regclass then
              (select c.relnamespace from pg_attrdef a join pg_class c on c.oid = a.adrelid where a.oid = d.objid)
            when 'pg_policy'::regclass then
              (select c.relnamespace from pg_policy p join pg_class c on c.oid = p.polrelid where p.oid = d.objid)
            when 'pg_constraint'::regclass then
              (select coalesce(c.relnamespace, k.connamespace)
               from pg_constraint k left join pg_class c on c.oid = k.conrelid where k.oid = d.objid)
          end,
          (select n.oid from pg_namespace n where n.nspname = (pg_identify_object(d.classid, d.objid, 0)).schema))
        is distinct from ours;
  if outside is not null then
    raise exception '%2', %1, outside;
  end if;
end
$shd$;
)"_s.arg(name, QObject::tr("模式 % 之外的对象依赖其中的表或类型 (%)，恢复会把它们一起删除，已停止").replace(u'\'', u"''"_s));
}

/// The tables and views this program's schema scripts create on a server (lower case, as the
/// server keeps a name written without quotes).
struct ServerObjects
{
    QStringList tables;
    QStringList views;
};
ServerObjects serverSchemaObjects()
{
    ServerObjects found;
    static const QRegularExpression created(
        uR"(\bcreate\s+(?:or\s+replace\s+)?(table|view)\s+(?:if\s+not\s+exists\s+)?([a-z_][a-z0-9_]*))"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression renamed(uR"(\balter\s+table\s+[a-z_][a-z0-9_]*\s+rename\s+to\s+([a-z_][a-z0-9_]*))"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    auto add = [](QStringList &list, const QString &name) {
        if (!list.contains(name))
            list << name;
    };
    for (int v = 1; v <= Database::latestSchemaVersion(); ++v) {
        const QString script = SchemaScripts::script(v, true);
        for (auto m = created.globalMatch(script); m.hasNext();) {
            const auto hit = m.next();
            add(hit.captured(1).toLower() == u"view"_s ? found.views : found.tables, hit.captured(2).toLower());
        }
        for (auto m = renamed.globalMatch(script); m.hasNext();)
            add(found.tables, m.next().captured(1).toLower());
    }
    add(found.tables, u"schema_version"_s);
    return found;
}

/// The names (lower case) of the program's own tables and views: what its schema scripts create
/// and what the newest schema holds.
QStringList ownObjectNames()
{
    const ServerObjects scripted = serverSchemaObjects();
    QStringList names = scripted.tables + scripted.views + SchemaCheck::expectedTables() + SchemaCheck::expectedViews();
    names.removeDuplicates();
    return names;
}

/// One entry of pg_restore's list: "<id>; <class> <oid> <kind> <schema> <name> [<more>] <owner>".
struct ListEntry
{
    QString kind;   // "TABLE", "TABLE DATA", "INDEX", "SEQUENCE SET" …
    QString schema; // "-" for objects outside schemas
    QString name;   // for constraints, defaults, triggers and rules: their table
};

bool parseListEntry(const QString &line, ListEntry *e)
{
    if (line.startsWith(u';'))
        return false;
    const QStringList t = line.section(u"; "_s, 1).split(u' ', Qt::SkipEmptyParts);
    if (t.size() < 5)
        return false;
    // The kinds of more than one word, longest first.
    static const QStringList multiWord{u"MATERIALIZED VIEW DATA"_s, u"SEQUENCE OWNED BY"_s, u"MATERIALIZED VIEW"_s,
                                       u"TABLE DATA"_s,           u"FK CONSTRAINT"_s,     u"SEQUENCE SET"_s,
                                       u"CHECK CONSTRAINT"_s,     u"DEFAULT ACL"_s,       u"INDEX ATTACH"_s,
                                       u"TABLE ATTACH"_s,         u"EVENT TRIGGER"_s,     u"FOREIGN TABLE"_s,
                                       u"ROW SECURITY"_s,         u"LARGE OBJECT"_s};
    const QStringList rest = t.mid(2);
    const QString joined = rest.join(u' ');
    qsizetype words = 1;
    for (const QString &k : multiWord) {
        if (joined.startsWith(k + u' ')) {
            words = k.count(u' ') + 1;
            break;
        }
    }
    if (rest.size() < words + 2)
        return false;
    e->kind = rest.mid(0, words).join(u' ');
    e->schema = rest.at(words);
    e->name = rest.at(words + 1);
    return true;
}

/// The entries of an archive's list that are the program's own objects in schema: its tables
/// and views with their rows, keys, defaults, constraints and triggers, its indexes, the
/// sequences that number its tables, and its domains. Nothing of other schemas or programs,
/// and never the schema itself.
QStringList ownEntries(const QStringList &entries, const QString &schema, const QStringList &extraIndexes)
{
    const QStringList own = ownObjectNames();
    QStringList indexes = SchemaCheck::expectedIndexes() + extraIndexes;
    static const QStringList ofTable{u"TABLE"_s,   u"VIEW"_s,       u"TABLE DATA"_s,  u"DEFAULT"_s,
                                     u"CONSTRAINT"_s, u"FK CONSTRAINT"_s, u"CHECK CONSTRAINT"_s, u"TRIGGER"_s,
                                     u"RULE"_s,    u"POLICY"_s,     u"ROW SECURITY"_s};
    static const QStringList sequence{u"SEQUENCE"_s, u"SEQUENCE SET"_s, u"SEQUENCE OWNED BY"_s};
    QStringList kept;
    for (const QString &line : entries) {
        ListEntry e;
        if (!parseListEntry(line, &e) || e.schema != schema)
            continue;
        const QString name = e.name.toLower();
        bool mine = false;
        if (ofTable.contains(e.kind))
            mine = own.contains(name);
        else if (e.kind == u"INDEX"_s)
            mine = indexes.contains(name, Qt::CaseInsensitive);
        else if (sequence.contains(e.kind))
            mine = std::any_of(own.cbegin(), own.cend(), [&](const QString &t) { return name.startsWith(t + u'_'); });
        else if (e.kind == u"DOMAIN"_s)
            mine = name.startsWith(u"shd_"_s);
        if (mine)
            kept << line;
    }
    return kept;
}

/// The last lines of a tool's error output, as its own message.
QString toolMessage(const QByteArray &err)
{
    QStringList lines = QString::fromLocal8Bit(err).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > 6)
        lines = lines.mid(lines.size() - 6);
    return lines.join(u"\n"_s).trimmed();
}

} // namespace

ServerBackup::ServerBackup(Database *db)
    : m_db(db)
    , m_url(db ? db->serverUrl() : QString())
{
}

ServerBackup::FileKind ServerBackup::kindOf(const QString &file)
{
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        return FileKind::Missing;
    const QByteArray head = f.read(16);
    if (head == QByteArrayView("SQLite format 3\0", 16))
        return FileKind::Embedded;
    if (head.startsWith("PGDMP"))
        return FileKind::ServerDump;
    return FileKind::Other;
}

QString ServerBackup::toolPath(const QString &name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    // Debian keeps each server version's tools in a folder of its own; the newest reads the
    // archives of every older server.
    const QDir versions(u"/usr/lib/postgresql"_s);
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString &v : std::as_const(found)) {
        const QString candidate = versions.filePath(v + u"/bin/"_s + name);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

QStringList ServerBackup::ownObjectsPresent() const
{
    const QStringList own = ownObjectNames();
    QStringList present;
    QSqlQuery q(m_db->connection());
    if (q.exec(u"select table_name from information_schema.tables where table_schema = current_schema() order by 1"_s)) {
        while (q.next()) {
            if (own.contains(q.value(0).toString().toLower()))
                present << q.value(0).toString();
        }
    }
    return present;
}

QStringList ServerBackup::ownIndexesPresent() const
{
    const QStringList own = ownObjectNames();
    QStringList present;
    QSqlQuery q(m_db->connection());
    if (q.exec(u"select tablename, indexname from pg_indexes where schemaname = current_schema()"_s)) {
        while (q.next()) {
            if (own.contains(q.value(0).toString().toLower()))
                present << q.value(1).toString().toLower();
        }
    }
    return present;
}

QString ServerBackup::schemaName() const
{
    QSqlQuery q(m_db->connection());
    if (q.exec(u"select current_schema()"_s) && q.next())
        return q.value(0).toString();
    return {};
}

bool ServerBackup::connectionFor(QStringList *args, QProcessEnvironment *env, QString *error) const
{
    DatabaseUrl url;
    if (!DatabaseUrl::parse(m_url, &url, error))
        return false;
    // Where and as whom on the command line; the password only in the child's environment.
    QStringList conninfo;
    if (!url.host.isEmpty())
        conninfo << u"host="_s + conninfoValue(url.host);
    conninfo << u"port="_s + QString::number(url.port);
    if (!url.user.isEmpty())
        conninfo << u"user="_s + conninfoValue(url.user);
    conninfo << u"dbname="_s + conninfoValue(url.databaseName);
    *args << u"--dbname="_s + conninfo.join(u' ');
    if (!url.password.isEmpty())
        env->insert(u"PGPASSWORD"_s, url.password);
    if (!env->contains(u"PGCONNECT_TIMEOUT"_s))
        env->insert(u"PGCONNECT_TIMEOUT"_s, u"15"_s);
    return true;
}

ServerBackup::Run ServerBackup::runTool(const QString &tool, QStringList args,
                                        const DatabaseBackup::Progress &progress, bool withConnection) const
{
    Run r;
    const QString program = toolPath(tool);
    if (program.isEmpty()) {
        r.error = QObject::tr("找不到 %1，请安装 PostgreSQL 客户端程序 (postgresql-client)").arg(tool);
        return r;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (withConnection && !connectionFor(&args, &env, &r.error))
        return r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(30000)) {
        r.error = QObject::tr("无法运行 %1: %2").arg(program, p.errorString());
        return r;
    }
    QByteArray err;
    while (!p.waitForFinished(100)) {
        if (p.state() == QProcess::NotRunning)
            break;
        r.out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        if (progress && !progress(0, 0)) {
            p.kill();
            p.waitForFinished(30000);
            r.cancelled = true;
            r.error = QObject::tr("已取消");
            return r;
        }
    }
    r.out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.error = toolMessage(err);
        if (r.error.isEmpty())
            r.error = QObject::tr("%1 运行失败 (%2)").arg(tool, p.errorString());
        return r;
    }
    r.ok = true;
    return r;
}

ServerBackup::Run ServerBackup::restoreThroughPsql(const QString &file, const QStringList &restoreArgs,
                                                   const QString &first, const DatabaseBackup::Progress &progress) const
{
    Run r;
    const QString restoreProgram = toolPath(u"pg_restore"_s);
    if (restoreProgram.isEmpty()) {
        r.error = QObject::tr("找不到 %1，请安装 PostgreSQL 客户端程序 (postgresql-client)").arg(u"pg_restore"_s);
        return r;
    }
    // psql of the same installation reads what that pg_restore writes.
    const QString sibling = QFileInfo(restoreProgram).dir().filePath(u"psql"_s);
    const QString psqlProgram = QFileInfo(sibling).isExecutable() ? sibling : toolPath(u"psql"_s);
    if (psqlProgram.isEmpty()) {
        r.error = QObject::tr("找不到 %1，请安装 PostgreSQL 客户端程序 (postgresql-client)").arg(u"psql"_s);
        return r;
    }
    QTemporaryDir messages;
    if (!messages.isValid()) {
        r.error = messages.errorString();
        return r;
    }
    // The transaction is opened and committed by what is written to psql, not by
    // --single-transaction: psql commits that one when its input ends, and its input also ends
    // when this program is killed half-way through the archive. Input that ends without our
    // COMMIT leaves the transaction open, and the server rolls it back when psql goes.
    QStringList psqlArgs{u"--no-psqlrc"_s, u"--quiet"_s, u"--set=ON_ERROR_STOP=1"_s, u"--file=-"_s};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!connectionFor(&psqlArgs, &env, &r.error))
        return r;
    // Another workstation's long transaction makes the restore give up after a minute (and
    // change nothing) rather than wait without end. The archive's own settings come later: the
    // first statements, which take the locks on the schema, wait at most that long.
    env.insert(u"PGOPTIONS"_s, u"-c lock_timeout=60000 -c client_min_messages=warning"_s);

    QProcess psql;
    psql.setProcessEnvironment(env);
    psql.setStandardOutputFile(QProcess::nullDevice());
    psql.setStandardErrorFile(messages.filePath(u"psql.err"_s));
    psql.start(psqlProgram, psqlArgs);
    if (!psql.waitForStarted(30000)) {
        r.error = QObject::tr("无法运行 %1: %2").arg(psqlProgram, psql.errorString());
        return r;
    }
    psql.write("BEGIN;\n" + first.toUtf8() + '\n');
    QProcess sql; // the archive as statements; it reads the file only
    sql.setReadChannel(QProcess::StandardOutput);
    sql.setStandardErrorFile(messages.filePath(u"pg_restore.err"_s));
    sql.start(restoreProgram, restoreArgs + QStringList{u"--file=-"_s, file});
    // psql killed, or its input ended before the COMMIT: the server rolls everything back.
    auto rollBack = [&]() {
        psql.kill();
        psql.waitForFinished(30000);
        sql.kill();
        sql.waitForFinished(30000);
    };
    auto messageOf = [&](const QString &name) {
        QFile f(messages.filePath(name));
        return f.open(QIODevice::ReadOnly) ? toolMessage(f.readAll()) : QString();
    };
    if (!sql.waitForStarted(30000)) {
        rollBack();
        r.error = QObject::tr("无法运行 %1: %2").arg(restoreProgram, sql.errorString());
        return r;
    }
    bool cancelled = false;
    bool psqlEnded = false;
    for (;;) {
        if (progress && !progress(0, 0)) {
            cancelled = true;
            break;
        }
        if (sql.bytesAvailable() == 0 && sql.state() != QProcess::NotRunning)
            sql.waitForReadyRead(100);
        const QByteArray chunk = sql.read(1 << 20);
        if (chunk.isEmpty()) {
            if (sql.state() == QProcess::NotRunning && sql.bytesAvailable() == 0)
                break;
            continue;
        }
        psql.write(chunk);
        while (psql.bytesToWrite() > 0 && !cancelled) {
            if (!psql.waitForBytesWritten(100) && psql.state() == QProcess::NotRunning)
                break;
            cancelled = progress && !progress(0, 0);
        }
        if (psql.state() == QProcess::NotRunning) {
            psqlEnded = true;
            break;
        }
        if (cancelled)
            break;
    }
    if (cancelled) {
        rollBack();
        r.cancelled = true;
        r.error = QObject::tr("已取消");
        return r;
    }
    if (psqlEnded) { // an error stopped it: its transaction is rolled back
        rollBack();
        r.error = messageOf(u"psql.err"_s);
        if (r.error.isEmpty())
            r.error = QObject::tr("%1 运行失败 (%2)").arg(u"psql"_s, psql.errorString());
        return r;
    }
    if (sql.exitStatus() != QProcess::NormalExit || sql.exitCode() != 0) {
        rollBack();
        r.error = messageOf(u"pg_restore.err"_s);
        if (r.error.isEmpty())
            r.error = QObject::tr("%1 运行失败 (%2)").arg(u"pg_restore"_s, sql.errorString());
        return r;
    }
    // All of it written: now the commit. From here on psql is not stopped, so the result says
    // truly whether the commit happened.
    psql.write("COMMIT;\n");
    psql.closeWriteChannel();
    while (!psql.waitForFinished(100) && psql.state() != QProcess::NotRunning) {
        if (progress)
            progress(0, 0);
    }
    if (psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        r.error = messageOf(u"psql.err"_s);
        if (r.error.isEmpty())
            r.error = QObject::tr("%1 运行失败 (%2)").arg(u"psql"_s, psql.errorString());
        return r;
    }
    r.ok = true;
    return r;
}

DatabaseBackup::Result ServerBackup::backupTo(const QString &folder, const QDateTime &when,
                                              const DatabaseBackup::Progress &progress, const QString &tag)
{
    DatabaseBackup::Result r;
    if (!m_db || !m_db->isOpen() || !m_db->isServer()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    const QString dirPath = DatabaseBackup::folderIn(folder, m_db);
    QDir dir(dirPath);
    if (dirPath.isEmpty() || !dir.mkpath(u"."_s)) {
        r.error = QObject::tr("无法创建文件夹 %1").arg(serverNativePath(dirPath));
        return r;
    }
    // The first free name whose .part can be created exclusively: two backups never share a file.
    // What earlier runs left unfinished in the folder goes first.
    r.leftoversRemoved = LeftoverFiles::removeInBackupFolder(dir.absolutePath());
    QFile held;
    const QString partPath = DatabaseBackup::reservePart(dir, when, tag, &held, &r.error);
    if (partPath.isEmpty())
        return r;
    QStringList args{u"--format=custom"_s, u"--file="_s + partPath};
    DatabaseUrl url;
    QString parseError;
    if (DatabaseUrl::parse(m_url, &url, &parseError) && !url.schema.isEmpty()) {
        // A schema the URL names is the program's whole.
        args << u"--schema="_s + literalPattern(url.schema);
    } else {
        // The server's default schema may hold other programs' tables, and the database other
        // schemas: only the program's own tables and views are taken.
        const QString schema = schemaName();
        const QStringList own = ownObjectsPresent();
        if (own.isEmpty()) {
            QFile::remove(partPath);
            r.error = QObject::tr("%1 中没有送货单数据库的表").arg(schema);
            return r;
        }
        args << u"--schema="_s + literalPattern(schema);
        for (const QString &name : own)
            args << u"--table="_s + literalPattern(schema) + u'.' + literalPattern(name);
    }
    const Run run = runTool(u"pg_dump"_s, args, progress);
    if (!run.ok) {
        QFile::remove(partPath);
        r.error = run.error;
        r.cancelled = run.cancelled;
        return r;
    }
    // The archive read back whole, as a restore reads it, before it counts as a backup.
    const Run readBack = runTool(u"pg_restore"_s, {u"--file=/dev/null"_s, partPath}, progress, false);
    if (!readBack.ok) {
        QFile::remove(partPath);
        r.cancelled = readBack.cancelled;
        r.error = readBack.cancelled ? readBack.error : QObject::tr("备份文件读不回来 (%1)").arg(readBack.error);
        return r;
    }
    {
        QFile written(partPath);
        if (!written.open(QIODevice::ReadWrite) || !written.flush() || ::fsync(written.handle()) != 0) {
            r.error = QObject::tr("无法写入 %1: %2").arg(serverNativePath(partPath), written.errorString());
            QFile::remove(partPath);
            return r;
        }
    }
    if (DatabaseBackup::publishPart(dir, partPath, when, tag, &r))
        return r;
    QFile::remove(partPath);
    if (r.error.isEmpty())
        r.error = QObject::tr("备份文件名已用完");
    return r;
}

DatabaseRestore::Result ServerBackup::restore(const QString &fileArg, const QString &backupFolder,
                                              const DatabaseRestore::Progress &progress)
{
    DatabaseRestore::Result r;
    if (!m_db || !m_db->isOpen() || !m_db->isServer()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    const QString file = QFileInfo(fileArg.trimmed()).absoluteFilePath();
    auto refuse = [&r](const QString &why) {
        r.refused = true;
        r.error = why;
        return r;
    };
    switch (kindOf(file)) {
    case FileKind::Missing:
        return refuse(QObject::tr("找不到文件 %1").arg(serverNativePath(fileArg.trimmed())));
    case FileKind::Embedded:
        return refuse(QObject::tr("这是单机数据库的备份，不能恢复到服务器上的数据库"));
    case FileKind::ServerDump:
    case FileKind::Other:
        break;
    }

    // 1. The file: an archive pg_restore reads, of our tables, in the schema we work in, not
    //    newer than this program.
    const Run list = runTool(u"pg_restore"_s, {u"--list"_s, file}, {}, false);
    if (!list.ok)
        return refuse(QObject::tr("不是有效的数据库文件 (%1)").arg(list.error));
    const QString schema = schemaName();
    bool hasVersion = false;
    bool createsSchema = false;
    QStringList otherSchemas;
    QStringList archived; // the archive's tables and views
    const QStringList entries = QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : entries) {
        if (line.startsWith(u';'))
            continue;
        // "215; 1259 16390 TABLE schema name owner"
        const QStringList t = line.section(u"; "_s, 1).split(u' ', Qt::SkipEmptyParts);
        // "6; 2615 16385 SCHEMA - name owner"
        if (t.size() >= 5 && t.at(2) == u"SCHEMA"_s && t.at(3) == u"-"_s && t.at(4) == schema)
            createsSchema = true;
        if (t.size() >= 5 && t.at(2) == u"VIEW"_s && t.at(3) == schema)
            archived << t.at(4);
        if (t.size() < 5 || t.at(2) != u"TABLE"_s)
            continue;
        if (t.size() >= 7 && t.at(3) == u"DATA"_s) // "… TABLE DATA schema name owner": its rows
            continue;
        if (t.at(3) != schema && !otherSchemas.contains(t.at(3)))
            otherSchemas << t.at(3);
        if (t.at(4) == u"schema_version"_s)
            hasVersion = true;
        archived << t.at(4);
    }
    if (!hasVersion)
        return refuse(QObject::tr("不是送货单数据库"));
    DatabaseUrl url;
    QString urlError;
    if (!DatabaseUrl::parse(m_url, &url, &urlError)) {
        r.error = urlError;
        return r;
    }
    // In a schema of its own the archive must be of that schema alone. In the server's default
    // schema, an archive of the whole database (taken by an earlier version) is restored only
    // as far as it holds the program's own objects: other schemas and other programs' tables
    // are not touched.
    QTemporaryDir listDir;
    QString ownList;
    if (!url.schema.isEmpty()) {
        if (!otherSchemas.isEmpty())
            return refuse(QObject::tr("备份属于另一个模式 (%1)，当前数据库的模式是 %2").arg(otherSchemas.join(u", "_s), schema));
    } else {
        if (!listDir.isValid()) {
            r.error = listDir.errorString();
            return r;
        }
        ownList = listDir.filePath(u"own.list"_s);
        QFile f(ownList);
        if (!f.open(QIODevice::WriteOnly)) {
            r.error = f.errorString();
            return r;
        }
        f.write(ownEntries(entries, schema, ownIndexesPresent()).join(u'\n').toUtf8() + '\n');
        f.close();
    }
    // The whole archive read through (a cut-off file lists its contents but ends early).
    const Run whole = runTool(u"pg_restore"_s, {u"--file=/dev/null"_s, file}, progress, false);
    if (whole.cancelled) {
        r.error = whole.error;
        return r;
    }
    if (!whole.ok)
        return refuse(QObject::tr("数据库文件已损坏 (%1)").arg(whole.error));
    const Run versions = runTool(u"pg_restore"_s,
                                 {u"--data-only"_s, u"--table=schema_version"_s, u"--file=-"_s, file}, {}, false);
    if (!versions.ok)
        return refuse(QObject::tr("不是有效的数据库文件 (%1)").arg(versions.error));
    int newest = 0;
    bool inCopy = false;
    const QStringList dataLines = QString::fromUtf8(versions.out).split(u'\n');
    for (const QString &line : dataLines) {
        if (line.startsWith(u"COPY "_s)) {
            inCopy = true;
        } else if (line == u"\\."_s) {
            inCopy = false;
        } else if (inCopy) {
            newest = qMax(newest, line.section(u'\t', 0, 0).toInt());
        }
    }
    if (newest > Database::latestSchemaVersion()) {
        return refuse(QObject::tr("备份来自更新版本的程序 (数据库版本 %1，本程序 %2)")
                          .arg(newest)
                          .arg(Database::latestSchemaVersion()));
    }
    r.error = ConnectionPause::busyReason(*m_db);
    if (!r.error.isEmpty())
        return r;

    // 2. The database as it is now, kept as a backup that can itself be restored.
    const DatabaseBackup::Result before =
        backupTo(backupFolder, QDateTime::currentDateTime(), progress, u"beforeRestore"_s);
    if (!before.ok) {
        r.error = QObject::tr("无法备份当前数据库: %1").arg(before.error);
        return r;
    }
    r.previousBackup = before.filePath;

    // 3. The restore, in one transaction: the schema holds the archive's content afterwards, or
    //    nothing changed. A schema the URL names is ours whole: it is dropped with all it holds
    //    (also what a later program version added, which the archive does not know), unless
    //    something outside depends on it, and made again from the archive. The server's default
    //    schema may hold others' objects too: there the archive's own objects are replaced, and
    //    the tables and views of this program's schema that the archive lacks are dropped
    //    first (only when nothing else depends on them). Either way the program's migrations
    //    then bring an older archive up to date.
    QStringList restoreArgs{u"--no-owner"_s, u"--no-acl"_s};
    if (!ownList.isEmpty())
        restoreArgs << u"--use-list="_s + ownList;
    QString first;
    if (!url.schema.isEmpty()) {
        const QString quoted = quotedName(url.schema);
        first = outsideDependentsGuard(url.schema) + u"drop schema if exists "_s + quoted + u" cascade;\n"_s;
        if (!createsSchema)
            first += u"create schema "_s + quoted + u";\n"_s;
    } else {
        restoreArgs << u"--clean"_s << u"--if-exists"_s;
        const ServerObjects ours = serverSchemaObjects();
        auto missing = [&](const QStringList &names) {
            QStringList drop;
            for (const QString &n : names) {
                if (!archived.contains(n))
                    drop << quotedName(schema) + u'.' + quotedName(n);
            }
            return drop;
        };
        const QStringList views = missing(ours.views);
        const QStringList tables = missing(ours.tables);
        if (!views.isEmpty())
            first += u"drop view if exists "_s + views.join(u", "_s) + u";\n"_s;
        if (!tables.isEmpty())
            first += u"drop table if exists "_s + tables.join(u", "_s) + u";\n"_s;
    }
    //    The windows' data is closed meanwhile and opened again from what is there afterwards.
    ConnectionPause pause(*m_db);
    if (!pause.pause(&r.error))
        return r;
    const Run restored = restoreThroughPsql(file, restoreArgs, first, progress);
    QString reopenError;
    const bool reopened = pause.resume(&reopenError);
    if (!restored.ok) {
        r.error = restored.error;
        if (!reopened)
            r.error += u"\n"_s + reopenError;
        return r;
    }
    if (!reopened) {
        r.error = reopenError;
        return r;
    }
    // New rows are numbered above the restored keys.
    if (!SqlDialect::syncKeys(m_db->connection(), QString(), &r.error))
        return r;
    r.ok = true;
    r.error.clear();
    return r;
}

QStringList ServerBackup::check(QString *summary)
{
    if (!m_db || !m_db->isOpen())
        return {QObject::tr("数据库未打开")};
    const QSqlDatabase db = m_db->connection();
    QStringList problems;
    QSqlQuery q(db);
    if (!q.exec(u"select table_name from information_schema.tables "
                "where table_schema=current_schema() and table_type='BASE TABLE' order by 1"_s))
        return {q.lastError().text()};
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    if (!tables.contains(u"schema_version"_s))
        problems << QObject::tr("不是送货单数据库");
    // Every row of every table read (count(*) visits each page of the table).
    qint64 rows = 0;
    for (const QString &t : std::as_const(tables)) {
        QSqlQuery c(db);
        if (!c.exec(u"select count(*) from %1"_s.arg(quotedName(t))) || !c.next())
            problems << QObject::tr("表 %1 无法读取: %2").arg(t, c.lastError().databaseText());
        else
            rows += c.value(0).toLongLong();
    }
    // Each table's numbering continues above its highest key.
    int counters = 0;
    QSqlQuery k(db);
    if (!k.exec(u"select table_name, column_name from information_schema.columns "
                "where table_schema=current_schema() and is_identity='YES' order by 1"_s)) {
        problems << k.lastError().text();
    } else {
        while (k.next()) {
            const QString t = k.value(0).toString();
            const QString c = k.value(1).toString();
            QSqlQuery s(db);
            s.prepare(u"select pg_get_serial_sequence(?, ?)"_s);
            s.addBindValue(quotedName(t));
            s.addBindValue(c);
            if (!s.exec() || !s.next() || s.value(0).isNull())
                continue;
            // A name the catalogue gave, already quoted where it needs to be.
            const QString sequence = s.value(0).toString();
            QSqlQuery m(db);
            if (!m.exec(u"select (select max(%1) from %2), last_value, is_called from %3"_s.arg(
                    quotedName(c), quotedName(t), sequence))
                || !m.next()) {
                problems << QObject::tr("表 %1 的编号无法读取: %2").arg(t, m.lastError().databaseText());
                continue;
            }
            ++counters;
            const qint64 highest = m.value(0).toLongLong();
            const qint64 issued = m.value(2).toBool() ? m.value(1).toLongLong() : m.value(1).toLongLong() - 1;
            if (!m.value(0).isNull() && highest > issued)
                problems << QObject::tr("表 %1 的编号 (%2) 低于已有的最大编号 (%3)").arg(t).arg(issued).arg(highest);
        }
    }
    if (summary) {
        *summary = QObject::tr("服务器数据库 %1: 已完整读取 %2 个表 (共 %3 行)，检查了 %4 个表的编号")
                       .arg(m_db->displayName())
                       .arg(tables.size())
                       .arg(rows)
                       .arg(counters);
    }
    return problems;
}

bool ServerBackup::vacuum(QString *error)
{
    // The schema's own tables (other schemas of the same database are someone else's): free
    // space of deleted rows back to the tables, and fresh statistics for the planner. VACUUM
    // runs outside any transaction.
    QSqlQuery q(m_db->connection());
    if (!q.exec(u"select table_name from information_schema.tables "
                "where table_schema=current_schema() and table_type='BASE TABLE' order by 1"_s)) {
        *error = q.lastError().databaseText();
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << quotedName(q.value(0).toString());
    q.finish();
    if (!tables.isEmpty() && !q.exec(u"vacuum (analyze) "_s + tables.join(u", "_s))) {
        *error = q.lastError().databaseText();
        return false;
    }
    return true;
}

} // namespace shd
