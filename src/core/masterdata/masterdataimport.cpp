/*
 * Checks a customer or product CSV file and stores its new rows. checkRows parses the file and
 * validates the header. It reads the stored codes, the tree codes and, for products, the unit
 * names once. Then it checks each data row in turn, passing its values through an empty record of
 * the target table so that the table's own column limits apply. Only when there is no problem at
 * all does run hand the collected rows to store, which inserts them with one prepared statement
 * inside one transaction. preview reads the file without touching the database.
 */
#include "masterdataimport.h"

#include "csvreader.h"

#include "data/dataset.h"
#include "data/sqldialect.h"
#include "data/textrules.h"
#include "data/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// These are the header names as they appear in the file. 地区编号 and 类别代码 are not stored columns;
// their values are looked up in the region tree or the product type tree.
const QString kCustCode = u"客户编号"_s;
const QString kCustName = u"客户名称"_s;
const QString kArea = u"地区编号"_s;
const QString kProdCode = u"产品代码"_s;
const QString kProdName = u"产品名称"_s;
const QString kType = u"类别代码"_s;
const QString kUnit = u"单位"_s;
const QString kPrice = u"预设单价"_s;
// The tree code used when a row leaves its region or product type blank.
const QString kDefaultTreeCode = u"001"_s;

// Column name → column of the table, for the columns stored from the file.
const QHash<QString, QString> &storedColumns(MasterDataImport::Kind kind)
{
    // Only these columns pass through the record's limits; the tree columns are resolved
    // separately.
    static const QHash<QString, QString> customers = {
        {kCustCode, u"fCode"_s},    {kCustName, u"fName"_s},  {u"全称"_s, u"fFullName"_s},
        {u"联系人"_s, u"fRelation"_s}, {u"电话"_s, u"fTel"_s},     {u"地址"_s, u"fAddress"_s},
    };
    static const QHash<QString, QString> products = {
        {kProdCode, u"fCode"_s}, {kProdName, u"fName"_s},   {u"规格"_s, u"fSpec"_s},
        {u"颜色"_s, u"fColor"_s}, {kUnit, u"fUnitsName"_s}, {kPrice, u"fRetailPrice"_s},
    };
    return kind == MasterDataImport::Customers ? customers : products;
}

QString tableOf(MasterDataImport::Kind kind)
{
    return kind == MasterDataImport::Customers ? u"tCustomer"_s : u"tProduct"_s;
}

// Codes of a table as the windows compare them: trimmed, ASCII letters in either case.
QHash<QString, QPair<qint64, QString>> storedCodes(Database &db, const QString &table, bool *ok)
{
    QHash<QString, QPair<qint64, QString>> out;
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    *ok = q.exec(u"select fID, fCode from %1 where fCode is not null order by fID"_s.arg(table));
    while (*ok && q.next()) {
        const QString code = q.value(1).toString();
        if (!out.contains(TextRules::codeKey(code)))
            out.insert(TextRules::codeKey(code), {q.value(0).toLongLong(), code.trimmed()});
    }
    return out;
}

void addProblem(MasterDataImport::Report &report, const MasterDataImport::Problem &p)
{
    report.problems.append(p);
}

} // namespace

QString MasterDataImport::Report::problemText() const
{
    QStringList lines;
    for (const Problem &p : problems)
        lines << (p.line > 0 ? u"第 %1 行：%2"_s.arg(p.line).arg(p.reason) : p.reason);
    if (!error.isEmpty())
        lines << error;
    return lines.join(u'\n');
}

MasterDataImport::MasterDataImport(Database &db, Kind kind)
    : m_db(db)
    , m_kind(kind)
{
}

QStringList MasterDataImport::requiredColumns(Kind kind)
{
    return kind == Customers ? QStringList{kCustCode, kCustName} : QStringList{kProdCode, kProdName};
}

QStringList MasterDataImport::columns(Kind kind)
{
    if (kind == Customers)
        return {kCustCode, kCustName, u"全称"_s, u"联系人"_s, u"电话"_s, u"地址"_s, kArea};
    return {kProdCode, kProdName, u"规格"_s, u"颜色"_s, kUnit, kPrice, kType};
}

MasterDataImport::Report MasterDataImport::check(const QByteArray &csv) const
{
    return checkRows(csv, nullptr);
}

MasterDataImport::Report MasterDataImport::checkRows(const QByteArray &csv, QList<Row> *newRows) const
{
    Report report;
    const CsvReader::Result parsed = CsvReader::parse(csv);
    if (!parsed.ok()) {
        addProblem(report, {parsed.errorLine, parsed.error});
        return report;
    }
    if (parsed.records.isEmpty()) {
        addProblem(report, {1, u"文件是空的，没有标题行"_s});
        return report;
    }

    // The header: known names only, each once, the required ones present.
    const CsvReader::Record &header = parsed.records.first();
    const QStringList known = columns(m_kind);
    QStringList names;
    for (const QString &raw : header.fields) {
        const QString name = raw.trimmed();
        // Unknown or repeated names are still appended, so names stays aligned with the field
        // positions of every data row.
        if (!known.contains(name))
            addProblem(report, {header.line, u"未知的列名“%1”"_s.arg(name)});
        else if (names.contains(name))
            addProblem(report, {header.line, u"列名“%1”出现了两次"_s.arg(name)});
        names << name;
    }
    for (const QString &req : requiredColumns(m_kind)) {
        if (!names.contains(req))
            addProblem(report, {header.line, u"缺少必需的列“%1”"_s.arg(req)});
    }
    // Header faults end the check before any database read.
    if (!report.problems.isEmpty())
        return report;

    // What the rows are checked against, read once.
    bool codesRead = true, treeRead = true, unitsRead = true;
    // A failed read is only recorded here; it is reported together with a failed open of the
    // record below.
    const auto existing = storedCodes(m_db, tableOf(m_kind), &codesRead);
    const auto tree = storedCodes(m_db, m_kind == Customers ? u"tArea"_s : u"tProductType"_s, &treeRead);
    QSet<QString> units;
    if (m_kind == Products) {
        QSqlQuery q(m_db.connection());
        unitsRead = q.exec(u"select fName from tUnits"_s);
        while (unitsRead && q.next())
            units.insert(q.value(0).toString().trimmed());
    }
    // Each value goes through a record of the table as a window's box would put it there: the
    // column's limits refuse it with the column's name in the file.
    Dataset record(&m_db);
    // where 1=0 opens the table with its columns but no rows; each data row appends one probe row
    // and cancels it.
    record.setSql(u"select * from %1 where 1=0"_s.arg(tableOf(m_kind)));
    const QHash<QString, QString> &cols = storedColumns(m_kind);
    for (auto it = cols.constBegin(); it != cols.constEnd(); ++it)
        record.setDisplayLabel(it.value(), it.key());
    record.setTrimmed(u"fCode"_s);
    record.setTrimmed(u"fName"_s);
    if (!codesRead || !treeRead || !unitsRead || !record.open()) {
        report.error = u"读取数据库失败！"_s;
        return report;
    }

    const QString codeCol = requiredColumns(m_kind).at(0);
    const QString nameCol = requiredColumns(m_kind).at(1);
    const QString treeCol = m_kind == Customers ? kArea : kType;
    QHash<QString, int> seen; // code → line it first appeared on

    for (qsizetype r = 1; r < parsed.records.size(); ++r) {
        const CsvReader::Record &rec = parsed.records.at(r);
        // rows counts every data record, bad ones included.
        ++report.rows;
        // A row with more or fewer fields than the header is reported and not checked further.
        if (rec.fields.size() != names.size()) {
            addProblem(report, {rec.line, u"有 %1 列，标题行有 %2 列"_s.arg(rec.fields.size()).arg(names.size())});
            continue;
        }
        Row row;
        row.line = rec.line;
        for (int i = 0; i < names.size(); ++i)
            row.values.insert(names.at(i), rec.fields.at(i));

        const QString code = row.values.value(codeCol).trimmed();
        const QString name = row.values.value(nameCol).trimmed();
        // The window's own save checks; a box holding only blanks counts as empty here.
        if (code.isEmpty()) {
            addProblem(report, {rec.line, m_kind == Customers ? u"客户编号不能为空，请重新输入！"_s
                                                                  : u"产品编号不能为空，请重新输入！"_s});
            continue;
        }
        if (name.isEmpty()) {
            addProblem(report, {rec.line, m_kind == Customers ? u"客户名称不能为空，请重新输入！"_s
                                                                  : u"产品名称不能为空，请重新输入！"_s});
            continue;
        }
        // The columns' limits, in the order of the file's columns.
        QString refusal;
        // The probe row takes the values in turn, and the loop stops at the first refusal. Each
        // accepted value is kept as the record holds it, after any conversion by the column.
        record.append();
        for (const QString &column : std::as_const(names)) {
            const QString field = cols.value(column);
            if (field.isEmpty())
                continue;
            const QString text = row.values.value(column);
            // An empty field stores nothing, as an emptied box does.
            QVariant given = text.trimmed().isEmpty() ? QVariant() : QVariant(text);
            if (field == u"fCode"_s) // as the windows' code boxes take it: in upper case
                given = text.trimmed().toUpper();
            if (!record.setValue(field, given, &refusal))
                break;
            row.stored.insert(field, record.value(field));
            // refusal is cleared after each accepted value, so only a failing setValue leaves it
            // non-empty.
            refusal.clear();
        }
        // The probe row is cancelled every time, so the record holds no row between data rows.
        record.cancel();
        if (!refusal.isEmpty()) {
            addProblem(report, {rec.line, refusal});
            continue;
        }

        const QString key = TextRules::codeKey(code);
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            addProblem(report, {rec.line, u"%1“%2”在文件中重复（第 %3 行已有）"_s.arg(codeCol, code).arg(*it)});
            continue;
        }
        seen.insert(key, rec.line);

        QString treeCode = row.values.value(treeCol).trimmed();
        if (treeCode.isEmpty())
            treeCode = kDefaultTreeCode;
        // The tree is matched by the same comparison key as the codes; a code absent from the tree
        // refuses the row.
        const auto node = tree.constFind(TextRules::codeKey(treeCode));
        if (node == tree.constEnd()) {
            addProblem(report, {rec.line, u"%1“%2”不存在"_s.arg(treeCol, treeCode)});
            continue;
        }
        // The node as stored: its id and its code.
        row.stored.insert(m_kind == Customers ? u"fAreaID"_s : u"fTypeID"_s, node->first);
        row.stored.insert(m_kind == Customers ? u"fAreaCode"_s : u"fTypeCode"_s, node->second);
        if (m_kind == Products) {
            const QString unit = row.stored.value(u"fUnitsName"_s).toString().trimmed();
            // A blank unit is allowed; a filled one must equal a stored unit name once both are
            // trimmed.
            if (!unit.isEmpty() && !units.contains(unit)) {
                addProblem(report, {rec.line, u"单位“%1”不在计量单位里"_s.arg(unit)});
                continue;
            }
        }
        // Stored codes are tested last, so a row that would be skipped must still pass every other
        // check.
        if (existing.contains(key)) {
            ++report.skipped;
            continue;
        }
        // imported is counted in check mode too, where newRows is null and no row is collected.
        ++report.imported;
        if (newRows)
            newRows->append(row);
    }
    // With any problem nothing will be stored, so imported goes back to 0: for example, 10 rows
    // with one bad line report imported 0.
    if (!report.problems.isEmpty())
        report.imported = 0;
    return report;
}

MasterDataImport::Report MasterDataImport::run(const QByteArray &csv, const Progress &progress)
{
    QList<Row> rows;
    Report report = checkRows(csv, &rows);
    // Problems found by the check end the run before a transaction is opened.
    if (!report.ok())
        return report;
    QString error;
    if (!store(rows, progress, &error)) {
        report.error = error;
        // skipped keeps its count from the check even when storing fails.
        report.imported = 0;
    }
    return report;
}

bool MasterDataImport::store(const QList<Row> &rows, const Progress &progress, QString *error)
{
    Transaction tx(m_db);
    if (!tx.isValid()) {
        *error = u"存盘失败！"_s + m_db.lastError().text();
        return false;
    }
    // QHash order is unspecified, so the columns are sorted to give the statement a fixed order;
    // the tree and status columns follow them.
    QStringList tableCols = storedColumns(m_kind).values();
    tableCols.sort();
    if (m_kind == Customers)
        tableCols << u"fAreaID"_s << u"fAreaCode"_s << u"fStatus"_s;
    else
        tableCols << u"fTypeID"_s << u"fTypeCode"_s << u"fStatus"_s << u"fIsPackage"_s;
    // There is one placeholder per column, bound in the same order for every row.
    QStringList marks;
    for (qsizetype i = 0; i < tableCols.size(); ++i)
        marks << u"?"_s;
    QSqlQuery q(m_db.connection());
    if (!q.prepare(u"insert into %1 (%2) values (%3)"_s.arg(tableOf(m_kind), tableCols.join(u','), marks.join(u',')))) {
        *error = u"存盘失败！"_s + DbError::fromSql(q.lastError()).text();
        return false;
    }
    qint64 done = 0;
    for (const Row &row : rows) {
        for (const QString &c : std::as_const(tableCols)) {
            // fStatus and fIsPackage are -1 for every imported row.
            if (c == u"fStatus"_s || c == u"fIsPackage"_s)
                q.addBindValue(-1);
            else if (c == u"fRetailPrice"_s && row.stored.value(c).isNull())
                q.addBindValue(0.0); // a product without a price offers 0
            else
                // An absent or empty column stores nothing (null).
                q.addBindValue(row.stored.value(c));
        }
        if (!q.exec()) {
            *error = u"第 %1 行存盘失败！"_s.arg(row.line) + DbError::fromSql(q.lastError()).text();
            return false; // the guard rolls everything back
        }
        // tellProgress gets the count stored so far and the total, e.g. 3 of 10; a false answer
        // stops the loop, and nothing is committed.
        if (!tellProgress(progress, ++done, rows.size())) {
            *error = cancelledText();
            return false;
        }
    }
    if (!tx.commit()) {
        *error = u"存盘失败！"_s + m_db.lastError().text();
        return false;
    }
    return true;
}

MasterDataImport::Preview MasterDataImport::preview(const QByteArray &csv, int maxRows)
{
    Preview p;
    const CsvReader::Result parsed = CsvReader::parse(csv);
    p.encoding = parsed.encoding;
    if (!parsed.ok()) {
        // The parse fault is shown as "第 N 行：" followed by its reason.
        p.error = u"第 %1 行：%2"_s.arg(parsed.errorLine).arg(parsed.error);
        return p;
    }
    if (parsed.records.isEmpty())
        return p;
    for (const QString &h : parsed.records.first().fields)
        p.header << h.trimmed();
    // totalRows excludes the header row; blank lines are not records, so they are not counted.
    p.totalRows = int(parsed.records.size()) - 1;
    // Data rows are kept untrimmed. A maxRows of 0 or less gives no rows, while totalRows still
    // counts them.
    for (qsizetype r = 1; r < parsed.records.size() && p.rows.size() < maxRows; ++r)
        p.rows << parsed.records.at(r).fields;
    return p;
}

} // namespace shd
