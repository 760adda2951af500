#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class QPainter;

namespace shd::report {

/// How an item is drawn; shared by all items of one template object.
struct ItemStyle
{
    QFont font;        ///< point size as designed
    int hAlign = 0;    ///< ReportObject::HAlign
    int vAlign = 1;    ///< ReportObject::VAlign
    bool wordWrap = false;
    int frames = 0;    ///< ReportObject::Frame sides
    double frameWidth = 0.2; ///< mm
    QColor color = Qt::black;
    QColor fill;
    bool keepAspect = true;
};

/// One thing drawn on a page, in millimetres from the page's top-left corner.
struct DisplayItem
{
    enum Kind { Text, Line, Rect, Picture, Barcode };
    Kind kind = Text;
    QRectF rect;
    int style = 0;
    QString text;        ///< shown text, or the data of a barcode
    int image = -1;      ///< index into the document's images
    int barcodeType = 0; ///< ReportObject::BarcodeType
    int deferred = -1;   ///< until the totals are known: the renderer's pending text
};

/// A rendered report: pages as lists of items in millimetres, painted onto any device by one
/// function, so preview, printer, PDF and pictures show the same thing.
class ReportDocument
{
public:
    QSizeF pageSize() const { return m_pageSize; } ///< mm
    int pageCount() const { return int(m_pages.size()); }
    const QVector<DisplayItem> &items(int page) const { return m_pages.at(page); }
    QString title() const { return m_title; }

    /// Paints page `page` (0-based) with the page's top-left corner at the painter's origin,
    /// scaled by the device's resolution.
    void paintPage(QPainter &painter, int page) const;
    /// The page as a picture at `dpi`, white paper.
    QImage renderPage(int page, int dpi) const;
    /// All pages into one PDF; its text stays text.
    bool writePdf(const QString &path, QString *error = nullptr) const;
    /// One PNG per page: path as given for a one-page report, else "name-1.png", "name-2.png" …
    bool writePng(const QString &path, int dpi = 150, QString *error = nullptr) const;
    /// The files writePng() writes.
    QStringList pngFileNames(const QString &path) const;

    // --- building (the renderer) ---------------------------------------------------------
    void setPageSize(const QSizeF &mm) { m_pageSize = mm; }
    void setTitle(const QString &t) { m_title = t; }
    int addPage()
    {
        m_pages.append(QVector<DisplayItem>());
        return int(m_pages.size()) - 1;
    }
    QVector<DisplayItem> &pageItems(int page) { return m_pages[page]; }
    int addStyle(const ItemStyle &s)
    {
        m_styles.append(s);
        return int(m_styles.size()) - 1;
    }
    int addImage(const QImage &img)
    {
        m_images.append(img);
        return int(m_images.size()) - 1;
    }
    const QImage &image(int i) const { return m_images.at(i); }
    const ItemStyle &style(int i) const { return m_styles.at(i); }

private:
    QSizeF m_pageSize{210, 297};
    QString m_title;
    QVector<QVector<DisplayItem>> m_pages;
    QVector<ItemStyle> m_styles;
    QVector<QImage> m_images;
};

} // namespace shd::report
