#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace shd {

/// Writes one sheet of a real .xlsx file: titles in the first row, then the rows. Numbers are
/// written as numbers (with the column's number format), yes/no values as booleans, text as
/// text in full Unicode.
///
/// Two ways: addRow() then save() for a few rows; or begin(), writeRow() for each row as it is
/// read, and finish(): each row goes to the file at once, so the memory stays flat however many
/// rows there are.
class ExcelExport
{
public:
    enum Kind { Text, Number, YesNo };

    ExcelExport();
    ~ExcelExport();
    ExcelExport(const ExcelExport &) = delete;
    ExcelExport &operator=(const ExcelExport &) = delete;

    /// A column; with a `band`, the titles take two rows: the band over the columns beside each
    /// other that share it, merged, and each title below (a column without one is merged over
    /// both rows).
    void addColumn(const QString &title, Kind kind = Text, const QString &numberFormat = {}, int widthChars = 0,
                   const QString &band = {});
    void addRow(const QVariantList &values);
    int rowCount() const { return int(m_rows.size()); }
    /// Writes the file; false and *error when it cannot.
    bool save(const QString &path, QString *error = nullptr);

    /// Starts a file (the columns are declared): the title row is written.
    bool begin(const QString &path, QString *error = nullptr);
    void writeRow(const QVariantList &values);
    /// Closes the file and puts it in place; false and *error when any write failed (a file
    /// that was at the path is then left as it was).
    bool finish(QString *error = nullptr);
    /// Drops the file begun (a cancelled export): nothing is written at the path.
    void abandon();
    int rowsWritten() const { return m_written; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    int m_written = 0;

    struct Column
    {
        QString title;
        Kind kind;
        QString format;
        int width;
        QString band;
    };
    QList<Column> m_columns;
    QList<QVariantList> m_rows;
};

} // namespace shd
