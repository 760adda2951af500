#pragma once

#include "data/dataset.h"
#include "ruleverdict.h"

#include <QList>
#include <QVariant>

namespace shd {

class Database;

/// The check of a part chosen for a product's bill of materials, and the copy of another
/// product's lines. It answers like the database procedure the product window used to call:
/// 0 accepted, 1 the part is already a line of this product, 2 the part is one of the
/// product's parents, directly or further up (any product whose lines reach the product at
/// any depth, so that no part ever makes the bill of materials a cycle).
class BomPartCheck
{
public:
    enum Result { Accepted = 0, AlreadyALine = 1, ParentOfProduct = 2 };

    explicit BomPartCheck(Database &db);

    /// Against the stored tBOM rows of the product.
    int check(qint64 productId, qint64 partId) const;
    /// Against the lines the window holds: lineParts are the parts of the product's lines as
    /// they are now (cached and unwritten ones included, the line being assigned left out).
    int check(qint64 productId, qint64 partId, const QList<qint64> &lineParts) const;
    /// True when partId holds productId somewhere below it in tBOM (or is productId).
    bool reaches(qint64 partId, qint64 productId) const;

    /// The whole check of the window, with its error box texts: "不能与父件相同！" for the
    /// product itself, then "当前子件已经存在！" (1) and "选择的子件是当前产品的父类！" (2).
    RuleVerdict checkPart(qint64 productId, qint64 partId, const QList<qint64> &lineParts) const;
    /// The same for the current line of the window's line dataset (fPartID, one row per line):
    /// the other rows give the line parts.
    RuleVerdict checkLine(const Dataset &bomLines, qint64 productId, qint64 partId) const;
    /// A validator for fPartID of the line dataset; productId tells the current product's fID.
    /// It refers to this object and to the dataset: keep both alive while it is installed.
    Dataset::Validator partValidator(const Dataset &bomLines, std::function<qint64()> productId) const;

    /// Parts of the lines of the dataset, leaving out one row (-1: none).
    static QList<qint64> lineParts(const Dataset &bomLines, int exceptRow = -1);
    static QString messageFor(int result);

    /// One line to copy.
    struct Line
    {
        qint64 partId = 0;
        QVariant qty;
    };
    /// What a copy from another product does: the source's lines in their stored order, up to
    /// the first part the check refuses; that refusal ends the copy and is its message.
    struct CopyPlan
    {
        QList<Line> lines;
        RuleVerdict stop;
    };
    CopyPlan planCopy(qint64 productId, qint64 sourceProductId, const QList<qint64> &lineParts) const;
    /// "复制BOM": appends the plan's lines to the product's line dataset (cached mode; they are
    /// written by the BOM save), each line posted. A refused part adds no line of its own.
    /// Answers how many lines were added and the refusal to show, if any.
    struct CopyResult
    {
        int added = 0;
        RuleVerdict stop;
    };
    CopyResult copyInto(Dataset &bomLines, qint64 productId, qint64 sourceProductId) const;

private:
    Database &m_db;
};

} // namespace shd
