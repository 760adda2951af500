/*
 * Holds a report layout's page settings and its ordered bands, and turns every change into one
 * changed signal that marks the template modified. Setters go through set(), which emits only when
 * the value really differs. addBand forwards each band's own changed signal; takeBand cuts that
 * link and hands ownership back. pageSize, nextId and findObject read across the bands, and
 * blankTextsShowing empties the text objects that show given fields.
 */
#include "reporttemplate.h"

#include "reportobject.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace shd::report {

QString ReportTemplate::defaultFontFamily()
{
    return u"WenQuanYi Micro Hei"_s;
}

ReportTemplate::ReportTemplate(QObject *parent)
    : QObject(parent)
    , m_fontFamily(defaultFontFamily())
{
    // Any change, whether from a setter or forwarded from a band, sets the flag, which is why a
    // loader resets it after filling the template.
    connect(this, &ReportTemplate::changed, this, [this] { m_modified = true; });
}

QSizeF ReportTemplate::pageSize() const
{
    QSizeF s;
    switch (m_paperSize) {
    case A4: s = {210, 297}; break;
    case A3: s = {297, 420}; break;
    case A5: s = {148, 210}; break;
    case Custom: return {m_paperWidth, m_paperHeight};
    }
    // A named size is stored portrait and turned for landscape: A4 landscape gives 297 x 210. A
    // custom size returns above, without the turn.
    return m_orientation == Landscape ? s.transposed() : s;
}

ReportBand *ReportTemplate::addBand(ReportBand *band, int index)
{
    band->setParent(this);
    // Any out-of-range index, including the default -1, appends.
    if (index < 0 || index > m_bands.size())
        index = int(m_bands.size());
    m_bands.insert(index, band);
    connect(band, &ReportBand::changed, this, &ReportTemplate::changed);
    Q_EMIT bandAdded(band);
    Q_EMIT changed();
    return band;
}

ReportBand *ReportTemplate::takeBand(ReportBand *band)
{
    const qsizetype i = m_bands.indexOf(band);
    if (i < 0)
        return nullptr;
    m_bands.remove(i);
    disconnect(band, nullptr, this, nullptr);
    // The band leaves with no parent, so the caller owns it; clear deletes each band it takes.
    band->setParent(nullptr);
    Q_EMIT bandRemoved(band);
    Q_EMIT changed();
    return band;
}

ReportBand *ReportTemplate::band(ReportBand::Type type) const
{
    for (ReportBand *b : m_bands)
        if (b->type() == type)
            return b;
    return nullptr;
}

ReportObject *ReportTemplate::findObject(const QString &name) const
{
    for (ReportBand *b : m_bands)
        if (ReportObject *o = b->findObject(name))
            return o;
    return nullptr;
}

int ReportTemplate::nextId() const
{
    // Ids are unique across bands and objects together: bands 3 and 5 holding an object 7 give 8.
    // A template with no bands gives 1.
    int id = 0;
    for (ReportBand *b : m_bands) {
        id = qMax(id, b->id());
        for (ReportObject *o : b->objects())
            id = qMax(id, o->id());
    }
    return id + 1;
}

void ReportTemplate::clear()
{
    while (!m_bands.isEmpty())
        delete takeBand(m_bands.last());
    const QSignalBlocker block(this);
    m_name.clear();
    m_fontFamily = defaultFontFamily();
    m_fontSize = 9;
    m_paperSize = A4;
    m_paperWidth = 210;
    m_paperHeight = 297;
    m_orientation = Portrait;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 10;
    unknownAttributes.clear();
    unknownPageAttributes.clear();
    unknownChildren.clear();
    m_loadedBytes.clear();
}

void blankTextsShowing(ReportTemplate &layout, const QStringList &fields)
{
    if (fields.isEmpty())
        return;
    QStringList escaped;
    for (const QString &f : fields)
        escaped << QRegularExpression::escape(f);
    // Matches one bracketed expression without nested brackets that holds a field as a whole word,
    // escaped so dots stay literal: for price, [detail.price] and [PRICE*2] match, while
    // [priceTotal] and a bare caption do not.
    const QRegularExpression shows(u"\\[[^\\[\\]]*\\b("_s + escaped.join(u'|') + u")\\b[^\\[\\]]*\\]"_s,
                                   QRegularExpression::CaseInsensitiveOption);
    for (ReportBand *band : layout.bands()) {
        for (ReportObject *o : band->objects()) {
            if (o->kind() == ReportObject::Text && shows.match(o->text()).hasMatch())
                o->setText(QString());
        }
    }
}

} // namespace shd::report
