#pragma once

#include "report/reportengine.h"
#include "report/ui/reportpresenter.h"
#include "reports/reportfiletemplate.h"

#include <QFile>
#include <QProcess>

namespace shd {

/// What a report window's "打   印" prints, as a PDF at `pdf` read back with pdftotext (and
/// the list of its pictures with pdfimages, when asked).
inline QString printedText(ReportFileTemplate *report, const QString &pdf, QString *images = nullptr)
{
    QFile::remove(pdf);
    report::ReportPresenter::setPreviewFunction(
        [&](report::ReportEngine &e, QWidget *, QString *err) { return e.exportPdf(pdf, err); });
    report->printAction()->trigger();
    report::ReportPresenter::setPreviewFunction({});
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    if (images) {
        QProcess i;
        i.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        i.waitForFinished(30000);
        *images = QString::fromUtf8(i.readAllStandardOutput());
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace shd
