#pragma once

#include "forms/tfrmbillbase.h"

#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace shd {

class TfrmLookupCustomerOut;

/// "送货单": the delivery-note editor. The header names the customer (by code, by name or
/// through the customer search), contact, salesman, vehicle, logistics, payment and delivery
/// type; the lines pick products by code or name (or through the product search) with spec,
/// colour and unit. Saving numbers a new note, totals it and keeps the master data up to date
/// (BillService); the lists behind the drop-downs follow.
class TfrmCustomerOut : public TfrmBillBase
{
    Q_OBJECT
public:
    explicit TfrmCustomerOut(QWidget *parent = nullptr);
    ~TfrmCustomerOut() override;

    // The lists behind the drop-downs, under the names other windows refresh them by.
    Dataset *QCustomers, *QSeller, *QSHCH, *Qwlgs, *Qfkfs, *Qshfs, *QSpecs, *QColors, *QUnits, *QStorage;

    QLabel *LB_KHBH, *LB_KHXZ, *LB_KHMC, *LB_LXR, *LB_LXDH, *LB_LXDZ, *LB_YWY, *LB_SGDH, *LB_SHCH, *LB_WLGS, *LB_WLDH,
        *LB_YF, *LB_HTH, *LB_FKFS, *LB_SHFS, *LB_ZT, *LB_BZ, *LB_CKCK, *LB_YSK, *LB_KYYE;
    QComboBox *dblk_khbh, *dblk_khxz, *DBLK_SELLER, *DBLK_SHCH, *DBLK_WLGS, *DBLK_FKFS, *DBLK_SHFS, *DBLK_CK;
    QPushButton *FlatButton1, *BTN_SHCH, *BTN_WLGS, *BTN_FKFS;
    QLineEdit *EDT_KHMC, *EDT_LXR, *EDT_LXDH, *EDT_LXDZ, *EDT_SGDH, *EDT_WLDH, *EDT_YF, *EDT_HTH;
    QLabel *lblState, *lblPaySum, *lblRemain;
    QPlainTextEdit *memRemarks;
    QCheckBox *chkPreview, *chkActualRows;
    /// The print button's drop-down: "选择模板打印" and "打印模板设置".
    QMenu *POPUP_PRINT;
    QAction *N1, *N2;
    /// Hidden buttons whose handlers the editor calls itself.
    QPushButton *Button2, *btnSavePrice, *btnGetPrice, *btnOptions;

    /// The header field groups the options show or hide: "YWY" (salesman), "SHCH" (vehicle),
    /// "WLGS" (logistics company), "WLDH" (tracking number), "YF" (freight), "HTH" (contract
    /// number), "FKFS" (payment mode), "SHFS" (delivery type).
    void setFieldGroupVisible(const QString &group, bool visible);
    QStringList fieldGroups() const { return m_groups.keys(); }

    /// Re-runs the list of a reference-list window ("送货车号", "快递物流", "付款方式", "送货方式").
    void refreshReferenceList(const QString &domain);

    /// Replaces the header query (the search dialog) and shows the first matching note.
    bool setHeaderQuery(const QString &sql, const QVariantList &values);

public Q_SLOTS:
    void acNewExecute() override;
    void acSaveExecute() override;
    void acFindExecute() override;
    void acplclExecute() override;
    /// After the batch window stored a batch: the header list read again, on its last note.
    void batchProcessed();
    /// The direct print: the default template, "您确定要打印吗!", a note being written is stored
    /// (and numbered) first; printed or exported pages mark it "已打印" (never a signed-back or
    /// voided one); a preview closed without printing changes nothing.
    void acPrintExecute() override;
    /// The template choice window ("选择模板打印") and the template maintenance window
    /// ("打印模板设置"), each one window of its kind, printing this editor's note.
    void N1Click();
    void N2Click();

    void FlatButton1Click();
    /// "取价格": the customer's stored price for the current line.
    void bt_getpriceClick();
    /// "开功能": shows or hides the header field groups as the system parameters say.
    void BTN_kgnClick();
    void BTN_SHCHClick();
    void BTN_WLGSClick();
    void BTN_FKFSClick();

protected:
    void FormCreate() override;
    /// Enter moves to the next field of the header (from a customer code that found its
    /// customer, straight to the lines); the line grid moves to its next cell by itself.
    bool FormKeyPress(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    /// After a save: the question whether to print the saved note `noteId` (the direct print).
    virtual void offerPrint(qint64 noteId);
    /// The direct print of the stored note `noteId`; 0 for the note shown (stored first when it
    /// is being written).
    void printNote(qint64 noteId);
    /// The window that searches its notes; the view keeps its own.
    QPointer<TfrmLookupCustomerOut> m_lookup;

private:
    void buildHeader();
    void buildGrid();
    void buildPrintMenu();
    void openTemplateWindow(const QString &className);
    void openLists();
    void chooseCustomerByCode(int index);
    void chooseCustomerByName(int index);
    void chooseProduct(int listRow, bool byName);
    void searchProduct(int row);
    /// The column Enter moves to on a line (see DataGrid::nextColumnOnEnter).
    int nextLineColumn(int row, int column) const;
    /// The cursor on the first line's code (a line is added to a note without one).
    void enterLines();
    /// The company's places of quantities, prices and amounts on the grid and its footer.
    void applyPlaces();
    /// Tells the user that no customer has the code in the box (once per code typed).
    void checkCustomerCode();
    void openReferenceWindow(const QString &className, Dataset *list, QPointer<QWidget> &ref);
    QVariantHash listRow(Dataset *list, int row) const;
    QVariantHash listRow(ResultSet *list, int row) const;

    QHash<QString, QList<QWidget *>> m_groups;
    QPointer<QWidget> m_shch, m_wlgs, m_fkfs, m_plcl;
    bool m_maximised = false;
    QString m_checkedCode;
    /// The column the option "默认光标位置" sends the cursor to after a product code, -1 when none.
    int m_cursorColumn = -1;
};

} // namespace shd
