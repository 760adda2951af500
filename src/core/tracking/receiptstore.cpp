/*
 * Keeps the scanned receipt pages of delivery notes in tnotereceipt. store first compresses the
 * page to JPEG within kMaxImageBytes. Then, in one transaction, it signs the note back through
 * SignBackService (or finds a note signed back earlier), skips a page whose hash that note already
 * has, and inserts a new page under the next page number. pagesOf lists a note's pages without
 * their images, and image loads one.
 */
#include "receiptstore.h"

#include "notehistory.h"
#include "signbackservice.h"

#include "data/session.h"
#include "data/transaction.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
QByteArray jpegBytes(const QImage &image, int quality)
{
    // The writer fills `bytes` through the buffer; a failed write returns empty, which compress
    // treats as failure.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image))
        return {};
    return bytes;
}
} // namespace

QByteArray ReceiptStore::compress(const QImage &page)
{
    if (page.isNull())
        return {};
    // A scanned A4 page at about 170 dpi still shows a signature; beyond, only the file grows.
    constexpr int kLongSide = 2000;
    // An all-grey scan is kept as 8-bit grey, which gives a smaller file; any other image becomes
    // RGB32, without alpha.
    QImage image = page.convertToFormat(page.allGray() ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (qMax(image.width(), image.height()) > kLongSide)
        image = image.scaled(kLongSide, kLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Qualities 80, 70, 60, 50 and 40 are tried in turn, and the first result within
    // kMaxImageBytes is returned. If none fits, the image shrinks to 80% and the qualities are
    // tried again. Example: a 2000×1414 page still too large at 40 becomes 1600×1131, then
    // 1280×905.
    for (;;) {
        for (int quality = 80; quality >= 40; quality -= 10) {
            const QByteArray bytes = jpegBytes(image, quality);
            if (bytes.isEmpty())
                return {};
            if (bytes.size() <= kMaxImageBytes)
                return bytes;
        }
        // Once the long side is below 300 and every quality has been tried, the page is given up
        // and an empty result is returned.
        if (qMax(image.width(), image.height()) < 300)
            return {};
        image = image.scaled(image.size() * 0.8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
}

ReceiptStore::ReceiptStore(Database &db)
    : m_db(db)
{
}

QString ReceiptStore::operatorName() const
{
    return (m_operator.isNull() ? Session::instance().operatorName : m_operator).trimmed();
}

ReceiptStore::Result ReceiptStore::store(const QString &numberInput, const QImage &page, const QString &source,
                                         const QDate &date)
{
    Result r;
    r.number = SignBackService::cleanNumber(numberInput);
    // Every failure resets page and stored, so a Failed result never reports a page.
    const auto fail = [&r](const QString &why) {
        r.outcome = Outcome::Failed;
        r.error = why;
        r.page = 0;
        r.stored = false;
        return r;
    };
    const QByteArray bytes = compress(page);
    if (bytes.isEmpty())
        return fail(u"扫描件无法压缩保存"_s);
    // The hash is taken over the compressed bytes, so a scan stored again is recognised only when
    // it compresses to the same bytes.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());

    Transaction tx(m_db);
    if (!tx.isValid())
        return fail(m_db.lastError().description);
    SignBackService signer(m_db);
    signer.setOperatorName(operatorName());
    // The sign-back runs inside this transaction. If storing the page fails afterwards, fail
    // returns before commit, and the sign-back is not committed either.
    const SignBackService::Result signedBack = signer.signBack(r.number, date, u"扫描件 "_s + source);
    if (signedBack.outcome == SignBackService::Outcome::Failed)
        return fail(signedBack.error.description);
    QSqlQuery q(m_db.connection());
    if (signedBack.signedBack()) {
        r.outcome = Outcome::Signed;
        // The page goes to the first note id that the sign-back reports.
        r.noteId = signedBack.noteIds.constFirst();
    } else {
        // Signed back before (by typing its number, say), or no such note.
        q.prepare(u"select fID from tsellout where rtrim(fNO)=? order by fID"_s);
        q.addBindValue(r.number);
        if (!q.exec())
            return fail(DbError::fromSql(q.lastError()).description);
        // An empty number finds no note. UnknownNumber returns without a commit, so nothing done
        // in this call is kept.
        if (r.number.isEmpty() || !q.next()) {
            r.outcome = Outcome::UnknownNumber;
            return r;
        }
        r.outcome = Outcome::AlreadySigned;
        r.noteId = q.value(0).toLongLong();
        q.finish();
    }
    q.prepare(u"select fPage from tnotereceipt where fNoteID=? and fHash=?"_s);
    q.addBindValue(r.noteId);
    q.addBindValue(hash);
    if (!q.exec())
        return fail(DbError::fromSql(q.lastError()).description);
    if (q.next()) {
        // This very page is kept already.
        r.page = q.value(0).toInt();
        q.finish();
        // The commit is needed even here, because this call may have just signed the note back;
        // stored stays false.
        if (!tx.commit())
            return fail(m_db.lastError().description);
        return r;
    }
    // Pages count from 1: a note without pages gets page 1, and a note with pages 1 and 3 gets
    // page 4.
    q.prepare(u"select coalesce(max(fPage),0)+1 from tnotereceipt where fNoteID=?"_s);
    q.addBindValue(r.noteId);
    if (!q.exec() || !q.next())
        return fail(DbError::fromSql(q.lastError()).description);
    r.page = q.value(0).toInt();
    q.finish();
    q.prepare(u"insert into tnotereceipt (fNoteID, fPage, fImage, fFormat, fSource, fHash, fUser, fTime) "
              "values (?, ?, ?, 'jpeg', ?, ?, ?, ?)"_s);
    q.addBindValue(r.noteId);
    q.addBindValue(r.page);
    q.addBindValue(bytes);
    q.addBindValue(source);
    q.addBindValue(hash);
    q.addBindValue(operatorName());
    q.addBindValue(NoteHistory::now());
    if (!q.exec())
        return fail(DbError::fromSql(q.lastError()).description);
    // A note signed back by this call gets no history row here; a note signed back earlier gets a
    // row for the added scan.
    if (r.outcome == Outcome::AlreadySigned) {
        DbError e;
        if (!NoteHistory::record(m_db, r.noteId, NoteHistory::Event::SignedBack, operatorName(),
                                 u"补存回单扫描件 "_s + source, &e))
            return fail(e.description);
    }
    if (!tx.commit())
        return fail(m_db.lastError().description);
    r.stored = true;
    return r;
}

QList<ReceiptStore::Page> ReceiptStore::pagesOf(Database &db, qint64 noteId, DbError *error)
{
    QList<Page> pages;
    QSqlQuery q(db.connection());
    // length(fImage) gives each page's stored size without loading the image.
    q.prepare(u"select id, fPage, fSource, fUser, fTime, length(fImage) from tnotereceipt where fNoteID=? order by fPage, id"_s);
    q.addBindValue(noteId);
    if (!q.exec()) {
        if (error)
            *error = DbError::fromSql(q.lastError());
        return pages;
    }
    while (q.next()) {
        Page p;
        p.id = q.value(0).toLongLong();
        p.page = q.value(1).toInt();
        p.source = q.value(2).toString();
        p.user = q.value(3).toString();
        p.time = q.value(4).toString();
        p.bytes = q.value(5).toInt();
        pages.append(p);
    }
    return pages;
}

QImage ReceiptStore::image(Database &db, qint64 receiptId, DbError *error)
{
    QSqlQuery q(db.connection());
    q.prepare(u"select fImage from tnotereceipt where id=?"_s);
    q.addBindValue(receiptId);
    if (!q.exec()) {
        if (error)
            *error = DbError::fromSql(q.lastError());
        return {};
    }
    // A missing receipt gives a null image and leaves *error untouched; bytes that cannot be
    // decoded also give a null image.
    if (!q.next())
        return {};
    return QImage::fromData(q.value(0).toByteArray());
}

} // namespace shd
