/*
 * Shared helpers that editing windows build their pages from: the session database, a cache of
 * style icons, right-aligned field labels and the caption a control shows on screen. captionOf
 * first looks for a label in the control's window whose buddy is the control. Failing that, it
 * searches its parent widget's layout tree depth first through captionIn, which reads the
 * neighbouring label in the way each layout kind places it. Every caption found passes through
 * cleanCaption before it is returned.
 */
#include "formparts.h"

#include "data/database.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace shd::FormParts {

Database &currentDatabase()
{
    Database *db = Database::current();
    Q_ASSERT(db);
    return *db;
}

QIcon standardIcon(QStyle *style, QStyle::StandardPixmap icon)
{
    if (!style)
        return {};
    // The icons of one style; another style (or one made anew) starts over.
    static QPointer<QStyle> cachedStyle;
    static QHash<int, QIcon> icons;
    // QPointer turns null when the cached style is destroyed, so a new style created at the same
    // address still counts as different and empties the cache.
    if (cachedStyle != style) {
        cachedStyle = style;
        icons.clear();
    }
    auto it = icons.constFind(int(icon));
    // The first request for an icon asks the style and stores the result; later requests return
    // the stored QIcon.
    if (it == icons.cend())
        it = icons.insert(int(icon), style->standardIcon(icon));
    return it.value();
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

namespace {

QString cleanCaption(QString text)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    text.remove(blanks);
    // The lookahead drops an ampersand only when a non-ampersand follows it: "&File" becomes
    // "File" and "A&&B" becomes "A&B".
    text.remove(QRegularExpression(u"&(?=[^&])"_s)); // a mnemonic marker, not "&&"
    // A loop, so that several trailing colons, full-width or ASCII, all go.
    while (text.endsWith(u'：') || text.endsWith(u':'))
        text.chop(1);
    return text;
}

QString labelText(const QLayoutItem *item)
{
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label ? cleanCaption(label->text()) : QString();
}

// The caption in front of control inside layout (searched depth first); null when layout does not
// hold the control.
QString captionIn(const QLayout *layout, const QWidget *control, bool *found)
{
    const int at = layout->indexOf(control);
    if (at >= 0) {
        *found = true;
        if (const auto *grid = qobject_cast<const QGridLayout *>(layout)) {
            int row = 0, col = 0, rowSpan = 0, colSpan = 0;
            grid->getItemPosition(at, &row, &col, &rowSpan, &colSpan);
            // In a grid the caption is the item one column to the left in the same row; a control
            // in column 0 has none, and an empty cell gives a null item, which labelText turns
            // into an empty text.
            return col > 0 ? labelText(grid->itemAtPosition(row, col - 1)) : QString();
        }
        if (const auto *form = qobject_cast<const QFormLayout *>(layout)) {
            const auto *label = qobject_cast<const QLabel *>(form->labelForField(const_cast<QWidget *>(control)));
            return label ? cleanCaption(label->text()) : QString();
        }
        // In a row of boxes the caption is the previous item; the first item has none.
        if (qobject_cast<const QBoxLayout *>(layout))
            return at > 0 ? labelText(layout->itemAt(at - 1)) : QString();
        // Other layout kinds hold the control but give no caption; found is still set, so the
        // search stops here.
        return {};
    }
    // The control is not directly in this layout, so nested layouts are searched; found tells "not
    // here" apart from "here but captionless", and the first layout holding the control ends the
    // search.
    for (int i = 0; i < layout->count(); ++i) {
        if (const QLayout *inner = layout->itemAt(i)->layout()) {
            const QString c = captionIn(inner, control, found);
            if (*found)
                return c;
        }
    }
    return {};
}

} // namespace

QString captionOf(const QWidget *control)
{
    if (!control)
        return {};
    if (const QWidget *window = control->window()) {
        const QList<QLabel *> labels = window->findChildren<QLabel *>();
        for (const QLabel *l : labels) {
            if (l->buddy() == control)
                return cleanCaption(l->text());
        }
    }
    const QWidget *parent = control->parentWidget();
    // A control whose parent has no layout has no caption unless a buddy label named it.
    if (!parent || !parent->layout())
        return {};
    bool found = false;
    return captionIn(parent->layout(), control, &found);
}

} // namespace shd::FormParts
