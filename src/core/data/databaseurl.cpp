#include "databaseurl.h"

#include "home.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QObject>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace shd {

bool DatabaseUrl::isServer(const QString &target)
{
    return target.startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
           || target.startsWith(u"postgres://"_s, Qt::CaseInsensitive);
}

bool DatabaseUrl::parse(const QString &text, DatabaseUrl *url, QString *error)
{
    // Stores the reason only when the caller asked for one and always answers false, so each check
    // below returns through it.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isServer(text))
        return fail(QObject::tr("数据库地址应为 postgresql://用户[:密码]@主机[:端口]/数据库"));
    const QUrl u(text, QUrl::StrictMode);
    if (!u.isValid())
        return fail(QObject::tr("数据库地址无法识别: %1").arg(u.errorString()));
    DatabaseUrl r;
    r.user = u.userName(QUrl::FullyDecoded);
    r.password = u.password(QUrl::FullyDecoded);
    r.host = u.host(QUrl::FullyDecoded);
    // A URL without a port gets 5432.
    r.port = u.port(5432);
    r.databaseName = u.path(QUrl::FullyDecoded);
    if (r.databaseName.startsWith(u'/'))
        r.databaseName.remove(0, 1);
    const QUrlQuery query(u);
    // A ?host= item replaces the host part; this is how a socket folder such as /run/postgresql is
    // given.
    if (query.hasQueryItem(u"host"_s))
        r.host = query.queryItemValue(u"host"_s, QUrl::FullyDecoded);
    if (query.hasQueryItem(u"schema"_s))
        r.schema = query.queryItemValue(u"schema"_s, QUrl::FullyDecoded);
    if (r.databaseName.isEmpty() || r.databaseName.contains(u'/'))
        return fail(QObject::tr("数据库地址缺少数据库名: postgresql://用户@主机/数据库"));
    if (r.port <= 0 || r.port > 65535)
        return fail(QObject::tr("数据库地址的端口不对"));
    // A schema must start with a letter or underscore and hold only letters, digits and
    // underscores; an empty one is not checked.
    static const QRegularExpression plainName(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!r.schema.isEmpty() && !plainName.match(r.schema).hasMatch())
        return fail(QObject::tr("模式名只能由字母、数字和下划线组成: %1").arg(r.schema));
    *url = r;
    // *url is written only here, so a failed parse leaves the caller's struct as it was.
    return true;
}

QString DatabaseUrl::resolve(const QString &commandLine, const QString &home)
{
    // The first non-empty source wins, so an empty --database falls through to the environment.
    if (!commandLine.isEmpty())
        return commandLine;
    const QString env = qEnvironmentVariable("SHD_DATABASE");
    if (!env.isEmpty())
        return env;
    const QString ini = QDir(home).filePath(u"shd.ini"_s);
    if (QFile::exists(ini)) {
        const QSettings settings(ini, QSettings::IniFormat);
        const QString fromIni = settings.value(u"Database/Url"_s).toString().trimmed();
        if (!fromIni.isEmpty())
            return fromIni;
    }
    return Home::databasePath(home);
}

QString DatabaseUrl::display() const
{
    QString s = u"postgresql://"_s;
    if (!user.isEmpty())
        s += user + u'@';
    // A host that starts with '/' is a socket folder. It goes into ?host= rather than the
    // authority, which parse reads back as the same host.
    const bool socket = host.startsWith(u'/');
    if (!socket)
        s += host;
    // The default port is left out, so a parsed URL without a port is shown without one.
    if (port != 5432)
        s += u':' + QString::number(port);
    s += u'/' + databaseName;
    QStringList query;
    if (socket)
        query << u"host="_s + host;
    if (!schema.isEmpty())
        query << u"schema="_s + schema;
    if (!query.isEmpty())
        s += u'?' + query.join(u'&');
    return s;
}

QString DatabaseUrl::withPassword(const QString &url, const QString &password)
{
    // The password is given decoded and the result is fully encoded, so an @ or : in the password
    // is percent-encoded.
    QUrl u(url, QUrl::StrictMode);
    u.setPassword(password, QUrl::DecodedMode);
    return u.toString(QUrl::FullyEncoded);
}

QString DatabaseUrl::displayTarget(const QString &target)
{
    if (!isServer(target))
        return QDir::toNativeSeparators(target);
    DatabaseUrl url;
    if (parse(target, &url, nullptr))
        return url.display();
    // Not readable as a URL: show no part that could be a password.
    const qsizetype at = target.lastIndexOf(u'@');
    return at < 0 ? target : u"postgresql://…"_s + target.mid(at);
}

} // namespace shd
