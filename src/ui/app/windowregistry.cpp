/*
 * Keeps one process-wide map from class name to factory, filled from the catalogue on first touch,
 * and opens windows from it. create() is the single path to a new window: it names the window
 * after its class and makes an owned widget a top-level window. openSingle looks among the shown
 * top-level widgets by name, otherwise makes an ownerless window that deletes itself on close.
 * showHeld keeps one instance per class in m_held under the main window, and execFresh makes, runs
 * and deletes a dialog.
 */
#include "windowregistry.h"

#include <QApplication>
#include <QDialog>

using namespace Qt::StringLiterals;

namespace shd {

QHash<QString, WindowRegistry::Factory> &WindowRegistry::factories()
{
    // Function-local statics: the map exists before any registration uses it. The flag is set
    // before registerCatalogue runs because the catalogue calls factories() itself.
    static QHash<QString, Factory> map;
    static bool catalogued = false;
    if (!catalogued) {
        catalogued = true;
        registerCatalogue();
    }
    return map;
}

void WindowRegistry::registerFactory(const QString &className, Factory factory)
{
    if (factory)
        factories().insert(className, std::move(factory));
    else
        factories().remove(className);
}

bool WindowRegistry::hasFactory(const QString &className)
{
    return factories().contains(className);
}

QString WindowRegistry::windowName(const QString &className)
{
    // "TfrmBaseArea" gives "frmBaseArea"; one leading 'T' at most is dropped.
    return className.startsWith(QLatin1Char('T')) ? className.mid(1) : className;
}

QWidget *WindowRegistry::create(const QString &className, QWidget *owner)
{
    const auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget *w = (*it)(owner);
    if (!w)
        return nullptr;
    // A factory that sets its own object name keeps it, and existForm must then be asked for that
    // name.
    if (w->objectName().isEmpty())
        w->setObjectName(windowName(className));
    // A window owned by the main window is still a window of its own, not a child control.
    if (w->parentWidget() && !w->isWindow())
        w->setWindowFlag(Qt::Window, true);
    return w;
}

QWidget *WindowRegistry::existForm(const QString &windowName)
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (w->objectName().compare(windowName, Qt::CaseInsensitive) != 0)
            continue;
        // A closed window may still wait for its deferred deletion: only a shown window counts.
        if (!w->isVisible())
            continue;
        return w;
    }
    return nullptr;
}

void WindowRegistry::bringToFront(QWidget *w)
{
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

int WindowRegistry::showModalInto(const QString &className, QWidget *owner, QPointer<QWidget> &ref)
{
    if (!ref)
        ref = create(className, owner);
    if (!ref)
        return -1;
    // A dialog blocks in exec and answers its result; any other widget is shown application-modal
    // and Accepted is answered at once. ref keeps the window for the next call.
    if (auto *dlg = qobject_cast<QDialog *>(ref.data()))
        return dlg->exec();
    ref->setWindowModality(Qt::ApplicationModal);
    ref->show();
    return QDialog::Accepted;
}

WindowRegistry::WindowRegistry(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
{
}

WindowRegistry::~WindowRegistry()
{
    // Style-A windows have no owner: they end with the program, not with their parent.
    for (const QPointer<QWidget> &w : std::as_const(m_single))
        delete w.data();
}

QWidget *WindowRegistry::openSingle(const QString &className)
{
    const QString name = windowName(className);
    if (QWidget *open = existForm(name)) {
        bringToFront(open);
        return open;
    }
    QWidget *w = create(className, nullptr);
    if (!w)
        return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    // The QPointer empties itself when the window deletes itself on closing.
    m_single.insert(name.toLower(), w);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

QWidget *WindowRegistry::held(const QString &className) const
{
    return m_held.value(className).data();
}

QWidget *WindowRegistry::showHeld(const QString &className, bool modal)
{
    QPointer<QWidget> &ref = m_held[className];
    if (!ref)
        ref = create(className, m_mainWindow);
    // operator[] has already added an empty slot; it is removed so a failed class leaves nothing
    // in m_held.
    if (!ref) {
        m_held.remove(className);
        return nullptr;
    }
    QWidget *w = ref.data();
    if (modal) {
        if (auto *dlg = qobject_cast<QDialog *>(w)) {
            dlg->exec();
            return ref.data(); // null when the dialog freed itself on closing
        }
        w->setWindowModality(Qt::ApplicationModal);
    }
    bringToFront(w);
    return w;
}

int WindowRegistry::execFresh(const QString &className, QWidget *owner)
{
    // A QPointer, so a dialog that deletes itself on closing leaves w null and the delete below
    // frees nothing twice.
    QPointer<QWidget> w = create(className, owner);
    if (!w)
        return -1;
    int result = QDialog::Accepted;
    if (auto *dlg = qobject_cast<QDialog *>(w.data())) {
        result = dlg->exec();
    } else {
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        return result; // not a dialog: it lives until its own close
    }
    delete w.data();
    return result;
}

} // namespace shd
