#pragma once

#include "tfrmbase.h"

#include "masterdata/ruleverdict.h"

#include <memory>

class QAction;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace shd {

class BillService;
class DataGrid;
class Dataset;
class ResultSet;

/// The window of a numbered bill of one header and its lines (caption "所有单据管理的基类"):
/// the toolbar of bill actions and their enabling rules, new bill, save, cancel, delete, audit,
/// void and sign-back through the core BillService, the status captions, the line grid with its
/// "合计：" footer and the close query.
///
/// A descendant sets the SQL of QMaster (and QProducts), lays out its header fields on
/// pnlMaster with binders to QMaster, declares the grid's columns, and supplies acFind,
/// acPrint, acImport and acplcl. Handlers are virtual; a redefinition calls this class's first.
class TfrmBillBase : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBillBase(QWidget *parent = nullptr);
    ~TfrmBillBase() override;

    QToolBar *ToolBar;
    QToolButton *tbtNew, *tbtModify, *tbtDelete, *tbtFirst, *tbtPrior, *tbtNext, *tbtLast, *ToolButton1, *ToolButton2,
        *ToolButton9, *ToolButton8, *tbtAddLine, *tbtDelLine, *tbtSave, *tbtCancel, *ToolButton5, *tbtFind, *tbtExit;
    QAction *acNew, *acModify, *acDelete, *acSave, *acCancel, *acFirst, *acPrior, *acNext, *acLast, *acFind, *acPrint,
        *acExit, *acAddLine, *acDelLine, *acConfirm, *acCounteract, *acBegin, *acFinish, *acImport, *acqd, *acplcl;
    /// The separator before tbtAddLine (hidden) and the one before ToolButton6 (hidden by the
    /// delivery-note editor).
    QAction *sepLines, *sepImport;

    Dataset *QMaster;
    Dataset *QDetail;
    /// The product pickers of the lines: every product, read as a drop-down shows them.
    ResultSet *QProducts;

    QFrame *pnlHeader;
    QLabel *lblBillCaption, *lblNOCaption, *lblNO, *lblSubmit, *lblCancel, *lblCancelInfo, *lblFinish;
    /// Where a descendant lays out its header fields (below the caption line).
    QWidget *pnlMaster;
    DataGrid *grdDetail;
    QFrame *pnlBottom;
    QLabel *lblMaker, *lblDate, *lblSubmitUser, *lblSubmitDate, *lblCancelUser, *lblCancelDate;
    QLineEdit *edtMaker, *edtSubmitUser, *edtCancelUser;
    QDateEdit *dtpDate, *dtpSubmitDate, *dtpCancelDate;

    /// The rules of the bill; created with the window, on the program's database.
    BillService *billService() const { return m_service.get(); }

    /// Shows a refusal in its box; true when the verdict accepts.
    bool showVerdict(const RuleVerdict &v);

public Q_SLOTS:
    virtual void acNewExecute();
    virtual void acModifyExecute();
    virtual void acDeleteExecute();
    virtual void acSaveExecute();
    virtual void acCancelExecute();
    virtual void acFirstExecute();
    virtual void acPriorExecute();
    virtual void acNextExecute();
    virtual void acLastExecute();
    virtual void acConfirmExecute();
    virtual void acCounteractExecute();
    virtual void acqdExecute();
    virtual void acAddLineExecute();
    virtual void acDelLineExecute();
    virtual void acFindExecute() {}
    virtual void acPrintExecute() {}
    virtual void acImportExecute() {}
    virtual void acplclExecute() {}
    virtual void acExitExecute();

protected:
    int FBillTypeID = 2;
    bool FCanNew = false, FCanModify = false, FCanDelete = false, FCanPrint = false, FCanConfirm = false,
         FCanCounteract = false;

    virtual void InitRights();
    void FormCreate() override;
    bool FormCloseQuery() override;
    /// The enabling rules; run on every state change and every change of the current header.
    virtual void dsMasterStateChange();
    /// Writes the header and its lines (the header post of a save, and the close query's "是").
    /// False when refused or failed; the user has been told.
    virtual bool postBill();
    /// Writes what is still in a control or a grid cell to its dataset; false when refused.
    bool commitControls();
    /// The line grid takes typing while the header is edited.
    virtual void setLinesEditable(bool on);

private:
    QAction *makeAction(const QString &name, const QString &caption, const QString &hint, const QKeySequence &shortcut,
                        int icon = -1);
    QToolButton *addButton(QAction *a, const QString &name);

    std::unique_ptr<BillService> m_service;
};

} // namespace shd
