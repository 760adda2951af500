// Delivery-note templates in treportfile: the delivered rows, the default flag, import and
// export through files, and the same rules through shdctl.
#include "report/templatestore.h"

#include "data/database.h"
#include "testdatabase.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using shd::report::TemplateStore;

class TestTemplateStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void deliveredRowsPrintOnAFreshDatabase();
    void setDefault_data();
    void setDefault();
    void createAndRenameCheckTheName();
    void writesThatMatchNoRowFail();
    void badImportChangesNothing_data();
    void badImportChangesNothing();
    void exportThenImportGivesIdenticalBytes();
    void shdctlTemplateCommands();

private:
    // Logs a failing statement but still returns the query, so a caller sees the failure as a
    // query with no rows.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery q(m_db.db().connection());
        if (!q.exec(sql))
            qWarning() << q.lastError().text();
        return q;
    }
    // Lists the names of the flagged rows in fID order, comma-joined; any non-zero fisdefault
    // counts, so -1 and 1 both show.
    QString defaults()
    {
        QSqlQuery q = exec(u"select fName from treportfile where fisdefault<>0 order by fID"_s);
        QStringList names;
        while (q.next())
            names.append(q.value(0).toString());
        return names.join(u',');
    }
    shd::TestDatabase m_db;
};

// QtTest runs init before every test function, so each one starts from a newly created database
// and its delivered rows.
void TestTemplateStore::init()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
}

void TestTemplateStore::deliveredRowsPrintOnAFreshDatabase()
{
    TemplateStore store(m_db.db());
    const auto rows = store.list(TemplateStore::Order::ByCode);
    QVERIFY(rows.size() >= 2);
    const auto def = store.defaultDeliveryTemplate();
    QVERIFY(def);
    QCOMPARE(def->sign, u"送货单"_s);
    int defaults = 0;
    for (const auto &r : rows) {
        defaults += r.isDefault ? 1 : 0;
        QString why;
        // Every delivered layout, not only the default one, must pass the store's validation.
        QVERIFY2(TemplateStore::validate(store.layout(r.id), &why), qPrintable(r.name + u": "_s + why));
    }
    QCOMPARE(defaults, 1);
}

void TestTemplateStore::setDefault_data()
{
    // Rows A, B, C, D: their fType and whether each starts flagged; then the row chosen.
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("expected");
    // Flags use -1 and 1 as set values; the store must clear every set flag of the same type,
    // whichever value it holds.
    QTest::newRow("none flagged") << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0} << 2 << u"C"_s;
    QTest::newRow("another flagged") << QList<int>{0, 0, 0, 0} << QList<int>{-1, 0, 0, 0} << 3 << u"D"_s;
    QTest::newRow("several flagged") << QList<int>{0, 0, 0, 0} << QList<int>{-1, -1, 0, -1} << 2 << u"C"_s;
    QTest::newRow("already the default") << QList<int>{0, 0, 0, 0} << QList<int>{0, -1, 0, 0} << 1 << u"B"_s;
    QTest::newRow("flag 1 counts as set") << QList<int>{0, 0, 0, 0} << QList<int>{1, 0, 0, 0} << 1 << u"B"_s;
    // A row of another type keeps its flag: two rows end up marked.
    QTest::newRow("other type keeps its flag") << QList<int>{0, 1, 0, 0} << QList<int>{-1, -1, 0, 0} << 2
                                               << u"B,C"_s;
}

void TestTemplateStore::setDefault()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, flags);
    QFETCH(int, chosen);
    QFETCH(QString, expected);
    // Emptying the table first makes the four inserted rows the only ones, so defaults() reports
    // on them alone.
    exec(u"delete from treportfile"_s);
    QList<qint64> ids;
    for (int i = 0; i < types.size(); ++i) {
        QSqlQuery q(m_db.db().connection());
        q.prepare(u"insert into treportfile (fName, fType, fisdefault) values (?, ?, ?)"_s);
        q.addBindValue(QString(QChar(u'A' + i)));
        q.addBindValue(types.at(i));
        q.addBindValue(flags.at(i));
        QVERIFY(q.exec());
        ids.append(q.lastInsertId().toLongLong());
    }
    TemplateStore store(m_db.db());
    QString err;
    QVERIFY2(store.setDefault(ids.at(chosen), &err), qPrintable(err));
    QCOMPARE(defaults(), expected);
    // Whatever the starting flags, exactly one row of type 0 stays flagged after setDefault.
    QSqlQuery q = exec(u"select count(*) from treportfile where fisdefault<>0 and fType=0"_s);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestTemplateStore::createAndRenameCheckTheName()
{
    TemplateStore store(m_db.db());
    QString err;
    // A name of blanks only is rejected with id 0 and the Chinese prompt to enter a name.
    QCOMPARE(store.create(u"   "_s, u"x"_s, &err), 0);
    QCOMPARE(err, u"请输入报表模板名称!"_s);
    // Eleven characters are rejected while the four-character name below is accepted.
    QCOMPARE(store.create(u"一二三四五六七八九十一"_s, {}, &err), 0); // 11 characters
    // Leading and trailing spaces are trimmed from both the name and the notes before storing.
    const qint64 id = store.create(u"  我的模板 "_s, u" 说明 "_s, &err);
    QVERIFY2(id > 0, qPrintable(err));
    auto row = store.find(id);
    QVERIFY(row);
    QCOMPARE(row->name, u"我的模板"_s);
    QCOMPARE(row->notes, u"说明"_s);
    QCOMPARE(row->type, 0);
    QVERIFY(!row->isDefault);
    QVERIFY(!row->hasLayout);
    QCOMPARE(row->sign, u"送货单"_s); // the column's own: a delivery-note template
    // A new row is stamped with today's date only; an import later stores a 19-character date and
    // time.
    QCOMPARE(row->lastDate, QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    // An empty name fails and leaves the stored name as it was.
    QVERIFY(!store.rename(id, u""_s, &err));
    QCOMPARE(store.find(id)->name, u"我的模板"_s);
    QVERIFY(store.rename(id, u"新名"_s, &err));
    QCOMPARE(store.find(id)->name, u"新名"_s);
}

void TestTemplateStore::writesThatMatchNoRowFail()
{
    TemplateStore store(m_db.db());
    QString err;
    const int before = int(store.list(TemplateStore::Order::ById).size());
    // No row has id 9999, so every write affects nothing and must report failure with a message
    // instead of succeeding silently.
    QVERIFY(!store.rename(9999, u"x"_s, &err));
    QVERIFY(!store.remove(9999, &err));
    QVERIFY(!store.setDefault(9999, &err));
    QVERIFY(!store.storeLayout(9999, "x", true, &err));
    QVERIFY(!err.isEmpty());
    QCOMPARE(int(store.list(TemplateStore::Order::ById).size()), before);
    // The failed setDefault rolled back the cleared flags.
    QVERIFY(store.defaultDeliveryTemplate());
}

void TestTemplateStore::badImportChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << u"空"_s;
    QTest::newRow("not xml") << QByteArray("RMF\x01\x02 binary") << u"XML"_s;
    QTest::newRow("wrong root") << QByteArray("<?xml version=\"1.0\"?><html/>") << u"html"_s;
    QTest::newRow("unknown version") << QByteArray("<?xml version=\"1.0\"?><report version=\"99\"/>") << u"99"_s;
}

void TestTemplateStore::badImportChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TemplateStore store(m_db.db());
    const auto row = store.defaultDeliveryTemplate();
    QVERIFY(row);
    const QByteArray before = store.layout(row->id);
    QFile f(m_db.filePath(u"bad.rmf"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QString err;
    // Each bad content must fail with an error naming the file and the reason; the layout and
    // lastDate checks below show the row was not touched.
    QVERIFY(!store.importFile(row->id, f.fileName(), &err));
    QVERIFY2(err.contains(u"bad.rmf"_s) && err.contains(reason), qPrintable(err));
    QCOMPARE(store.layout(row->id), before);
    QCOMPARE(store.find(row->id)->lastDate, row->lastDate);
}

void TestTemplateStore::exportThenImportGivesIdenticalBytes()
{
    TemplateStore store(m_db.db());
    const auto src = store.defaultDeliveryTemplate();
    QVERIFY(src);
    QString err, written;
    QVERIFY(store.exportFile(src->id, m_db.filePath(u"out"_s), &written, &err));
    QCOMPARE(written, m_db.filePath(u"out.rmf"_s)); // extension added
    const qint64 other = store.create(u"副本"_s, {}, &err);
    QVERIFY(store.importFile(other, written, &err));
    QCOMPARE(store.layout(other), store.layout(src->id));
    const auto row = store.find(other);
    QCOMPARE(row->name, u"副本"_s); // name and flags stay
    QVERIFY(!row->isDefault);
    QCOMPARE(row->lastDate.size(), 19); // date and time of the import

    // A template never designed exports as an empty layout that imports again.
    const qint64 fresh = store.create(u"空白"_s, {}, &err);
    // A template created without a layout still exports, and that file imports again.
    QVERIFY(store.exportFile(fresh, m_db.filePath(u"blank.rmf"_s), &written, &err));
    QVERIFY(store.importFile(other, written, &err));
}

void TestTemplateStore::shdctlTemplateCommands()
{
    // The test's own connection is closed while shdctl runs against the same home and database,
    // and reopened afterwards to read what it wrote.
    const QString home = m_db.filePath(QString());
    const QString target = m_db.target();
    m_db.close();
    // Returns the exit code and optionally captures stdout and stderr; the checks treat 0 as
    // success and 2 as a rejected command.
    auto run = [&](const QStringList &args, QString *out = nullptr, QString *errText = nullptr) {
        QProcess p;
        p.start(QString::fromUtf8(SHDCTL_BIN), QStringList{u"--home"_s, home, u"--database"_s, target} + args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (errText)
            *errText = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    QCOMPARE(run({u"template"_s, u"list"_s}, &out), 0);
    // Each list line is tab-separated: name, a check mark for the default row, and the sign.
    QVERIFY2(out.contains(u"送货单A4\t√\t送货单"_s), qPrintable(out));

    const QString file = m_db.filePath(u"a4"_s);
    QCOMPARE(run({u"template"_s, u"export"_s, u"送货单A4"_s, file}, &out, &err), 0);
    QVERIFY(QFileInfo::exists(file + u".rmf"_s));
    QCOMPARE(run({u"template"_s, u"validate"_s, file + u".rmf"_s}), 0);
    // Copies the A4 layout into the 241 template; the final comparison shows this import took
    // effect.
    QCOMPARE(run({u"template"_s, u"import"_s, u"送货单241"_s, file + u".rmf"_s}, &out, &err), 0);

    QFile bad(m_db.filePath(u"bad.rmf"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("<report version=\"1\"><band type=\"nonsense\"/></report>");
    bad.close();
    // validate, import, export of an unknown name and an unknown subcommand all end with exit code
    // 2.
    QCOMPARE(run({u"template"_s, u"validate"_s, bad.fileName()}, &out, &err), 2);
    QVERIFY2(err.contains(u"not a valid template"_s) && err.contains(u"nonsense"_s), qPrintable(err));
    QCOMPARE(run({u"template"_s, u"import"_s, u"送货单241"_s, bad.fileName()}, &out, &err), 2);
    QCOMPARE(run({u"template"_s, u"export"_s, u"无此模板"_s, file}, &out, &err), 2);
    QCOMPARE(run({u"template"_s, u"frobnicate"_s}, &out, &err), 2);

    QString e;
    QVERIFY(m_db.open(target, &e));
    TemplateStore store(m_db.db());
    // The rejected import of the bad file left the 241 template holding the A4 layout.
    QCOMPARE(store.layout(store.findByName(u"送货单241"_s)->id), store.layout(store.findByName(u"送货单A4"_s)->id));
}

QTEST_GUILESS_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
