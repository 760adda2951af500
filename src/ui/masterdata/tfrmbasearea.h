#pragma once

#include "forms/tfrmbaseinfobase.h"
#include "masterdata/codetreerules.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace shd {

class ActionButton;
class TreeBinder;

/// "地区基础资料": the region tree, edited like the product-type tree (three add actions, the
/// code check, the delete rules of CodeTreeRules) except that a sub-region's proposed code and
/// its stored parent code both end with "-".
class TfrmBaseArea : public TfrmBaseInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseArea(QWidget *parent = nullptr);
    ~TfrmBaseArea() override;

    QTreeWidget *tvArea;
    TreeBinder *tvAreaBinder;
    QWidget *pnlDetail;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPlainTextEdit *memNotes;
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
    void afterAdd(const CodeTreeRules::Proposal &p);
    void tell(const RuleVerdict &verdict);

    CodeTreeRules m_rules;
};

} // namespace shd
