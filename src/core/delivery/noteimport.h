#pragma once

#include "admin/noteoptions.h"
#include "data/database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>

namespace shd {

/// Delivery notes from a CSV file: a header row of captions, then one row per line; the rows
/// with the same 单号 (the file's own key for a note, not the number the note gets) make one
/// note. Every note goes through the editor's own save (BillService): numbering, hand-written
/// number, totals, prices and master-data upkeep. Every row is checked before anything is
/// stored, and all notes are stored in one transaction: one bad row stores nothing.
class NoteImport
{
public:
    struct Problem
    {
        int line = 0;
        QString reason;
    };
    struct Report
    {
        int rows = 0;  ///< line rows read
        int notes = 0; ///< notes stored (or, when checking only, to be stored)
        QList<Problem> problems;
        QString error; ///< a database fault while storing (nothing stored then)
        DbError dbError;
        bool ok() const { return problems.isEmpty() && error.isEmpty(); }
    };

    /// The captions of the columns: the note's key and customer, product and quantity are needed.
    static QStringList captions();

    NoteImport(Database &db, const QString &operatorName);

    /// Reads and checks every row; stores nothing.
    Report check(const QByteArray &csv);
    /// Checks, then stores every note in one transaction.
    Report run(const QByteArray &csv);

private:
    struct Line
    {
        int fileLine = 0;
        QString product;
        QString qty;
        QString price;
        QVariantHash productRecord;
    };
    struct Note
    {
        QString key;
        int fileLine = 0;
        QString customer;
        QString date;
        QString salesman;
        QString vehicle;
        QString remarks;
        QList<Line> lines;
        QVariantHash customerRecord;
    };
    Report read(const QByteArray &csv, QList<Note> *notes);

    Database &m_db;
    QString m_operator;
    NoteOptions m_options; ///< read once for every note of a run
};

} // namespace shd
