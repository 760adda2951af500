#include "codetreerules.h"

#include "data/database.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

CodeTreeRules::Kind CodeTreeRules::productTypes()
{
    return {u"tProductType"_s, u"产品类别编码重复，请重新输入"_s, u"产品类别编号不能为空，请重新输入！"_s,
            u"产品类别名称不能为空，请重新输入！"_s, false};
}

CodeTreeRules::Kind CodeTreeRules::areas()
{
    return {u"tArea"_s, u"地区编码重复，请重新输入"_s, u"地区编码不能为空，请重新输入！"_s,
            u"地区名称不能为空，请重新输入！"_s, true};
}

QString CodeTreeRules::listSql() const
{
    return u"Select * from %1\nOrder by fCode"_s.arg(m_kind.table);
}

CodeTreeRules::CodeTreeRules(Database &db, Kind kind)
    : m_db(db)
    , m_kind(std::move(kind))
{
}

CodeTreeRules::Proposal CodeTreeRules::proposeTopLevel() const
{
    return {};
}

CodeTreeRules::Proposal CodeTreeRules::proposeSibling(qint64 currentParentId, const QString &currentParentCode) const
{
    Proposal p;
    p.parentId = currentParentId;
    p.parentCode = currentParentCode;
    return withCode(p, currentParentCode);
}

CodeTreeRules::Proposal CodeTreeRules::proposeChild(qint64 currentId, const QString &currentCode) const
{
    Proposal p;
    p.parentId = currentId;
    const QString code = TextRules::rtrimmed(currentCode) + u'-';
    p.parentCode = m_kind.childParentCodeWithDash ? code : TextRules::rtrimmed(currentCode);
    return withCode(p, code);
}

CodeTreeRules::Proposal CodeTreeRules::withCode(Proposal p, const QString &code) const
{
    p.proposedCode = code;
    // An empty proposal (sibling of a top-level row) assigns nothing worth checking: the user
    // types the whole code, and that entry is checked.
    if (code.isEmpty())
        return p;
    p.codeCheck = checkCode(code, p.parentCode);
    if (p.codeCheck.accepted) {
        p.code = code;
        p.caret = int(code.size()); // at the end of the code box
    }
    return p;
}

CodeTreeRules::Proposal CodeTreeRules::apply(Dataset &ds, Proposal p) const
{
    if (!ds.append()) {
        p.code = QVariant();
        p.caret = 0;
        return p;
    }
    ds.setValue(u"fParentID"_s, p.parentId);
    // A top-level row's parent code is empty text, not null, like the delivered root.
    ds.setValue(u"fParentCode"_s, p.parentCode.isNull() ? u""_s : p.parentCode);
    if (!p.code.isNull()) {
        // A validator installed by the window runs the same check again and agrees with it.
        QString msg;
        if (!ds.setValue(u"fCode"_s, p.code, &msg)) {
            p.code = QVariant();
            p.caret = 0;
            if (p.codeCheck.accepted)
                p.codeCheck = RuleVerdict::refused(msg, RuleVerdict::Plain);
        }
    }
    return p;
}

CodeTreeRules::Proposal CodeTreeRules::addTopLevel(Dataset &ds) const
{
    return apply(ds, proposeTopLevel());
}

CodeTreeRules::Proposal CodeTreeRules::addSibling(Dataset &ds) const
{
    // Remembered before the append moves the cursor to the new row.
    const qint64 parentId = ds.value(u"fParentID"_s).toLongLong();
    const QString parentCode = ds.text(u"fParentCode"_s);
    return apply(ds, proposeSibling(parentId, parentCode));
}

CodeTreeRules::Proposal CodeTreeRules::addChild(Dataset &ds) const
{
    const qint64 id = ds.value(u"fID"_s).toLongLong();
    const QString code = ds.text(u"fCode"_s);
    return apply(ds, proposeChild(id, code));
}

RuleVerdict CodeTreeRules::checkCode(const QString &newCode, const QString &parentCode) const
{
    if (!newCode.startsWith(TextRules::rtrimmed(parentCode)))
        return RuleVerdict::refused(u"子类的代码必须继承父类的代码"_s, RuleVerdict::Error);
    // Like the window always did, the row being edited is not excluded: re-typing its own
    // unchanged code counts as a duplicate.
    if (!isUnique(newCode))
        return RuleVerdict::refused(m_kind.duplicateMessage, RuleVerdict::Plain);
    return RuleVerdict::ok();
}

bool CodeTreeRules::isUnique(const QString &code) const
{
    QSqlQuery q(m_db.connection());
    // A look-alike (other blanks, other letter case) is the same code.
    q.prepare(u"select fID from %1 where "_s.arg(m_kind.table) + SqlDialect::codeEquals(u"fCode"_s));
    q.addBindValue(TextRules::codeKey(code));
    if (!q.exec())
        return false; // an unreadable table never lets a code through
    return !q.next();
}

Dataset::Validator CodeTreeRules::codeValidator(const Dataset &ds) const
{
    return [this, &ds](const QVariant &v, QString *message) {
        const RuleVerdict r = checkCode(v.toString(), ds.text(u"fParentCode"_s));
        if (!r.accepted && message)
            *message = r.message;
        return r.accepted;
    };
}

RuleVerdict CodeTreeRules::checkSave(const QVariant &code, const QVariant &name) const
{
    if (TextRules::isEmptyText(code))
        return RuleVerdict::refused(m_kind.emptyCodeMessage, RuleVerdict::Plain);
    if (TextRules::isEmptyText(name))
        return RuleVerdict::refused(m_kind.emptyNameMessage, RuleVerdict::Plain);
    return RuleVerdict::ok();
}

RuleVerdict CodeTreeRules::checkSave(const Dataset &ds) const
{
    return checkSave(ds.value(u"fCode"_s), ds.value(u"fName"_s));
}

RuleVerdict CodeTreeRules::checkDelete(const QString &code, bool children) const
{
    if (code.trimmed() == u"001"_s)
        return RuleVerdict::refused(u"无设置版本这条不能删除,只能修改"_s, RuleVerdict::Error);
    if (children)
        return RuleVerdict::refused(u"请先删除子类"_s, RuleVerdict::Error);
    return RuleVerdict::ok();
}

RuleVerdict CodeTreeRules::checkDelete(qint64 id, const QString &code) const
{
    return checkDelete(code, hasChildren(id));
}

RuleVerdict CodeTreeRules::checkDelete(const Dataset &ds) const
{
    // A row not saved yet (no fID) has no children; asking the table for parent 0 would find
    // every top-level row.
    const QVariant id = ds.value(u"fID"_s);
    if (id.isNull())
        return checkDelete(ds.text(u"fCode"_s), false);
    return checkDelete(id.toLongLong(), ds.text(u"fCode"_s));
}

bool CodeTreeRules::hasChildren(qint64 id) const
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select 1 from %1 where fParentID = ? limit 1"_s.arg(m_kind.table));
    q.addBindValue(id);
    // When the table cannot be read, answer as if there were children: nothing gets deleted.
    return !q.exec() || q.next();
}

} // namespace shd
