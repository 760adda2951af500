/*
 * Turns a column's footer value into the text shown under the grid.
 */
#include "gridtablemodel.h"

#include "data/displayformat.h"

using namespace Qt::StringLiterals;

namespace shd {

QString GridTableModel::formatFooter(int column, const QVariant &value) const
{
    if (value.isNull() || column < 0 || column >= m_columns.size())
        return {};
    // Counts show as plain numbers; a sum uses the column's numeric format, or else a pattern with
    // up to sumScale decimals (a scale of 2 gives "0.##").
    if (m_columns.at(column).footer == GridColumn::FooterCount)
        return value.toString();
    const QString fmt = m_columns.at(column).displayFormat;
    if (DisplayFormat::isNumeric(fmt))
        return DisplayFormat::format(value, fmt);
    return DisplayFormat::format(value, u"0."_s + QString(sumScale(column), u'#'));
}

} // namespace shd
