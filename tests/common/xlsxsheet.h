/*
 * Reads the first worksheet of an .xlsx back for tests. member() pipes one zip entry out through
 * the system's unzip. read() first builds the shared-string table, then walks the sheet's XML and
 * places each cell's text in its row, at the column its reference letters give. Shared strings are
 * looked up by index, while inline strings and plain values are taken as written. A cell with no t
 * attribute is recorded as numeric.
 */
#pragma once

#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>

namespace shd {

/// The first sheet of an .xlsx file (a zip) read back with the system's unzip: each row's cell
/// texts (shared or inline strings, numbers as written), and which cells hold numbers.
struct XlsxSheet
{
    QList<QStringList> rows;
    QStringList numericCells; ///< references of cells stored as numbers ("E2")

    // Waits at most two minutes. When unzip fails or the entry is missing, the answer is whatever
    // unzip wrote to standard output, which may be empty.
    static QByteArray member(const QString &file, const QString &name)
    {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, name});
        p.waitForFinished(120000);
        return p.readAllStandardOutput();
    }

    // Reads only the leading letters, in base 26 with A as 1, then makes the result zero-based:
    // "E2" gives 5, then 4; "AB7" gives 1, then 1*26+2=28, then 27.
    static int columnOf(const QString &ref)
    {
        int col = 0;
        for (const QChar c : ref) {
            if (!c.isLetter())
                break;
            col = col * 26 + (c.unicode() - 'A' + 1);
        }
        return col - 1;
    }

    static XlsxSheet read(const QString &file)
    {
        QStringList shared;
        QXmlStreamReader ss(member(file, QStringLiteral("xl/sharedStrings.xml")));
        while (!ss.atEnd()) {
            // Each si element opens a new entry and its t runs are appended to it, so an entry's
            // place in the list is the index that cells of type "s" carry.
            if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == u"si")
                shared.append(QString());
            else if (ss.isStartElement() && ss.name() == u"t")
                shared.last() += ss.readElementText();
        }
        XlsxSheet sheet;
        QXmlStreamReader xs(member(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        QString ref, type;
        auto put = [&](const QString &text) {
            const int col = columnOf(ref);
            QStringList &row = sheet.rows.last();
            // Pads the row with empty texts up to the cell's column, so a cell the file leaves out
            // still keeps later cells in their own columns.
            while (row.size() <= col)
                row.append(QString());
            row[col] += text;
        };
        while (!xs.atEnd()) {
            xs.readNext();
            if (!xs.isStartElement())
                continue;
            if (xs.name() == u"row") {
                sheet.rows.append(QStringList());
            } else if (xs.name() == u"c") {
                ref = xs.attributes().value(QStringLiteral("r")).toString();
                type = xs.attributes().value(QStringLiteral("t")).toString();
            } else if (xs.name() == u"v") {
                const QString v = xs.readElementText();
                // For type "s" the value is an index into the shared strings; value() answers an
                // empty text for an index outside the list.
                put(type == u"s" ? shared.value(v.toInt()) : v);
                if (type.isEmpty())
                    sheet.numericCells.append(ref);
            } else if (xs.name() == u"t" && type == u"inlineStr") {
                put(xs.readElementText());
            }
        }
        return sheet;
    }
};

} // namespace shd
