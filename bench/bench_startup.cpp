// Start-up of the desktop program: from exec to its sign-in dialog mapped on the screen, against
// a bare Qt program showing one dialog with two line edits (goal: time and peak memory within 1.2
// times the bare program's). Both run under their own Xvfb; an X client watches the root window
// for the map of a top-level window whose _NET_WM_PID is the started process. The two programs
// alternate, each started 21 times (medians).
// Run by hand: build/bin/bench_startup [runs, default 21]
#include "benchsupport.h"

#include "data/home.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Launch
{
    double ms = -1;   ///< exec to the dialog mapped; negative when it never showed
    double peakMb = 0; ///< the process's peak resident memory at that moment
};

/// Starts Xvfb on a free display; answers its number and pid (display -1 on failure).
int startXvfb(pid_t *pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = 0;
    for (ssize_t r; n < ssize_t(sizeof buf - 1) && (r = read(fds[0], buf + n, sizeof buf - 1 - n)) > 0;) {
        n += r;
        if (std::memchr(buf, '\n', size_t(n)))
            break;
    }
    close(fds[0]);
    return n > 0 ? std::atoi(buf) : -1;
}

double peakResidentMb(pid_t pid)
{
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

class Watcher
{
public:
    explicit Watcher(const QByteArray &display)
    {
        m_c = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        auto *reply = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        m_pidAtom = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        xcb_flush(m_c);
    }
    ~Watcher()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_c && !xcb_connection_has_error(m_c) && m_pidAtom != XCB_ATOM_NONE; }

    /// Starts argv with env and waits (at most 10 s) for one of its top-level windows to be mapped.
    Launch run(const std::vector<std::string> &argv, const std::vector<std::string> &env)
    {
        drain();
        std::vector<char *> a, e;
        for (const std::string &s : argv)
            a.push_back(const_cast<char *>(s.c_str()));
        a.push_back(nullptr);
        for (const std::string &s : env)
            e.push_back(const_cast<char *>(s.c_str()));
        e.push_back(nullptr);
        Launch result;
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execve(a[0], a.data(), e.data());
            _exit(127);
        }
        const int fd = xcb_get_file_descriptor(m_c);
        while (result.ms < 0) {
            xcb_generic_event_t *ev = xcb_poll_for_event(m_c);
            if (!ev) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 10000) <= 0)
                    break;
                continue;
            }
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(ev);
                if (windowPid(map->window) == pid) {
                    result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    result.peakMb = peakResidentMb(pid);
                }
            }
            free(ev);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return result;
    }

private:
    pid_t windowPid(xcb_window_t w)
    {
        auto *r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (r && xcb_get_property_value_length(r) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(r)));
        free(r);
        return pid;
    }
    void drain()
    {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(m_c))
            free(ev);
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const QString bin = QCoreApplication::applicationDirPath();

    // A home with its database made beforehand: creating it is not the start-up measured.
    QTemporaryDir home;
    QString error;
    if (!shd::Home::ensure(home.path(), &error)) {
        std::fprintf(stderr, "home: %s\n", qPrintable(error));
        return 1;
    }

    pid_t xvfb = 0;
    const int display = startXvfb(&xvfb);
    if (display < 0) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    const QByteArray displayName = ":" + QByteArray::number(display);
    int rc = 0;
    {
        Watcher watcher(displayName);
        if (!watcher.ok()) {
            std::fprintf(stderr, "cannot watch display %s\n", displayName.constData());
            rc = 1;
        } else {
            // The same environment for both: the display, the platform, a language and nothing else.
            const std::vector<std::string> env = {"DISPLAY=" + displayName.toStdString(), "QT_QPA_PLATFORM=xcb",
                                                  "LC_ALL=C.UTF-8", "HOME=" + home.path().toStdString(),
                                                  "XDG_RUNTIME_DIR=" + home.path().toStdString(),
                                                  "PATH=/usr/bin:/bin"};
            const std::vector<std::string> ours = {(bin + u"/shd"_s).toStdString(), "--home", home.path().toStdString()};
            const std::vector<std::string> bare = {(bin + u"/startup_baseline"_s).toStdString()};
            // One start of each first, not counted: the files in the page cache for both.
            watcher.run(ours, env);
            watcher.run(bare, env);
            QList<double> oursMs, bareMs, oursMb, bareMb;
            for (int i = 0; i < runs && rc == 0; ++i) {
                for (int k = 0; k < 2; ++k) {
                    const bool oursNow = (i + k) % 2 == 0;
                    const Launch l = watcher.run(oursNow ? ours : bare, env);
                    if (l.ms < 0) {
                        std::fprintf(stderr, "%s: no window mapped\n", oursNow ? "shd" : "startup_baseline");
                        rc = 1;
                        break;
                    }
                    (oursNow ? oursMs : bareMs) << l.ms;
                    (oursNow ? oursMb : bareMb) << l.peakMb;
                }
            }
            if (rc == 0) {
                bench::out() << "start-up to the sign-in dialog mapped, median of " << runs << " alternating runs\n";
                const bool within = bench::report(u"exec to the dialog mapped"_s, bench::median(oursMs), bench::median(bareMs), 1.2)
                                    & bench::report(u"peak resident memory"_s, bench::median(oursMb), bench::median(bareMb), 1.2, "MB");
                bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
            }
        }
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return rc;
}
