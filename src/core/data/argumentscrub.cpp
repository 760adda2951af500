#include "argumentscrub.h"

#include <QObject>

#include <cstring>

namespace shd {

QByteArray ArgumentScrub::withoutPassword(const QByteArray &arg)
{
    const qsizetype scheme = arg.indexOf("://");
    if (scheme < 0)
        return arg;
    const qsizetype userStart = scheme + 3;
    // The user part ends at the last '@' (a password may hold one unencoded); the password
    // starts at the first ':' of the user part.
    const qsizetype at = arg.lastIndexOf('@');
    if (at <= userStart)
        return arg;
    const qsizetype colon = arg.indexOf(':', userStart);
    if (colon < 0 || colon > at)
        return arg;
    return arg.left(colon) + arg.mid(at);
}

QStringList ArgumentScrub::run(int argc, char **argv, bool *found)
{
    QStringList given;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        const QByteArray original(argv[i]);
        given.append(QString::fromLocal8Bit(original));
        if (i == 0)
            continue;
        const QByteArray clean = withoutPassword(original);
        if (clean.size() == original.size())
            continue;
        // Written over the argument's own bytes, the rest cleared: nothing of it stays readable.
        std::memcpy(argv[i], clean.constData(), size_t(clean.size()));
        std::memset(argv[i] + clean.size(), 0, size_t(original.size() - clean.size()));
        any = true;
    }
    if (found)
        *found = any;
    return given;
}

QString ArgumentScrub::warning()
{
    return QObject::tr("警告: 命令行中的数据库密码已从进程参数中去掉; 其他用户用 ps 可以看到命令行, "
                       "请改用 ~/.pgpass 或环境变量 PGPASSWORD 提供密码");
}

} // namespace shd
