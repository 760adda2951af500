#include "report/reportengine.h"
#include "report/resultsetsource.h"

#include "data/resultset.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace shd;
using namespace shd::report;

namespace {

constexpr int kNotes = 1000;

// One line per note: its number and amount, so the printed order can be read back.
QByteArray listTemplate()
{
    return uR"(<report version="1" name="list">
<page size="A4" left="10" top="10" right="10" bottom="10"/>
<band type="pageHeader" height="6"><text x="0" y="0" width="100" height="6">[d.fNO]</text></band>
<band type="masterData" height="5" dataset="d">
  <text x="0" y="0" width="40" height="5">[d.fNO]</text>
  <text x="40" y="0" width="30" height="5" format="0.00">[d.famountmoney]</text>
</band>
<band type="reportSummary" height="6"><text x="0" y="0" width="60" height="6">[COUNT()]|</text><text x="60" y="0" width="30" height="6" format="0.00">[SUM(d.famountmoney)]</text></band>
</report>)"_s.toUtf8();
}

// The texts printed at x (mm) on every page, in order.
QStringList column(const ReportDocument &doc, double x, double minY = 16)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const DisplayItem &item : doc.items(p))
            if (item.kind == DisplayItem::Text && qAbs(item.rect.x() - x) < 0.01 && item.rect.y() >= minY
                && !item.text.contains(u'|'))
                out << item.text;
    return out;
}

// The report summary: the count and the sum, the last two texts.
QString summary(const ReportDocument &doc)
{
    const auto &items = doc.items(doc.pageCount() - 1);
    return items.size() < 2 ? QString() : items.at(items.size() - 2).text + items.last().text;
}

} // namespace

class TestResultSetSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printsWhatTheGridShows();
    void readsPageByPage();
    void currentRowOutsideTheBand();
    void closedAndGoneResults();

private:
    std::unique_ptr<ResultSet> notes() const;
    TestDatabase m_db;
};

void TestResultSetSource::initTestCase()
{
    QString err;
    QVERIFY2(m_db.create(&err), qPrintable(err));
    QSqlDatabase c = m_db.db().connection();
    QVERIFY(c.transaction());
    QSqlQuery q(c);
    q.prepare(u"insert into tsellout (fID, fNO, fkhmc, Fstate, famountmoney) values (?, ?, ?, ?, ?)"_s);
    for (int i = 1; i <= kNotes; ++i) {
        q.addBindValue(i);
        q.addBindValue(u"SH%1"_s.arg(i, 5, 10, QLatin1Char('0')));
        q.addBindValue(i % 2 ? u"甲"_s : u"乙"_s);
        q.addBindValue(i % 3 ? u"已打印"_s : u"未打印"_s);
        q.addBindValue(i % 7 + 0.25);
        QVERIFY(q.exec());
    }
    QVERIFY(c.commit());
}

std::unique_ptr<ResultSet> TestResultSetSource::notes() const
{
    auto rs = std::make_unique<ResultSet>(&m_db.db());
    rs->setSql(u"select fID, fNO, fkhmc, Fstate, famountmoney from tsellout order by fID"_s);
    rs->setKeyField(u"fID"_s);
    rs->setPageSize(50);
    rs->setCachedPages(3);
    return rs;
}

void TestResultSetSource::printsWhatTheGridShows()
{
    // Filtered to one customer and a state, sorted by number descending: the report lists the
    // same rows in the same order, and its totals are theirs.
    auto rs = notes();
    rs->setFilter(u"category"_s, u"Fstate = ?"_s, {u"已打印"_s});
    rs->setFilter(u"query"_s, u"rtrim(fkhmc) like ?"_s, {u"甲%"_s});
    QVERIFY(rs->open());
    rs->sortBy(u"fNO"_s, Qt::DescendingOrder);
    QStringList expected;
    double sum = 0;
    for (int i = kNotes; i >= 1; --i) {
        if (i % 2 && i % 3) {
            expected << u"SH%1"_s.arg(i, 5, 10, QLatin1Char('0'));
            sum += i % 7 + 0.25;
        }
    }
    QCOMPARE(rs->rowCount(), int(expected.size()));

    ReportEngine engine;
    QVERIFY(engine.loadFromBytes(listTemplate()));
    engine.setResultSet(u"d"_s, rs.get());
    QString err;
    QVERIFY2(engine.prepare(&err), qPrintable(err));
    QCOMPARE(column(engine.document(), 10), expected);
    QCOMPARE(summary(engine.document()), u"%1|%2"_s.arg(expected.size()).arg(sum, 0, 'f', 2));
}

void TestResultSetSource::readsPageByPage()
{
    // Every row once (plus a page read again at most per report page), never all rows in one
    // statement, a statement per page of the result.
    auto rs = notes();
    QVERIFY(rs->open());
    rs->resetCounters();
    ReportEngine engine;
    QVERIFY(engine.loadFromBytes(listTemplate()));
    engine.setResultSet(u"d"_s, rs.get());
    QVERIFY(engine.prepare());
    QCOMPARE(column(engine.document(), 10).size(), kNotes);
    QVERIFY2(rs->rowsFetched() >= kNotes && rs->rowsFetched() <= 2 * kNotes,
             qPrintable(QString::number(rs->rowsFetched())));
    QVERIFY2(rs->statementsRun() >= kNotes / rs->pageSize(), qPrintable(QString::number(rs->statementsRun())));
}

void TestResultSetSource::currentRowOutsideTheBand()
{
    // The page header reads the grid's current row; a row past the end reads the last one.
    auto rs = notes();
    QVERIFY(rs->open());
    ReportEngine engine;
    QVERIFY(engine.loadFromBytes(listTemplate()));
    engine.setResultSet(u"d"_s, rs.get(), 4);
    QVERIFY(engine.prepare());
    QCOMPARE(engine.document().items(0).first().text, u"SH00005"_s);
    ResultSetSource past(rs.get(), kNotes + 10);
    QCOMPARE(past.currentRow(), kNotes - 1);
}

void TestResultSetSource::closedAndGoneResults()
{
    // A closed result with a statement is opened; one without a statement has no rows; a
    // destroyed one answers no rows.
    auto rs = notes();
    ResultSetSource opened(rs.get());
    QVERIFY(rs->isActive());
    QCOMPARE(opened.rowCount(), kNotes);
    QCOMPARE(opened.value(0, opened.fieldIndex(u"FNO"_s)).toString(), u"SH00001"_s);

    ResultSet empty(&m_db.db());
    ResultSetSource none(&empty);
    QCOMPARE(none.rowCount(), 0);
    QCOMPARE(none.fieldIndex(u"fNO"_s), -1);

    rs.reset();
    QCOMPARE(opened.rowCount(), 0);
    QVERIFY(opened.value(0, 0).isNull());
    QVERIFY(opened.fieldNames().isEmpty());
}

QTEST_GUILESS_MAIN(TestResultSetSource)
#include "tst_resultsetsource.moc"
