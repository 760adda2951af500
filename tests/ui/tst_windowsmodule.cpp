// The windows' module as the desktop program loads it: found beside the executable, every symbol
// it needs bound in a process built like the program (the core and the sign-in widgets, none of
// the window libraries), and a module that cannot be loaded told in words instead of a crash.
#include "app/windowsmodule.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::WindowsModule;

class TestWindowsModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsFromBesideTheProgram();
    void moduleThatCannotLoadIsTold_data();
    void moduleThatCannotLoadIsTold();
    void loadingStartsOncePainted();
};

void TestWindowsModule::loadsFromBesideTheProgram()
{
    WindowsModule module;
    QVERIFY2(QFileInfo::exists(WindowsModule::defaultPath()), qPrintable(WindowsModule::defaultPath()));
    QString error;
    QVERIFY2(module.entry(&error), qPrintable(error));
    // Asked again (the program asks once; a second answer must not throw).
    QVERIFY(module.entry(&error));
}

void TestWindowsModule::moduleThatCannotLoadIsTold_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a library") << "not a shared object"_ba;
}

void TestWindowsModule::moduleThatCannotLoadIsTold()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"libshd_windows.so"_s);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    WindowsModule module(path);
    QString error;
    QVERIFY(!module.entry(&error));
    QVERIFY2(error.contains(path), qPrintable(error));
}

void TestWindowsModule::loadingStartsOncePainted()
{
    QTemporaryDir dir;
    WindowsModule module(dir.filePath(u"libshd_windows.so"_s));
    QDialog dialog;
    module.startLoadingWhenPainted(&dialog);
    QCoreApplication::processEvents();
    QVERIFY(!module.isLoading());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY(module.isLoading());
}

QTEST_MAIN(TestWindowsModule)
#include "tst_windowsmodule.moc"
