#pragma once

#include <QString>

#include <future>

class QWidget;

namespace shd {

class Database;

/// The entry of the windows' module: with an operator signed in, builds the shared datasets and
/// the main window on the program's database and home, runs the event loop and answers the
/// program's exit code.
using WindowsEntry = int (*)(Database &db, const QString &home);

/// The windows' module (shd_windows): the main window and every window reached from it, the
/// report engine and the scanning, with the libraries they need. The program's executable holds
/// only what the sign-in needs and loads the module while the sign-in dialog waits for the
/// operator, on a worker thread; the module stays loaded until the program ends.
class WindowsModule
{
public:
    explicit WindowsModule(const QString &path = defaultPath());
    ~WindowsModule();

    /// The module beside the program: lib/shd/ next to the program's bin/ folder, both in the
    /// build folder and installed.
    static QString defaultPath();

    /// Starts loading on a worker thread; nothing when started already.
    void startLoading();
    /// Starts loading once \a widget has been painted for the first time, so that the loading
    /// takes nothing from showing it.
    void startLoadingWhenPainted(QWidget *widget);
    /// Waits for the load (starting it when not started) and answers the entry; nullptr with
    /// *error when the module cannot be loaded or lacks its entry.
    WindowsEntry entry(QString *error);
    /// Whether the loading has started.
    bool isLoading() const { return m_loading.valid(); }

private:
    struct Loaded
    {
        WindowsEntry entry = nullptr;
        QString error;
    };

    QString m_path;
    std::shared_future<Loaded> m_loading;
};

} // namespace shd

/// The module's entry function (its only exported name that the program looks up).
extern "C" int shdRunWindows(shd::Database &db, const QString &home);
