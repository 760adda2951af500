// A 10,000-row customer statement to PDF through the report engine (layout and painting),
// against a bare QPainter loop drawing the same pages to a QPdfWriter: every text, line and cell
// frame of the laid-out pages (goal: within 1.0 times). Both alternate, each the median of its
// runs.
// Run by hand: build/bin/bench_report [rows, default 10000]
#include "benchsupport.h"

#include "report/reportdocument.h"
#include "report/reportengine.h"
#include "report/tablesource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace shd::report;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;

    const QStringList fields = {u"fNO"_s,   u"fddh"_s,       u"fDate"_s,  u"FNAME"_s,    u"fspec"_s,
                                u"FUNITS"_s, u"fqty"_s,       u"funitprice"_s, u"fMoney"_s, u"fRemarks"_s};
    // appendRow values follow the order of fields. For i=12: qty 13, price 3.25 + 1×1.1 = 4.35,
    // money 56.55, day 13. The note number 120000+i/5 is shared by every five rows.
    auto data = std::make_shared<TableSource>(fields);
    for (int i = 0; i < rows; ++i) {
        const double qty = 1 + i % 17, price = 3.25 + (i % 11) * 1.1;
        const QString day = QString::number(1 + i % 28).rightJustified(2, u'0');
        data->appendRow({u"SH2026"_s + QString::number(120000 + i / 5), u"DD"_s + QString::number(i % 300),
                         u"2026-12-"_s + day, u"六角螺栓 M%1"_s.arg(4 + i % 9),
                         u"M%1×40"_s.arg(4 + i % 9), u"个"_s, qty, price, qty * price, u"备注%1"_s.arg(i % 7)});
    }

    // The template is read from the Qt resource system; the run stops if it is not present there.
    QFile f(u":/delivered/report/dzd.rmf"_s);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dzd.rmf not found\n");
        return 1;
    }
    ReportEngine engine;
    QString error;
    if (!engine.loadFromBytes(f.readAll(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The template reads its data through these names, so the detail rows and the company row must
    // be registered under them before export.
    engine.setDataSource(u"rmdb_detail"_s, data);
    engine.setDataSource(u"rmdb_COMPANY"_s, std::make_shared<TableSource>(QStringList{u"fCompanyName"_s},
                                                                          QVector<QVariantList>{{u"睿帆测试贸易有限公司"_s}}));
    engine.setVariable(u"Customer"_s, u"东方五金店"_s);

    bool failed = false;
    int pages = 0;
    // A failed export only sets failed, and the check waits until after timing. pages is taken
    // from the document the export laid out.
    const auto ours = [&] {
        if (!engine.exportPdf(dir.filePath(u"engine.pdf"_s), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            failed = true;
        }
        pages = engine.document().pageCount();
    };
    // This first run lays the pages out, so engine.document() below holds exactly what the bare
    // loop redraws.
    ours();

    // The baseline: the same pages drawn by a bare loop onto a QPdfWriter: every text in its
    // box with its font and alignment, every line, box and cell frame where the pages have them
    // (taken from the laid-out pages, so both draw exactly the same).
    const ReportDocument laidOut = engine.document();
    const auto bare = [&] {
        QPdfWriter writer(dir.filePath(u"painter.pdf"_s));
        writer.setPageSize(QPageSize(laidOut.pageSize(), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        // Sizes are converted from millimetres to device units as dpi/25.4; at 1200 dpi a 10 mm
        // box is about 472 units wide.
        const double sx = writer.logicalDpiX() / 25.4, sy = writer.logicalDpiY() / 25.4;
        for (int page = 0; page < laidOut.pageCount(); ++page) {
            if (page > 0)
                writer.newPage();
            for (const DisplayItem &item : laidOut.items(page)) {
                const ItemStyle &st = laidOut.style(item.style);
                const QRectF r(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx, item.rect.height() * sy);
                // The pen is at least one device unit wide, so a zero frame width still draws a
                // visible line.
                painter.setPen(QPen(st.color, qMax(1.0, st.frameWidth * sx)));
                if (item.kind == DisplayItem::Line) {
                    painter.drawLine(r.topLeft(), r.bottomRight());
                    continue;
                }
                if (item.kind == DisplayItem::Rect) {
                    painter.drawRect(r);
                    continue;
                }
                if (item.kind == DisplayItem::Text && !item.text.isEmpty()) {
                    // hAlign 1 means centre and 2 means right, anything else left; vAlign 0 means
                    // top and 2 means bottom, anything else centre.
                    const int h = st.hAlign == 1 ? Qt::AlignHCenter : st.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft;
                    const int v = st.vAlign == 0 ? Qt::AlignTop : st.vAlign == 2 ? Qt::AlignBottom : Qt::AlignVCenter;
                    painter.setFont(st.font);
                    // The text is inset half a millimetre on the left and right; the height is
                    // unchanged.
                    painter.drawText(r.adjusted(0.5 * sx, 0, -0.5 * sx, 0), h | v | (st.wordWrap ? Qt::TextWordWrap : 0),
                                     item.text);
                }
                // frames is a bit mask: 1 left, 2 top, 4 right, 8 bottom, so 15 draws all four.
                // Text items with empty text still get their frames, while lines and rects have
                // already continued above.
                if (st.frames & 1)
                    painter.drawLine(r.topLeft(), r.bottomLeft());
                if (st.frames & 2)
                    painter.drawLine(r.topLeft(), r.topRight());
                if (st.frames & 4)
                    painter.drawLine(r.topRight(), r.bottomRight());
                if (st.frames & 8)
                    painter.drawLine(r.bottomLeft(), r.bottomRight());
            }
        }
    };
    // Each side runs three times, alternating. failed is checked only afterwards, so a failing
    // export still ends with exit code 1.
    const bench::Pair p = bench::alternate(3, ours, bare);
    if (failed)
        return 1;
    bench::out() << "rows: " << rows << ", report pages: " << pages << Qt::endl;
    // The goal is a ratio of 1.0; the result only chooses the closing message.
    const bool within = bench::report(u"statement to PDF (bare: QPainter loop)"_s, p, 1.0);
    bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
