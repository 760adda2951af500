/*
 * Modal preview of a prepared engine's document. It renders through QPrintPreviewWidget onto the
 * dialog's own QPrinter, which gets the title's stored settings and the document's paper at
 * construction. present prepares the engine, runs the dialog and returns m_outcome. m_outcome
 * starts at Closed, becomes Printed after a successful print, and becomes Exported after a
 * successful export unless it is already Printed. Page setup and the print dialog both edit the
 * same m_printer, so their choices carry into the later print.
 */
#include "reportpreview.h"

#include "reportprinting.h"

#include "forms/filechooser.h"
#include "forms/prompter.h"
#include "report/reportengine.h"

#include <QAction>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd::report {

// m_printer is a member the preview widget points at, so it lives exactly as long as the dialog.
ReportPreview::ReportPreview(ReportEngine &engine, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
    , m_printer(QPrinter::HighResolution)
{
    const QString title = engine.document().title();
    setWindowTitle(title.isEmpty() ? u"打印预览"_s : u"打印预览 - "_s + title);
    setModal(true);
    resize(1000, 760);

    // preparePrinter runs after the restore, so the document's page layout is the last one set on
    // the printer.
    QSettings settings;
    ReportPrinting::restoreSettings(m_printer, title, settings);
    ReportPrinting::preparePrinter(m_printer, engine.document());

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_view = new QPrintPreviewWidget(&m_printer, this);
    // The widget asks for a repaint whenever it re-renders (for example after updatePreview), and
    // each request paints every page anew; previewChanged keeps the page label in step.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &ReportPreview::paintRequested);
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

    // The slot may be a lambda or a member function pointer, since both connect to triggered with
    // this as context.
    auto add = [&](const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(u"放大"_s, QKeySequence::ZoomIn, [this] { m_view->zoomIn(); });
    add(u"缩小"_s, QKeySequence::ZoomOut, [this] { m_view->zoomOut(); });
    add(u"整页"_s, QKeySequence(), [this] { m_view->fitInView(); });
    add(u"页宽"_s, QKeySequence(), [this] { m_view->fitToWidth(); });
    bar->addSeparator();
    // The label is refreshed right after each jump.
    add(u"首页"_s, QKeySequence(Qt::Key_Home), [this] { m_view->setCurrentPage(1); updatePageLabel(); });
    add(u"上一页"_s, QKeySequence(Qt::Key_PageUp), [this] { m_view->setCurrentPage(m_view->currentPage() - 1); updatePageLabel(); });
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    add(u"下一页"_s, QKeySequence(Qt::Key_PageDown), [this] { m_view->setCurrentPage(m_view->currentPage() + 1); updatePageLabel(); });
    add(u"末页"_s, QKeySequence(Qt::Key_End), [this] { m_view->setCurrentPage(m_view->pageCount()); updatePageLabel(); });
    bar->addSeparator();
    add(u"页面设置"_s, QKeySequence(), &ReportPreview::pageSetup);
    add(u"打印"_s, QKeySequence::Print, &ReportPreview::print);
    add(u"导出PDF"_s, QKeySequence(), &ReportPreview::exportPdfAsked);
    add(u"导出Excel"_s, QKeySequence(), &ReportPreview::exportXlsxAsked);
    bar->addSeparator();
    // Closing rejects the dialog; the outcome keeps whatever printing or exporting set.
    add(u"关闭"_s, QKeySequence(), &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    m_view->fitToWidth();
    updatePageLabel();
}

ReportPreview::~ReportPreview() = default;

bool ReportPreview::preview(ReportEngine &engine, QWidget *parent, QString *error)
{
    // Closed, Printed and Exported all count as success; false comes only from a failed prepare.
    return present(engine, parent, error) != PrintOutcome::Failed;
}

PrintOutcome ReportPreview::present(ReportEngine &engine, QWidget *parent, QString *error)
{
    if (!engine.prepare(error))
        return PrintOutcome::Failed;
    // The dialog lives on the stack and exec blocks, so the outcome is read after the user closed
    // it.
    ReportPreview dialog(engine, parent);
    dialog.exec();
    return dialog.outcome();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::paintRequested(QPrinter *printer)
{
    ReportPrinting::printTo(*printer, m_engine.document());
}

void ReportPreview::updatePageLabel()
{
    m_pageLabel->setText(u" 第 %1 页 / 共 %2 页 "_s.arg(m_view->currentPage()).arg(m_view->pageCount()));
}

void ReportPreview::pageSetup()
{
    // Accepting changes m_printer itself; updatePreview then re-renders through paintRequested
    // with the new paper.
    QPageSetupDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_view->updatePreview();
}

bool ReportPreview::printWithoutDialog()
{
    QString error;
    // printTo paints the page range m_printer holds, which print() may have set through the
    // dialog. On failure the message is shown and neither the settings nor the outcome change.
    if (!ReportPrinting::printTo(m_printer, m_engine.document(), &error)) {
        Prompter::error(error, this);
        return false;
    }
    QSettings settings;
    ReportPrinting::rememberSettings(m_printer, m_engine.document().title(), settings);
    // Printed overrides an earlier Exported.
    m_outcome = PrintOutcome::Printed;
    return true;
}

void ReportPreview::print()
{
    QPrintDialog dialog(&m_printer, this);
    // Pages in the dialog are 1-based, from 1 to the document's page count.
    dialog.setMinMax(1, m_engine.document().pageCount());
    if (dialog.exec() == QDialog::Accepted)
        printWithoutDialog();
}

bool ReportPreview::exportPdf(const QString &path)
{
    QString error;
    if (!m_engine.document().writePdf(path, &error)) {
        Prompter::error(error, this);
        return false;
    }
    // Exported never replaces Printed: print then export PDF still answers Printed.
    if (m_outcome != PrintOutcome::Printed)
        m_outcome = PrintOutcome::Exported;
    return true;
}

bool ReportPreview::exportXlsx(const QString &path)
{
    QString error;
    if (!m_engine.exportXlsx(path, &error)) {
        Prompter::error(error, this);
        return false;
    }
    if (m_outcome != PrintOutcome::Printed)
        m_outcome = PrintOutcome::Exported;
    return true;
}

void ReportPreview::exportPdfAsked()
{
    // Through the program's one file dialog: it starts in the user's documents, never in the
    // database's folder or wherever the program happened to be started.
    QString path = FileChooser::saveFile(this, u"导出PDF"_s, u"PDF 文件 (*.pdf)"_s, FileChooser::Documents,
                                         m_engine.document().title());
    // An empty path means the chooser was cancelled.
    if (path.isEmpty())
        return;
    // The suffix test ignores case: "a.PDF" is kept as is, and "a" becomes "a.pdf".
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    exportPdf(path);
}

void ReportPreview::exportXlsxAsked()
{
    QString path = FileChooser::saveFile(this, u"导出Excel"_s, u"Excel 文件 (*.xlsx)"_s, FileChooser::Documents,
                                         m_engine.document().title());
    if (path.isEmpty())
        return;
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        path += u".xlsx"_s;
    exportXlsx(path);
}

} // namespace shd::report
