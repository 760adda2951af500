/*
 * Writes a server password into the PostgreSQL password file, one line per
 * host:port:database:user:password. store() parses the connection URL and builds the escaped key.
 * It then reads any existing file, drops the lines that begin with that key and appends the new
 * line. The whole file is written atomically through QSaveFile with owner-only permissions.
 */
#include "pgpass.h"

#include "databaseurl.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace shd {

QString PgPass::path()
{
    const QString file = qEnvironmentVariable("PGPASSFILE");
    // A PGPASSFILE value is used as given.
    return file.isEmpty() ? QDir::home().filePath(u".pgpass"_s) : file;
}

QString PgPass::escaped(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == u'\\' || c == u':')
            out += u'\\';
        out += c;
    }
    return out;
}

bool PgPass::isPasswordRequest(const QString &error)
{
    return error.contains(u"no password supplied"_s, Qt::CaseInsensitive)
           || error.contains(u"password authentication failed"_s, Qt::CaseInsensitive);
}

bool PgPass::store(const QString &url, const QString &password, QString *error)
{
    DatabaseUrl u;
    if (!DatabaseUrl::parse(url, &u, error))
        return false;
    // libpq matches a socket folder under "localhost".
    const QString host = u.host.isEmpty() || u.host.startsWith(u'/') ? u"localhost"_s : u.host;
    const QString key = QStringList{escaped(host), QString::number(u.port), escaped(u.databaseName), escaped(u.user)}
                            .join(u':')
                        + u':';
    const QString file = path();
    QStringList lines;
    QFile old(file);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly)) {
            *error = QObject::tr("无法读取 %1: %2").arg(file, old.errorString());
            return false;
        }
        lines = QString::fromUtf8(old.readAll()).split(u'\n');
        old.close();
        // A final newline splits into an empty last element; dropping it keeps blank lines from
        // accumulating.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    // The line for this server replaces an older one; every other line is kept as it was.
    lines.removeIf([&](const QString &l) { return l.startsWith(key); });
    lines.append(key + escaped(password));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QObject::tr("无法写入 %1: %2").arg(file, out.errorString());
        return false;
    }
    // Only the owner may read it, before anything is written into it (libpq ignores a file
    // that others can read).
    if (::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0) {
        *error = QObject::tr("无法设置 %1 的权限").arg(file);
        out.cancelWriting();
        return false;
    }
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    // When commit() fails, the existing file is left unchanged.
    if (!out.commit()) {
        *error = QObject::tr("无法写入 %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

} // namespace shd
