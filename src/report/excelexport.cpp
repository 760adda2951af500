/*
 * Builds one sheet of an .xlsx file with libxlsxwriter in constant-memory mode, so each row is
 * flushed as it is written and rows must go out in order. begin() opens a workbook at the target
 * path plus ".part", sets column widths and writes the one or two title rows. writeRow() puts each
 * value in the next row by its column's kind, and finish() closes the workbook and renames the
 * part file over the target. Stream holds the open workbook and the first library error met along
 * the way. abandon() closes and deletes the part file, and the destructor calls it.
 */
#include "excelexport.h"

#include <QFile>
#include <QHash>

#include <cstdio>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace shd {

// The state of one open export; it lives from begin() until finish() or abandon().
struct ExcelExport::Stream
{
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    // One entry per declared column, in column order; it is null for columns without a number
    // format, and entries are shared between columns that use the same format string.
    QList<lxw_format *> columnFormat;
    lxw_error err = LXW_NO_ERROR;
    QString path;
    QString building; ///< the file written, put in place of path by finish()

    // Keeps only the first error, so a later success or failure never hides what went wrong first.
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    }
};

ExcelExport::ExcelExport() = default;

ExcelExport::~ExcelExport()
{
    abandon();
}

void ExcelExport::abandon()
{
    if (!m_stream)
        return;
    // The workbook must be closed before its file can be removed; finish() clears wb after
    // closing, so a workbook is never closed twice.
    if (m_stream->wb)
        workbook_close(m_stream->wb);
    QFile::remove(m_stream->building);
    m_stream.reset();
}

void ExcelExport::addColumn(const QString &title, Kind kind, const QString &numberFormat, int widthChars,
                            const QString &band)
{
    m_columns.append({title, kind, numberFormat, widthChars, band});
}

void ExcelExport::addRow(const QVariantList &values)
{
    m_rows.append(values);
}

// The buffered path: every row kept by addRow() is streamed through the same begin/writeRow/finish
// steps.
bool ExcelExport::save(const QString &path, QString *error)
{
    if (!begin(path, error))
        return false;
    for (const QVariantList &r : std::as_const(m_rows))
        writeRow(r);
    return finish(error);
}

bool ExcelExport::begin(const QString &path, QString *error)
{
    // Any stream still open is replaced here, and m_written restarts at 0.
    m_stream = std::make_unique<Stream>();
    m_written = 0;
    m_stream->path = path;
    // Written beside the target and put in its place when complete: a failed or cancelled
    // export leaves a file that was there as it was.
    m_stream->building = path + u".part"_s;
    const QByteArray file = QFile::encodeName(m_stream->building);
    // Rows are written out as they come (in order), so the memory stays flat.
    lxw_workbook_options options = {};
    // With constant memory a row can no longer be changed once a later row is written, which is
    // why titles and rows go strictly top to bottom.
    options.constant_memory = LXW_TRUE;
    m_stream->wb = workbook_new_opt(file.constData(), &options);
    if (!m_stream->wb) {
        m_stream.reset();
        if (error)
            *error = u"无法创建文件 %1"_s.arg(path);
        return false;
    }
    Stream &s = *m_stream;
    s.ws = workbook_add_worksheet(s.wb, nullptr);
    lxw_format *titleFormat = workbook_add_format(s.wb);
    format_set_bold(titleFormat);
    // Deduplicates formats by their string, so ten columns with "0.00" share one workbook format.
    QHash<QString, lxw_format *> numberFormats;
    for (const Column &c : std::as_const(m_columns)) {
        lxw_format *f = nullptr;
        if (c.kind == Number && !c.format.isEmpty()) {
            f = numberFormats.value(c.format);
            if (!f) {
                f = workbook_add_format(s.wb);
                format_set_num_format(f, c.format.toUtf8().constData());
                numberFormats.insert(c.format, f);
            }
        }
        s.columnFormat.append(f);
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        const Column &col = m_columns.at(c);
        // Chinese titles and texts are about two units wide a character.
        const double width = col.width > 0 ? col.width * 1.1 : qMax(8.0, col.title.size() * 2.2);
        s.check(worksheet_set_column(s.ws, lxw_col_t(c), lxw_col_t(c), width, nullptr));
    }
    const bool banded = std::any_of(m_columns.cbegin(), m_columns.cend(), [](const Column &c) { return !c.band.isEmpty(); });
    if (!banded) {
        for (int c = 0; c < m_columns.size(); ++c)
            s.check(worksheet_write_string(s.ws, 0, lxw_col_t(c), m_columns.at(c).title.toUtf8().constData(), titleFormat));
        return true;
    }
    // Two rows of titles, written row by row (the file is written as it goes): the first row
    // with each band merged over its columns, then the second.
    format_set_align(titleFormat, LXW_ALIGN_CENTER);
    format_set_align(titleFormat, LXW_ALIGN_VERTICAL_CENTER);
    // Walks runs of adjacent columns with the same non-empty band: bands A,A,B give a merge over
    // columns 0–1 and a single cell at column 2, and c jumps past each run.
    for (int c = 0; c < m_columns.size();) {
        const QString &band = m_columns.at(c).band;
        int last = c;
        while (!band.isEmpty() && last + 1 < m_columns.size() && m_columns.at(last + 1).band == band)
            ++last;
        const QByteArray text = (band.isEmpty() ? m_columns.at(c).title : band).toUtf8();
        if (last > c)
            s.check(worksheet_merge_range(s.ws, 0, lxw_col_t(c), 0, lxw_col_t(last), text.constData(), titleFormat));
        else
            s.check(worksheet_write_string(s.ws, 0, lxw_col_t(c), text.constData(), titleFormat));
        c = last + 1;
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        const QByteArray title = m_columns.at(c).title.toUtf8();
        if (!m_columns.at(c).band.isEmpty()) {
            s.check(worksheet_write_string(s.ws, 1, lxw_col_t(c), title.constData(), titleFormat));
        } else {
            // The title is in the first row already; the merge over both rows is recorded
            // (its write into the first row, already out, is passed over).
            worksheet_merge_range(s.ws, 0, lxw_col_t(c), 1, lxw_col_t(c), title.constData(), titleFormat);
        }
    }
    // The titles take rows 0 and 1, so the first writeRow() lands on row 2; without bands
    // m_written stays 0 and data starts on row 1.
    m_written = 1;
    return true;
}

void ExcelExport::writeRow(const QVariantList &values)
{
    if (!m_stream)
        return;
    Stream &s = *m_stream;
    // The row index comes from a pre-increment, so m_written ends up as the zero-based index of
    // the last row written.
    const auto row = lxw_row_t(++m_written);
    // Extra values past the last column are ignored, and missing trailing values leave their cells
    // empty.
    for (int c = 0; c < m_columns.size() && c < values.size(); ++c) {
        const QVariant &v = values.at(c);
        if (v.isNull() || !v.isValid())
            continue;
        const auto col = lxw_col_t(c);
        switch (m_columns.at(c).kind) {
        case Number: {
            bool numeric = false;
            const double d = v.toDouble(&numeric);
            // A Number column value that does not convert, such as "n/a", falls through and is
            // written as text.
            if (numeric) {
                s.check(worksheet_write_number(s.ws, row, col, d, s.columnFormat.at(c)));
                continue;
            }
            break;
        }
        case YesNo:
            s.check(worksheet_write_boolean(s.ws, row, col, v.toInt() != 0 ? 1 : 0, nullptr));
            continue;
        case Text:
            break;
        }
        const QString text = v.toString();
        // Empty strings are not written, so those cells stay blank instead of holding an empty
        // string.
        if (!text.isEmpty())
            s.check(worksheet_write_string(s.ws, row, col, text.toUtf8().constData(), nullptr));
    }
}

bool ExcelExport::finish(QString *error)
{
    if (!m_stream) {
        if (error)
            *error = u"没有打开的文件"_s;
        return false;
    }
    lxw_error err = m_stream->err;
    const lxw_error closed = workbook_close(m_stream->wb);
    m_stream->wb = nullptr;
    // An error from an earlier write takes precedence over the result of closing.
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(err));
        abandon();
        return false;
    }
    // Reached only after a clean close; any failure from here removes the part file through
    // abandon().
    if (std::rename(QFile::encodeName(m_stream->building).constData(), QFile::encodeName(m_stream->path).constData()) != 0) {
        if (error)
            *error = u"无法写入文件 %1"_s.arg(m_stream->path);
        abandon();
        return false;
    }
    m_stream.reset();
    return true;
}

} // namespace shd
