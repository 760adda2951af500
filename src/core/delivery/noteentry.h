#pragma once

#include "billservice.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantHash>

namespace shd {

/// Delivery notes written without the editor window (shdctl note add, the CSV import of notes):
/// the header and line datasets, with the captions the editor's boxes and grid give their
/// columns, and the editor's own service on them. Values are checked by the same columns the
/// note is then written through, so a refusal names the column as the window does ("备注 …",
/// "数量 …"), and the note is written by the editor's own steps: new note, customer, header
/// values, lines, save.
class NoteEntry
{
public:
    struct Line
    {
        QVariantHash product; ///< the product record (BillService::productByCode)
        QString qty;          ///< the typed text: the column rounds or refuses it
        QString price;        ///< empty: the customer's stored price, as the editor looks it up
    };
    struct Note
    {
        QVariantHash customer; ///< the customer record (BillService::customerByCode)
        QDate date;            ///< invalid: the editor's default date
        QString salesman;
        QString vehicle;
        QString remarks;
        QList<Line> lines;
    };
    /// How write() ended.
    struct Outcome
    {
        enum Kind {
            Stored,
            Refused, ///< a value the note's columns do not take (nothing of the note stored)
            Failed,  ///< the note could not be made or saved: message, and error when the database said why
        };
        Kind kind = Stored;
        int line = -1; ///< the line (0 for the first) a refusal or failure belongs to; -1 for the note
        QString message;
        DbError error;
        qint64 id = 0; ///< the stored note's internal id
        bool stored() const { return kind == Stored; }
    };

    /// The header fields a note takes from its caller, with their captions.
    static QList<std::pair<QString, QString>> headerFields();

    /// With `options` the service takes them as they are, instead of reading them (a caller
    /// writing many notes reads them once).
    NoteEntry(Database &db, const QString &operatorName, const NoteOptions *options = nullptr);

    Dataset &header() { return m_master; }
    Dataset &lines() { return m_detail; }
    BillService &service() { return m_service; }

    /// Opens the datasets on no note, ready for write().
    bool openNew();
    /// Opens the note with this number (no rows when there is none).
    bool openNumber(const QString &no);
    /// The error of the last open that failed.
    DbError openError() const;

    /// Why the header's column `field` does not take the value; empty when it does. Checks only.
    QString headerRefusal(const QString &field, const QString &value) const;
    /// Why the line's column `field` (fQty, fUnitPrice) does not take the value; empty when it does.
    QString lineRefusal(const QString &field, const QString &value) const;

    /// Writes the note through the editor's own steps, its numbers drawn inside the caller's
    /// transaction (which the caller begins, commits or rolls back: after a refusal or failure
    /// nothing of the note may be kept). The datasets must be open on no note (openNew()).
    Outcome write(const Note &note);

private:
    Dataset m_master;
    Dataset m_detail;
    BillService m_service;
};

} // namespace shd
