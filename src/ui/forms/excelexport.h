#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace shd {

/// Writes one sheet of a real .xlsx file: titles in the first row, then the rows. Numbers are
/// written as numbers (with the column's number format), yes/no values as booleans, text as
/// text in full Unicode.
class ExcelExport
{
public:
    enum Kind { Text, Number, YesNo };

    void addColumn(const QString &title, Kind kind = Text, const QString &numberFormat = {}, int widthChars = 0);
    void addRow(const QVariantList &values);
    int rowCount() const { return int(m_rows.size()); }
    /// Writes the file; false and *error when it cannot.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    struct Column
    {
        QString title;
        Kind kind;
        QString format;
        int width;
    };
    QList<Column> m_columns;
    QList<QVariantList> m_rows;
};

} // namespace shd
