#pragma once

#include "forms/tfrmbaseinfobase.h"
#include "masterdata/codetreerules.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace shd {

class ActionButton;
class TreeBinder;

/// The product-type window ("产品类型基础资料"): the type tree on the left drives the current
/// record; the detail panel on the right edits it. New types come only from the three add
/// actions (top level, sibling, child), which propose the code from the tree; the inherited
/// New action is hidden. The code, save and delete rules are those of CodeTreeRules.
class TfrmBaseProductType : public TfrmBaseInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseProductType(QWidget *parent = nullptr);
    ~TfrmBaseProductType() override;

    QTreeWidget *tvType;
    TreeBinder *tvTypeBinder;
    QWidget *pnlDetail;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPlainTextEdit *memNotes;
    QLabel *lblParentCode; ///< the parent's code, read-only
    QAction *acParent, *acSelf, *acChild;
    ActionButton *btnParent, *btnSelf, *btnChild;

public Q_SLOTS:
    virtual void acParentExecute(); ///< "增加基类"
    virtual void acSelfExecute();   ///< "增加同级类"
    virtual void acChildExecute();  ///< "增加子类"
    void acDeleteExecute() override;

protected:
    void dsBaseInfoStateChange() override;
    bool QBaseInfoBeforePost() override;

private:
    QAction *makeAddAction(const QString &name, const QString &caption);
    /// Tells the user about a refused proposal and puts the caret into the code box.
    void afterAdd(const CodeTreeRules::Proposal &p);
    /// A refusal in the box its rule asks for.
    void tell(const RuleVerdict &verdict);

    CodeTreeRules m_rules;
};

} // namespace shd
