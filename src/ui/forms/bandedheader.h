#pragma once

#include <QHeaderView>
#include <QStringList>

namespace shd {

/// A column header with two-line titles: columns beside each other that carry the same band
/// ("1月份") share its text on the upper line, each with its own title below ("数量", "金额");
/// a column without a band shows its title over both lines. Without any band it is an ordinary
/// one-line header.
class BandedHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit BandedHeader(QWidget *parent = nullptr);

    /// The band of every section, by logical index (empty: none).
    void setBands(const QStringList &bands);
    const QStringList &bands() const { return m_bands; }
    bool hasBands() const;
    /// The height of one line of titles; the header is two of them when banded.
    int lineHeight() const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    QSize sizeHint() const override;

private:
    QString bandOf(int logicalIndex) const { return m_bands.value(logicalIndex); }
    /// The sections of the run of visible sections around logicalIndex that share its band.
    QRect bandRect(int logicalIndex, const QRect &sectionRect) const;

    QStringList m_bands;
};

} // namespace shd
