/*
 * Writes a result set's visible columns to CSV or to an Excel sheet, builds a list-style report
 * template from the same column descriptions, and loads a template file with a built-in fallback.
 * visibleColumns pairs each visible column with its field index in the result rows, and both
 * writers stream rows through forEachRow while holding only a buffer or one row of values.
 * listTemplate spreads the columns across a fixed landscape width in proportion to their widths.
 * templateFile tells the caller through *note why the user's file was not used.
 */
#include "reportrowsexport.h"

#include "excelexport.h"
#include "templatestore.h"

#include "data/displayformat.h"
#include "data/resultset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

struct VisibleColumn
{
    // Points into the caller's Columns list, so that list must outlive the VisibleColumn.
    const DeliveryReportQuery::Column *column;
    // writeXlsx treats a negative index as a non-numeric column, and row.value() with an
    // out-of-range index yields an invalid QVariant rather than failing.
    int field; ///< in the result's rows
};

// Keeps the template's column order and drops hidden columns.
QList<VisibleColumn> visibleColumns(const ResultSet &rows, const ReportRowsExport::Columns &columns)
{
    QList<VisibleColumn> list;
    for (const DeliveryReportQuery::Column &c : columns) {
        if (c.visible)
            list.append({&c, rows.fieldIndex(c.field)});
    }
    return list;
}

// Quotes only when a comma, quote or line break is present, doubling inner quotes: a"b,c becomes
// "a""b,c".
QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

} // namespace

bool ReportRowsExport::writeCsv(const ResultSet &rows, const Columns &columns, const QString &path, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the path only on commit(), so a failed
    // export leaves any existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = u"无法创建文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QList<VisibleColumn> cols = visibleColumns(rows, columns);
    // A UTF-8 byte order mark, so spreadsheet programs read the text as UTF-8 rather than a local
    // code page.
    QByteArray buffer("\xEF\xBB\xBF");
    QStringList cells;
    for (const VisibleColumn &c : cols)
        cells << csvField(c.column->heading());
    buffer += cells.join(u',').toUtf8() + "\r\n";
    const bool read = rows.forEachRow([&](const QVector<QVariant> &row) {
        cells.clear();
        for (const VisibleColumn &c : cols)
            cells << csvField(c.column->text(row.value(c.field)));
        buffer += cells.join(u',').toUtf8() + "\r\n";
        // Flushes once the buffer passes 1 MiB (1 << 20 = 1048576 bytes), which bounds memory on
        // large results.
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
        return true;
    });
    // The callback always returns true, so a false result here comes from reading the result set
    // itself.
    if (!read) {
        file.cancelWriting();
        *error = rows.lastError().text().trimmed();
        return false;
    }
    // Writes whatever remains below the flush threshold.
    file.write(buffer);
    if (!file.commit()) {
        *error = u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool ReportRowsExport::writeXlsx(const ResultSet &rows, const Columns &columns, const QString &path, QString *error)
{
    const QList<VisibleColumn> cols = visibleColumns(rows, columns);
    ExcelExport xls;
    QList<bool> numeric;
    for (const VisibleColumn &c : cols) {
        // The result field's type decides whether a column is numeric, and a column with no field
        // is always text.
        const bool number = c.field >= 0 && rows.field(c.field).isNumeric;
        numeric << number;
        xls.addColumn(c.column->heading(), number ? ExcelExport::Number : ExcelExport::Text,
                      number && DisplayFormat::isNumeric(c.column->format) ? c.column->format : QString(), c.column->width);
    }
    if (!xls.begin(path, error))
        return false;
    QVariantList values;
    const bool read = rows.forEachRow([&](const QVector<QVariant> &row) {
        values.clear();
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = row.value(cols.at(i).field);
            // Numeric cells keep the raw value so the sheet stores real numbers. Other cells get
            // the column's display text.
            values << (numeric.at(i) ? v : QVariant(cols.at(i).column->text(v)));
        }
        xls.writeRow(values);
        return true;
    });
    // finish() runs even after a read failure so the workbook is closed. Its own error takes
    // precedence over the row error.
    if (!xls.finish(error))
        return false;
    if (!read) {
        *error = rows.lastError().text().trimmed();
        return false;
    }
    return true;
}

QByteArray ReportRowsExport::listTemplate(const QString &title, const Columns &columns)
{
    QList<const DeliveryReportQuery::Column *> cols;
    int units = 0;
    for (const DeliveryReportQuery::Column &c : columns) {
        if (c.visible) {
            cols << &c;
            // Each column counts at least 4 width units so narrow columns stay readable. With no
            // visible columns, units stays 0, but widthOf is then never called.
            units += qMax(c.width, 4);
        }
    }
    // A4 landscape is 297 mm wide, minus the 10 mm left and right margins written below.
    const double pageWidth = 277.0;
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(u"report"_s);
    w.writeAttribute(u"version"_s, u"1"_s);
    w.writeAttribute(u"name"_s, title);
    w.writeAttribute(u"font"_s, u"WenQuanYi Micro Hei"_s);
    w.writeAttribute(u"fontSize"_s, u"7"_s);
    w.writeStartElement(u"page"_s);
    w.writeAttribute(u"size"_s, u"A4"_s);
    w.writeAttribute(u"orientation"_s, u"landscape"_s);
    for (const QString &side : {u"left"_s, u"top"_s, u"right"_s, u"bottom"_s})
        w.writeAttribute(side, u"10"_s);
    w.writeEndElement();
    int id = 0;
    // Rounds to one decimal: 92.3333 becomes "92.3".
    const auto number = [](double v) { return QString::number(qRound(v * 10) / 10.0); };
    // extra holds attribute name/value pairs, and an odd trailing entry is ignored. Every element
    // gets the next id from the shared counter.
    const auto text = [&](double x, double width, double height, const QString &content, const QStringList &extra) {
        w.writeStartElement(u"text"_s);
        w.writeAttribute(u"id"_s, QString::number(++id));
        w.writeAttribute(u"x"_s, number(x));
        w.writeAttribute(u"y"_s, u"0"_s);
        w.writeAttribute(u"width"_s, number(width));
        w.writeAttribute(u"height"_s, number(height));
        for (int i = 0; i + 1 < extra.size(); i += 2)
            w.writeAttribute(extra.at(i), extra.at(i + 1));
        w.writeCharacters(content);
        w.writeEndElement();
    };
    // Leaves the band element open. The caller writes its text children and closes it with
    // writeEndElement.
    const auto band = [&](const QString &type, double height, const QStringList &extra) {
        w.writeStartElement(u"band"_s);
        w.writeAttribute(u"id"_s, QString::number(++id));
        w.writeAttribute(u"type"_s, type);
        w.writeAttribute(u"height"_s, number(height));
        for (int i = 0; i + 1 < extra.size(); i += 2)
            w.writeAttribute(extra.at(i), extra.at(i + 1));
    };
    band(u"pageHeader"_s, 9, {});
    text(0, pageWidth, 8, title, {u"fontSize"_s, u"12"_s, u"bold"_s, u"1"_s, u"align"_s, u"center"_s});
    w.writeEndElement();
    // Example: visible widths 10, 2 and 6 give units = 10 + 4 + 6 = 20, so the width-2 column gets
    // 277 × 4 / 20 = 55.4 mm.
    const auto widthOf = [&](const DeliveryReportQuery::Column *c) { return pageWidth * qMax(c->width, 4) / units; };
    band(u"columnHeader"_s, 6, {});
    double x = 0;
    for (const DeliveryReportQuery::Column *c : cols) {
        text(x, widthOf(c), 6, c->heading(),
             {u"bold"_s, u"1"_s, u"align"_s, u"center"_s, u"frames"_s, u"LTRB"_s, u"fill"_s, u"#eeeeee"_s});
        x += widthOf(c);
    }
    w.writeEndElement();
    // The detail band reads dataset rmdb_detail, and each cell names its field as
    // [rmdb_detail.field].
    band(u"masterData"_s, 5, {u"dataset"_s, u"rmdb_detail"_s, u"stretch"_s, u"1"_s});
    x = 0;
    for (const DeliveryReportQuery::Column *c : cols) {
        QStringList extra = {u"wrap"_s, u"1"_s, u"stretch"_s, u"1"_s, u"frames"_s, u"LTRB"_s};
        if (c->isNumber())
            extra << u"align"_s << u"right"_s;
        if (!c->format.isEmpty())
            extra << u"format"_s << c->format;
        text(x, widthOf(c), 5, u"[rmdb_detail.%1]"_s.arg(c->field), extra);
        x += widthOf(c);
    }
    w.writeEndElement();
    band(u"reportSummary"_s, 6, {});
    x = 0;
    bool labelled = false;
    // Sum columns get a SUM expression. The first column with no footer carries the total label,
    // and other footer kinds leave their cell empty.
    for (const DeliveryReportQuery::Column *c : cols) {
        if (c->footer == DeliveryReportQuery::Column::Sum) {
            text(x, widthOf(c), 6, u"[SUM(rmdb_detail.%1)]"_s.arg(c->field),
                 {u"bold"_s, u"1"_s, u"align"_s, u"right"_s, u"frames"_s, u"LTRB"_s, u"format"_s, c->format});
        } else if (!labelled && c->footer == DeliveryReportQuery::Column::NoFooter) {
            text(x, widthOf(c), 6, u"合计"_s, {u"bold"_s, u"1"_s, u"align"_s, u"center"_s, u"frames"_s, u"LTRB"_s});
            labelled = true;
        }
        x += widthOf(c);
    }
    w.writeEndElement();
    band(u"pageFooter"_s, 6, {});
    // [Page] and [TotalPages] are placeholders the renderer fills in per page.
    text(0, pageWidth, 6, u"第[Page]页 共[TotalPages]页"_s, {u"align"_s, u"center"_s});
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

// Looks for the template under home/report/ with the template suffix. If it is missing, unreadable
// or fails validation, *note gets the reason and the built-in copy of the same file name is used
// instead. On success *note is left untouched, and if both files fail the result is empty.
QByteArray ReportRowsExport::templateFile(const QString &home, const QString &fileName, QString *note)
{
    const QString path = QDir(home).filePath(u"report/"_s + TemplateStore::withTemplateSuffix(fileName));
    QFile f(path);
    if (!f.exists()) {
        *note = u"找不到报表模板文件 %1"_s.arg(QDir::toNativeSeparators(path));
    } else if (!f.open(QIODevice::ReadOnly)) {
        *note = u"无法读取报表模板文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), f.errorString());
    } else {
        const QByteArray bytes = f.readAll();
        QString why;
        if (TemplateStore::validate(bytes, &why))
            return bytes;
        *note = u"报表模板文件 %1 有误：%2"_s.arg(QDir::toNativeSeparators(path), why);
    }
    QFile delivered(u":/delivered/report/"_s + QFileInfo(path).fileName());
    if (!delivered.open(QIODevice::ReadOnly))
        return {};
    *note += u"，改用程序自带的模板"_s;
    return delivered.readAll();
}

} // namespace shd::report
