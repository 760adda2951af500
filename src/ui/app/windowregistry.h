#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace shd {

/// Creates the working windows by class name and opens them in the system's styles:
/// A one window per window name (ExistForm), B one instance held by the main window,
/// C a fresh modal dialog. Class names without a factory open nothing.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    /// Creates a window; owner is the main window for held windows and null for style A.
    using Factory = std::function<QWidget *(QWidget *owner)>;

    /// Adds or replaces the factory of a window class; an empty function removes it.
    static void registerFactory(const QString &className, Factory factory);
    static bool hasFactory(const QString &className);
    /// A new window of the class (null when the class has no factory). Its object name is the
    /// window name unless the factory set one.
    static QWidget *create(const QString &className, QWidget *owner);
    /// The window name of a class: the class name without its leading 'T'.
    static QString windowName(const QString &className);
    /// The open (shown) window with this window name, compared whole and case-insensitively; or null.
    static QWidget *existForm(const QString &windowName);
    /// Creates the window into ref when ref is empty, then shows it modally (the import window
    /// of the delivery-note editor opens this way). Answers the dialog's result, -1 when nothing opened.
    static int showModalInto(const QString &className, QWidget *owner, QPointer<QWidget> &ref);

    explicit WindowRegistry(QWidget *mainWindow);
    ~WindowRegistry() override;

    /// Style A: brings the open window of this kind to the front, or creates one without an
    /// owner that frees itself on closing. Answers the window (null when the class has no factory).
    QWidget *openSingle(const QString &className);
    /// Style B: creates the held instance on first use (owned by the main window), then shows it.
    QWidget *showHeld(const QString &className, bool modal);
    /// The held instance of a class, null when none is held (or it freed itself).
    QWidget *held(const QString &className) const;
    /// Style C: a fresh dialog owned by owner, shown modally and freed. -1 when nothing opened.
    int execFresh(const QString &className, QWidget *owner);

private:
    static void registerCatalogue(); // windowcatalogue.cpp
    static QHash<QString, Factory> &factories();
    static void bringToFront(QWidget *w);

    QWidget *m_mainWindow;
    QHash<QString, QPointer<QWidget>> m_single; ///< style A, by lower-case window name
    QHash<QString, QPointer<QWidget>> m_held;   ///< style B, by class name
};

} // namespace shd
