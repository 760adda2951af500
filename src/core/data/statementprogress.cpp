#include "statementprogress.h"

#include "database.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

namespace shd {

namespace {

// Engine steps between two looks at the clock: a fraction of a millisecond of work.
constexpr int kStepsBetweenLooks = 4000;

thread_local bool t_telling = false;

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
}

bool StatementProgress::telling()
{
    return t_telling;
}

StatementProgress::~StatementProgress()
{
    // The connection may have been closed meanwhile: its handle is asked for again.
    if (m_handle && sqliteHandle(m_db) == m_handle)
        sqlite3_progress_handler(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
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
