#pragma once

#include "cli.h"
#include "data/progress.h"

#include <QElapsedTimer>
#include <QString>

#include <unistd.h>

namespace shd::cli {

/// Long work's progress as one line on a terminal ("\r备份 37%"), redrawn a few times a second;
/// nothing at all when standard output is a file or a pipe, whose reader wants the result alone.
/// Ctrl+C stops the command: work that writes does so in one transaction, so nothing half-done
/// is kept.
class ProgressLine
{
public:
    explicit ProgressLine(const QString &label)
        : m_label(label)
        , m_terminal(isatty(STDOUT_FILENO) != 0)
    {
    }
    ~ProgressLine() { end(); }

    /// Ends the line, so that what is printed next starts a line of its own.
    void end()
    {
        if (m_shown) {
            out() << u'\n';
            out().flush();
        }
        m_shown = false;
    }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    /// The callback for the core's work; it never stops the work itself.
    Progress callback()
    {
        return [this](qint64 done, qint64 total) {
            show(done, total);
            return true;
        };
    }

    void show(qint64 done, qint64 total)
    {
        if (!m_terminal)
            return;
        if (m_shown && m_clock.elapsed() < 200 && done != total)
            return;
        m_clock.start();
        m_shown = true;
        if (total > 0)
            out() << QStringLiteral("\r%1 %2%").arg(m_label).arg(done * 100 / total);
        else
            out() << QStringLiteral("\r%1 …").arg(m_label);
        out().flush();
    }

private:
    QString m_label;
    bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
};

} // namespace shd::cli
