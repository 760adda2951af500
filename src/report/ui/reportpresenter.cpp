#include "reportpresenter.h"

#include "reportpreview.h"

namespace shd::report {

namespace {
ReportPresenter::PreviewFunction &override()
{
    static ReportPresenter::PreviewFunction f;
    return f;
}
} // namespace

bool ReportPresenter::preview(ReportEngine &engine, QWidget *parent, QString *error)
{
    if (override())
        return override()(engine, parent, error);
    return ReportPreview::preview(engine, parent, error);
}

void ReportPresenter::setPreviewFunction(PreviewFunction f) { override() = std::move(f); }

} // namespace shd::report
