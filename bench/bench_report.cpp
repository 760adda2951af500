// A 10,000-row customer statement to PDF through the report engine, side by side with Qt's own
// QTextDocument printing the same table to PDF.
#include "report/reportengine.h"
#include "report/tablesource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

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
    auto data = std::make_shared<TableSource>(fields);
    for (int i = 0; i < rows; ++i) {
        const double qty = 1 + i % 17, price = 3.25 + (i % 11) * 1.1;
        const QString day = QString::number(1 + i % 28).rightJustified(2, u'0');
        data->appendRow({u"SH2026"_s + QString::number(120000 + i / 5), u"DD"_s + QString::number(i % 300),
                         u"2026-12-"_s + day, u"六角螺栓 M%1"_s.arg(4 + i % 9),
                         u"M%1×40"_s.arg(4 + i % 9), u"个"_s, qty, price, qty * price, u"备注%1"_s.arg(i % 7)});
    }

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
    engine.setDataSource(u"rmdb_detail"_s, data);
    engine.setDataSource(u"rmdb_COMPANY"_s, std::make_shared<TableSource>(QStringList{u"fCompanyName"_s},
                                                                          QVector<QVariantList>{{u"睿帆测试贸易有限公司"_s}}));
    engine.setVariable(u"Customer"_s, u"东方五金店"_s);

    QElapsedTimer t;
    t.start();
    if (!engine.exportPdf(dir.filePath(u"engine.pdf"_s), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 ours = t.elapsed();
    const int pages = engine.document().pageCount();

    // The baseline: the same rows as an HTML table, laid out and printed by QTextDocument.
    t.restart();
    QString html = u"<h2 align=center>对 帐 单</h2><table border=1 cellspacing=0 cellpadding=2 width=100%><tr>"_s;
    for (const QString &c : {u"送货单号"_s, u"订单号"_s, u"日期"_s, u"名称"_s, u"规格"_s, u"单位"_s, u"数量"_s,
                             u"单价"_s, u"金额"_s, u"备注"_s})
        html += u"<th>"_s + c + u"</th>"_s;
    html += u"</tr>"_s;
    for (int r = 0; r < rows; ++r) {
        html += u"<tr>"_s;
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = data->value(r, c);
            html += u"<td>"_s
                    + (c >= 6 && c <= 8 ? QString::number(v.toDouble(), 'f', c == 7 ? 4 : 2) : v.toString())
                    + u"</td>"_s;
        }
        html += u"</tr>"_s;
    }
    html += u"</table>"_s;
    QTextDocument doc;
    doc.setDefaultFont(QFont(u"WenQuanYi Micro Hei"_s, 9));
    doc.setHtml(html);
    QPdfWriter writer(dir.filePath(u"qtextdocument.pdf"_s));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    doc.print(&writer);
    const qint64 baseline = t.elapsed();

    std::printf("rows: %d, report pages: %d\n", rows, pages);
    std::printf("report engine to PDF:   %lld ms\n", static_cast<long long>(ours));
    std::printf("QTextDocument to PDF:   %lld ms\n", static_cast<long long>(baseline));
    std::printf("ratio engine/baseline:  %.2f\n", baseline > 0 ? double(ours) / double(baseline) : 0.0);
    return 0;
}
