// The delivery-note list window (送货单列表) on a generated database of 200,000 notes: a query
// of all ten years and a click on 待签回 (goal: within 1.5 times the bare statements that do the
// same work — the first screen of rows, the count and the footer sums), and for information a
// query of a month and of a year.
// Run by hand: build/bin/bench_notelist [notes, default 200000] — the database is generated once
// (SQL alone) and kept in build/bench-data.
#include "benchsupport.h"

#include "data/resultset.h"
#include "delivery/tfrm_shdlb.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "tracking/notelistquery.h"

#include <QApplication>
#include <QDateEdit>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

const int kScreen = 40; // rows on a first screen

// Notes over ten years ending today, in every state and delivery type, two lines each.
QString notesDatabase(int notes)
{
    const QString path = bench::dataDir() + u"/notes-%1.pmc"_s.arg(notes);
    if (QFileInfo::exists(path))
        return path;
    QElapsedTimer t;
    t.start();
    bench::out() << "generating " << path << " ..." << Qt::endl;
    const QString n = QString::number(notes);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QStringList sql = {
        u"insert into tsellout (fID, fNO, fkhbh, fkhmc, fDate, Fstate, Fsendtype, fMaker, fseller, fShch, fddh, "
        "famountmoney, FfreightMoney) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select i, 'XS' || printf('%08d', i), printf('K%04d', (i * 7919) % 2000), "
        "'客户' || printf('%04d', (i * 7919) % 2000), "
        "date('%2', '-' || ((%1 - i) * 3652 / %1) || ' days') || ' 10:00:00', "
        "case i % 10 when 0 then '未打印' when 1 then '已作废' when 2 then '已打印' when 3 then '已打印' else '已签回' end, "
        "case i % 3 when 0 then '公司配送' when 1 then '第三方物流配送' else '客户自提' end, "
        "'张三', '业务' || (i % 20), '粤A' || (i % 50), case when i % 4 = 0 then null else 'DD' || i end, "
        "((i * 17) % 99999) / 100.0 + 0.01, i % 3 * 5 from n"_s.arg(n, today),
        u"insert into tselloutsub (fID, fcode, FNAME, FUNITS, fQty, fUnitPrice, fMoney) "
        "with recursive n(j) as (select 0 union all select j + 1 from n where j < %1 * 2 - 1) "
        "select j / 2 + 1, printf('P%05d', (j * 31) % 5000), '产品' || ((j * 31) % 5000), '个', j % 9 + 1, 1.5, "
        "(j % 9 + 1) * 1.5 from n"_s.arg(n),
    };
    if (!bench::generate(path, sql)) {
        QFile::remove(path);
        return {};
    }
    bench::out() << "generated in " << t.elapsed() / 1000.0 << " s" << Qt::endl;
    return path;
}

// A bare statement read to the end.
void bare(const QSqlDatabase &c, const QString &sql, const QVariantList &values)
{
    bench::readAll(c, sql, values);
}

void settle()
{
    bench::settle();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    const QString path = notesDatabase(notes);
    if (path.isEmpty())
        return 1;
    shd::Database db;
    QString err;
    if (!db.open(path, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    shd::Database::setCurrent(&db);
    shd::ScriptedPrompter prompter; // an empty result would otherwise wait for a click
    const QSqlDatabase c = db.connection();
    bench::out() << "database: " << db.displayName() << ", " << notes << " notes, first screen " << kScreen << " rows"
                 << Qt::endl;

    shd::Tfrm_shdlb w;
    w.resize(1400, 900);
    w.show();
    settle();
    bool allWithin = true;
    const QDate today = QDate::currentDate();

    // The bare work of one query: the first screen in note order, and the count with the sums.
    auto bareQuery = [&](const QDate &from, const QString &state) {
        const QString where = u" where rtrim(fkhmc) like ? and rtrim(coalesce(fddh,'0')) like ? "
                              "and rtrim(coalesce(fseller,'0')) like ? and rtrim(coalesce(fShch,'0')) like ? "
                              "and rtrim(coalesce(fwlgs,'0')) like ? and rtrim(coalesce(fpaymode,'0')) like ? "
                              "and substr(fDate,1,10) between ? and ?"_s
                              + (state.isEmpty() ? QString() : u" and rtrim(Fstate) = ?"_s);
        QVariantList values = {u"%"_s, u"%"_s, u"%"_s, u"%"_s, u"%"_s, u"%"_s, from.toString(u"yyyy-MM-dd"_s),
                               today.toString(u"yyyy-MM-dd"_s)};
        if (!state.isEmpty())
            values << state;
        bare(c, u"select * from tsellout"_s + where + u" order by fID limit "_s + QString::number(kScreen), values);
        bare(c, u"select count(*), sum(FfreightMoney), sum(famountmoney) from tsellout"_s + where, values);
    };

    const QList<QPair<QString, QDate>> ranges = {
        {u"a month"_s, today.addMonths(-1)},
        {u"a year"_s, today.addYears(-1)},
        {u"all ten years"_s, today.addYears(-11)},
    };
    for (const auto &[name, from] : ranges) {
        w.dtpStart->setDate(from);
        w.dtpEnd->setDate(today);
        const bench::Pair query = bench::alternate(
            5,
            [&] {
                w.ToolButton6Click();
                settle();
            },
            [&] { bareQuery(from, {}); });
        const double ours = query.ours, base = query.bare;
        bench::out() << "  " << name << ": " << w.QNotes->rowCount() << " notes" << Qt::endl;
        // The goal is the whole table; a small range shows the window's fixed cost (painting the
        // first screen, the lines of its first note), some ten milliseconds.
        if (from < today.addYears(-10))
            allWithin &= bench::report(u"query, "_s + name, ours, base, 1.5);
        else
            bench::inform(u"query, "_s + name, ours, base);
        // Where the time goes: the result's own statements (columns, count and sums, first page).
        const double open = bench::bestOf(3, [&] {
            w.QNotes->open();
            w.QNotes->value(0, 0);
        });
        bench::inform(u"  of which the result's statements"_s, open, base);
    }

    // The category of all ten years: a condition of the statement, run again.
    const bench::Pair waiting = bench::alternate(
        5,
        [&] {
            w.clickCategory(u"所有送货单"_s);
            w.clickCategory(u"待签回"_s);
            settle();
        },
        [&] {
            bareQuery(today.addYears(-11), {});
            bareQuery(today.addYears(-11), u"已打印"_s);
        });
    bench::out() << "  待签回: " << w.QNotes->rowCount() << " notes" << Qt::endl;
    allWithin &= bench::report(u"all, then 待签回 (two queries)"_s, waiting, 1.5);

    bench::out() << (allWithin ? "all within target" : "SOME OUTSIDE TARGET") << Qt::endl;
    return allWithin ? 0 : 2;
}
