// Opens a note with many lines, edits every line and writes the batch: the work a clerk's save does.
// Each step beside its bare baseline (one prepared insert of the same rows in one transaction; a
// bare query read to the end), with the ratio. Run it by hand (build/bin/bench_dataset [lines]);
// the batch's goal is within 1.3 times the prepared insert, the two alternating (medians).
#include "benchsupport.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/decimal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Delivery.pmc"_s);
    QString err;
    if (!shd::Database::createDelivered(path, &err))
        return 1;
    shd::Database db;
    if (!db.open(path, &err))
        return 1;
    QTextStream &out = bench::out();
    QElapsedTimer t;

    // A batch of new lines appended to a cached dataset (not timed), then written.
    int note = 0;
    shd::Dataset ds(&db);
    ds.setSql(u"select * from tselloutsub where fID=?"_s);
    ds.setCachedUpdates(true);
    const auto append = [&] {
        ++note;
        ds.setParams({note});
        ds.open();
        for (int i = 0; i < lines; ++i) {
            ds.append();
            ds.setValue(u"fID"_s, note);
            ds.setValue(u"fcode"_s, u"P%1"_s.arg(i));
            ds.setValue(u"fQty"_s, 3);
            ds.setValue(u"fUnitPrice"_s, 1.25);
            ds.setValue(u"fMoney"_s, shd::dec::multiply(3, 1.25));
            ds.post();
        }
    };
    t.start();
    append();
    out << "append " << lines << " lines: " << t.elapsed() << " ms\n";
    // The same rows through one prepared insert, in one transaction, into a note of their own.
    const auto bare = [&] {
        ++note;
        db.connection().transaction();
        {
            QSqlQuery q(db.connection());
            q.prepare(u"insert into tselloutsub (fID, fcode, fQty, fUnitPrice, fMoney) values (?, ?, ?, ?, ?)"_s);
            for (int i = 0; i < lines; ++i) {
                q.bindValue(0, note);
                q.bindValue(1, u"P%1"_s.arg(i));
                q.bindValue(2, 3);
                q.bindValue(3, 1.25);
                q.bindValue(4, shd::dec::multiply(3, 1.25));
                q.exec();
            }
        }
        db.connection().commit();
    };
    QList<double> oursMs, bareMs;
    for (int round = 0; round < 7; ++round) {
        for (int k = 0; k < 2; ++k) {
            if ((round + k) % 2 == 0) {
                if (round > 0)
                    append();
                t.restart();
                ds.applyUpdates();
                oursMs << t.nsecsElapsed() / 1e6;
            } else {
                t.restart();
                bare();
                bareMs << t.nsecsElapsed() / 1e6;
            }
        }
    }
    bench::report(u"write batch of %1 lines (bare: prepared insert)"_s.arg(lines), bench::median(oursMs),
                  bench::median(bareMs), 1.3);
    auto ratio = [](qint64 ours, qint64 bare) { return QString::number(double(ours) / double(qMax<qint64>(1, bare)), 'f', 2); };

    ds.setParams({1});
    t.restart();
    ds.open();
    const qint64 openMs = t.elapsed();
    t.restart();
    shd::dec::Sum sum;
    const int money = ds.fieldIndex(u"fMoney"_s);
    for (ds.first(); !ds.eof(); ds.next())
        sum.add(ds.valueAt(ds.currentRow(), money).toDouble());
    const qint64 walkMs = t.elapsed();
    t.restart();
    shd::dec::Sum bareSum;
    {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(u"select * from tselloutsub where fID=?"_s);
        q.addBindValue(1);
        q.exec();
        const int col = q.record().indexOf(u"fMoney"_s);
        while (q.next())
            bareSum.add(q.value(col).toDouble());
    }
    const qint64 bareReadMs = t.elapsed();
    out << "open " << ds.recordCount() << " lines and walk them (total " << sum.value() << "): " << openMs << " + "
        << walkMs << " ms; bare query read to the end " << bareReadMs << " ms; ratio " << ratio(openMs + walkMs, bareReadMs)
        << "\n";
    return 0;
}
