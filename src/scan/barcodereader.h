#pragma once

#include <QImage>
#include <QStringList>

namespace shd::scan {

/// Reads the Code 128 barcodes of a page (the delivery note's number, as the delivered
/// templates print it) with zbar.
class BarcodeReader
{
public:
    /// The texts of the Code 128 symbols found, top of the page first; empty when none.
    static QStringList code128(const QImage &page);
};

} // namespace shd::scan
