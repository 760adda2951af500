#pragma once

#include "data/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace shd {

/// Receipt sign-back by note number (回单扫描, shdctl note sign): the signed copy of a note came
/// back. One conditional statement marks the note signed back only while it is not, so two
/// workstations scanning one note cannot both accept it; the note's history row is written in
/// the same transaction.
class SignBackService
{
public:
    enum class Outcome {
        Signed,  ///< the note is signed back now
        Refused, ///< no note has this number, it is signed back already, or the input is empty
        Failed,  ///< a database error; error says which
    };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        QString number;      ///< the number looked up (the input cleaned)
        QList<qint64> noteIds; ///< the notes signed back (one, unless old data holds the number twice)
        DbError error;
        bool signedBack() const { return outcome == Outcome::Signed; }
    };

    /// "单号不对或已签回!"
    static QString refusalText();
    /// The number a scanner or a typist entered: without surrounding blanks and line breaks.
    static QString cleanNumber(const QString &input);

    explicit SignBackService(Database &db);

    /// The name stored as fpostinguser (the signed-in operator's by default), trimmed.
    void setOperatorName(const QString &name) { m_operator = name; }
    QString operatorName() const;

    /// Signs the note with this number back on `date`: state "已签回", the operator, the date
    /// and fpostingflag 1, only while its fpostingflag is 0 (a note in any state, also voided).
    /// The history row says "签回日期 D" and, when given, `detail` after it.
    Result signBack(const QString &input, const QDate &date, const QString &detail = {});

    /// The statement of this operator's sign-backs of one day (bound: operator, yyyy-MM-dd):
    /// fID, fNO, fkhmc, fDate, fpostinguser, fpostingdate.
    static QString signBacksSql();
    static QVariantList signBacksParams(const QString &operatorName, const QDate &date);

private:
    Result signBackOnce(const QString &number, const QDate &date, const QString &detail);

    Database &m_db;
    QString m_operator;
};

} // namespace shd
