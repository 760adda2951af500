#pragma once

#include "data/dataset.h"
#include "ruleverdict.h"

#include <QString>
#include <QVariant>
#include <QVariantHash>

namespace shd {

class Database;

/// Rules of the customer window, shared with the customer import: a new customer's values, the
/// code test on entry, the save checks, and the region code kept in step with the region id.
class CustomerRules
{
public:
    explicit CustomerRules(Database &db);

    /// A new customer in the region chosen in the tree: its id and code, enabled (-1).
    static QVariantHash newCustomerDefaults(const QVariant &areaId, const QString &areaCode);

    /// "供应商编码重复，请重新输入" (plain box) when another customer has the code. ownId is the
    /// fID of the customer being edited (null while inserting): a customer keeps its own code.
    RuleVerdict checkCode(const QString &code, const QVariant &ownId = {}) const;
    bool isCodeUnique(const QString &code, const QVariant &ownId = {}) const;
    /// A validator for fCode of the current row of customers; keep this object and ds alive.
    Dataset::Validator codeValidator(const Dataset &customers) const;

    /// Save checks in order: empty code, then empty name (plain boxes).
    static RuleVerdict checkSave(const QVariant &code, const QVariant &name);
    static RuleVerdict checkSave(const Dataset &customers);

    /// The code of the region with this id; null when there is none.
    QVariant areaCodeOf(const QVariant &areaId) const;
    /// The id of the region with this code (compared trimmed, without regard to case); null
    /// when there is none.
    QVariant areaIdOf(const QString &areaCode) const;

private:
    Database &m_db;
};

} // namespace shd
