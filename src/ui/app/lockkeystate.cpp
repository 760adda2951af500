#include "lockkeystate.h"

#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <dlfcn.h>

namespace shd {

namespace {

// Xlib is already loaded by Qt's xcb platform plugin; looking its functions up at run time keeps
// the program free of a link-time X11 dependency and working on other platforms.
using XInternAtomFn = unsigned long (*)(Display *, const char *, int);
using XkbGetNamedIndicatorFn = int (*)(Display *, unsigned long, int *, int *, void *, int *);

struct Xkb
{
    XInternAtomFn internAtom = nullptr;
    XkbGetNamedIndicatorFn namedIndicator = nullptr;
};

const Xkb &xkb()
{
    static const Xkb funcs = [] {
        Xkb f;
        void *lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib)
            return f;
        f.internAtom = reinterpret_cast<XInternAtomFn>(dlsym(lib, "XInternAtom"));
        f.namedIndicator = reinterpret_cast<XkbGetNamedIndicatorFn>(dlsym(lib, "XkbGetNamedIndicator"));
        return f;
    }();
    return funcs;
}

std::optional<bool> indicator(const char *name)
{
#if QT_CONFIG(xcb)
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return std::nullopt;
    const Xkb &f = xkb();
    if (!f.internAtom || !f.namedIndicator)
        return std::nullopt;
    Display *display = x11->display();
    const unsigned long atom = f.internAtom(display, name, 1 /* only if it exists */);
    if (!atom)
        return std::nullopt;
    int on = 0;
    if (!f.namedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return std::nullopt;
    return on != 0;
#else
    Q_UNUSED(name);
    return std::nullopt;
#endif
}

} // namespace

std::optional<bool> LockKeyState::capsLock()
{
    return indicator("Caps Lock");
}

std::optional<bool> LockKeyState::numLock()
{
    return indicator("Num Lock");
}

} // namespace shd
