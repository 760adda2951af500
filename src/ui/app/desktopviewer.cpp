/*
 * Local files are checked for a viewer, by the MIME type their extension gives, before they are
 * handed to QDesktopServices. Any other address is handed on without a check.
 */
#include "desktopviewer.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace shd {

bool DesktopViewer::hasViewerFor(const QString &mimeType)
{
    // A desktop environment that names itself is taken to have a viewer for every type.
    if (!qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP"))
        return true;
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {u"query"_s, u"default"_s, mimeType});
    // The wait is capped at five seconds; a killed query is waited for again so the process is
    // reaped.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // There is a viewer only when xdg-mime succeeds and prints a non-empty name.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopViewer::open(const QUrl &url)
{
    if (url.isLocalFile()) {
        // By the name only: the file is never opened to find its type.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(url.fileName(), QMimeDatabase::MatchExtension);
        if (!hasViewerFor(mime.name()))
            return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace shd
