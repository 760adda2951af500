/*
 * Checks and derives customer values against the database connection it holds: code uniqueness on
 * entry, a non-empty code and name on save, and the mapping between a region's id and its code.
 * The validator wraps checkCode for a dataset's fCode. Each entered value is therefore checked
 * against the fID of the row that is current at that moment.
 */
#include "customerrules.h"

#include "data/database.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

CustomerRules::CustomerRules(Database &db)
    : m_db(db)
{
}

QVariantHash CustomerRules::newCustomerDefaults(const QVariant &areaId, const QString &areaCode)
{
    return {{u"fAreaID"_s, areaId}, {u"fAreaCode"_s, areaCode}, {u"fStatus"_s, -1}};
}

bool CustomerRules::isCodeUnique(const QString &code, const QVariant &ownId) const
{
    QSqlQuery q(m_db.connection());
    // A look-alike (other blanks, other letter case) is the same code.
    QString sql = u"select fID from tCustomer where "_s + SqlDialect::codeEquals(u"fCode"_s);
    // While editing, the customer's own row is excluded, so keeping its code is no duplicate;
    // while inserting, ownId is null and every row counts.
    if (!ownId.isNull())
        sql += u" and fID <> ?"_s;
    q.prepare(sql);
    // The code is bound in its comparison form, so the statement compares it with fCode as
    // SqlDialect::codeEquals has it.
    q.addBindValue(TextRules::codeKey(code));
    if (!ownId.isNull())
        q.addBindValue(ownId.toLongLong());
    if (!q.exec())
        return false; // an unreadable table never lets a code through
    return !q.next();
}

RuleVerdict CustomerRules::checkCode(const QString &code, const QVariant &ownId) const
{
    // An empty code is no duplicate; the save checks refuse it.
    if (code.trimmed().isEmpty() || isCodeUnique(code, ownId))
        return RuleVerdict::ok();
    return RuleVerdict::refused(u"供应商编码重复，请重新输入"_s, RuleVerdict::Plain);
}

Dataset::Validator CustomerRules::codeValidator(const Dataset &customers) const
{
    // this and customers are captured by reference, so fID is read from whichever row is current
    // when a value is entered.
    return [this, &customers](const QVariant &v, QString *message) {
        const RuleVerdict r = checkCode(v.toString(), customers.value(u"fID"_s));
        // The message is written only on refusal and only when the caller gave a place for it.
        if (!r.accepted && message)
            *message = r.message;
        return r.accepted;
    };
}

RuleVerdict CustomerRules::checkSave(const QVariant &code, const QVariant &name)
{
    if (TextRules::isEmptyText(code))
        return RuleVerdict::refused(u"客户编号不能为空，请重新输入！"_s, RuleVerdict::Plain);
    if (TextRules::isEmptyText(name))
        return RuleVerdict::refused(u"客户名称不能为空，请重新输入！"_s, RuleVerdict::Plain);
    return RuleVerdict::ok();
}

RuleVerdict CustomerRules::checkSave(const Dataset &customers)
{
    return checkSave(customers.value(u"fCode"_s), customers.value(u"fName"_s));
}

QVariant CustomerRules::areaCodeOf(const QVariant &areaId) const
{
    // A null id and an id with no region both give a null code.
    if (areaId.isNull())
        return {};
    QSqlQuery q(m_db.connection());
    q.prepare(u"select fCode from tArea where fID = ?"_s);
    q.addBindValue(areaId.toLongLong());
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

QVariant CustomerRules::areaIdOf(const QString &areaCode) const
{
    QSqlQuery q(m_db.connection());
    // Ordering by fID makes the lowest id win when several region codes compare equal.
    q.prepare(u"select fID from tArea where "_s + SqlDialect::codeEquals(u"fCode"_s) + u" order by fID"_s);
    q.addBindValue(TextRules::codeKey(areaCode));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

} // namespace shd
