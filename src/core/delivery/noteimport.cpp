#include "noteimport.h"

#include "billservice.h"
#include "deliverynotequery.h"

#include "data/dataset.h"
#include "data/transaction.h"
#include "masterdata/csvreader.h"
#include "masterdata/sellerquery.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

enum Column { Key, Date, Customer, Salesman, Vehicle, Remarks, Product, Qty, Price, ColumnCount };

/// The header and line datasets of the import, and the editor's service working on them.
struct NoteImportWork
{
    NoteImportWork(Database &db, const QString &operatorName)
        : master(&db)
        , detail(&db)
        , service(db, &master, &detail)
    {
        detail.setSql(DeliveryNoteQuery::lines());
        // The captions of the editor's grid, for the columns' refusals.
        detail.setDisplayLabel(u"fQty"_s, u"数量"_s);
        detail.setDisplayLabel(u"fUnitPrice"_s, u"单价"_s);
        master.setDisplayLabel(u"fseller"_s, u"业务员"_s);
        master.setDisplayLabel(u"fShch"_s, u"送货车号"_s);
        master.setDisplayLabel(u"fRemarks"_s, u"备注"_s);
        service.setOperatorName(operatorName);
        master.setSql(DeliveryNoteQuery::noteById());
        master.setParams({-1});
    }
    Dataset master;
    Dataset detail;
    BillService service;
};

} // namespace

QStringList NoteImport::captions()
{
    return {u"单号"_s, u"日期"_s, u"客户编号"_s, u"业务员"_s, u"送货车号"_s, u"备注"_s, u"产品编号"_s, u"数量"_s, u"单价"_s};
}

NoteImport::NoteImport(Database &db, const QString &operatorName)
    : m_db(db)
    , m_operator(operatorName)
{
}

NoteImport::Report NoteImport::read(const QByteArray &csv, QList<Note> *notes)
{
    Report report;
    const auto problem = [&report](int line, const QString &why) { report.problems.append({line, why}); };
    const CsvReader::Result parsed = CsvReader::parse(csv);
    if (!parsed.ok()) {
        problem(parsed.errorLine, parsed.error);
        return report;
    }
    if (parsed.records.isEmpty()) {
        problem(1, u"文件是空的"_s);
        return report;
    }
    // The header: each caption once, in any order; the needed ones present.
    int at[ColumnCount];
    std::fill(std::begin(at), std::end(at), -1);
    const CsvReader::Record &header = parsed.records.first();
    for (int i = 0; i < header.fields.size(); ++i) {
        const int c = int(captions().indexOf(header.fields.at(i).trimmed()));
        if (c < 0) {
            problem(header.line, u"不认识的列：%1（列名：%2）"_s.arg(header.fields.at(i), captions().join(u'、')));
            continue;
        }
        if (at[c] >= 0)
            problem(header.line, u"列 %1 出现两次"_s.arg(captions().at(c)));
        at[c] = i;
    }
    for (int c : {Key, Customer, Product, Qty}) {
        if (at[c] < 0)
            problem(header.line, u"缺少列：%1"_s.arg(captions().at(c)));
    }
    if (!report.problems.isEmpty())
        return report;

    NoteImportWork work(m_db, m_operator);
    BillService &svc = work.service;
    if (!work.master.open() || !work.detail.open()) {
        report.dbError = work.master.lastError().isValid() ? work.master.lastError() : work.detail.lastError();
        report.error = report.dbError.description;
        return report;
    }
    QHash<QString, int> noteOf; // key → index in *notes
    QHash<QString, bool> customers, products, salesmen;
    const auto known = [](QHash<QString, bool> &cache, const QString &code, const auto &lookup) {
        const QString k = code.trimmed().toUpper();
        auto it = cache.find(k);
        if (it == cache.end())
            it = cache.insert(k, lookup(code));
        return it.value();
    };
    for (qsizetype r = 1; r < parsed.records.size(); ++r) {
        const CsvReader::Record &rec = parsed.records.at(r);
        ++report.rows;
        const auto field = [&](int c) { return at[c] < 0 ? QString() : rec.fields.value(at[c]).trimmed(); };
        const int line = rec.line;
        const QString key = field(Key);
        if (key.isEmpty()) {
            problem(line, u"单号是空的"_s);
            continue;
        }
        Note header{key, line, field(Customer), field(Date), field(Salesman), field(Vehicle), field(Remarks), {}};
        auto found = noteOf.find(key);
        if (found == noteOf.end()) {
            // The note's header, from its first row.
            if (header.customer.isEmpty())
                problem(line, u"客户编号是空的"_s);
            else if (!known(customers, header.customer, [&](const QString &c) { return !svc.customerByCode(c).isEmpty(); }))
                problem(line, u"没有编号为 %1 的客户"_s.arg(header.customer));
            if (!header.date.isEmpty() && !QDate::fromString(header.date, u"yyyy-MM-dd"_s).isValid())
                problem(line, u"日期须为 YYYY-MM-DD：%1"_s.arg(header.date));
            if (!header.salesman.isEmpty()
                && !known(salesmen, header.salesman, [&](const QString &s) { return SellerQuery::hasName(m_db, s); }))
                problem(line, u"没有名为 %1 的业务员"_s.arg(header.salesman));
            // Each header value within its column, as the editor's boxes take it.
            const std::pair<const char16_t *, QString> values[] = {
                {u"fseller", header.salesman}, {u"fShch", header.vehicle}, {u"fRemarks", header.remarks}};
            for (const auto &[column, value] : values) {
                QString why;
                if (!value.isEmpty() && !work.master.checkValue(QString::fromUtf16(column), value, &why))
                    problem(line, why);
            }
            found = noteOf.insert(key, int(notes->size()));
            notes->append(header);
        } else {
            // Every row of a note says the same of its header, or says nothing.
            const Note &n = notes->at(found.value());
            const std::pair<QString, QString> same[] = {{header.customer, n.customer}, {header.date, n.date},
                                                        {header.salesman, n.salesman}, {header.vehicle, n.vehicle},
                                                        {header.remarks, n.remarks}};
            for (const auto &[mine, first] : same) {
                if (!mine.isEmpty() && mine != first) {
                    problem(line, u"单号 %1 的表头与第 %2 行不同：%3"_s.arg(key).arg(n.fileLine).arg(mine));
                    break;
                }
            }
        }
        Line l{line, field(Product), field(Qty), field(Price)};
        QString why;
        if (l.product.isEmpty())
            problem(line, u"产品编号是空的"_s);
        else if (!known(products, l.product, [&](const QString &p) { return !svc.productByCode(p).isEmpty(); }))
            problem(line, u"没有编号为 %1 的产品"_s.arg(l.product));
        if (l.qty.isEmpty())
            problem(line, u"数量是空的"_s);
        else if (!work.detail.checkValue(u"fQty"_s, l.qty, &why))
            problem(line, why);
        if (!l.price.isEmpty() && !work.detail.checkValue(u"fUnitPrice"_s, l.price, &why))
            problem(line, why);
        (*notes)[found.value()].lines.append(l);
    }
    for (const Note &n : std::as_const(*notes)) {
        if (const RuleVerdict v = svc.checkLineCount(int(n.lines.size())); !v.accepted)
            problem(n.fileLine, u"单号 %1：%2"_s.arg(n.key, v.message));
    }
    if (report.rows == 0)
        problem(header.line, u"没有送货单的行"_s);
    report.notes = int(notes->size());
    return report;
}

NoteImport::Report NoteImport::check(const QByteArray &csv)
{
    QList<Note> notes;
    return read(csv, &notes);
}

NoteImport::Report NoteImport::run(const QByteArray &csv)
{
    QList<Note> notes;
    Report report = read(csv, &notes);
    if (!report.ok())
        return report;
    const auto failed = [&](const DbError &e, const QString &why) {
        report.dbError = e;
        report.error = why.isEmpty() ? e.description : why;
        report.notes = 0;
        return report;
    };
    // Every note in one transaction: the numbers drawn, the notes, prices, histories and the
    // master-data upkeep; whatever fails stores none of it.
    Transaction tx(m_db);
    if (!tx.isValid())
        return failed(m_db.lastError(), QString());
    for (const Note &n : std::as_const(notes)) {
        // Datasets of its own for each note: what a note wrote is settled only by the commit.
        NoteImportWork work(m_db, m_operator);
        BillService &svc = work.service;
        svc.setDrawsInCallersTransaction(true);
        if (!work.master.open() || !work.detail.open())
            return failed(work.master.lastError(), work.detail.lastError().description);
        const auto noteFailed = [&](const QString &why) {
            const DbError e = m_db.lastError();
            if (work.master.isEditing())
                svc.cancel();
            return failed(e, u"单号 %1（第 %2 行）：%3"_s.arg(n.key).arg(n.fileLine).arg(why));
        };
        RuleVerdict v = svc.newBill();
        if (!v.accepted)
            return noteFailed(v.message);
        work.master.setParams({work.master.value(u"fID"_s)});
        svc.fillCustomer(svc.customerByCode(n.customer));
        if (!n.date.isEmpty())
            work.master.setValue(u"fDate"_s, QDate::fromString(n.date, u"yyyy-MM-dd"_s));
        const std::pair<const char16_t *, QString> values[] = {
            {u"fseller", n.salesman}, {u"fShch", n.vehicle}, {u"fRemarks", n.remarks}};
        for (const auto &[column, value] : values) {
            QString why;
            if (!value.isEmpty() && !work.master.setValue(QString::fromUtf16(column), value, &why))
                return noteFailed(why);
        }
        for (const Line &l : n.lines) {
            v = svc.addLine();
            if (!v.accepted)
                return noteFailed(v.message);
            svc.fillLineFromProduct(svc.productByCode(l.product), true);
            QString why;
            if (!work.detail.setValue(u"fQty"_s, l.qty, &why)
                || (!l.price.isEmpty() && !work.detail.setValue(u"fUnitPrice"_s, l.price, &why)))
                return noteFailed(why);
            if (!work.detail.post())
                return noteFailed(work.detail.lastError().description);
        }
        v = svc.save();
        if (svc.savedNoteId() == 0 || !v.accepted)
            return noteFailed(v.message);
    }
    if (!tx.commit())
        return failed(m_db.lastError(), QString());
    report.notes = int(notes.size());
    return report;
}

} // namespace shd
