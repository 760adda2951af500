#pragma once

#include "data/dataset.h"
#include "ruleverdict.h"

#include <QString>
#include <QVariant>

namespace shd {

class Database;

/// Editing rules of a code tree (product types, regions): the proposals of the three add
/// actions, the code check on entry, the save checks and the delete rules.
///
/// A child's code begins with its parent's code; every row keeps the parent's code it was
/// created under in fParentCode, and the code check holds new codes to it.
class CodeTreeRules
{
public:
    /// What differs between the trees.
    struct Kind
    {
        QString table;
        QString duplicateMessage;
        QString emptyCodeMessage;
        QString emptyNameMessage;
        /// Regions store the parent's code with the "-" in a child's fParentCode; product
        /// types store the bare parent code.
        bool childParentCodeWithDash = false;
    };
    static Kind productTypes();
    static Kind areas();

    /// What one of the add actions puts into the new row.
    struct Proposal
    {
        qint64 parentId = 0;
        QString parentCode;
        QVariant code;       ///< the code assigned; null when none was assigned or it was refused
        QString proposedCode;///< the code the action tried to assign (before the code check)
        int caret = 0;       ///< caret position in the code box
        RuleVerdict codeCheck; ///< the code check of the assigned code (a refusal keeps the row without a code)
    };

    explicit CodeTreeRules(Database &db, Kind kind = productTypes());

    const Kind &kind() const { return m_kind; }
    /// The window's list: every row of the tree, in code order.
    QString listSql() const;

    // --- proposals of the add actions, from plain values ------------------------------------
    /// "增加基类": parent 0, empty parent code, no code.
    Proposal proposeTopLevel() const;
    /// "增加同级类": the current row's parent; the parent's code is proposed as the code.
    Proposal proposeSibling(qint64 currentParentId, const QString &currentParentCode) const;
    /// "增加子类": under the current row; its code followed by "-" is proposed.
    Proposal proposeChild(qint64 currentId, const QString &currentCode) const;

    // --- the same actions on the window's dataset -------------------------------------------
    /// Each reads the current row, appends a row and assigns fParentID, fParentCode and the
    /// code that passed the check. The answer tells the caret and any refusal to show; a
    /// refused code leaves the new row in insert state without a code.
    Proposal addTopLevel(Dataset &ds) const;
    Proposal addSibling(Dataset &ds) const;
    Proposal addChild(Dataset &ds) const;

    // --- checks --------------------------------------------------------------------------------
    /// The code check on entry: the code must begin with parentCode (error box "子类的代码必须继承
    /// 父类的代码"), then no row may hold it yet, the row itself included (plain box).
    RuleVerdict checkCode(const QString &newCode, const QString &parentCode) const;
    /// True when no row has this code (stored side right-trimmed).
    bool isUnique(const QString &code) const;
    /// A validator for fCode that runs checkCode with the row's fParentCode.
    /// It refers to this object and to the dataset: keep both alive while it is installed.
    Dataset::Validator codeValidator(const Dataset &ds) const;

    /// Save checks in order: empty code, then empty name (plain boxes).
    RuleVerdict checkSave(const QVariant &code, const QVariant &name) const;
    RuleVerdict checkSave(const Dataset &ds) const;

    /// Delete rules: the row "001" is never deleted, nor a row with children (error boxes).
    RuleVerdict checkDelete(const QString &code, bool hasChildren) const;
    /// The same for a stored row, its children read from the table.
    RuleVerdict checkDelete(qint64 id, const QString &code) const;
    /// The same for the dataset's current row; a row not saved yet has no children.
    RuleVerdict checkDelete(const Dataset &ds) const;
    bool hasChildren(qint64 id) const;

private:
    Proposal withCode(Proposal p, const QString &code) const;
    Proposal apply(Dataset &ds, Proposal p) const;

    Database &m_db;
    Kind m_kind;
};

} // namespace shd
