// Opens a note with many lines, edits every line and writes the batch: the work a clerk's save does.
// Prints wall-clock times; run it by hand (build/bin/bench_dataset [lines]).
#include "data/database.h"
#include "data/dataset.h"
#include "data/decimal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    out << "write batch: " << t.elapsed() << " ms\n";
    t.restart();
    ds.open();
    out << "open " << ds.recordCount() << " lines: " << t.elapsed() << " ms\n";
    t.restart();
    shd::dec::Sum sum;
    for (ds.first(); !ds.eof(); ds.next())
        sum.add(ds.toDouble(u"fMoney"_s));
    out << "walk and total " << sum.value() << ": " << t.elapsed() << " ms\n";
    return 0;
}
