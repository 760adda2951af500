#pragma once

#include "bompartcheck.h"
#include "data/dataset.h"
#include "ruleverdict.h"

#include <QStringList>
#include <QVariant>
#include <QVariantHash>

namespace shd {

class Database;

/// Rules of the product window: a new product's values, the copy of a product, the code test
/// on entry, the save checks and the writing of the cached bill-of-materials lines.
class ProductRules
{
public:
    explicit ProductRules(Database &db);

    /// Values of a new product under the selected type node: the type's id and code, the
    /// type's code as the start of the product code, enabled and assembled (-1).
    static QVariantHash newProductDefaults(const QVariant &typeId, const QString &typeCode);
    /// "新增": appends a product carrying newProductDefaults (set as the dataset's defaults, so
    /// the proposed code is not yet tested for uniqueness; the user completes it). The caret
    /// goes to the start of the code box and the window shows its first page.
    static bool appendNew(Dataset &products, const QVariant &typeId, const QString &typeCode);

    /// The fields "复制" takes over from the current product.
    static const QStringList &copiedFields();
    /// "复制": reads copiedFields() of the current product, appends a new product under the
    /// selected type node and assigns the values read. Code, barcode, origin, packing
    /// coefficient and 预设单价 are left for the user; the type id and code both come from the
    /// node, so they stay in step. False when there is no current product or no append.
    static bool appendCopy(Dataset &products, const QVariant &typeId, const QString &typeCode);

    /// The code test on entry ("产品编码重复，请重新输入", plain box). ownId is the fID of the
    /// product being edited (null while inserting): a product keeps its own code.
    RuleVerdict checkCode(const QString &code, const QVariant &ownId = {}) const;
    bool isCodeUnique(const QString &code, const QVariant &ownId = {}) const;
    /// A validator for fCode that runs checkCode for the current row of products.
    /// It refers to this object and to the dataset: keep both alive while it is installed.
    Dataset::Validator codeValidator(const Dataset &products) const;

    /// The save checks of the current row, in order, first failure only (plain boxes):
    /// empty code, name, type id, unit, status, assembled; then, since the table has no unique
    /// key on fCode, the code test once more (a proposed code the user never changed).
    RuleVerdict checkSave(const Dataset &products) const;

    /// Writes the cached bill-of-materials lines in one batch. On failure the cache keeps the
    /// changes and the answer holds "存盘失败！", a line break and the database message.
    static RuleVerdict saveBom(Dataset &bomLines);
    /// Every bill-of-materials line names its part: a line without one is refused
    /// ("子件不能为空！", error box) before anything is written.
    static RuleVerdict checkBom(const Dataset &bomLines);

private:
    Database &m_db;
};

} // namespace shd
