// Any bytes as a template file: refused with a message, or read, written back, read again and
// laid out over a few rows; nothing crashes, nothing runs away with memory or time.
#include "report/reportdocument.h"
#include "report/reportrenderer.h"
#include "report/reporttemplate.h"
#include "report/tablesource.h"
#include "report/templatexml.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace shd::report;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Layout measures text with fonts: a GUI application on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    if (!TemplateXml::check(bytes, &error)) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    ReportTemplate t;
    if (!TemplateXml::load(t, bytes, &error))
        std::abort(); // what check() takes, load() takes
    // What is written back reads again.
    ReportTemplate again;
    if (!TemplateXml::load(again, TemplateXml::write(t), &error))
        std::abort();

    ReportRenderer renderer(t);
    const QStringList fields{QStringLiteral("fNO"), QStringLiteral("fQty"), QStringLiteral("fName")};
    for (const ReportBand *band : t.bands()) {
        if (band->type() != ReportBand::MasterData)
            continue;
        auto rows = std::make_shared<TableSource>(fields);
        for (int i = 0; i < 3; ++i)
            rows->appendRow({QStringLiteral("SH%1").arg(i), i * 1.5, QStringLiteral("钉子")});
        renderer.setDataSource(band->dataset(), rows);
    }
    ReportDocument doc;
    if (!renderer.render(&doc, &error) && error.isEmpty())
        std::abort();
    return 0;
}
