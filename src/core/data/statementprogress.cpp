#include "statementprogress.h"

#include "database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace shd {

namespace {

// Engine steps between two looks at the clock: a fraction of a millisecond of work.
constexpr int kStepsBetweenLooks = 4000;

thread_local bool t_telling = false;
// The innermost StatementProgress of this thread; exec() looks for one watching its database.
thread_local StatementProgress *t_current = nullptr;

/// libpq's cancel calls, taken from the copy of libpq the server driver loaded: the program is
/// not linked to libpq, so that the embedded database's users never load it and its dozen
/// libraries.
struct PqCancelCalls
{
    PGcancel *(*getCancel)(PGconn *) = nullptr;
    int (*cancel)(PGcancel *, char *, int) = nullptr;
    void (*freeCancel)(PGcancel *) = nullptr;
    bool ok() const { return getCancel && cancel && freeCancel; }
};

const PqCancelCalls &pqCancelCalls()
{
    static const PqCancelCalls calls = [] {
        PqCancelCalls c;
        // The driver has loaded it already; RTLD_NOLOAD makes sure it is that very copy.
        void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return c;
        c.getCancel = reinterpret_cast<PGcancel *(*)(PGconn *)>(dlsym(lib, "PQgetCancel"));
        c.cancel = reinterpret_cast<int (*)(PGcancel *, char *, int)>(dlsym(lib, "PQcancel"));
        c.freeCancel = reinterpret_cast<void (*)(PGcancel *)>(dlsym(lib, "PQfreeCancel"));
        return c;
    }();
    return calls;
}

/// A request to cancel what a server connection runs, made on the thread that owns the
/// connection; it may be sent from there while another thread waits in the statement.
PGcancel *serverCancel(Database *db)
{
    if (!db || !db->isOpen() || !db->isServer())
        return nullptr;
    const QSqlDatabase c = db->connection();
    if (!c.driver())
        return nullptr;
    const QVariant h = c.driver()->handle();
    // The driver names the type by libpq's struct tag.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    PGconn *conn = *static_cast<PGconn *const *>(h.data());
    const PqCancelCalls &pq = pqCancelCalls();
    return conn && pq.ok() ? pq.getCancel(conn) : nullptr;
}

sqlite3 *sqliteHandle(Database *db)
{
    if (!db || !db->isOpen() || db->isServer())
        return nullptr;
    const QSqlDatabase c = db->connection();
    if (!c.driver())
        return nullptr;
    const QVariant h = c.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.data());
}

} // namespace

StatementProgress::StatementProgress(Database *db, Progress progress, int everyMs)
    : m_db(db)
    , m_progress(std::move(progress))
    , m_everyMs(everyMs)
{
    m_started.start();
    sqlite3 *h = m_progress ? sqliteHandle(db) : nullptr;
    if (h) {
        m_handle = h;
        sqlite3_progress_handler(h, kStepsBetweenLooks, &StatementProgress::handler, this);
    }
    m_outer = t_current;
    t_current = this;
}

bool StatementProgress::telling()
{
    return t_telling;
}

StatementProgress::~StatementProgress()
{
    t_current = m_outer;
    // The connection may have been closed meanwhile: its handle is asked for again.
    if (m_handle && sqliteHandle(m_db) == m_handle)
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
}

bool StatementProgress::exec(QSqlQuery &q, Database *db)
{
    for (StatementProgress *p = t_current; p; p = p->m_outer) {
        if (p->m_db == db && p->m_progress && db && db->isServer())
            return p->execOnServer(q);
    }
    return q.exec();
}

bool StatementProgress::wasStopped(const Database *db)
{
    for (StatementProgress *p = t_current; p; p = p->m_outer) {
        if (p->m_db == db && p->m_stopped)
            return true;
    }
    return false;
}

bool StatementProgress::tellNow()
{
    const qint64 now = m_started.elapsed();
    m_lastTold = now;
    t_telling = true;
    if (!m_progress(now, 0))
        m_stopped = true;
    t_telling = false;
    return !m_stopped;
}

bool StatementProgress::execOnServer(QSqlQuery &q)
{
    PGcancel *cancel = serverCancel(m_db);
    if (!cancel)
        return q.exec();
    // The driver is used by one thread at a time: the worker until it has the statement's
    // answer, this thread only afterwards. Meanwhile this thread tells the progress.
    std::packaged_task<bool()> task([&q] { return q.exec(); });
    std::future<bool> answer = task.get_future();
    std::thread worker(std::move(task));
    const auto interval = std::chrono::milliseconds(std::max(m_everyMs, 5));
    while (answer.wait_for(interval) != std::future_status::ready) {
        if (!m_stopped)
            tellNow();
        if (m_stopped) {
            // Asked again each round: a request that reaches the server before the statement
            // does is ignored there.
            char error[256];
            pqCancelCalls().cancel(cancel, error, int(sizeof error));
        }
    }
    worker.join();
    pqCancelCalls().freeCancel(cancel);
    return answer.get();
}

int StatementProgress::handler(void *self)
{
    auto *p = static_cast<StatementProgress *>(self);
    if (p->m_stopped)
        return 1;
    const qint64 now = p->m_started.elapsed();
    if (now - p->m_lastTold < p->m_everyMs)
        return 0;
    p->m_lastTold = now;
    t_telling = true;
    if (!p->m_progress(now, 0))
        p->m_stopped = true;
    t_telling = false;
    return p->m_stopped ? 1 : 0;
}

} // namespace shd
