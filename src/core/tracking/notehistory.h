#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace shd {

class Database;
struct DbError;

/// Each delivery note's history (tnotehistory): what was done to it, by whom, when and on which
/// computer. A row is written by the service that makes the change, on its connection and inside
/// its transaction, so the history holds exactly the changes that were committed.
class NoteHistory
{
public:
    enum class Event { Created, Saved, Printed, Audited, Voided, SignedBack, BatchChanged, Deleted };

    /// The word stored and shown for an event: 新建, 保存, 打印, 审核, 作废, 签回, 批量处理, 删除.
    static QString eventText(Event event);

    struct Entry
    {
        qint64 noteId = 0;
        QString number;
        QString event;
        QString detail;
        QString operatorName;
        QString time; ///< yyyy-MM-dd HH:mm:ss
        QString computer;
    };

    /// Writes the row of the stored note `noteId` (its number read from the note as it is now; a
    /// deletion writes before the note goes). An empty operator is whoever works now (the
    /// signed-in operator, or the command line's user). False and *error when it cannot.
    static bool record(Database &db, qint64 noteId, Event event, const QString &operatorName, const QString &detail,
                       DbError *error);

    /// The rows of one note, oldest first.
    static QList<Entry> ofNote(Database &db, qint64 noteId, DbError *error);
    /// The rows of every note that had this number (trailing blanks ignored), oldest first: the
    /// history of a deleted note too.
    static QList<Entry> ofNumber(Database &db, const QString &number, DbError *error);

    /// The statement a grid shows a note's history with (one bound value: the note's fID), the
    /// columns fTime, fEvent, fDetail, fOperator, fComputer, oldest first.
    static QString gridSql();

    /// This computer's name, as the history keeps it.
    static QString computerName();
    /// Now, as the history keeps moments.
    static QString now();
};

} // namespace shd
