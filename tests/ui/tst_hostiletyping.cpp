#include "delivery/tfrm_shdlb.h"
#include "delivery/tfrmcustomerout.h"
#include "forms/datagrid.h"
#include "forms/datasettablemodel.h"
#include "forms/fieldbinder.h"
#include "forms/prompter.h"
#include "masterdata/tfrmcustomerfilter.h"
#include "masterdata/tfrmproductfilter.h"

#include "data/dataset.h"
#include "data/resultset.h"
#include "data/session.h"
#include "report/ui/reportpresenter.h"
#include "testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Prompter;

// What a clerk may type (quotes, wildcards, a backslash, a page of text, CJK, emoji, blanks,
// text that reads like SQL) typed key by key into the search boxes, the note list's filters and
// the note editor: no box but a rule's own message; what the editor shows is what is stored.
namespace {

// Keys to a widget as the keyboard sends them: one key event a character (an emoji is one
// character of two UTF-16 units, as an input method gives it).
void typeInto(QWidget *w, const QString &text)
{
    const QList<uint> points = text.toUcs4();
    for (uint p : points) {
        const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&p), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

class TestHostileTyping : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void searchesAndListTakeAnyText_data();
    void searchesAndListTakeAnyText();
    void editorStoresWhatItShows_data();
    void editorStoresWhatItShows();

private:
    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
};

void TestHostileTyping::initTestCase()
{
    QString err;
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    shd::Session::instance().operatorName = u"王五"_s;
    shd::report::ReportPresenter::setPrintFunction(
        [](shd::report::ReportEngine &, QWidget *, QString *) { return shd::report::PrintOutcome::Closed; });
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"insert into tcustomer (fAreaCode, fCode, fName) values ('001', 'C1', '甲公司')"_s));
    QVERIFY(q.exec(u"insert into tcustomer (fAreaCode, fCode, fName) values ('001', 'C2', 'O''Brien 100%')"_s));
    QVERIFY(q.exec(u"insert into tproduct (fTypeCode, fCode, fName, fStatus) values ('001', 'P1', '钉子', -1)"_s));
}

void TestHostileTyping::init()
{
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestHostileTyping::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_prompter.reset();
}

void TestHostileTyping::cleanupTestCase()
{
    shd::report::ReportPresenter::setPrintFunction({});
    m_testDb.close();
}

void TestHostileTyping::searchesAndListTakeAnyText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("quote") << u"O'Brien"_s;
    QTest::newRow("double quote") << u"他说\"好\""_s;
    QTest::newRow("percent") << u"100%"_s;
    QTest::newRow("underscore") << u"_"_s;
    QTest::newRow("backslash") << u"C:\\路径\\"_s;
    QTest::newRow("thousand characters") << QString(1000, u'长');
    QTest::newRow("emoji") << u"🚚送货🙂"_s;
    QTest::newRow("surrounding blanks") << u"  甲公司  "_s;
    QTest::newRow("statement-like") << u"x'); drop table tsellout; --"_s;
}

void TestHostileTyping::searchesAndListTakeAnyText()
{
    QFETCH(QString, typed);
    {
        auto *w = new shd::TfrmProductFilter;
        w->show();
        for (QLineEdit *e : {w->edtCode, w->edtName, w->edtSpec})
            typeInto(e, typed);
        w->btnSearch->click();
        QVERIFY(w->QResult->isActive());
        w->btnCancel->click();
    }
    {
        auto *w = new shd::TfrmCustomerFilter;
        w->show();
        for (QLineEdit *e : {w->edtCode, w->edtName})
            typeInto(e, typed);
        w->btnSearch->click();
        QVERIFY(w->QResult->isActive());
        // The name alone: blanks around it do not count, a quote is part of the name.
        if (typed.trimmed() == u"甲公司"_s || typed == u"O'Brien"_s) {
            w->edtCode->clear();
            w->btnSearch->click();
            QCOMPARE(w->QResult->rowCount(), 1);
        }
        w->btnCancel->click();
    }
    {
        shd::Tfrm_shdlb list;
        list.show();
        typeInto(list.cbxCustomer->lineEdit(), typed);
        typeInto(list.edtDdh, typed);
        list.ToolButton6Click();
        QVERIFY(list.QNotes->isActive());
        QCOMPARE(list.QNotes->rowCount(), 0);
    }
    // No statement failed and nothing was refused: the only box is the list's own word that
    // nothing matched.
    for (const QString &t : m_prompter->texts())
        QVERIFY2(t == u"对不起,无相应数据!"_s, qPrintable(m_prompter->texts().join(u" | "_s)));
}

void TestHostileTyping::editorStoresWhatItShows_data()
{
    searchesAndListTakeAnyText_data();
}

void TestHostileTyping::editorStoresWhatItShows()
{
    QFETCH(QString, typed);
    auto *w = new shd::TfrmCustomerOut;
    w->show();
    w->ensureCreated();
    w->acNew->trigger();
    const int c1 = w->dblk_khbh->findText(u"C1"_s);
    QVERIFY(c1 >= 0);
    w->dblk_khbh->setCurrentIndex(c1);
    Q_EMIT w->dblk_khbh->activated(c1);
    const QString noticeBefore = shd::FieldBinder::lastLimitNotice();
    typeInto(w->memRemarks, typed);
    typeInto(w->EDT_HTH, typed);
    w->acAddLine->trigger();
    shd::DatasetTableModel *m = w->grdDetail->model();
    const int r = m->rowCount() - 1;
    QVERIFY(m->setData(m->index(r, 1), u"钉子"_s));
    QVERIFY(m->setData(m->index(r, 5), 2));
    QVERIFY(m->setData(m->index(r, 6), 1.5));
    const QString remarksShown = w->memRemarks->toPlainText();
    const QString contractShown = w->EDT_HTH->text();
    // A text longer than its field stops at the field's length, and the box says so.
    if (typed.size() > 50) {
        QVERIFY(remarksShown.size() < typed.size());
        QVERIFY(shd::FieldBinder::lastLimitNotice() != noticeBefore || noticeBefore.contains(u"最多"_s));
        QVERIFY2(shd::FieldBinder::lastLimitNotice().contains(u"最多"_s), qPrintable(shd::FieldBinder::lastLimitNotice()));
    } else {
        QCOMPARE(remarksShown, typed);
        QCOMPARE(contractShown, typed);
    }
    m_prompter->answer(Prompter::Cancel); // the print offered after the save
    w->acSave->trigger();
    QCOMPARE(m_prompter->texts(), QStringList{u"您确定要打印吗!"_s});
    QCOMPARE(w->QMaster->state(), shd::Dataset::Browse);
    QSqlQuery q(m_testDb.db().connection());
    QVERIFY(q.exec(u"select fRemarks, fddh from tsellout where fNO = '%1'"_s.arg(w->lblNO->text())));
    QVERIFY(q.next());
    // Stored as shown: an emptied box stores nothing, every other text exactly.
    QCOMPARE(q.value(0).toString(), remarksShown);
    QCOMPARE(q.value(1).toString(), contractShown);
    delete w;
}

QTEST_MAIN(TestHostileTyping)
#include "tst_hostiletyping.moc"
