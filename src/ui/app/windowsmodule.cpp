#include "windowsmodule.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibrary>
#include <QPointer>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

/// Watches a widget for its first paint, then starts the loading from the event loop (after the
/// painted picture has gone to the screen).
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *widget, WindowsModule *module)
        : QObject(widget)
        , m_module(module)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_module->startLoading();
                deleteLater();
            });
        }
        return false;
    }

private:
    WindowsModule *m_module;
};

} // namespace

WindowsModule::WindowsModule(const QString &path)
    : m_path(path)
{
}

// A load still running is waited for (the future of std::async).
WindowsModule::~WindowsModule() = default;

QString WindowsModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + u"/" SHD_MODULE_DIR_FROM_BIN "/libshd_windows.so"_s;
}

void WindowsModule::startLoading()
{
    if (m_loading.valid())
        return;
    m_loading = std::async(std::launch::async, [path = m_path] {
        Loaded loaded;
        // Never unloaded: the library object may go, the module stays for the program's life.
        QLibrary library(path);
        // Every symbol bound now: a module that does not fit the program fails here, before the
        // operator has signed in, and not half-way through the work.
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            loaded.error = u"cannot load the windows' module: %1"_s.arg(library.errorString());
            return loaded;
        }
        loaded.entry = reinterpret_cast<WindowsEntry>(library.resolve("shdRunWindows"));
        if (!loaded.entry)
            loaded.error = u"the windows' module %1 has no entry"_s.arg(path);
        return loaded;
    }).share();
}

void WindowsModule::startLoadingWhenPainted(QWidget *widget)
{
    new FirstPaint(widget, this);
}

WindowsEntry WindowsModule::entry(QString *error)
{
    startLoading();
    const Loaded &loaded = m_loading.get();
    if (!loaded.entry && error)
        *error = loaded.error;
    return loaded.entry;
}

} // namespace shd
