/*
 * Stores one picture per product as raw bytes in tProductImage, and moves picture bytes between
 * files and memory. save and remove both go through deleteRows, which records a failed delete in
 * m_lastError; each write clears that error first, so lastError() describes only the latest write.
 * The reads, hasPicture and load, report a failed query the same way as a missing row. The static
 * helpers check the JPEG signature and decode only bytes that pass that check.
 */
#include "productpicturestore.h"

#include "data/transaction.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

ProductPictureStore::ProductPictureStore(Database &db)
    : m_db(db)
{
}

bool ProductPictureStore::isJpeg(const QByteArray &bytes)
{
    // The size test comes first because at() needs a valid index; for example, the two bytes FF D8
    // alone give false.
    return bytes.size() >= 3 && uchar(bytes.at(0)) == 0xFF && uchar(bytes.at(1)) == 0xD8 && uchar(bytes.at(2)) == 0xFF;
}

QImage ProductPictureStore::toImage(const QByteArray &bytes)
{
    if (!isJpeg(bytes))
        return {};
    // Decoding is forced as JPEG, so a file with a valid signature but a corrupt body still yields
    // a null image.
    return QImage::fromData(bytes, "JPEG");
}

bool ProductPictureStore::hasPicture(qint64 productId) const
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select 1 from tProductImage where fProductID = ? limit 1"_s);
    q.addBindValue(productId);
    // A failed exec counts as "no picture", the same as no matching row.
    return q.exec() && q.next();
}

QByteArray ProductPictureStore::load(qint64 productId) const
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select fImage from tProductImage where fProductID = ? limit 1"_s);
    q.addBindValue(productId);
    // A missing row, a failed query and a null fImage all give the same empty array.
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toByteArray();
}

bool ProductPictureStore::save(qint64 productId, const QByteArray &bytes)
{
    m_lastError = {};
    // The delete and the insert run inside tx, and it is committed only after both succeed; every
    // early return skips the commit.
    Transaction tx(m_db);
    if (!tx.isValid()) {
        m_lastError = m_db.lastError();
        return false;
    }
    // One row per product: replace whatever rows the product has.
    if (!deleteRows(productId))
        return false;
    QSqlQuery ins(m_db.connection());
    ins.prepare(u"insert into tProductImage (fProductID, fImage) values (?, ?)"_s);
    ins.addBindValue(productId);
    ins.addBindValue(bytes);
    if (!ins.exec()) {
        m_lastError = DbError::fromSql(ins.lastError());
        return false;
    }
    // A failed commit takes its error from the database, not from a query.
    if (!tx.commit()) {
        m_lastError = m_db.lastError();
        return false;
    }
    return true;
}

bool ProductPictureStore::remove(qint64 productId)
{
    m_lastError = {};
    // Deleting zero rows still succeeds, so removing a product that has no picture answers true.
    return deleteRows(productId);
}

bool ProductPictureStore::deleteRows(qint64 productId)
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"delete from tProductImage where fProductID = ?"_s);
    q.addBindValue(productId);
    if (!q.exec()) {
        m_lastError = DbError::fromSql(q.lastError());
        return false;
    }
    return true;
}

bool ProductPictureStore::saveAs(const QByteArray &bytes, const QString &filePath)
{
    // Written to a temporary file and renamed, so a failed write never leaves half a picture.
    QSaveFile f(filePath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels the save, so the target file keeps its earlier content.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    // commit() puts the finished file in place and is false when that step fails.
    return f.commit();
}

bool ProductPictureStore::readFile(const QString &filePath, QByteArray *bytes)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return true;
}

} // namespace shd
