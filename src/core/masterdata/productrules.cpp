/*
 * Holds the product window's rules: default values for a new product, the copy of the current
 * product, the code uniqueness test and the save checks, plus the check and write of the
 * bill-of-materials lines. isCodeUnique queries the database, and checkCode turns its answer into
 * a verdict. codeValidator wraps checkCode for the dataset's fCode entry, and checkSave runs it
 * again as its last step. saveBom calls checkBom before it writes anything.
 */
#include "productrules.h"

#include "data/database.h"
#include "data/sqldialect.h"
#include "data/textrules.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

ProductRules::ProductRules(Database &db)
    : m_db(db)
{
}

QVariantHash ProductRules::newProductDefaults(const QVariant &typeId, const QString &typeCode)
{
    // Status and package flag both start at -1, and the product code starts as the type code for
    // the user to complete.
    return {
        {u"fTypeID"_s, typeId},
        {u"fTypeCode"_s, typeCode},
        {u"fCode"_s, typeCode},
        {u"fStatus"_s, -1},
        {u"fIsPackage"_s, -1},
    };
}

bool ProductRules::appendNew(Dataset &products, const QVariant &typeId, const QString &typeCode)
{
    // The defaults are installed before append(), so the new row is created carrying them.
    products.setDefaults(newProductDefaults(typeId, typeCode));
    return products.append();
}

const QStringList &ProductRules::copiedFields()
{
    static const QStringList fields = {
        u"fName"_s, u"fEnglishName"_s, u"fSpec"_s, u"fColor"_s, u"fUnitsName"_s, u"fLevel"_s,
        u"fRetailPrice"_s, u"fPrePrice"_s, u"fWholePrice"_s, u"fRefPrice"_s, u"fMinNum"_s, u"fMaxNum"_s,
        u"fMinSum"_s, u"fMaxSum"_s, u"fStatus"_s, u"fIsPackage"_s, u"fNotes"_s,
    };
    return fields;
}

bool ProductRules::appendCopy(Dataset &products, const QVariant &typeId, const QString &typeCode)
{
    // Nothing is appended when there is no current row or a row is still being edited.
    if (!products.isActive() || products.currentRow() < 0 || products.isEditing())
        return false;
    // The values are read before the append, while the current row is still the source product.
    QVariantHash values;
    for (const QString &f : copiedFields())
        values.insert(f, products.value(f));
    if (!appendNew(products, typeId, typeCode))
        return false;
    // The copied values are assigned after appendNew, so the source's fStatus and fIsPackage
    // override the -1 defaults.
    for (const QString &f : copiedFields())
        products.setValue(f, values.value(f));
    return true;
}

bool ProductRules::isCodeUnique(const QString &code, const QVariant &ownId) const
{
    QSqlQuery q(m_db.connection());
    // A look-alike (other blanks, other letter case) is the same code.
    QString sql = u"select fID from tproduct where "_s + SqlDialect::codeEquals(u"fCode"_s);
    if (!ownId.isNull())
        sql += u" and fID <> ?"_s;
    q.prepare(sql);
    q.addBindValue(TextRules::codeKey(code));
    // The bind order matches the placeholders: the code key first, then the own id when the
    // statement has one.
    if (!ownId.isNull())
        q.addBindValue(ownId.toLongLong());
    // A failed query answers "not unique", so checkCode then refuses with the duplicate message.
    if (!q.exec())
        return false;
    return !q.next();
}

RuleVerdict ProductRules::checkCode(const QString &code, const QVariant &ownId) const
{
    // An empty code is no duplicate; the save checks refuse it.
    if (code.trimmed().isEmpty() || isCodeUnique(code, ownId))
        return RuleVerdict::ok();
    return RuleVerdict::refused(u"产品编码重复，请重新输入"_s, RuleVerdict::Plain);
}

Dataset::Validator ProductRules::codeValidator(const Dataset &products) const
{
    // The validator captures this and products by reference and reads fID when it runs, so the id
    // is null while a new row is being inserted.
    return [this, &products](const QVariant &v, QString *message) {
        const RuleVerdict r = checkCode(v.toString(), products.value(u"fID"_s));
        // The message is written only on refusal and only when the caller passed a pointer.
        if (!r.accepted && message)
            *message = r.message;
        return r.accepted;
    };
}

RuleVerdict ProductRules::checkSave(const Dataset &products) const
{
    // Empty means an empty text form: null is empty, blanks are not.
    static const struct
    {
        const char16_t *field;
        const char16_t *message;
    } required[] = {
        {u"fCode", u"产品编号不能为空，请重新输入！"},
        {u"fName", u"产品名称不能为空，请重新输入！"},
        {u"fTypeID", u"产品类别编号不能为空，请重新输入！"},
        {u"fUnitsName", u"计量单位不能为空，请重新输入！"},
        {u"fStatus", u"状态不能为空，请重新输入！"},
        {u"fIsPackage", u"是否组装不能为空，请重新输入！"},
    };
    // The fields are checked in table order, and the first empty one ends the check.
    for (const auto &r : required) {
        if (TextRules::isEmptyText(products.value(QString::fromUtf16(r.field))))
            return RuleVerdict::refused(QString::fromUtf16(r.message), RuleVerdict::Plain);
    }
    // The code test runs only after every required field is present.
    return checkCode(products.text(u"fCode"_s), products.value(u"fID"_s));
}

RuleVerdict ProductRules::checkBom(const Dataset &bomLines)
{
    if (!bomLines.isActive())
        return RuleVerdict::ok();
    // The first line with a null part refuses the whole batch, before applyUpdates is reached.
    for (int r = 0; r < bomLines.recordCount(); ++r) {
        if (bomLines.value(r, u"fPartID"_s).isNull())
            return RuleVerdict::refused(u"子件不能为空！"_s, RuleVerdict::Error);
    }
    return RuleVerdict::ok();
}

RuleVerdict ProductRules::saveBom(Dataset &bomLines)
{
    if (const RuleVerdict v = checkBom(bomLines); !v.accepted)
        return v;
    if (bomLines.applyUpdates())
        return RuleVerdict::ok();
    return RuleVerdict::refused(u"存盘失败！\n"_s + bomLines.lastError().description, RuleVerdict::Error);
}

} // namespace shd
