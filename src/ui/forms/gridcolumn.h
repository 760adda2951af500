#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace shd {

/// One declared column of a grid, a find list or a tree.
struct GridColumn
{
    enum Footer { NoFooter, FooterSum, FooterCount };

    QString field;
    QString title;
    int width = 0;                 ///< in characters of the grid's font; 0 fits the title
    QString displayFormat;         ///< "0.00", "#,##0.0000", "yyyy-MM-dd"; empty shows the value as it is
    bool readOnly = true;          ///< an editable grid lets the user type only into columns with false here
    Footer footer = NoFooter;
    bool visible = true;           ///< hidden columns are neither shown nor exported
    /// Optional text for a value (a name looked up for an id, a state word for a flag).
    std::function<QString(const QVariant &)> displayText;

    GridColumn() = default;
    GridColumn(QString f, QString t, int w = 0, QString fmt = {}, Footer foot = NoFooter)
        : field(std::move(f)), title(std::move(t)), width(w), displayFormat(std::move(fmt)), footer(foot)
    {
    }
};

} // namespace shd
