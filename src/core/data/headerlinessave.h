#pragma once

#include "database.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace shd {

class Dataset;

/// Saves a header record and its cached lines as one unit of work, for every window that keeps
/// a record with lines (a product and its BOM, a delivery note and its goods, a batch).
///
/// save() begins a transaction when none is open, posts the header when it is being edited (its
/// before-post checks run and may refuse; its after-post runs inside the transaction), writes
/// every pending insert, edit and delete of each line dataset in the order they were added,
/// runs the extra steps (pictures, totals, master-data upkeep) and commits. On any refusal or
/// failure it rolls back the transaction it began, and the datasets take back what they wrote:
/// the header is again in its edit or insert state with the values the user typed (an inserted
/// header without the rolled-back key), and the lines keep all their pending changes, so the user
/// can mend the cause and save again. Nothing is settled before the commit. Inside a transaction
/// that someone else opened, save() neither commits nor rolls back: the datasets settle, or go
/// back to pending, when that transaction ends. A save of its own that failed because another
/// connection's save got in its way (deadlock, serialization conflict, busy file) is run again a
/// bounded number of times before it is reported.
class HeaderLinesSave
{
public:
    enum Outcome {
        Saved,
        Refused, ///< the header's before-post check refused and has told the user
        Failed,  ///< a write or the commit failed: lastError() says why
    };

    /// How many times a save that met another connection's is run before it is reported.
    static constexpr int kAttempts = 4;

    explicit HeaderLinesSave(Dataset &header);

    /// A cached line dataset written after the header.
    void addLines(Dataset &lines);
    using Step = std::function<bool(DbError *error)>;
    /// A step run after the lines, inside the transaction; false with *error stops the save.
    void addStep(Step step);
    /// A step run inside the transaction before the header is posted (values the header takes
    /// from what is stored: a running number, a total); false with *error stops the save.
    void setBeforeHeader(Step step) { m_beforeHeader = std::move(step); }
    /// A step run after the header is posted and before the lines are written (giving the lines
    /// the header's new key, say); false with *error stops the save.
    void setAfterHeader(Step step) { m_afterHeader = std::move(step); }

    Outcome save();
    /// Why the last save failed. A failed header post has also gone through the header's
    /// onPostError, which may have told the user already (headerFailed() says so).
    DbError lastError() const { return m_lastError; }
    bool headerFailed() const { return m_headerFailed; }

private:
    Outcome saveOnce();
    Dataset &m_header;
    QList<QPointer<Dataset>> m_lines;
    QList<Step> m_steps;
    Step m_beforeHeader;
    Step m_afterHeader;
    DbError m_lastError;
    bool m_headerFailed = false;
};

} // namespace shd
