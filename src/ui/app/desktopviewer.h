#pragma once

class QString;
class QUrl;

namespace shd {

/// The desktop's own viewers, for files and web addresses the program hands on.
class DesktopViewer
{
public:
    /// Opens url with the desktop's viewer; false when the desktop has none for it (then the
    /// caller shows it itself or says so).
    static bool open(const QUrl &url);
    /// Whether the desktop names an application for files of this MIME type. A desktop
    /// environment's own opener is trusted; a bare X session asks xdg-mime.
    static bool hasViewerFor(const QString &mimeType);
};

} // namespace shd
