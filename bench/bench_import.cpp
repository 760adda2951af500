// Imports a CSV of customers (2,000 by default) through the importer the window and shdctl use,
// beside the bare baseline: the same rows written by one prepared insert in one transaction.
// Prints both wall-clock times and the ratio; run it by hand (build/bin/bench_import [rows]).
// The target: 2,000 customers in under 2 seconds.
#include "data/database.h"
#include "masterdata/masterdataimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
bool openFresh(const QTemporaryDir &dir, const QString &name, shd::Database &db)
{
    const QString path = dir.filePath(name);
    QString err;
    return shd::Database::createDelivered(path, &err) && db.open(path, &err);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    QTemporaryDir dir;
    QTextStream out(stdout);

    QByteArray csv = "客户编号,客户名称,全称,联系人,电话,地址,地区编号\n";
    for (int i = 0; i < rows; ++i)
        csv += u"K%1,\"客户 %1\",\"某某贸易有限公司, 第%1号\",张三,0755-%1,深圳市南山区%1号,001\n"_s.arg(i).toUtf8();

    shd::Database imported;
    if (!openFresh(dir, u"a.pmc"_s, imported))
        return 1;
    QElapsedTimer t;
    t.start();
    shd::MasterDataImport importer(imported, shd::MasterDataImport::Customers);
    const shd::MasterDataImport::Report r = importer.run(csv);
    const qint64 ours = t.elapsed();
    if (!r.ok() || r.imported != rows) {
        out << "import failed: " << r.problemText() << "\n";
        return 1;
    }

    shd::Database bare;
    if (!openFresh(dir, u"b.pmc"_s, bare))
        return 1;
    t.restart();
    QSqlQuery q(bare.connection());
    bare.beginIfNone();
    q.prepare(u"insert into tCustomer (fCode, fName, fFullName, fRelation, fTel, fAddress, fAreaID, fAreaCode, fStatus) "
              "values (?,?,?,?,?,?,1,'001',-1)"_s);
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(u"K%1"_s.arg(i));
        q.addBindValue(u"客户 %1"_s.arg(i));
        q.addBindValue(u"某某贸易有限公司, 第%1号"_s.arg(i));
        q.addBindValue(u"张三"_s);
        q.addBindValue(u"0755-%1"_s.arg(i));
        q.addBindValue(u"深圳市南山区%1号"_s.arg(i));
        q.exec();
    }
    bare.commitIfOpen();
    const qint64 baseline = t.elapsed();

    out << "import " << rows << " customers (check + store): " << ours << " ms\n";
    out << "bare inserts in one transaction:        " << baseline << " ms\n";
    out << "ratio: " << (baseline > 0 ? double(ours) / double(baseline) : 0.0) << "\n";
    return 0;
}
