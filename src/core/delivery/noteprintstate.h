#pragma once

#include <QString>

namespace shd {

class Database;

/// The paper state a print leaves on a delivery note. A note that was printed or exported
/// becomes "已打印"; a note already signed back ("已签回") or voided ("已作废") keeps its state,
/// so a reprint never puts a signed-back note back among those awaiting their receipt.
class NotePrintState
{
public:
    enum class Result {
        Marked, ///< the note now reads "已打印"
        Kept,   ///< signed back or voided: left as it was
        Failed, ///< unknown note or a database error; *error says which
    };

    static QString printed();
    /// Whether a note in this state keeps it when printed (trailing blanks ignored).
    static bool keepsState(const QString &state);
    /// Applies the rule to the stored note with this internal id (tsellout.fID) in one
    /// transaction; *stateAfter is the note's state afterwards.
    static Result markPrinted(Database &db, qint64 noteId, QString *stateAfter = nullptr,
                              QString *error = nullptr);
};

} // namespace shd
