#pragma once

#include "progress.h"

#include <QElapsedTimer>

class QSqlQuery;

namespace shd {

class Database;

/// While it lives, the statements run on a database's connection tell `progress` that work goes
/// on (no amount: a total of 0; `done` is the milliseconds since it was made), a few times a
/// second; when `progress` answers false, the statement running then stops and fails as
/// interrupted, and so does every later one until this ends. Only for reading work: a stopped
/// statement has changed nothing.
///
/// The embedded engine calls back from inside the statement. The server's driver waits for the
/// server inside its own call, so there a statement run through exec() waits on a worker thread
/// while the calling thread tells `progress`; a false answer asks the server to cancel it (a
/// statement that ends before the request arrives keeps its result). Either way `progress` runs
/// on the calling thread and must not run a statement of its own on that connection (a window's
/// progress lets the user's input reach its dialog alone and runs no timers).
class StatementProgress
{
public:
    StatementProgress(Database *db, Progress progress, int everyMs = 100);
    ~StatementProgress();
    StatementProgress(const StatementProgress &) = delete;
    StatementProgress &operator=(const StatementProgress &) = delete;

    /// The answer was false: what ran since was stopped.
    bool stopped() const { return m_stopped; }
    /// Whether a StatementProgress of this thread watching db has been told to stop.
    static bool wasStopped(const Database *db);

    /// A statement is running and its progress is being told (a window repaints meanwhile):
    /// nothing may run another statement now.
    static bool telling();

    /// Runs the statement `q` holds (prepared and bound) on `db`'s connection: q.exec(), told to
    /// the StatementProgress of this thread that watches `db` on a server, if there is one.
    static bool exec(QSqlQuery &q, Database *db);

private:
    static int handler(void *self);
    bool execOnServer(QSqlQuery &q);
    bool tellNow();

    Database *m_db;
    void *m_handle = nullptr;
    Progress m_progress;
    int m_everyMs;
    QElapsedTimer m_started;
    qint64 m_lastTold = 0;
    bool m_stopped = false;
    StatementProgress *m_outer = nullptr;
};

} // namespace shd
