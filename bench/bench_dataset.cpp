// Opens a note with many lines, edits every line and writes the batch: the work a clerk's save does.
// Each step beside its bare baseline (one prepared insert in one transaction; a bare query read to
// the end), with the ratio. Run it by hand (build/bin/bench_dataset [lines]); the batch's goal is
// within 2x the prepared insert.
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
    QTextStream out(stdout);
    QElapsedTimer t;

    shd::Dataset ds(&db);
    ds.setSql(u"select * from tselloutsub where fID=?"_s);
    ds.setParams({1});
    ds.setCachedUpdates(true);
    ds.open();
    t.start();
    for (int i = 0; i < lines; ++i) {
        ds.append();
        ds.setValue(u"fID"_s, 1);
        ds.setValue(u"fcode"_s, u"P%1"_s.arg(i));
        ds.setValue(u"fQty"_s, 3);
        ds.setValue(u"fUnitPrice"_s, 1.25);
        ds.setValue(u"fMoney"_s, shd::dec::multiply(3, 1.25));
        ds.post();
    }
    out << "append " << lines << " lines: " << t.elapsed() << " ms\n";
    t.restart();
    ds.applyUpdates();
    const qint64 batchMs = t.elapsed();

    // The same rows through one prepared insert, in one transaction, into note 2.
    t.restart();
    db.connection().transaction();
    {
        QSqlQuery q(db.connection());
        q.prepare(u"insert into tselloutsub (fID, fcode, fQty, fUnitPrice, fMoney) values (?, ?, ?, ?, ?)"_s);
        for (int i = 0; i < lines; ++i) {
            q.bindValue(0, 2);
            q.bindValue(1, u"P%1"_s.arg(i));
            q.bindValue(2, 3);
            q.bindValue(3, 1.25);
            q.bindValue(4, shd::dec::multiply(3, 1.25));
            q.exec();
        }
    }
    db.connection().commit();
    const qint64 bareMs = t.elapsed();
    auto ratio = [](qint64 ours, qint64 bare) { return QString::number(double(ours) / double(qMax<qint64>(1, bare)), 'f', 2); };
    out << "write batch of " << lines << " lines: " << batchMs << " ms; one prepared insert " << bareMs << " ms; ratio "
        << ratio(batchMs, bareMs) << " (goal <= 2)\n";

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
