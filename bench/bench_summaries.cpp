// The summaries and annual summaries on 2,000,000 lines (200,000 notes of ten lines over ten
// years, 5,000 products, 2,000 customers): each window's query of one year against the bare
// grouped statement that computes the same numbers (goal: within 1.5 times; the annual goods
// summary within 1 s here), the memory the annual goods summary holds (goal: at most 300 MB),
// and for information the old form of the annual summary — twelve statements per key and month —
// timed on a sample of keys and scaled to all of them.
// Run by hand: build/bin/bench_summaries [notes, default 200000] [report, as shdctl names it:
// that one alone] — the database is generated once (SQL alone) and kept in build/bench-data.
#include "benchsupport.h"

#include "data/dataset.h"
#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "reports/summaryreportquery.h"
#include "reports/tfrmhzbb_cpmc.h"
#include "reports/tfrmhzbb_khmc.h"
#include "reports/tfrmhzbb_ndtjcpmc.h"
#include "reports/tfrmhzbb_ndtjkhmc.h"
#include "reports/tfrmhzbb_ndtjywymc.h"
#include "reports/tfrmhzbb_shchmc.h"
#include "reports/tfrmhzbb_ywymc.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlRecord>

#include <memory>

using namespace Qt::StringLiterals;
using SQ = shd::SummaryReportQuery;

namespace {

std::unique_ptr<shd::SummaryReportForm> summaryWindow(SQ::Report r)
{
    switch (r) {
    case SQ::Goods:
        return std::make_unique<shd::Tfrmhzbb_cpmc>();
    case SQ::Customers:
        return std::make_unique<shd::Tfrmhzbb_khmc>();
    case SQ::Salesmen:
        return std::make_unique<shd::Tfrmhzbb_ywymc>();
    case SQ::Vehicles:
        return std::make_unique<shd::Tfrmhzbb_shchmc>();
    case SQ::AnnualGoods:
        return std::make_unique<shd::Tfrmhzbb_ndtjcpmc>();
    case SQ::AnnualCustomers:
        return std::make_unique<shd::Tfrmhzbb_ndtjkhmc>();
    case SQ::AnnualSalesmen:
        return std::make_unique<shd::Tfrmhzbb_ndtjywymc>();
    }
    return nullptr;
}

// The plainest statement with the same rows and numbers, written out by hand: one grouped
// statement over the year on the date index with the same rules (keys without trailing blanks
// and null read as empty, sums in whole units, voided notes left out, the empty filters as they
// match: every salesman, every customer's name that is there), the same columns as the window
// shows them and the same order. An annual summary sums each month with `case` in the same pass.
QString bareStatement(SQ::Report r)
{
    const QString days = u" where substr(fDate,1,10) between ? and ?"_s;
    const auto key = [](const QString &column) { return u"coalesce(rtrim(%1),'')"_s.arg(column); };
    const QString qty = u"cast(round(fQty*10000) as integer)"_s;
    const QString money = u"cast(round(fMoney*100) as integer)"_s;
    const QString counted = u"fCancelFlag=0 and fkhmc is not null"_s;
    const auto months = [&](bool quantities) {
        QString sums;
        for (int m = 1; m <= 12; ++m) {
            const QString in = u"case when %1 and substr(fDate,6,2)='%2' then "_s.arg(counted).arg(m, 2, 10, QChar(u'0'));
            if (quantities)
                sums += u", sum(%1%2 end)/10000.0"_s.arg(in, qty);
            sums += u", sum(%1%2 end)/100.0"_s.arg(in, money);
        }
        return sums;
    };
    const QString notes = u", sum(cast(round(famountmoney*100) as integer))/100.0, count(*) from tsellout"_s + days
                          + u" and "_s + counted;
    switch (r) {
    case SQ::Goods:
        return u"select "_s + key(u"fcode"_s) + u", "_s + key(u"FNAME"_s) + u", "_s + key(u"FSPEC"_s) + u", "_s
               + key(u"FCOLOR"_s) + u", "_s + key(u"FUNITS"_s) + u", sum(%1)/10000.0, "
               "round((sum(%2)/100.0)/(sum(%1)/10000.0), 4), sum(%2)/100.0 from view_cpfh_mx"_s.arg(qty, money)
               + days + u" and fCancelFlag=0 and rtrim(FNAME) <> '' group by 2, 3, 4, 5, 1 having sum(%1) <> 0 "
                        "order by 2, 3, 4, 5, 1"_s.arg(qty);
    case SQ::Customers:
        return u"select "_s + key(u"fkhbh"_s) + u", "_s + key(u"fkhmc"_s) + notes + u" group by 1, 2 order by 1, 2"_s;
    case SQ::Salesmen:
        return u"select "_s + key(u"fseller"_s) + notes + u" group by 1 order by 1"_s;
    case SQ::Vehicles:
        return u"select "_s + key(u"fShch"_s) + notes + u" group by 1 order by 1"_s;
    case SQ::AnnualGoods:
        return u"select "_s + key(u"fcode"_s) + u", "_s + key(u"FNAME"_s) + u", "_s + key(u"FSPEC"_s) + u", "_s
               + key(u"FCOLOR"_s) + u", "_s + key(u"FUNITS"_s) + months(true) + u" from view_cpfh_mx"_s + days
               + u" group by 1, 2, 3, 4, 5 order by 1, 2, 3, 4, 5"_s;
    case SQ::AnnualCustomers:
        return u"select "_s + key(u"fkhbh"_s) + u", "_s + key(u"fkhmc"_s) + months(false) + u" from view_cpfh_mx"_s
               + days + u" group by 1, 2 order by 1, 2"_s;
    case SQ::AnnualSalesmen:
        return u"select "_s + key(u"fseller"_s) + months(false) + u" from view_cpfh_mx"_s + days
               + u" group by 1 order by 1"_s;
    }
    return {};
}

// The old form of the annual goods summary for `keys` keys: the key list, then per key and
// month one statement; answers the milliseconds for those keys and *allKeys.
double perKeyStatements(const QSqlDatabase &c, int year, int keys, int *allKeys)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery list(c);
    list.exec(u"select distinct fcode, fname, fspec, fcolor, funits from view_cpfh_mx where substr(fDate,1,4)='%1'"_s.arg(year));
    QList<QStringList> found;
    while (list.next())
        found.append({list.value(0).toString(), list.value(1).toString(), list.value(2).toString(),
                      list.value(3).toString(), list.value(4).toString()});
    *allKeys = int(found.size());
    QSqlQuery month(c);
    month.prepare(u"select sum(fqty), sum(fmoney) from view_cpfh_mx where fcancelflag=0 and substr(fDate,1,4)=? "
                  "and cast(substr(fDate,6,2) as integer)=? and rtrim(fcode)=? and rtrim(FNAME)=? and rtrim(FSPEC)=? "
                  "and rtrim(coalesce(FCOLOR,''))=? and rtrim(FUNITS)=?"_s);
    for (int k = 0; k < keys && k < found.size(); ++k) {
        for (int m = 1; m <= 12; ++m) {
            month.addBindValue(QString::number(year));
            month.addBindValue(m);
            for (const QString &v : found.at(k))
                month.addBindValue(v);
            month.exec();
            month.next();
        }
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int notes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    shd::Database db;
    if (!bench::openCurrent(db, bench::linesDatabase(notes)))
        return 1;
    shd::ScriptedPrompter prompter;
    const QSqlDatabase c = db.connection();
    const int year = 2025;
    const QVariantList days{u"%1-01-01"_s.arg(year), u"%1-12-31"_s.arg(year)};
    bench::out() << "database: " << db.displayName() << ", " << notes << " notes; year " << year << Qt::endl;
    bool allWithin = true;

    for (SQ::Report r : SQ::all()) {
        if (!only.isEmpty() && SQ::commandName(r) != only)
            continue;
        auto w = summaryWindow(r);
        w->resize(1400, 900);
        w->show();
        bench::settle();
        if (w->dtpStart) {
            w->dtpStart->setDate(QDate(year, 1, 1));
            w->dtpEnd->setDate(QDate(year, 12, 31));
        } else {
            w->cbxYear->setEditText(QString::number(year));
        }
        const double before = bench::residentMb();
        bench::resetPeak();
        int rows = 0;
        int bareRows = 0;
        // The summaries take tens of milliseconds, where a shared machine's noise is large:
        // more runs for them; the annual ones take a second or more.
        const bench::Pair p = bench::alternate(
            SQ::isAnnual(r) ? 3 : 9,
            [&] {
                w->ToolButton6Click();
                bench::settle();
                rows = w->QResult->recordCount();
            },
            [&] { bareRows = bench::readAll(c, bareStatement(r), days); });
        const double peak = bench::peakMb();
        bench::out() << "  " << SQ::title(r) << ": " << rows << " rows (bare " << bareRows << ")" << Qt::endl;
        allWithin &= rows == bareRows;
        allWithin &= bench::report(SQ::commandName(r) + u", one year"_s, p, 1.5);
        if (r == SQ::AnnualGoods) {
            bench::out() << "  annual goods: " << QString::number(p.ours, 'f', 0) << " ms (goal <= 1000); memory "
                         << QString::number(before, 'f', 0) << " MB before, peak " << QString::number(peak, 'f', 0)
                         << " MB (goal <= 300)" << Qt::endl;
            allWithin &= p.ours <= 1000 && peak <= 300;
            // The old form, on a sample of keys, scaled to all of them.
            int allKeys = 0;
            const int sample = 50;
            const double sampled = perKeyStatements(c, year, sample, &allKeys);
            bench::inform(u"old form: 12 statements per key (scaled)"_s, sampled / sample * allKeys, p.ours);
        }
    }
    bench::out() << (allWithin ? "all within target" : "SOME OUTSIDE TARGET") << Qt::endl;
    return allWithin ? 0 : 2;
}
