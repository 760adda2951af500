// 10,000 delivery notes of five lines imported from CSV (shdctl import notes: every row checked,
// every note through the editor's save, all in one transaction), against bare prepared inserts
// of the same headers and lines in one transaction (goal: within 2 times).
// Run by hand: build/bin/bench_noteimport [notes, default 10000]
#include "benchsupport.h"

#include "delivery/noteimport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

bool prepare(const QString &path, QString *error)
{
    if (!shd::Database::createDelivered(path, error))
        return false;
    shd::Database db;
    if (!db.open(path, error))
        return false;
    QSqlQuery q(db.connection());
    bool ok = q.exec(u"insert into tseller (fcode, fname) values ('01', '张三')"_s)
              && q.exec(u"update tCompanyInfo set frows=10"_s);
    for (int i = 0; ok && i < 50; ++i)
        ok = q.exec(u"insert into tcustomer (fCode, fName) values ('C%1', '客户%1')"_s.arg(i));
    for (int i = 0; ok && i < 200; ++i)
        ok = q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus, fTypeID, fTypeCode) "
                    "values ('P%1', '产品%1', 'M%1', '个', -1, 1, '001')"_s.arg(i));
    if (!ok)
        *error = q.lastError().text();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    QString error;
    QByteArray csv = "单号,日期,客户编号,业务员,产品编号,数量,单价\n";
    for (int n = 0; n < notes; ++n) {
        for (int l = 0; l < 5; ++l)
            csv += QStringLiteral("N%1,2026-03-%2,C%3,张三,P%4,%5,%6\n")
                       .arg(n)
                       .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
                       .arg(n % 50)
                       .arg((n * 5 + l) % 200)
                       .arg(1 + l)
                       .arg(QString::number(1.25 + l, 'f', 2))
                       .toUtf8();
    }
    const QString ours = dir.filePath(u"ours.pmc"_s), bare = dir.filePath(u"bare.pmc"_s);
    if (!prepare(ours, &error) || !prepare(bare, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer t;
    // Ours: the whole import, reading the file included.
    double oursMs = 0;
    {
        shd::Database db;
        db.open(ours, &error);
        shd::Database::setCurrent(&db);
        shd::NoteImport importer(db, u"admin"_s);
        t.start();
        const shd::NoteImport::Report r = importer.run(csv);
        oursMs = t.nsecsElapsed() / 1e6;
        shd::Database::setCurrent(nullptr);
        if (!r.ok()) {
            std::fprintf(stderr, "import: %s\n", qPrintable(r.problems.isEmpty() ? r.error : r.problems.first().reason));
            return 1;
        }
        bench::out() << "imported " << r.notes << " notes of 5 lines" << Qt::endl;
    }
    // Bare: the same headers and lines through two prepared inserts in one transaction.
    double bareMs = 0;
    {
        shd::Database db;
        db.open(bare, &error);
        QSqlDatabase c = db.connection();
        t.restart();
        c.transaction();
        QSqlQuery h(c), s(c);
        h.prepare(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate, fseller, fMaker, Fstate, famountmoney) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        s.prepare(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (int n = 0; n < notes; ++n) {
            const QVariantList head{n + 1, u"XS%1"_s.arg(n), QString::number(n), u"C%1"_s.arg(n % 50),
                                    u"客户%1"_s.arg(n % 50), u"2026-03-%1"_s.arg(1 + n % 28, 2, 10, QLatin1Char('0')),
                                    u"张三"_s, u"admin"_s, u"未打印"_s, 0};
            for (int i = 0; i < head.size(); ++i)
                h.bindValue(i, head.at(i));
            h.exec();
            for (int l = 0; l < 5; ++l) {
                const int p = (n * 5 + l) % 200;
                const QVariantList line{n + 1, u"P%1"_s.arg(p), u"产品%1"_s.arg(p), u"M%1"_s.arg(p), u"个"_s, 1 + l,
                                        1.25 + l, (1 + l) * (1.25 + l)};
                for (int i = 0; i < line.size(); ++i)
                    s.bindValue(i, line.at(i));
                s.exec();
            }
        }
        c.commit();
        bareMs = t.nsecsElapsed() / 1e6;
    }
    const bool within = bench::report(u"import %1 notes (bare: prepared inserts)"_s.arg(notes), oursMs, bareMs, 2.0);
    bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
