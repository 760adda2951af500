#include "noteimport.h"

#include "noteentry.h"

#include "data/textrules.h"
#include "data/transaction.h"
#include "masterdata/csvreader.h"
#include "masterdata/sellerquery.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

enum Column { Key, Date, Customer, Salesman, Vehicle, Remarks, Product, Qty, Price, ColumnCount };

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

    // The options every note of the file is written by, read once.
    m_options = NoteOptions::read(m_db);
    NoteEntry entry(m_db, m_operator, &m_options);
    BillService &svc = entry.service();
    if (!entry.openNew()) {
        report.dbError = entry.openError();
        report.error = report.dbError.description;
        return report;
    }
    QHash<QString, int> noteOf; // key → index in *notes
    // Each customer, product and salesman is looked up once, by the key its code is matched on.
    QHash<QString, QVariantHash> customers, products;
    QHash<QString, bool> salesmen;
    const auto known = [](auto &cache, const QString &code, const auto &lookup) {
        const QString k = TextRules::codeKey(code);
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
        Note header{key, line, field(Customer), field(Date), field(Salesman), field(Vehicle), field(Remarks), {}, {}};
        auto found = noteOf.find(key);
        if (found == noteOf.end()) {
            // The note's header, from its first row.
            if (header.customer.isEmpty())
                problem(line, u"客户编号是空的"_s);
            else if ((header.customerRecord = known(customers, header.customer,
                                                    [&](const QString &c) { return svc.customerByCode(c); }))
                         .isEmpty())
                problem(line, u"没有编号为 %1 的客户"_s.arg(header.customer));
            if (!header.date.isEmpty() && !QDate::fromString(header.date, u"yyyy-MM-dd"_s).isValid())
                problem(line, u"日期须为 YYYY-MM-DD：%1"_s.arg(header.date));
            if (!header.salesman.isEmpty()
                && !known(salesmen, header.salesman, [&](const QString &s) { return SellerQuery::hasName(m_db, s); }))
                problem(line, u"没有名为 %1 的业务员"_s.arg(header.salesman));
            // Each header value within its column, as the editor's boxes take it.
            const QString values[] = {header.salesman, header.vehicle, header.remarks};
            const auto fields = NoteEntry::headerFields();
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (const QString why = entry.headerRefusal(fields.at(i).first, values[i]); !why.isEmpty())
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
        Line l{line, field(Product), field(Qty), field(Price), {}};
        if (l.product.isEmpty())
            problem(line, u"产品编号是空的"_s);
        else if ((l.productRecord = known(products, l.product, [&](const QString &p) { return svc.productByCode(p); }))
                     .isEmpty())
            problem(line, u"没有编号为 %1 的产品"_s.arg(l.product));
        if (l.qty.isEmpty())
            problem(line, u"数量是空的"_s);
        else if (const QString why = entry.lineRefusal(u"fQty"_s, l.qty); !why.isEmpty())
            problem(line, why);
        if (!l.price.isEmpty()) {
            if (const QString why = entry.lineRefusal(u"fUnitPrice"_s, l.price); !why.isEmpty())
                problem(line, why);
        }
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
    Report report;
    const auto failed = [&](const DbError &e, const QString &why) {
        report.dbError = e;
        report.error = why.isEmpty() ? e.description : why;
        report.notes = 0;
        return report;
    };
    // Every note in one transaction: the numbers drawn, the notes, prices, histories and the
    // master-data upkeep; whatever fails stores none of it. The file is read and checked inside
    // it, so that the notes are written with the customers and products as they were checked.
    Transaction tx(m_db);
    if (!tx.isValid())
        return failed(m_db.lastError(), QString());
    QList<Note> notes;
    report = read(csv, &notes);
    if (!report.ok())
        return report;
    // Hand-written numbers drawn for the notes before are known taken for the rest of the run.
    HandNumberMemo handNumbers;
    for (const Note &n : std::as_const(notes)) {
        // Datasets of its own for each note: what a note wrote is settled only by the commit.
        NoteEntry entry(m_db, m_operator, &m_options);
        entry.service().setHandNumberMemo(&handNumbers);
        if (!entry.openNew())
            return failed(entry.openError(), QString());
        NoteEntry::Note note{n.customerRecord, {}, n.salesman, n.vehicle, n.remarks, {}};
        if (!n.date.isEmpty())
            note.date = QDate::fromString(n.date, u"yyyy-MM-dd"_s);
        for (const Line &l : n.lines)
            note.lines.append({l.productRecord, l.qty, l.price});
        const NoteEntry::Outcome o = entry.write(note);
        if (!o.stored()) {
            const QString why = o.message.isEmpty() && o.line >= 0 ? u"第 %1 行未能写入"_s.arg(n.lines.at(o.line).fileLine)
                                                                   : o.message;
            return failed(o.error, u"单号 %1（第 %2 行）：%3"_s.arg(n.key).arg(n.fileLine).arg(why));
        }
    }
    if (!tx.commit())
        return failed(m_db.lastError(), QString());
    report.notes = int(notes.size());
    return report;
}

} // namespace shd
