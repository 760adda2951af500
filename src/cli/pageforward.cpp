// In shdctl, the commands that lay out or read pages hand the process over to shdctl-pages, which
// is built with the report engine and the GUI libraries: the other commands start without loading
// any of them. The hand-over replaces the process (exec), so shdctl-pages's output and exit status
// are the command's own.
#include "cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace shd::cli {

namespace {

int handOver()
{
    out().flush();
    err().flush();
    const QString program = QCoreApplication::applicationDirPath() + u"/shdctl-pages"_s;
    const QByteArray path = QFile::encodeName(program);
    const auto failed = [&](int e) {
        err() << u"shdctl: cannot start %1: %2\n"_s.arg(QDir::toNativeSeparators(program),
                                                        QString::fromLocal8Bit(std::strerror(e)));
        err().flush();
        return int(Failed);
    };
    // The arguments as given go through a memory file that only the started program reads: its
    // command line carries them with a URL's password taken out, as this one's does now.
    const int fd = ::memfd_create("shdctl-arguments", 0);
    if (fd < 0)
        return failed(errno);
    QByteArray all;
    for (const QByteArray &a : keptArguments())
        all += a + '\0';
    for (qsizetype done = 0; done < all.size();) {
        const ssize_t n = ::write(fd, all.constData() + done, size_t(all.size() - done));
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            return failed(e);
        }
        done += n;
    }
    ::lseek(fd, 0, SEEK_SET);
    qputenv(kHandedOverArguments, QByteArray::number(fd));
    QList<QByteArray> args;
    for (const QString &a : QCoreApplication::arguments())
        args << QFile::encodeName(a);
    if (args.isEmpty())
        args << path;
    std::vector<char *> argv;
    argv.reserve(size_t(args.size()) + 1);
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.constData(), argv.data());
    const int e = errno;
    ::close(fd);
    qunsetenv(kHandedOverArguments);
    return failed(e);
}

} // namespace

int runReport(Context &, const QStringList &) { return handOver(); }
int runTemplate(Context &, const QStringList &) { return handOver(); }
int runNotePrint(Context &, CommandParser &) { return handOver(); }
int runNoteSignScan(Context &, CommandParser &, const QDate &) { return handOver(); }
QString reportHelp(const QString &) { return handOver(), QString(); }
QString templateHelp(const QString &) { return handOver(), QString(); }

} // namespace shd::cli
