#include "serverbackup.h"

#include "data/connectionpause.h"
#include "data/database.h"
#include "data/databaseurl.h"
#include "data/sqldialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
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

QString ServerBackup::schemaName() const
{
    QSqlQuery q(m_db->connection());
    if (q.exec(u"select current_schema()"_s) && q.next())
        return q.value(0).toString();
    return {};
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
    if (withConnection) {
        DatabaseUrl url;
        QString error;
        if (!DatabaseUrl::parse(m_url, &url, &error)) {
            r.error = error;
            return r;
        }
        // Where and as whom on the command line; the password only in the child's environment.
        QStringList conninfo;
        if (!url.host.isEmpty())
            conninfo << u"host="_s + conninfoValue(url.host);
        conninfo << u"port="_s + QString::number(url.port);
        if (!url.user.isEmpty())
            conninfo << u"user="_s + conninfoValue(url.user);
        conninfo << u"dbname="_s + conninfoValue(url.databaseName);
        args << u"--dbname="_s + conninfo.join(u' ');
        if (!url.password.isEmpty())
            env.insert(u"PGPASSWORD"_s, url.password);
        if (!env.contains(u"PGCONNECT_TIMEOUT"_s))
            env.insert(u"PGCONNECT_TIMEOUT"_s, u"15"_s);
    }
    // Another workstation's long transaction makes a restore give up after a minute (and change
    // nothing) rather than wait without end.
    if (tool == u"pg_restore"_s && withConnection)
        env.insert(u"PGOPTIONS"_s, u"-c lock_timeout=60000"_s);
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

DatabaseBackup::Result ServerBackup::backupTo(const QString &folder, const QDateTime &when,
                                              const DatabaseBackup::Progress &progress, const QString &tag)
{
    DatabaseBackup::Result r;
    if (!m_db || !m_db->isOpen() || !m_db->isServer()) {
        r.error = QObject::tr("数据库未打开");
        return r;
    }
    const QString dirPath = folder.trimmed();
    QDir dir(dirPath);
    if (dirPath.isEmpty() || !dir.mkpath(u"."_s)) {
        r.error = QObject::tr("无法创建文件夹 %1").arg(serverNativePath(dirPath));
        return r;
    }
    // The first free name whose .part can be created exclusively: two backups never share a file.
    QString partPath;
    for (int n = 1; n < 10000 && partPath.isEmpty(); ++n) {
        const QString candidate = dir.absoluteFilePath(DatabaseBackup::fileName(when, tag, n));
        if (QFileInfo::exists(candidate) || QFileInfo::exists(candidate + u".part"_s))
            continue;
        QFile part(candidate + u".part"_s);
        if (part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            partPath = part.fileName();
        } else if (!QFileInfo::exists(part.fileName())) {
            r.error = QObject::tr("无法写入 %1: %2").arg(serverNativePath(part.fileName()), part.errorString());
            return r;
        }
    }
    if (partPath.isEmpty()) {
        r.error = QObject::tr("备份文件名已用完");
        return r;
    }
    QStringList args{u"--format=custom"_s, u"--file="_s + partPath};
    DatabaseUrl url;
    QString parseError;
    if (DatabaseUrl::parse(m_url, &url, &parseError) && !url.schema.isEmpty())
        args << u"--schema="_s + literalPattern(url.schema);
    const Run run = runTool(u"pg_dump"_s, args, progress);
    if (!run.ok) {
        QFile::remove(partPath);
        r.error = run.error;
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
    QStringList otherSchemas;
    const QStringList entries = QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : entries) {
        if (line.startsWith(u';'))
            continue;
        // "215; 1259 16390 TABLE schema name owner"
        const QStringList t = line.section(u"; "_s, 1).split(u' ', Qt::SkipEmptyParts);
        if (t.size() < 5 || t.at(2) != u"TABLE"_s)
            continue;
        if (t.size() >= 7 && t.at(3) == u"DATA"_s) // "… TABLE DATA schema name owner": its rows
            continue;
        if (t.at(3) != schema && !otherSchemas.contains(t.at(3)))
            otherSchemas << t.at(3);
        if (t.at(4) == u"schema_version"_s)
            hasVersion = true;
    }
    if (!hasVersion)
        return refuse(QObject::tr("不是送货单数据库"));
    if (!otherSchemas.isEmpty())
        return refuse(QObject::tr("备份属于另一个模式 (%1)，当前数据库的模式是 %2").arg(otherSchemas.join(u", "_s), schema));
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

    // 3. The restore, in one transaction: it replaces every table or none. The windows' data is
    //    closed meanwhile and opened again from what is there afterwards.
    ConnectionPause pause(*m_db);
    if (!pause.pause(&r.error))
        return r;
    const Run restored = runTool(u"pg_restore"_s,
                                 {u"--single-transaction"_s, u"--clean"_s, u"--if-exists"_s, u"--no-owner"_s,
                                  u"--no-acl"_s, file},
                                 progress);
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
