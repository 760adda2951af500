#pragma once

#include "xmlnode.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QRectF>

namespace shd::report {

/// One object on a band: text, picture, line, rectangle or barcode. Sizes in millimetres,
/// positions relative to the band's top-left corner. Every property can be read and written;
/// each change raises changed(), so an editor can follow the model.
class ReportObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id READ id WRITE setId NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(double x READ x WRITE setX NOTIFY changed)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY changed)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY changed)
    Q_PROPERTY(bool italic READ italic WRITE setItalic NOTIFY changed)
    Q_PROPERTY(bool underline READ underline WRITE setUnderline NOTIFY changed)
    Q_PROPERTY(HAlign hAlign READ hAlign WRITE setHAlign NOTIFY changed)
    Q_PROPERTY(VAlign vAlign READ vAlign WRITE setVAlign NOTIFY changed)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap NOTIFY changed)
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch NOTIFY changed)
    Q_PROPERTY(int frames READ frames WRITE setFrames NOTIFY changed)
    Q_PROPERTY(double frameWidth READ frameWidth WRITE setFrameWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat NOTIFY changed)
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField NOTIFY changed)
    Q_PROPERTY(QByteArray pictureData READ pictureData WRITE setPictureData NOTIFY changed)
    Q_PROPERTY(bool keepAspect READ keepAspect WRITE setKeepAspect NOTIFY changed)
    Q_PROPERTY(BarcodeType barcodeType READ barcodeType WRITE setBarcodeType NOTIFY changed)
public:
    enum Kind { Text, Picture, Line, Rect, Barcode };
    Q_ENUM(Kind)
    enum HAlign { Left, Center, Right };
    Q_ENUM(HAlign)
    enum VAlign { Top, Middle, Bottom };
    Q_ENUM(VAlign)
    enum BarcodeType { Code128, QRCode };
    Q_ENUM(BarcodeType)
    /// Sides of the frame around a text or picture.
    enum Frame { NoFrame = 0, LeftSide = 1, TopSide = 2, RightSide = 4, BottomSide = 8, AllSides = 15 };

    explicit ReportObject(Kind kind = Text, QObject *parent = nullptr);

    int id() const { return m_id; }
    void setId(int v) { set(m_id, v); }
    Kind kind() const { return m_kind; }
    void setKind(Kind v) { set(m_kind, v); }
    QString name() const { return m_name; }
    void setName(const QString &v) { set(m_name, v); }
    double x() const { return m_x; }
    void setX(double v) { set(m_x, v); }
    double y() const { return m_y; }
    void setY(double v) { set(m_y, v); }
    double width() const { return m_width; }
    void setWidth(double v) { set(m_width, v); }
    double height() const { return m_height; }
    void setHeight(double v) { set(m_height, v); }
    QRectF geometry() const { return {m_x, m_y, m_width, m_height}; }
    void setGeometry(const QRectF &r);
    /// Text with expressions in brackets ("合计：[SUM(Rpt_Detail.fMoney)]"); for a barcode the
    /// data to encode, for a picture unused.
    QString text() const { return m_text; }
    void setText(const QString &v) { set(m_text, v); }
    QString fontFamily() const { return m_fontFamily; } ///< empty: the report's font
    void setFontFamily(const QString &v) { set(m_fontFamily, v); }
    double fontSize() const { return m_fontSize; }      ///< points; 0: the report's size
    void setFontSize(double v) { set(m_fontSize, v); }
    bool bold() const { return m_bold; }
    void setBold(bool v) { set(m_bold, v); }
    bool italic() const { return m_italic; }
    void setItalic(bool v) { set(m_italic, v); }
    bool underline() const { return m_underline; }
    void setUnderline(bool v) { set(m_underline, v); }
    HAlign hAlign() const { return m_hAlign; }
    void setHAlign(HAlign v) { set(m_hAlign, v); }
    VAlign vAlign() const { return m_vAlign; }
    void setVAlign(VAlign v) { set(m_vAlign, v); }
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool v) { set(m_wordWrap, v); }
    /// Grows with its text (and with the band) when the band stretches.
    bool stretch() const { return m_stretch; }
    void setStretch(bool v) { set(m_stretch, v); }
    int frames() const { return m_frames; }
    void setFrames(int v) { set(m_frames, v); }
    double frameWidth() const { return m_frameWidth; } ///< mm; also the width of a line
    void setFrameWidth(double v) { set(m_frameWidth, v); }
    QColor color() const { return m_color; }
    void setColor(const QColor &v) { set(m_color, v); }
    QColor fillColor() const { return m_fillColor; } ///< invalid: no fill
    void setFillColor(const QColor &v) { set(m_fillColor, v); }
    /// "0.00", "#,##0.00", "yyyy-MM-dd" … applied to each bracketed value.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &v) { set(m_displayFormat, v); }
    /// A picture's data field ("rmdb_COMPANY.fLogo"); empty: a picture given by name, else the embedded one.
    QString dataField() const { return m_dataField; }
    void setDataField(const QString &v) { set(m_dataField, v); }
    QByteArray pictureData() const { return m_pictureData; }
    void setPictureData(const QByteArray &v) { set(m_pictureData, v); }
    bool keepAspect() const { return m_keepAspect; }
    void setKeepAspect(bool v) { set(m_keepAspect, v); }
    BarcodeType barcodeType() const { return m_barcodeType; }
    void setBarcodeType(BarcodeType v) { set(m_barcodeType, v); }

    /// Attributes and child elements of the file that this version does not know.
    XmlAttributes unknownAttributes;
    QList<XmlNode> unknownChildren;

Q_SIGNALS:
    void changed();

private:
    template<typename T>
    void set(T &member, const T &v)
    {
        if (member == v)
            return;
        member = v;
        Q_EMIT changed();
    }

    int m_id = 0;
    Kind m_kind;
    QString m_name;
    double m_x = 0, m_y = 0, m_width = 20, m_height = 5;
    QString m_text;
    QString m_fontFamily;
    double m_fontSize = 0;
    bool m_bold = false, m_italic = false, m_underline = false;
    HAlign m_hAlign = Left;
    VAlign m_vAlign = Middle;
    bool m_wordWrap = false;
    bool m_stretch = false;
    int m_frames = NoFrame;
    double m_frameWidth = 0.2;
    QColor m_color = Qt::black;
    QColor m_fillColor;
    QString m_displayFormat;
    QString m_dataField;
    QByteArray m_pictureData;
    bool m_keepAspect = true;
    BarcodeType m_barcodeType = Code128;
};

} // namespace shd::report
