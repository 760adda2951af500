#pragma once

#include "database.h"

namespace shd {

/// Scope guard for one unit of work: begins a transaction only when none is open, and rolls it
/// back on leaving the scope unless commit() was called. A guard that found a transaction already
/// open leaves beginning and ending it to whoever opened it.
class Transaction
{
public:
    explicit Transaction(Database &db)
        : m_db(db)
        , m_owns(!db.inTransaction())
    {
        m_ok = m_db.beginIfNone();
        if (!m_ok)
            m_owns = false;
    }
    ~Transaction()
    {
        if (m_owns && !m_committed)
            m_db.rollbackIfOpen();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isValid() const { return m_ok; }
    bool commit()
    {
        m_committed = true;
        return m_owns ? m_db.commitIfOpen() : true;
    }

private:
    Database &m_db;
    bool m_owns;
    bool m_ok = false;
    bool m_committed = false;
};

} // namespace shd
