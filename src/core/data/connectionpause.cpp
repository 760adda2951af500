#include "connectionpause.h"

#include "database.h"
#include "dataset.h"
#include "resultset.h"

#include <QObject>

namespace shd {

ConnectionPause::ConnectionPause(Database &db)
    : m_db(db)
{
}

ConnectionPause::~ConnectionPause()
{
    if (m_paused)
        resume(nullptr);
}

QString ConnectionPause::busyReason(const Database &db)
{
    if (db.inTransaction())
        return QObject::tr("有未完成的事务");
    const QList<Dataset *> datasets = Dataset::workingOn(&db);
    for (const Dataset *ds : datasets) {
        if (ds->isEditing() || (ds->cachedUpdates() && ds->hasPendingUpdates()))
            return QObject::tr("有窗口正在编辑数据，请先保存或取消");
    }
    return {};
}

bool ConnectionPause::pause(QString *error)
{
    if (m_paused)
        return true;
    const QString busy = busyReason(m_db);
    if (!busy.isEmpty()) {
        if (error)
            *error = busy;
        return false;
    }
    // A server is opened again by its URL (kept here only, never shown).
    m_filePath = m_db.isServer() ? m_db.serverUrl() : m_db.filePath();
    m_datasets.clear();
    const QList<Dataset *> datasets = Dataset::workingOn(&m_db);
    for (Dataset *ds : datasets) {
        if (!ds->isActive())
            continue;
        Remembered r;
        r.dataset = ds;
        r.row = ds->currentRow();
        for (int i = 0; i < ds->fieldCount() && r.row >= 0; ++i) {
            if (ds->field(i).isKey) {
                r.keyField = ds->field(i).name;
                r.keyValue = ds->valueAt(r.row, i);
                break;
            }
        }
        m_datasets.append(r);
    }
    m_results.clear();
    const QList<ResultSet *> results = ResultSet::workingOn(&m_db);
    for (ResultSet *rs : results) {
        if (!rs->isActive())
            continue;
        m_results.append(rs);
        // Its pages belong to the file going away; a window painting meanwhile shows no rows.
        rs->close();
    }
    // Details first, so that closing a master does not re-open them.
    for (auto it = m_datasets.crbegin(); it != m_datasets.crend(); ++it) {
        if (it->dataset)
            it->dataset->close();
    }
    m_db.close();
    m_paused = true;
    return true;
}

bool ConnectionPause::resume(QString *error)
{
    if (!m_paused)
        return true;
    QString err;
    if (!m_db.open(m_filePath, &err)) {
        if (error)
            *error = err;
        return false;
    }
    m_paused = false;
    for (const Remembered &r : std::as_const(m_datasets)) {
        Dataset *ds = r.dataset.data();
        // A detail re-opened by its master's move is open already.
        if (!ds || ds->isActive())
            continue;
        if (!ds->open())
            continue;
        if (!r.keyField.isEmpty() && !r.keyValue.isNull() && ds->locate(r.keyField, r.keyValue))
            continue;
        if (r.row >= 0 && !ds->isEmpty())
            ds->moveTo(qMin(r.row, ds->recordCount() - 1));
    }
    m_datasets.clear();
    for (const QPointer<ResultSet> &rs : std::as_const(m_results)) {
        if (rs && !rs->isActive())
            rs->open();
    }
    m_results.clear();
    return true;
}

} // namespace shd
