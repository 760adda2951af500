#pragma once

#include "forms/tfrmbase.h"

#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shd {

class Dataset;

/// "企业资料管理": the one company row (names, addresses, contact data, the bill-number tag
/// 单号标识, the line limit and print settings of a note, the logo). A save is written at once,
/// without a transaction of its own, and the company record the data modules hold is read
/// again, so the next note and the next print use the new values.
class TfrmBaseCompanyInfo : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBaseCompanyInfo(QWidget *parent = nullptr);

    /// The company row: DM's QCompanyInfo when the data modules exist.
    Dataset *QCompanyInfo;

    QWidget *pnlMain;
    QLineEdit *edtCompanyName, *edtShortName, *edtEnglishName, *edtAddress, *edtEnglishAdd, *edtHomePage, *edtTel,
        *edtFax, *edtPostCode, *edtEmail, *edtXstag;
    QLineEdit *edtRows, *edtSlDot, *edtDjDot, *edtJeDot;
    QCheckBox *chkSjxs;
    QLabel *imgLogo;
    QLabel *lblHint;
    QPushButton *btnSelectLogo, *btnDeleteLogo, *btnSaveLogo;
    QPushButton *btnEdit, *btnSave, *btnCancel, *btnExit;

    bool hasLogoShown() const { return !m_image.isNull(); }

public Q_SLOTS:
    void btnEditClick();       ///< "编辑[&M]"
    void btnSaveClick();       ///< "保存[&S]"
    void btnCancelClick();     ///< "取消[&C]"
    void btnSelectLogoClick(); ///< "选择图标[&S]"
    void btnDeleteLogoClick(); ///< "删除图标[&D]"
    void btnSaveLogoClick();   ///< "图标另存[&O]"

protected:
    virtual void InitRights();
    void FormCreate() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    /// "选择图片": the file to read; empty when cancelled. Tests replace it.
    virtual QString chooseLogoFile();
    /// "保存图片": where to write the logo; empty when cancelled.
    virtual QString chooseLogoSaveFile();

    bool FCanModify = false;

private:
    void dsCompanyInfoStateChange();
    void showLogo();
    void renderLogo();
    /// Posts the row; on success the shared company records are read again.
    bool postRow();

    QImage m_image;
};

} // namespace shd
