#include "barcodereader.h"

#include <zbar.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace shd::scan {

namespace {
QStringList scanGray(const QImage &gray)
{
    zbar::ImageScanner scanner;
    // Only the symbology the templates print: fewer false readings from a page of text.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_CODE128, zbar::ZBAR_CFG_ENABLE, 1);
    // zbar reads rows of bytes without padding.
    std::vector<unsigned char> pixels(size_t(gray.width()) * size_t(gray.height()));
    for (int y = 0; y < gray.height(); ++y)
        std::copy_n(gray.constScanLine(y), gray.width(), pixels.begin() + std::ptrdiff_t(y) * gray.width());
    zbar::Image image(unsigned(gray.width()), unsigned(gray.height()), "Y800", pixels.data(), pixels.size());
    std::vector<std::pair<int, QString>> found;
    if (scanner.scan(image) > 0) {
        for (zbar::Image::SymbolIterator s = image.symbol_begin(); s != image.symbol_end(); ++s) {
            if (s->get_type() != zbar::ZBAR_CODE128)
                continue;
            const std::string data = s->get_data();
            found.emplace_back(s->get_location_size() > 0 ? s->get_location_y(0) : 0,
                               QString::fromUtf8(data.data(), qsizetype(data.size())).trimmed());
        }
    }
    image.set_data(nullptr, 0);
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList texts;
    for (const auto &[y, text] : found) {
        if (!text.isEmpty() && !texts.contains(text))
            texts << text;
    }
    return texts;
}
} // namespace

QStringList BarcodeReader::code128(const QImage &page)
{
    if (page.isNull())
        return {};
    QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts = scanGray(gray);
    // A page scanned at a high resolution can hide thin bars from zbar: once more, smaller.
    if (texts.isEmpty() && qMax(gray.width(), gray.height()) > 2400)
        texts = scanGray(gray.scaled(gray.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return texts;
}

} // namespace shd::scan
