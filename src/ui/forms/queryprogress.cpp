#include "queryprogress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

int g_showAfterMs = 500;
std::function<void(QProgressDialog *)> g_shownForTests;

} // namespace

QueryProgress::QueryProgress(QWidget *parent, Database *db, const QString &label)
    : m_parent(parent)
    , m_label(label)
    , m_statements(db, [this](qint64 ms, qint64) { return tell(ms); }, qMin(g_showAfterMs, 50))
{
}

QueryProgress::~QueryProgress() = default;

bool QueryProgress::run(QWidget *parent, Database *db, const std::function<bool()> &work, bool *cancelled)
{
    QueryProgress progress(parent, db);
    const bool done = work();
    *cancelled = progress.wasCanceled();
    return done;
}

void QueryProgress::setForTests(int ms, std::function<void(QProgressDialog *)> shown)
{
    g_showAfterMs = ms < 0 ? 500 : ms;
    g_shownForTests = std::move(shown);
}

bool QueryProgress::tell(qint64 ms)
{
    if (ms < g_showAfterMs)
        return true;
    if (!m_dialog) {
        m_dialog = std::make_unique<QProgressDialog>(m_label, u"取消"_s, 0, 0, m_parent);
        m_dialog->setObjectName(u"QueryProgress"_s);
        m_dialog->setWindowTitle(u"查询"_s);
        // Every other window is closed to input while the statement runs.
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    // Paints and the dialog's own input; no timer, whose work could run a statement of its own
    // in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    if (g_shownForTests)
        g_shownForTests(m_dialog.get());
    return !m_dialog->wasCanceled();
}

} // namespace shd
