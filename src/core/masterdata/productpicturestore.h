#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace shd {

/// One picture per product in tProductImage (fProductID, fImage), kept as the chosen file's
/// bytes, unchanged.
class ProductPictureStore
{
public:
    explicit ProductPictureStore(Database &db);

    /// True when the bytes begin with the JPEG start-of-image marker FF D8 FF.
    static bool isJpeg(const QByteArray &bytes);
    /// The picture to show: empty unless the bytes are a JPEG that decodes (no message either way).
    static QImage toImage(const QByteArray &bytes);

    bool hasPicture(qint64 productId) const;
    /// The stored bytes; a null array when the product has no picture (or a null one).
    QByteArray load(qint64 productId) const;
    /// Replaces the product's picture with these bytes (in the open transaction, if any).
    bool save(qint64 productId, const QByteArray &bytes);
    /// Deletes the product's picture row; true also when there was none.
    bool remove(qint64 productId);
    DbError lastError() const { return m_lastError; }

    /// "图片另存": writes the bytes unchanged to filePath, replacing the file. False when the
    /// file cannot be written (the window shows "保存文件失败！").
    static bool saveAs(const QByteArray &bytes, const QString &filePath);
    /// Reads a chosen picture file; false when it cannot be read.
    static bool readFile(const QString &filePath, QByteArray *bytes);

private:
    /// Deletes the product's picture rows; false with lastError() when it fails.
    bool deleteRows(qint64 productId);

    Database &m_db;
    DbError m_lastError;
};

} // namespace shd
