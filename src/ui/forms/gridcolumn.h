#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace shd {

/// One declared column of a grid, a find list or a tree.
struct GridColumn
{
    enum Footer { NoFooter, FooterSum, FooterCount };
    /// A column of a field, or one of the two columns the list windows add before the fields:
    /// a check box per row and the row's number. Neither is exported.
    enum Kind { Field, CheckBox, RowNumber };

    QString field;
    QString title;
    int width = 0;                 ///< in characters of the grid's font; 0 fits the title
    QString displayFormat;         ///< "0.00", "#,##0.0000", "yyyy-MM-dd"; empty shows the value as it is
    bool readOnly = true;          ///< an editable grid lets the user type only into columns with false here
    Footer footer = NoFooter;
    bool visible = true;           ///< hidden columns are neither shown nor exported
    /// The upper line of a two-line title, shared with the columns beside it that carry the
    /// same text ("1月份" over "数量" and "金额"); empty: the title takes both lines.
    QString band;
    Kind kind = Field;
    /// Optional text for a value (a name looked up for an id, a state word for a flag).
    std::function<QString(const QVariant &)> displayText;

    GridColumn() = default;
    GridColumn(QString f, QString t, int w = 0, QString fmt = {}, Footer foot = NoFooter)
        : field(std::move(f)), title(std::move(t)), width(w), displayFormat(std::move(fmt)), footer(foot)
    {
    }
    static GridColumn checkBox(QString title = {}, int w = 3)
    {
        GridColumn c({}, std::move(title), w);
        c.kind = CheckBox;
        c.readOnly = false;
        return c;
    }
    static GridColumn rowNumber(QString title = {}, int w = 6)
    {
        GridColumn c({}, std::move(title), w);
        c.kind = RowNumber;
        return c;
    }
};

} // namespace shd
