// Precompiled once for the core tests and once for the widget tests (the two differ in
// QT_WIDGETS_LIB, which QtTest looks at), then reused by every test of that kind.
// Qt only: a header of ours here would rebuild every test whenever it changes.
#include <QtCore>
#include <QtGui>
#include <QtSql>
#include <QtTest>
#ifdef QT_WIDGETS_LIB
#include <QtWidgets>
#endif
