#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>

namespace shd {

/// The signed receipts kept with their notes (tnotereceipt): a scanned page whose note number is
/// known signs the note back (as 回单扫描 does) and is stored with it, compressed to at most
/// kMaxImageBytes, in one transaction. A page of a note signed back before is stored all the
/// same; the same page imported twice is kept once.
class ReceiptStore
{
public:
    static constexpr int kMaxImageBytes = 300 * 1024;

    enum class Outcome {
        Signed,        ///< the note is signed back now, the page stored
        AlreadySigned, ///< the note was signed back before; the page stored (unless it was already)
        UnknownNumber, ///< no note has this number: nothing stored
        Failed,        ///< a database error, or the page cannot be compressed
    };
    struct Result
    {
        Outcome outcome = Outcome::UnknownNumber;
        QString number;
        qint64 noteId = 0;
        int page = 0;        ///< the page's number among the note's receipt pages (0: not stored)
        bool stored = false; ///< false for a page that was stored before
        QString error;
    };

    /// The page as stored: JPEG, the longer side at most 2000 pixels, at most kMaxImageBytes.
    /// Empty when the image is empty.
    static QByteArray compress(const QImage &page);

    explicit ReceiptStore(Database &db);
    /// Who signs back and stores (the signed-in operator's name by default).
    void setOperatorName(const QString &name) { m_operator = name; }
    QString operatorName() const;

    /// Signs back the note `number` (blanks and line breaks around it ignored) on `date` and
    /// stores `page` with it; `source` names the scanned file and page.
    Result store(const QString &number, const QImage &page, const QString &source, const QDate &date);

    /// One stored page, without its image.
    struct Page
    {
        qint64 id = 0;
        int page = 0;
        QString source;
        QString user;
        QString time;
        int bytes = 0;
    };
    static QList<Page> pagesOf(Database &db, qint64 noteId, DbError *error = nullptr);
    /// The stored image of one page (empty when there is none).
    static QImage image(Database &db, qint64 receiptId, DbError *error = nullptr);

private:
    Database &m_db;
    QString m_operator;
};

} // namespace shd
