#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace shd::report {

class ReportEngine;

/// How the windows show a report: the modal preview. One place, so that a test can put a PDF
/// export in its stead and read what the window would have shown.
class ReportPresenter
{
public:
    /// Prepares the engine and shows it; false with *error when it cannot be laid out.
    using PreviewFunction = std::function<bool(ReportEngine &engine, QWidget *parent, QString *error)>;

    static bool preview(ReportEngine &engine, QWidget *parent, QString *error = nullptr);
    /// Replaces the preview (tests); an empty function restores the real one.
    static void setPreviewFunction(PreviewFunction f);
};

} // namespace shd::report
