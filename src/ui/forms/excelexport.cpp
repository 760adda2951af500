/*
 * Keeps column definitions and rows in memory, then writes them in one pass with libxlsxwriter: a
 * bold title row with column widths, then each row, with the cell type taken from the column's
 * kind. addColumn and addRow only append. save reads the stored data without changing it, so it
 * can write the same content more than once.
 */
#include "excelexport.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace shd {

void ExcelExport::addColumn(const QString &title, Kind kind, const QString &numberFormat, int widthChars)
{
    m_columns.append({title, kind, numberFormat, widthChars});
}

void ExcelExport::addRow(const QVariantList &values)
{
    m_rows.append(values);
}

bool ExcelExport::save(const QString &path, QString *error) const
{
    // encodeName gives the path in the local 8-bit file name encoding, which the C library takes.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = u"无法创建文件 %1"_s.arg(path);
        return false;
    }
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    lxw_format *titleFormat = workbook_add_format(wb);
    format_set_bold(titleFormat);
    // There is one workbook format per distinct number format string, so two columns with the same
    // string share it. columnFormat follows m_columns index by index and holds null for text,
    // yes/no and unformatted columns.
    QHash<QString, lxw_format *> numberFormats;
    QList<lxw_format *> columnFormat;
    for (const Column &c : m_columns) {
        lxw_format *f = nullptr;
        if (c.kind == Number && !c.format.isEmpty()) {
            f = numberFormats.value(c.format);
            if (!f) {
                f = workbook_add_format(wb);
                format_set_num_format(f, c.format.toUtf8().constData());
                numberFormats.insert(c.format, f);
            }
        }
        columnFormat.append(f);
    }

    // check records only the first failed write. Later writes still run, and the message reports
    // the earliest failure.
    lxw_error err = LXW_NO_ERROR;
    auto check = [&err](lxw_error e) {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &col = m_columns.at(c);
        check(worksheet_write_string(ws, 0, lxw_col_t(c), col.title.toUtf8().constData(), titleFormat));
        // Chinese titles and texts are about two units wide a character.
        const double width = col.width > 0 ? col.width * 1.1 : qMax(8.0, col.title.size() * 2.2);
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr));
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariantList &values = m_rows.at(r);
        // Row 0 holds the titles, so data starts at sheet row 1.
        const auto row = lxw_row_t(r + 1);
        // Values beyond the declared columns are dropped, and a short row leaves its last cells
        // empty.
        for (int c = 0; c < m_columns.size() && c < values.size(); ++c) {
            const QVariant &v = values.at(c);
            if (v.isNull() || !v.isValid())
                continue;
            const auto col = lxw_col_t(c);
            bool numeric = false;
            const double d = v.toDouble(&numeric);
            switch (m_columns.at(c).kind) {
            case Number:
                // A Number column value that does not convert to a double falls through and is
                // written as text.
                if (numeric) {
                    check(worksheet_write_number(ws, row, col, d, columnFormat.at(c)));
                    continue;
                }
                break;
            case YesNo:
                // Only a value whose toInt is nonzero becomes true; non-numeric text becomes
                // false.
                check(worksheet_write_boolean(ws, row, col, v.toInt() != 0 ? 1 : 0, nullptr));
                continue;
            case Text:
                break;
            }
            const QString text = v.toString();
            // Empty text is skipped and the cell stays blank.
            if (!text.isEmpty())
                check(worksheet_write_string(ws, row, col, text.toUtf8().constData(), nullptr));
        }
    }
    // workbook_close writes the file and frees wb, so it runs even after a failed write. Its error
    // counts only when no earlier one was recorded.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(err));
        return false;
    }
    return true;
}

} // namespace shd
