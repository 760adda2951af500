/*
 * Drives the units master-data window through its New and Save actions on a freshly created test
 * database, with a scripted prompter whose last message text the test checks. An empty name must
 * be refused with a message while the record stays in Insert and no transaction stays open; the
 * same name saved twice must give two rows.
 */
#include "forms/prompter.h"
#include "masterdata/tfrmbaseunits.h"

#include "data/database.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;

namespace {
// Types as the user does (key events with their text), then Enter writes the box.
void typeInto(QLineEdit *edit, const QString &text)
{
    // The window is activated and the box focused, and events are processed, so that the key
    // events below reach this box.
    edit->window()->activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
        // Key_unknown with only text lets characters that have no key code, such as Chinese ones,
        // arrive as typed text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}
} // namespace

class TestUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void emptyNameRefusedSameNameTwiceAccepted();

private:
    int unitsNamed(const QString &name) const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    // Being a QPointer, it is null if the test fails before the window is made, so the delete in
    // cleanup does nothing then.
    QPointer<shd::TfrmBaseUnits> m_w;
};

void TestUnits::init()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestUnits::cleanup()
{
    delete m_w;
    // Objects queued for deferred deletion are destroyed now, before the prompter and the database
    // go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
    m_testDb.close();
}

int TestUnits::unitsNamed(const QString &name) const
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"select count(*) from tUnits where fName=?"_s);
    q.addBindValue(name);
    q.exec();
    q.next();
    return q.value(0).toInt();
}

void TestUnits::emptyNameRefusedSameNameTwiceAccepted()
{
    m_w = new shd::TfrmBaseUnits;
    m_w->show();
    QCOMPARE(m_w->windowTitle(), u"计量单位基础资料"_s);
    Dataset *ds = m_w->QBaseInfo;
    QVERIFY(ds->isActive());

    m_w->acNew->trigger();
    QCOMPARE(ds->state(), Dataset::Insert);
    QVERIFY(!m_w->edtName->isReadOnly());
    m_w->acSave->trigger();
    QCOMPARE(m_prompter->lastText(), u"单位名称不能为空，请重新输入！"_s);
    QCOMPARE(ds->state(), Dataset::Insert);
    QVERIFY(!m_testDb.db().inTransaction());

    for (int i = 0; i < 2; ++i) {
        // The first pass is still in Insert from the refused save, so only the second pass needs
        // New.
        if (ds->state() != Dataset::Insert)
            m_w->acNew->trigger();
        typeInto(m_w->edtName, u"打"_s);
        m_w->acSave->trigger();
        QCOMPARE(ds->state(), Dataset::Browse);
    }
    // Duplicate names are accepted, so two rows match.
    QCOMPARE(unitsNamed(u"打"_s), 2);
    QVERIFY(m_w->edtName->isReadOnly());
}

QTEST_MAIN(TestUnits)
#include "tst_units.moc"
