#pragma once

#include <QObject>

namespace shd {

class Database;
class Dataset;

/// The data a delivery-note template prints, read from the database for one note: the header
/// (rpt_master), its lines in entry order (Rpt_Detail) and the company record (rmdb_COMPANY).
/// The template windows use it when no editor hands them its own datasets; the designer uses
/// it for the field names even when no note is open (the columns are there without rows).
class DeliveryNotePrintData : public QObject
{
public:
    explicit DeliveryNotePrintData(Database *db, QObject *parent = nullptr);

    /// Opens the three datasets for the note with this internal id (tsellout.fID); an unknown
    /// id gives empty header and lines. False with *error on a database error.
    bool open(qint64 noteId, QString *error = nullptr);
    /// The internal id of the note with this number (fNO, trimmed), or 0.
    qint64 noteIdByNumber(const QString &number) const;

    /// The company record as the report windows bind it (rmdb_COMPANY).
    static QString companyStatement();

    Dataset *master() const { return m_master; }
    Dataset *detail() const { return m_detail; }
    Dataset *company() const { return m_company; }

private:
    Database *m_db;
    Dataset *m_master;
    Dataset *m_detail;
    Dataset *m_company;
};

} // namespace shd
