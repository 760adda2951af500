#include "masterdataimport.h"

#include "csvreader.h"

#include "data/decimal.h"
#include "data/sqldialect.h"
#include "data/transaction.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

const QString kCustCode = u"客户编号"_s;
const QString kCustName = u"客户名称"_s;
const QString kArea = u"地区编号"_s;
const QString kProdCode = u"产品代码"_s;
const QString kProdName = u"产品名称"_s;
const QString kType = u"类别代码"_s;
const QString kUnit = u"单位"_s;
const QString kPrice = u"预设单价"_s;
const QString kDefaultTreeCode = u"001"_s;

// Column name → column of the table, for the columns stored as typed.
const QHash<QString, QString> &textColumns(MasterDataImport::Kind kind)
{
    static const QHash<QString, QString> customers = {
        {kCustCode, u"fCode"_s},    {kCustName, u"fName"_s},  {u"全称"_s, u"fFullName"_s},
        {u"联系人"_s, u"fRelation"_s}, {u"电话"_s, u"fTel"_s},     {u"地址"_s, u"fAddress"_s},
    };
    static const QHash<QString, QString> products = {
        {kProdCode, u"fCode"_s}, {kProdName, u"fName"_s},   {u"规格"_s, u"fSpec"_s},
        {u"颜色"_s, u"fColor"_s}, {kUnit, u"fUnitsName"_s},
    };
    return kind == MasterDataImport::Customers ? customers : products;
}

QString codeKey(const QString &code)
{
    return code.trimmed().toUpper();
}

// Codes of a table as the windows compare them: trimmed, without regard to case.
QHash<QString, QPair<qint64, QString>> storedCodes(Database &db, const QString &table, bool *ok)
{
    QHash<QString, QPair<qint64, QString>> out;
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    *ok = q.exec(u"select fID, fCode from %1 where fCode is not null"_s.arg(table));
    while (*ok && q.next())
        out.insert(codeKey(q.value(1).toString()), {q.value(0).toLongLong(), q.value(1).toString().trimmed()});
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
    if (!report.problems.isEmpty())
        return report;

    // What the rows are checked against, read once.
    bool codesRead = true, treeRead = true, unitsRead = true;
    const QString table = m_kind == Customers ? u"tCustomer"_s : u"tProduct"_s;
    const auto existing = storedCodes(m_db, table, &codesRead);
    const auto tree = storedCodes(m_db, m_kind == Customers ? u"tArea"_s : u"tProductType"_s, &treeRead);
    QSet<QString> units;
    if (m_kind == Products) {
        QSqlQuery q(m_db.connection());
        unitsRead = q.exec(u"select fName from tUnits"_s);
        while (unitsRead && q.next())
            units.insert(q.value(0).toString().trimmed());
    }
    if (!codesRead || !treeRead || !unitsRead) {
        report.error = u"读取数据库失败！"_s;
        return report;
    }

    const QString codeCol = requiredColumns(m_kind).at(0);
    const QString nameCol = requiredColumns(m_kind).at(1);
    const QString treeCol = m_kind == Customers ? kArea : kType;
    static const QRegularExpression number(uR"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"_s);
    QHash<QString, int> seen; // code → line it first appeared on

    for (qsizetype r = 1; r < parsed.records.size(); ++r) {
        const CsvReader::Record &rec = parsed.records.at(r);
        ++report.rows;
        if (rec.fields.size() != names.size()) {
            addProblem(report, {rec.line, u"有 %1 列，标题行有 %2 列"_s.arg(rec.fields.size()).arg(names.size())});
            continue;
        }
        Row row;
        row.line = rec.line;
        for (int i = 0; i < names.size(); ++i)
            row.values.insert(names.at(i), rec.fields.at(i));

        const QString code = row.values.value(codeCol);
        const QString name = row.values.value(nameCol);
        // The window's own save checks; a box holding only blanks counts as empty here.
        if (code.trimmed().isEmpty()) {
            addProblem(report, {rec.line, m_kind == Customers ? u"客户编号不能为空，请重新输入！"_s
                                                                  : u"产品编号不能为空，请重新输入！"_s});
            continue;
        }
        if (name.trimmed().isEmpty()) {
            addProblem(report, {rec.line, m_kind == Customers ? u"客户名称不能为空，请重新输入！"_s
                                                                  : u"产品名称不能为空，请重新输入！"_s});
            continue;
        }
        const QString key = codeKey(code);
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            addProblem(report, {rec.line, u"%1“%2”在文件中重复（第 %3 行已有）"_s.arg(codeCol, code.trimmed()).arg(*it)});
            continue;
        }
        seen.insert(key, rec.line);

        QString treeCode = row.values.value(treeCol).trimmed();
        if (treeCode.isEmpty())
            treeCode = kDefaultTreeCode;
        if (!tree.contains(codeKey(treeCode))) {
            addProblem(report, {rec.line, u"%1“%2”不存在"_s.arg(treeCol, treeCode)});
            continue;
        }
        if (m_kind == Products) {
            const QString unit = row.values.value(kUnit).trimmed();
            if (!unit.isEmpty() && !units.contains(unit)) {
                addProblem(report, {rec.line, u"单位“%1”不在计量单位里"_s.arg(unit)});
                continue;
            }
            const QString price = row.values.value(kPrice).trimmed();
            if (!price.isEmpty() && !number.match(price).hasMatch()) {
                addProblem(report, {rec.line, u"预设单价“%1”不是数字"_s.arg(price)});
                continue;
            }
        }
        if (existing.contains(key)) {
            ++report.skipped;
            continue;
        }
        ++report.imported;
        if (newRows)
            newRows->append(row);
    }
    if (!report.problems.isEmpty())
        report.imported = 0;
    return report;
}

MasterDataImport::Report MasterDataImport::run(const QByteArray &csv)
{
    QList<Row> rows;
    Report report = checkRows(csv, &rows);
    if (!report.ok())
        return report;
    QString error;
    if (!store(rows, &error)) {
        report.error = error;
        report.imported = 0;
    }
    return report;
}

bool MasterDataImport::store(const QList<Row> &rows, QString *error)
{
    Transaction tx(m_db);
    if (!tx.isValid()) {
        *error = u"存盘失败！"_s + m_db.lastError().text();
        return false;
    }
    bool ok = true;
    const auto tree = storedCodes(m_db, m_kind == Customers ? u"tArea"_s : u"tProductType"_s, &ok);
    const QHash<QString, QString> &cols = textColumns(m_kind);
    const QStringList colNames = cols.keys();

    QStringList tableCols;
    for (const QString &c : colNames)
        tableCols << cols.value(c);
    if (m_kind == Customers)
        tableCols << u"fAreaID"_s << u"fAreaCode"_s << u"fStatus"_s;
    else
        tableCols << u"fRetailPrice"_s << u"fTypeID"_s << u"fTypeCode"_s << u"fStatus"_s << u"fIsPackage"_s;
    QStringList marks;
    for (qsizetype i = 0; i < tableCols.size(); ++i)
        marks << u"?"_s;
    QSqlQuery q(m_db.connection());
    if (!q.prepare(u"insert into %1 (%2) values (%3)"_s.arg(m_kind == Customers ? u"tCustomer"_s : u"tProduct"_s,
                                                            tableCols.join(u','), marks.join(u',')))) {
        *error = u"存盘失败！"_s + DbError::fromSql(q.lastError()).text();
        return false;
    }
    for (const Row &row : rows) {
        for (const QString &c : colNames) {
            // An absent column stores nothing (null), a present one what the file holds.
            q.addBindValue(row.values.contains(c) ? QVariant(row.values.value(c)) : QVariant());
        }
        QString treeCode = row.values.value(m_kind == Customers ? kArea : kType).trimmed();
        if (treeCode.isEmpty())
            treeCode = kDefaultTreeCode;
        const auto node = tree.value(codeKey(treeCode));
        if (m_kind == Products) {
            const QString price = row.values.value(kPrice).trimmed();
            q.addBindValue(price.isEmpty() ? 0.0 : dec::round(price.toDouble(), 2));
        }
        q.addBindValue(node.first);
        q.addBindValue(node.second);
        q.addBindValue(-1);
        if (m_kind == Products)
            q.addBindValue(-1);
        if (!q.exec()) {
            *error = u"第 %1 行存盘失败！"_s.arg(row.line) + DbError::fromSql(q.lastError()).text();
            return false; // the guard rolls everything back
        }
    }
    if (!tx.commit()) {
        *error = u"存盘失败！"_s + m_db.lastError().text();
        return false;
    }
    return true;
}

} // namespace shd
