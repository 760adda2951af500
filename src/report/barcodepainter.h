#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace shd::report {

/// Draws a barcode from zint's vector output: bars as exact rectangles at any resolution.
class BarcodePainter
{
public:
    enum Type { Code128, QRCode }; ///< as ReportObject::BarcodeType
    /// Fills `rect` (device units) with the symbol; a QR code keeps square modules and is centred.
    /// Answers false (and draws nothing) when zint cannot encode the data.
    static bool paint(QPainter &painter, const QRectF &rect, int type, const QString &data,
                      QString *error = nullptr);
};

} // namespace shd::report
