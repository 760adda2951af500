#pragma once

#include "reportband.h"
#include "xmlnode.h"

#include <QByteArray>
#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QVector>

namespace shd::report {

/// A report layout: the page and its bands. Loaded from and saved to our XML file
/// (see TemplateXml); a template that was not changed since loading saves back its own bytes.
class ReportTemplate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY changed)
    Q_PROPERTY(PaperSize paperSize READ paperSize WRITE setPaperSize NOTIFY changed)
    Q_PROPERTY(double paperWidth READ paperWidth WRITE setPaperWidth NOTIFY changed)
    Q_PROPERTY(double paperHeight READ paperHeight WRITE setPaperHeight NOTIFY changed)
    Q_PROPERTY(Orientation orientation READ orientation WRITE setOrientation NOTIFY changed)
    Q_PROPERTY(double marginLeft READ marginLeft WRITE setMarginLeft NOTIFY changed)
    Q_PROPERTY(double marginTop READ marginTop WRITE setMarginTop NOTIFY changed)
    Q_PROPERTY(double marginRight READ marginRight WRITE setMarginRight NOTIFY changed)
    Q_PROPERTY(double marginBottom READ marginBottom WRITE setMarginBottom NOTIFY changed)
public:
    enum PaperSize { A4, A3, A5, Custom };
    Q_ENUM(PaperSize)
    enum Orientation { Portrait, Landscape };
    Q_ENUM(Orientation)

    static constexpr int CurrentVersion = 1;
    static QString defaultFontFamily();

    explicit ReportTemplate(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &v) { set(m_name, v); }
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &v) { set(m_fontFamily, v); }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double v) { set(m_fontSize, v); }
    PaperSize paperSize() const { return m_paperSize; }
    void setPaperSize(PaperSize v) { set(m_paperSize, v); }
    /// Width and height of a custom paper (mm, as fed); named sizes ignore them.
    double paperWidth() const { return m_paperWidth; }
    void setPaperWidth(double v) { set(m_paperWidth, v); }
    double paperHeight() const { return m_paperHeight; }
    void setPaperHeight(double v) { set(m_paperHeight, v); }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation v) { set(m_orientation, v); }
    double marginLeft() const { return m_marginLeft; }
    void setMarginLeft(double v) { set(m_marginLeft, v); }
    double marginTop() const { return m_marginTop; }
    void setMarginTop(double v) { set(m_marginTop, v); }
    double marginRight() const { return m_marginRight; }
    void setMarginRight(double v) { set(m_marginRight, v); }
    double marginBottom() const { return m_marginBottom; }
    void setMarginBottom(double v) { set(m_marginBottom, v); }

    /// The page as printed, in mm, orientation applied.
    QSizeF pageSize() const;
    QMarginsF margins() const { return {m_marginLeft, m_marginTop, m_marginRight, m_marginBottom}; }

    const QVector<ReportBand *> &bands() const { return m_bands; }
    ReportBand *addBand(ReportBand *band, int index = -1);
    ReportBand *takeBand(ReportBand *band);
    /// The first band of this type, or nullptr.
    ReportBand *band(ReportBand::Type type) const;
    /// An object by its name, on any band (case-insensitive), or nullptr.
    ReportObject *findObject(const QString &name) const;
    /// A fresh id for a new band or object, unique in this template.
    int nextId() const;
    /// Empties the template (no bands, default page).
    void clear();

    /// Whether anything changed since the template was loaded or saved.
    bool isModified() const { return m_modified; }
    void setModified(bool m) { m_modified = m; }
    /// The bytes the template was loaded from; saving an unmodified template writes them back.
    QByteArray loadedBytes() const { return m_loadedBytes; }
    void setLoadedBytes(const QByteArray &b) { m_loadedBytes = b; }

    XmlAttributes unknownAttributes;      ///< of <report>
    XmlAttributes unknownPageAttributes;  ///< of <page>
    QList<XmlNode> unknownChildren;       ///< of <report>

Q_SIGNALS:
    /// Any property of the template, a band or an object changed.
    void changed();
    void bandAdded(shd::report::ReportBand *band);
    void bandRemoved(shd::report::ReportBand *band);

private:
    template<typename T>
    void set(T &member, const T &v)
    {
        if (member == v)
            return;
        member = v;
        Q_EMIT changed();
    }

    QString m_name;
    QString m_fontFamily;
    double m_fontSize = 9;
    PaperSize m_paperSize = A4;
    double m_paperWidth = 210;
    double m_paperHeight = 297;
    Orientation m_orientation = Portrait;
    double m_marginLeft = 10, m_marginTop = 10, m_marginRight = 10, m_marginBottom = 10;
    QVector<ReportBand *> m_bands;
    bool m_modified = false;
    QByteArray m_loadedBytes;
};

/// Every text object whose expression names one of `fields` (any source, any case) prints
/// nothing: the copy that leaves out prices and amounts. Captions without an expression stay.
void blankTextsShowing(ReportTemplate &layout, const QStringList &fields);

} // namespace shd::report
