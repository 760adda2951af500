// The windows' module's entry: what the desktop program does once an operator has signed in.
#include "app/tfrmmain.h"
#include "app/windowsmodule.h"
#include "data/database.h"
#include "data/datamodules.h"
#include "data/home.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <type_traits>

static_assert(std::is_same_v<decltype(&shdRunWindows), shd::WindowsEntry>);

extern "C" Q_DECL_EXPORT int shdRunWindows(shd::Database &db, const QString &home)
{
    // Delivered files added in later versions reach existing homes too; existing files are kept.
    QString error;
    shd::Home::installDeliveredFiles(home, &error);
    // The shared datasets the windows reach by name; the company record is read once at start.
    shd::TDM dm(db);
    shd::TdmClient dmClient(db);
    dmClient.QCompanyInfo->open();

    shd::Tfrmmain frmmain(home);
    // Without a window manager "maximised" means nothing: start with the whole screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frmmain.setGeometry(screen->availableGeometry());
    frmmain.showMaximized();
    QTimer::singleShot(0, &frmmain, [&frmmain] { frmmain.beginSession(); });
    return QApplication::exec();
}
