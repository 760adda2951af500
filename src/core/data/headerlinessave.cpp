#include "headerlinessave.h"

#include "dataset.h"
#include "sqldialect.h"
#include "transaction.h"

#include <QThread>

using namespace Qt::StringLiterals;

namespace shd {

HeaderLinesSave::HeaderLinesSave(Dataset &header)
    : m_header(header)
{
}

void HeaderLinesSave::addLines(Dataset &lines)
{
    m_lines.append(&lines);
}

void HeaderLinesSave::addStep(Step step)
{
    m_steps.append(std::move(step));
}

HeaderLinesSave::Outcome HeaderLinesSave::save()
{
    // A save that runs into another workstation's (a deadlock, a serialization conflict, a file
    // kept busy) has been rolled back whole, the datasets holding what was typed: it is run again
    // a few times before the user is told. Inside a caller's transaction nothing can be run again.
    Database *db = m_header.database();
    const bool ownTransaction = db && !db->inTransaction();
    for (int attempt = 1;; ++attempt) {
        const Outcome outcome = saveOnce();
        if (outcome != Failed || !ownTransaction || !SqlDialect::isRetryable(m_lastError.nativeCode))
            return outcome;
        if (attempt == kAttempts) {
            m_lastError.description = Dataset::tr("与其他工作站同时保存，重试%1次仍未成功，请稍后再保存。").arg(kAttempts)
                                      + u"\n"_s + m_lastError.description;
            return outcome;
        }
        QThread::msleep(20 * attempt);
    }
}

HeaderLinesSave::Outcome HeaderLinesSave::saveOnce()
{
    m_lastError = {};
    m_headerFailed = false;
    Database *db = m_header.database();
    if (!db || !db->isOpen()) {
        m_lastError.description = Dataset::tr("数据库未打开");
        return Failed;
    }
    // Lines being typed are part of what is saved; a refused line stops before anything is written.
    for (Dataset *lines : std::as_const(m_lines)) {
        if (lines && lines->isEditing() && !lines->post()) {
            m_lastError = lines->lastError();
            return lines->lastError().isValid() ? Failed : Refused;
        }
    }
    Transaction tx(*db);
    if (!tx.isValid()) {
        m_lastError = db->lastError();
        return Failed;
    }
    // Leaving the scope without commit() rolls back a transaction this save began; the datasets
    // then take back what they wrote.
    if (m_beforeHeader) {
        DbError err;
        if (!m_beforeHeader(&err)) {
            m_lastError = err;
            return Failed;
        }
    }
    if (m_header.isEditing() && !m_header.post()) {
        if (!m_header.lastError().isValid())
            return Refused; // the check has told the user
        m_lastError = m_header.lastError();
        m_headerFailed = true;
        return Failed;
    }
    if (m_afterHeader) {
        DbError err;
        if (!m_afterHeader(&err)) {
            m_lastError = err;
            return Failed;
        }
    }
    for (Dataset *lines : std::as_const(m_lines)) {
        if (lines && lines->isActive() && !lines->applyUpdates()) {
            m_lastError = lines->lastError();
            return Failed;
        }
    }
    for (const Step &step : std::as_const(m_steps)) {
        DbError err;
        if (!step(&err)) {
            m_lastError = err;
            return Failed;
        }
    }
    if (!tx.commit()) {
        m_lastError = db->lastError();
        return Failed;
    }
    return Saved;
}

} // namespace shd
