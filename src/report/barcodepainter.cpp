/*
 * Encodes text with zint as Code 128 or a QR code and paints its vector rectangles, scaled into a
 * target rectangle. The zint symbol is freed on every path after it is created.
 */
#include "barcodepainter.h"

#include <QPainter>

#include <zint.h>

using namespace Qt::StringLiterals;

namespace shd::report {

bool BarcodePainter::paint(QPainter &painter, const QRectF &rect, int type, const QString &data, QString *error)
{
    // If there is nothing to encode or nowhere to draw, the call answers false without an error
    // text.
    if (data.isEmpty() || rect.isEmpty())
        return false;
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return false;
    symbol->symbology = type == QRCode ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0; // the number is printed by a text object of the template
    // The data goes to zint as UTF-8 bytes together with their length.
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                                    int(utf8.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        if (error)
            *error = u"条码无法编码“%1”：%2"_s.arg(data, QString::fromLatin1(symbol->errtxt));
        ZBarcode_Delete(symbol);
        return false;
    }
    const zint_vector *v = symbol->vector;
    // Code 128 stretches to fill the rectangle. A QR code takes the smaller scale on both axes and
    // is centred: a 100×50 rectangle and a 25×25 symbol give scale 2 and a 25-unit left margin.
    double sx = rect.width() / v->width, sy = rect.height() / v->height;
    QPointF origin = rect.topLeft();
    if (type == QRCode) {
        sx = sy = qMin(sx, sy);
        origin += QPointF((rect.width() - v->width * sx) / 2, (rect.height() - v->height * sy) / 2);
    }
    painter.save();
    // With antialiasing off, bar edges stay crisp rather than grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour == 8) // white
            continue;
        painter.drawRect(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy));
    }
    painter.restore();
    ZBarcode_Delete(symbol);
    return true;
}

} // namespace shd::report
