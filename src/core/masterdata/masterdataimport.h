#pragma once

#include "data/database.h"
#include "data/progress.h"

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <QList>
#include <QString>
#include <QStringList>

namespace shd {

/// Imports customers or products from a CSV file (UTF-8 or GB18030, RFC 4180, a header row of
/// column names in any order). Every row is checked before anything is stored, with the rules
/// the windows apply to what is typed: codes and names without surrounding blanks (codes in
/// upper case, as the code boxes take them), each value
/// within its column's limits (length, digits), a whole number where the column holds one.
/// One bad row and nothing is stored; every bad row is reported with its line and column.
/// Rows whose code is already stored (as codes compare: trimmed, ASCII letters in either case)
/// are skipped and counted, never overwritten. The rest go in one transaction.
///
/// Customers: 客户编号, 客户名称 (both required), 全称, 联系人, 电话, 地址, 地区编号 (default 001).
/// Products: 产品代码, 产品名称 (both required), 规格, 颜色, 单位, 预设单价 (the retail price,
/// fRetailPrice), 类别代码 (default 001).
/// The window "导入…" and `shdctl import` both run this class.
class MasterDataImport
{
public:
    enum Kind { Customers, Products };

    struct Problem
    {
        int line = 0;
        QString reason;
    };
    struct Report
    {
        int rows = 0;      ///< data rows read
        int imported = 0;  ///< stored (or, when checking only, to be stored)
        int skipped = 0;   ///< code already stored
        QList<Problem> problems;
        /// A database fault while storing (nothing stored then).
        QString error;
        bool ok() const { return problems.isEmpty() && error.isEmpty(); }
        /// "第 N 行：reason", one per line.
        QString problemText() const;
    };

    MasterDataImport(Database &db, Kind kind);

    /// The column names of the header row, required ones first.
    static QStringList columns(Kind kind);
    static QStringList requiredColumns(Kind kind);

    /// The first rows of a file as read (header row first), for a look before importing.
    struct Preview
    {
        QStringList header;
        QList<QStringList> rows;
        int totalRows = 0;  ///< data rows in the file
        QString encoding;   ///< how the bytes were read ("UTF-8", "GB18030")
        QString error;      ///< the file cannot be read as CSV (with its line)
    };
    static Preview preview(const QByteArray &csv, int maxRows);

    /// Reads and checks the file; stores nothing. imported counts the rows a run would store.
    Report check(const QByteArray &csv) const;
    /// Checks, then (unless the check found a problem) stores the new rows in one transaction.
    /// `progress` is told the rows stored; stopped by it, the transaction is rolled back and the
    /// report's error is cancelledText().
    Report run(const QByteArray &csv, const Progress &progress = {});

private:
    struct Row
    {
        int line = 0;
        QHash<QString, QString> values; ///< column name → text as in the file
        QHash<QString, QVariant> stored; ///< table column → value as the column holds it
    };
    Report checkRows(const QByteArray &csv, QList<Row> *newRows) const;
    bool store(const QList<Row> &rows, const Progress &progress, QString *error);

    Database &m_db;
    Kind m_kind;
};

} // namespace shd
