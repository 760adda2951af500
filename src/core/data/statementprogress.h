#pragma once

#include "progress.h"

#include <QElapsedTimer>

namespace shd {

class Database;

/// While it lives, the statements run on a database's connection tell `progress` that work goes
/// on (no amount: a total of 0; `done` is the milliseconds since it was made), a few times a
/// second; when `progress` answers false, the statement running then stops and fails as
/// interrupted, and so does every later one until this ends. Only for reading work: a stopped
/// statement has changed nothing.
///
/// The embedded engine calls back from inside the statement: `progress` must not run a statement
/// of its own on that connection (a window's progress lets the user's input reach its dialog
/// alone and runs no timers). The server's driver offers no such call; there it does nothing.
class StatementProgress
{
public:
    StatementProgress(Database *db, Progress progress, int everyMs = 100);
    ~StatementProgress();
    StatementProgress(const StatementProgress &) = delete;
    StatementProgress &operator=(const StatementProgress &) = delete;

    /// The answer was false: what ran since was stopped.
    bool stopped() const { return m_stopped; }

    /// A statement is running and its progress is being told (a window repaints meanwhile):
    /// nothing may run another statement now.
    static bool telling();

private:
    static int handler(void *self);

    Database *m_db;
    void *m_handle = nullptr;
    Progress m_progress;
    int m_everyMs;
    QElapsedTimer m_started;
    qint64 m_lastTold = 0;
    bool m_stopped = false;
};

} // namespace shd
