/*
 * Drives the company information window against a database created fresh for each test, with both
 * file dialogs answered by paths the test sets beforehand. openWindow keeps the window in a
 * QPointer that cleanup deletes, and tests that reopen the window delete the old one first, so the
 * new window reads again from the database. What is shown is checked on the window, and what is
 * stored is read straight from tCompanyInfo with SQL. The logo's bytes must pass through unchanged
 * both ways, and the window's dataset is TDM's, which TdmClient's separate dataset must see after
 * a save.
 */
#include "forms/prompter.h"
#include "masterdata/tfrmbasecompanyinfo.h"

#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "testdatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::Dataset;
using shd::Prompter;

namespace {
// Only answers the two file choosers: the test sets openFile or saveFile before clicking, so no
// dialog appears, and left empty they return an empty string.
class CompanyWindow : public shd::TfrmBaseCompanyInfo
{
public:
    QString openFile;
    QString saveFile;

protected:
    QString chooseLogoFile() override { return openFile; }
    QString chooseLogoSaveFile() override { return saveFile; }
};

// Types as the user does (key events with their text), then Enter writes the box.
void typeInto(QLineEdit *edit, const QString &text)
{
    // The window must be active and the box focused before key events; processEvents lets both
    // take effect.
    edit->window()->activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
    // Select all then Backspace clears the old content, so the typed text replaces it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Each character goes as a key press with Key_unknown and its text, as an input method
    // delivers Chinese characters, so typing needs no key map.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QTest::keyClick(edit, Qt::Key_Return);
}

QByteArray jpegBytes()
{
    // A small plain picture is enough; only its bytes are compared.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    // A comment segment after the picture: the stored bytes must be the file's, not a re-encoding.
    return bytes + QByteArray("trailing bytes kept");
}
} // namespace

class TestCompanyInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void logoRoundTripsUnchanged();
    void deletedLogoSavedAsNull();
    void notAJpegShowsEmpty();
    void sharedRecordReadAgainAfterSave();
    void closeWhileEditingAsks();

private:
    CompanyWindow *openWindow();
    QVariant storedLogo() const;
    QString writeFile(const QString &name, const QByteArray &bytes) const;

    shd::TestDatabase m_testDb{shd::TestDatabase::Current::Set};
    std::unique_ptr<shd::ScriptedPrompter> m_prompter;
    std::unique_ptr<shd::TDM> m_dm;
    // A second data module on the same database; its QCompanyInfo is opened in init and read after
    // a save to see the saved values.
    std::unique_ptr<shd::TdmClient> m_client;
    // Null after a test deletes the window, so cleanup's delete then does nothing.
    QPointer<CompanyWindow> m_w;
};

void TestCompanyInfo::init()
{
    QString err;
    // create makes a new database for each test, so each starts from the tCompanyInfo row it
    // provides.
    QVERIFY2(m_testDb.create(&err), qPrintable(err));
    m_dm = std::make_unique<shd::TDM>(m_testDb.db());
    m_client = std::make_unique<shd::TdmClient>(m_testDb.db());
    QVERIFY(m_client->QCompanyInfo->open());
    m_prompter = std::make_unique<shd::ScriptedPrompter>();
}

void TestCompanyInfo::cleanup()
{
    // Window first, deferred deletions flushed, then data modules, prompter and database.
    delete m_w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_client.reset();
    m_dm.reset();
    m_prompter.reset();
    m_testDb.close();
}

CompanyWindow *TestCompanyInfo::openWindow()
{
    m_w = new CompanyWindow;
    m_w->show();
    return m_w;
}

QVariant TestCompanyInfo::storedLogo() const
{
    // Reads fLogo from the first row directly; with an empty table it returns the text no row,
    // which fails both the byte comparisons and the isNull check.
    QSqlQuery q(u"select fLogo from tCompanyInfo"_s, m_testDb.db().connection());
    return q.next() ? q.value(0) : QVariant(u"no row"_s);
}

QString TestCompanyInfo::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_testDb.filePath(name);
    // QFile closes when it leaves scope, so the bytes are on disk once the path is returned.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void TestCompanyInfo::logoRoundTripsUnchanged()
{
    const QByteArray logo = jpegBytes();
    CompanyWindow *w = openWindow();
    QCOMPARE(w->windowTitle(), u"企业资料管理"_s);
    // Before 编辑 the window only browses: choosing, saving and the tag box are off.
    QVERIFY(!w->btnSelectLogo->isEnabled());
    QVERIFY(!w->btnSave->isEnabled());
    QVERIFY(!w->btnSaveLogo->isEnabled()); // no logo yet
    QVERIFY(w->edtXstag->isReadOnly());

    w->btnEdit->click();
    QVERIFY(w->btnSelectLogo->isEnabled());
    QVERIFY(!w->edtXstag->isReadOnly());
    w->openFile = writeFile(u"logo.jpg"_s, logo);
    w->btnSelectLogo->click();
    QVERIFY(w->hasLogoShown());
    w->btnSave->click();
    QCOMPARE(w->QCompanyInfo->state(), Dataset::Browse);
    QVERIFY(!w->btnSelectLogo->isEnabled());
    // The stored bytes are exactly the file's, trailing part included.
    QCOMPARE(storedLogo().toByteArray(), logo);

    // Reopened: shown; saved as a file, byte for byte; an existing file is asked about.
    delete m_w;
    w = openWindow();
    QVERIFY(w->hasLogoShown());
    QVERIFY(w->btnSaveLogo->isEnabled());
    w->saveFile = m_testDb.filePath(u"LOGO.jpg"_s);
    w->btnSaveLogo->click();
    QFile out(w->saveFile);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), logo);
    out.close();
    // LOGO.jpg now exists with other content; declining the overwrite question must leave it
    // untouched.
    writeFile(u"LOGO.jpg"_s, "old");
    m_prompter->answer(Prompter::Cancel);
    w->btnSaveLogo->click();
    QCOMPARE(m_prompter->lastText(), u"文件已经存在，是否覆盖？"_s);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), QByteArray("old"));
}

void TestCompanyInfo::deletedLogoSavedAsNull()
{
    QSqlQuery q(m_testDb.db().connection());
    q.prepare(u"update tCompanyInfo set fLogo=?"_s);
    // The logo is put in by SQL, so the window must show it on opening.
    q.addBindValue(jpegBytes());
    QVERIFY(q.exec());
    CompanyWindow *w = openWindow();
    QVERIFY(w->hasLogoShown());
    w->btnEdit->click();
    m_prompter->answer(Prompter::Ok);
    w->btnDeleteLogo->click();
    QCOMPARE(m_prompter->lastText(), u"您确定要删除当前图片吗?"_s);
    QVERIFY(!w->hasLogoShown());
    w->btnSave->click();
    // Stored as NULL, not as an empty byte array.
    QVERIFY(storedLogo().isNull());
    delete m_w;
    w = openWindow();
    QVERIFY(!w->hasLogoShown());
    QVERIFY(!w->btnSaveLogo->isEnabled());
}

void TestCompanyInfo::notAJpegShowsEmpty()
{
    CompanyWindow *w = openWindow();
    w->btnEdit->click();
    // Not a JPEG: nothing is shown and saving to file stays off, yet the bytes are stored
    // unchanged and no message appears.
    w->openFile = writeFile(u"logo.png"_s, "\x89PNG not a jpeg");
    w->btnSelectLogo->click();
    QVERIFY(!w->hasLogoShown());
    QVERIFY(!w->btnSaveLogo->isEnabled());
    w->btnSave->click();
    QCOMPARE(storedLogo().toByteArray(), QByteArray("\x89PNG not a jpeg"));
    QVERIFY(m_prompter->shown().isEmpty());
}

// The next note is numbered with the tag the shared record holds.
void TestCompanyInfo::sharedRecordReadAgainAfterSave()
{
    CompanyWindow *w = openWindow();
    // The same dataset object as TDM's, so the save goes into the shared record.
    QCOMPARE(w->QCompanyInfo, m_dm->QCompanyInfo);
    w->btnEdit->click();
    typeInto(w->edtXstag, u"NO"_s);
    typeInto(w->edtRows, u"12"_s);
    w->btnSave->click();
    // m_client's dataset is separate; it shows NO and 12 only if it was read again after the save.
    QCOMPARE(m_client->QCompanyInfo->text(u"fXstag"_s), u"NO"_s);
    QCOMPARE(m_client->QCompanyInfo->value(u"frows"_s).toInt(), 12);
}

void TestCompanyInfo::closeWhileEditingAsks()
{
    CompanyWindow *w = openWindow();
    w->btnEdit->click();
    typeInto(w->edtCompanyName, u"新公司"_s);
    // Cancel to the save question keeps the window open and still editing; Yes saves the typed
    // name and lets it close.
    m_prompter->answer(Prompter::Cancel);
    QVERIFY(!w->close());
    QCOMPARE(m_prompter->lastText(), u"是否保存当前的修改？"_s);
    QCOMPARE(w->QCompanyInfo->state(), Dataset::Edit);
    m_prompter->answer(Prompter::Yes);
    QVERIFY(w->close());
    QSqlQuery q(u"select fCompanyName from tCompanyInfo"_s, m_testDb.db().connection());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), u"新公司"_s);
}

QTEST_MAIN(TestCompanyInfo)
#include "tst_companyinfo.moc"
