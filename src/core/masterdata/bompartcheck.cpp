/*
 * Decides whether a part may join a product's bill of materials in tBOM, and copies another
 * product's lines into the window's line dataset. check and checkPart combine a duplicate test,
 * against stored rows or the parts the window holds, with reaches, a recursive walk down tBOM from
 * the part. checkLine and partValidator feed the dataset's other rows into that check. planCopy
 * runs the same check over the source rows one by one, and copyInto appends the planned lines.
 */
#include "bompartcheck.h"

#include "data/database.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

BomPartCheck::BomPartCheck(Database &db)
    : m_db(db)
{
}

int BomPartCheck::check(qint64 productId, qint64 partId) const
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select 1 from tBOM where fParentID = ? and fPartID = ? limit 1"_s);
    q.addBindValue(productId);
    q.addBindValue(partId);
    // A failed query counts as a duplicate, so the part is refused.
    if (!q.exec() || q.next())
        return AlreadyALine;
    // The part is a parent when the product already sits below it; adding it would close a loop.
    return reaches(partId, productId) ? ParentOfProduct : Accepted;
}

int BomPartCheck::check(qint64 productId, qint64 partId, const QList<qint64> &lineParts) const
{
    if (lineParts.contains(partId))
        return AlreadyALine;
    return reaches(partId, productId) ? ParentOfProduct : Accepted;
}

bool BomPartCheck::reaches(qint64 partId, qint64 productId) const
{
    // A product never contains itself, and this answer needs no query.
    if (partId == productId)
        return true;
    // Every product below the part, at any depth. UNION (not UNION ALL) keeps each product
    // once, so the walk ends even over rows that already form a cycle.
    QSqlQuery q(m_db.connection());
    q.prepare(u"with recursive below(id) as ("
              " select fPartID from tBOM where fParentID = ?"
              " union"
              " select b.fPartID from tBOM b join below on b.fParentID = below.id)"
              " select 1 from below where id = ? limit 1"_s);
    q.addBindValue(partId);
    q.addBindValue(productId);
    // When tBOM cannot be read, refuse rather than risk a cycle.
    return !q.exec() || q.next();
}

QString BomPartCheck::messageFor(int result)
{
    switch (result) {
    case AlreadyALine:
        return u"当前子件已经存在！"_s;
    case ParentOfProduct:
        return u"选择的子件是当前产品的父类！"_s;
    default:
        return {};
    }
}

RuleVerdict BomPartCheck::checkPart(qint64 productId, qint64 partId, const QList<qint64> &lineParts) const
{
    // Tested first so the product itself gets its own message instead of the ParentOfProduct one
    // that reaches would give.
    if (partId == productId)
        return RuleVerdict::refused(u"不能与父件相同！"_s, RuleVerdict::Error);
    const int r = check(productId, partId, lineParts);
    if (r == Accepted)
        return RuleVerdict::ok();
    return RuleVerdict::refused(messageFor(r), RuleVerdict::Error);
}

QList<qint64> BomPartCheck::lineParts(const Dataset &bomLines, int exceptRow)
{
    QList<qint64> parts;
    for (int i = 0; i < bomLines.recordCount(); ++i) {
        if (i == exceptRow)
            continue;
        const QVariant v = bomLines.value(i, u"fPartID"_s);
        if (!v.isNull())
            parts.append(v.toLongLong());
    }
    return parts;
}

RuleVerdict BomPartCheck::checkLine(const Dataset &bomLines, qint64 productId, qint64 partId) const
{
    // The current row is left out so the line being changed is not a duplicate of itself.
    return checkPart(productId, partId, lineParts(bomLines, bomLines.currentRow()));
}

Dataset::Validator BomPartCheck::partValidator(const Dataset &bomLines, std::function<qint64()> productId) const
{
    return [this, &bomLines, productId = std::move(productId)](const QVariant &v, QString *message) {
        // Clearing the part is accepted.
        if (v.isNull())
            return true;
        const RuleVerdict r = checkLine(bomLines, productId(), v.toLongLong());
        if (!r.accepted && message)
            *message = r.message;
        return r.accepted;
    };
}

BomPartCheck::CopyPlan BomPartCheck::planCopy(qint64 productId, qint64 sourceProductId,
                                              const QList<qint64> &lineParts) const
{
    CopyPlan plan;
    QSqlQuery q(m_db.connection());
    q.prepare(u"select fPartID, fQty from tBOM where fParentID = ?"_s);
    q.addBindValue(sourceProductId);
    if (!q.exec())
        return plan;
    // Each accepted part joins the list, so a part that repeats in the source is refused on its
    // second row. Example: source parts 5, 7, 5 with no lines held plans 5 and 7 and stops at the
    // second 5 with the already-a-line message.
    QList<qint64> parts = lineParts;
    while (q.next()) {
        const qint64 part = q.value(0).toLongLong();
        const RuleVerdict r = checkPart(productId, part, parts);
        if (!r.accepted) {
            plan.stop = r;
            break;
        }
        parts.append(part);
        plan.lines.append({part, q.value(1)});
    }
    return plan;
}

BomPartCheck::CopyResult BomPartCheck::copyInto(Dataset &bomLines, qint64 productId, qint64 sourceProductId) const
{
    CopyResult result;
    // A pending edit is posted first so lineParts sees it; if that post fails nothing is copied
    // and added stays 0.
    if (!bomLines.isActive() || (bomLines.isEditing() && !bomLines.post()))
        return result;
    const CopyPlan plan = planCopy(productId, sourceProductId, lineParts(bomLines));
    for (const Line &line : plan.lines) {
        if (!bomLines.append())
            return result;
        QString msg;
        bomLines.setValue(u"fParentID"_s, productId);
        if (!bomLines.setValue(u"fPartID"_s, line.partId, &msg)) {
            // The window's own validator disagreed: end the copy there, without an empty line.
            bomLines.cancel();
            result.stop = RuleVerdict::refused(msg, RuleVerdict::Error);
            return result;
        }
        // A null stored quantity becomes 1.
        bomLines.setValue(u"fQty"_s, line.qty.isNull() ? QVariant(1) : line.qty);
        // A failed post ends the copy with the lines added so far and no refusal.
        if (!bomLines.post())
            return result;
        ++result.added;
    }
    result.stop = plan.stop;
    return result;
}

} // namespace shd
