// 10,000 delivery notes of five lines imported from CSV (shdctl import notes: every row checked,
// every note through the editor's save, all in one transaction), against bare prepared
// statements writing the same rows in one transaction (goal: within 2 times): the drawn id and
// number, the note and its lines, the customer's prices and the note's history. Both databases
// are compared afterwards: the figures count only when the rows are the same.
// Run by hand: build/bin/bench_noteimport [notes, default 10000]
#include "benchsupport.h"

#include "delivery/noteimport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Creates a fresh database with createDelivered and seeds it with one seller, 50 customers (C0 to
// C49) and 200 products (P0 to P199), and sets frows to 10. Both files go through this same
// function, so the import and the bare loop start from identical rows. It returns false with the
// error text at the first failing step.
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
    // The ok test in the loop condition stops at the first failed insert, so lastError below
    // belongs to the statement that failed.
    for (int i = 0; ok && i < 50; ++i)
        ok = q.exec(u"insert into tcustomer (fCode, fName) values ('C%1', '客户%1')"_s.arg(i));
    for (int i = 0; ok && i < 200; ++i)
        ok = q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus, fTypeID, fTypeCode) "
                    "values ('P%1', '产品%1', 'M%1', '个', -1, 1, '001')"_s.arg(i));
    // Only a failure of q is written here; createDelivered and open fill error themselves when
    // they fail.
    if (!ok)
        *error = q.lastError().text();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which is raised to one note; with no argument
    // 10000 notes are imported.
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    QTemporaryDir dir;
    QString error;
    QByteArray csv = "单号,日期,客户编号,业务员,产品编号,数量,单价\n";
    // Each note is five rows that share the number N<n>. For n=7, l=2 the row is
    // N7,2026-03-08,C7,张三,P37,3,3.25. The same customer and product pair comes back every 200
    // notes (n%50 and (5n+l)%200 both repeat), so later notes exercise the price-update path as
    // well as the insert.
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
    // Both files live in the temporary directory and are removed with it when main returns.
    const QString ours = dir.filePath(u"ours.pmc"_s), bare = dir.filePath(u"bare.pmc"_s);
    // If preparing ours fails, bare is not prepared and the single error string holds ours'
    // message.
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
        // The current database is set only while the import runs. It is cleared before db leaves
        // its scope, so it never points at a destroyed object.
        shd::Database::setCurrent(&db);
        shd::NoteImport importer(db, u"admin"_s);
        // The timer covers only run(csv): parsing the in-memory CSV, checking and saving. Opening
        // the database is not timed.
        t.start();
        const shd::NoteImport::Report r = importer.run(csv);
        oursMs = t.nsecsElapsed() / 1e6;
        shd::Database::setCurrent(nullptr);
        if (!r.ok()) {
            // The first row problem is reported when there is one; otherwise the import's general
            // error is shown.
            std::fprintf(stderr, "import: %s\n", qPrintable(r.problems.isEmpty() ? r.error : r.problems.first().reason));
            return 1;
        }
        bench::out() << "imported " << r.notes << " notes of 5 lines" << Qt::endl;
    }
    // Bare: the same rows by prepared statements in one transaction, with what the import
    // works out by itself (numbers, amounts, totals) worked out here in memory.
    double bareMs = 0;
    {
        shd::Database db;
        db.open(bare, &error);
        QSqlDatabase c = db.connection();
        const QDate today = QDate::currentDate();
        // The counter key is today's year and month, not the note's CSV date. This is the same key
        // the import is compared against.
        const QString month = today.toString(u"yyyy-MM"_s);
        const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s);
        // The bare time includes preparing the statements and the final commit, just as run does
        // its own work inside one transaction.
        t.restart();
        c.transaction();
        QSqlQuery id(c), counter(c), info(c), h(c), s(c), findPrice(c), setPrice(c), addPrice(c), history(c);
        // Increments finnumber on bill type 2 and returns the new value as the note id. coalesce
        // starts a null counter from 0, so the first note gets id 1.
        id.prepare(u"update tbilltype set finnumber=coalesce(finnumber,0)+1 where fID=2 returning finnumber"_s);
        // Upserts the counter for this bill type and month: the first call inserts 1, later calls
        // add one, and the returned value is the note's sequence.
        counter.prepare(u"insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (2, ?, 1) "
                        "on conflict (fBillTypeID, fMonth) do update set fNumber=tbillcounter.fNumber+1 returning fNumber"_s);
        info.prepare(u"update tbilltype set foutnumber=?, fdate=? where fID=2"_s);
        h.prepare(u"insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fOutType, fOutDepot, fDate, fMaker, "
                  "fseller, famountmoney) values (?, ?, ?, ?, ?, '1', 31, ?, ?, ?, ?)"_s);
        s.prepare(u"insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        findPrice.prepare(u"select id from tproduct_customprice where fkhname=? and fcode=? and fname=? and fspec=? "
                          "and funits=? and fcolor=''"_s);
        setPrice.prepare(u"update tproduct_customprice set funitprice=? where id=?"_s);
        addPrice.prepare(u"insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, "
                         "funitprice) values (?, ?, ?, ?, ?, '', ?, ?)"_s);
        history.prepare(u"insert into tnotehistory (fNoteID, fNO, fEvent, fOperator, fTime, fComputer) "
                        "values (?, ?, '新建', 'admin', ?, ?)"_s);
        const QString computer = QSysInfo::machineHostName();
        for (int n = 0; n < notes; ++n) {
            // After its one row is read, each RETURNING statement is finished so it no longer
            // holds an open result when the next statements run.
            id.exec();
            id.next();
            const qint64 noteId = id.value(0).toLongLong();
            id.finish();
            counter.bindValue(0, month);
            counter.exec();
            counter.next();
            const qint64 seq = counter.value(0).toLongLong();
            counter.finish();
            info.bindValue(0, seq);
            info.bindValue(1, today.toString(u"yyyy-MM-dd"_s));
            info.exec();
            // The note number is SH, then yyyyMM, then the sequence padded to four digits
            // (sequence 12 gives SH + yyyyMM + 0012). The hand number is yyMM plus n+1 padded the
            // same way, so note 0 gets yyMM0001.
            const QString no = u"SH"_s + today.toString(u"yyyyMM"_s) + u"%1"_s.arg(seq, 4, 10, QLatin1Char('0'));
            const QString hand = today.toString(u"yyMM"_s) + u"%1"_s.arg(n + 1, 4, 10, QLatin1Char('0'));
            // The total is summed in whole cents so it stays exact: 1×125 + 2×225 + 3×325 + 4×425
            // + 5×525 = 5875, which is 58.75 for every note.
            qint64 cents = 0;
            for (int l = 0; l < 5; ++l)
                cents += qint64(1 + l) * qint64(125 + 100 * l);
            // Values are bound in placeholder order: fID, fNO, fHandWorkNO, fkhbh, fkhmc, fDate,
            // fMaker, fseller, famountmoney. fOutType and fOutDepot are literals in the statement.
            const QVariantList head{noteId, no, hand, u"C%1"_s.arg(n % 50), u"客户%1"_s.arg(n % 50),
                                    u"2026-03-%1"_s.arg(1 + n % 28, 2, 10, QLatin1Char('0')), u"admin"_s, u"张三"_s,
                                    double(cents) / 100};
            for (int i = 0; i < head.size(); ++i)
                h.bindValue(i, head.at(i));
            h.exec();
            for (int l = 0; l < 5; ++l) {
                const int p = (n * 5 + l) % 200;
                const double price = 1.25 + l;
                // Line money is quantity times price in cents. For l=2 that is 3 × 325 = 975,
                // giving 9.75.
                const QVariantList line{noteId, u"P%1"_s.arg(p), u"产品%1"_s.arg(p), u"M%1"_s.arg(p), u"个"_s, 1 + l, price,
                                        double((1 + l) * (125 + 100 * l)) / 100};
                for (int i = 0; i < line.size(); ++i)
                    s.bindValue(i, line.at(i));
                s.exec();
                // The customer price is keyed on customer name, product code, name, spec and
                // units, with an empty colour fixed in the statements.
                const QVariantList item{u"客户%1"_s.arg(n % 50), u"P%1"_s.arg(p), u"产品%1"_s.arg(p), u"M%1"_s.arg(p), u"个"_s};
                for (int i = 0; i < item.size(); ++i)
                    findPrice.bindValue(i, item.at(i));
                findPrice.exec();
                // An existing price row for this key gets the new price; otherwise a row is added.
                // findPrice is finished on both branches before the next write.
                if (findPrice.next()) {
                    setPrice.bindValue(0, price);
                    setPrice.bindValue(1, findPrice.value(0));
                    findPrice.finish();
                    setPrice.exec();
                } else {
                    findPrice.finish();
                    const QVariantList add{item.at(0), u"C%1"_s.arg(n % 50), item.at(1), item.at(2), item.at(3), item.at(4), price};
                    for (int i = 0; i < add.size(); ++i)
                        addPrice.bindValue(i, add.at(i));
                    addPrice.exec();
                }
            }
            history.bindValue(0, noteId);
            history.bindValue(1, no);
            history.bindValue(2, stamp);
            history.bindValue(3, computer);
            history.exec();
        }
        // The bare timing stops only after the commit.
        c.commit();
        bareMs = t.nsecsElapsed() / 1e6;
    }
    // Equal work: the same rows in both databases (the history's times aside).
    {
        // The history's fTime is left out and only the first ten characters of fDate are compared,
        // because the stamps differ between the two runs. The counter and bill type tables check
        // that both sides drew the same ids and sequences.
        const QStringList tables = {
            u"select fID, fNO, fHandWorkNO, fkhbh, fkhmc, fOutType, fOutDepot, substr(fDate,1,10), fMaker, fseller, "
            "famountmoney, flxr, flxdh, flxdz, fsellercode, fShch, fRemarks, Fstate from tsellout order by fID"_s,
            u"select fID, fcode, FNAME, FSPEC, FCOLOR, FUNITS, fQty, fUnitPrice, fMoney, fResID, fPrePrice, fnotes "
            "from tselloutsub order by id"_s,
            u"select fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice from tproduct_customprice order by id"_s,
            u"select fNoteID, fNO, fEvent, fDetail, fOperator, fComputer from tnotehistory order by id"_s,
            u"select fBillTypeID, fMonth, fNumber from tbillcounter order by fID"_s,
            u"select fID, foutnumber, finnumber, fdate from tbilltype order by fID"_s,
            u"select count(*) from tproduct"_s,
            u"select count(*) from tcustomer"_s};
        // Each call opens its own connection and flattens every row into its values joined by '|',
        // so whole tables compare as string lists.
        const auto rows = [&](const QString &path, const QString &sql) {
            shd::Database db;
            db.open(path, &error);
            QSqlQuery q(db.connection());
            QStringList out;
            q.exec(sql);
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out << row.join(u'|');
            }
            return out;
        };
        // The comparison stops at the first table that differs. It prints the first differing row
        // and the row counts if they differ, then exits with 1 so the timings are never reported.
        for (const QString &sql : tables) {
            const QStringList a = rows(ours, sql), b = rows(bare, sql);
            if (a != b) {
                std::fprintf(stderr, "not the same rows: %s\n", qPrintable(sql));
                for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
                    if (a.at(i) != b.at(i)) {
                        std::fprintf(stderr, "ours: %s\nbare: %s\n", qPrintable(a.at(i)), qPrintable(b.at(i)));
                        break;
                    }
                }
                if (a.size() != b.size())
                    std::fprintf(stderr, "%lld rows against %lld\n", qlonglong(a.size()), qlonglong(b.size()));
                return 1;
            }
        }
        bench::out() << "both databases hold the same rows" << Qt::endl;
    }
    // The goal is a ratio of 2.0. main returns 0 whether or not the goal is met.
    const bool within = bench::report(u"import %1 notes (bare: the same rows, prepared)"_s.arg(notes), oursMs, bareMs, 2.0);
    bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
