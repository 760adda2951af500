#pragma once

#include "forms/tfrmbaseinfobase.h"

#include "masterdata/bompartcheck.h"
#include "masterdata/productpicturestore.h"
#include "masterdata/productrules.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace shd {

class DataGrid;
class TfrmLookupProduct;
class TreeComboBox;

/// "产品基础资料": the product catalogue by the product-type tree, with each product's bill of
/// materials (cached lines written with the product) and its picture.
class TfrmBaseProduct : public TfrmBaseInfoBase
{
    Q_OBJECT
public:
    explicit TfrmBaseProduct(QWidget *parent = nullptr);
    ~TfrmBaseProduct() override;

    // Datasets besides QBaseInfo.
    Dataset *QTypeTree;
    Dataset *QProductType;
    Dataset *adoqUnits;
    Dataset *QBOM;
    ResultSet *QProducts; ///< the part picker: every product, read as its drop-down shows them

    // Actions besides the inherited ones.
    QAction *acCopy;
    QAction *acImport; ///< "导入…": products from a CSV file
    QAction *acExport; ///< "导出EXCEL": the list as shown
    QAction *acAddLine, *acCopyBom, *acDelLine, *acSaveLine, *acCancelLine;

    // Controls.
    QTreeWidget *tvType;
    QTabWidget *pgcProduct;
    QWidget *pnlBase1, *pnlBase2, *pnlBase3;
    QLineEdit *edtCode, *edtName, *edtSpec, *edtColor, *edtModel, *edtBarcode, *edtXs, *edtDcf;
    TreeComboBox *cbxType;
    QComboBox *cbxUnits;
    QPlainTextEdit *memNotes;
    QLineEdit *edtRetailPrice, *edtPrePrice, *edtWholePrice, *edtRefPrice, *edtMinNum, *edtMaxNum, *edtMinSum,
        *edtMaxSum;
    QCheckBox *chkStatus, *chkIsPackage;
    QToolBar *tbBom;
    DataGrid *grdBom;
    QLabel *imgPicture;
    QPushButton *btnSelectPicture, *btnDeletePicture, *btnSavePicture;
    DataGrid *grdList;

    /// The filter window ("检索"), created with this window.
    TfrmLookupProduct *productFilterWindow() const;
    /// The picture shown (empty when there is none or it is no JPEG).
    bool hasPictureShown() const;
    /// The bytes of the picture shown: the one chosen in this edit, else the stored one.
    QByteArray shownPictureBytes() const;

    void acNewExecute() override;
    void acSaveExecute() override;
    void acCancelExecute() override;

protected:
    void FormCreate() override;
    void dsBaseInfoStateChange() override;
    bool QBaseInfoBeforePost() override;
    void QBaseInfoAfterPost() override;

    void acCopyExecute();
    void acFilterExecute();
    void acExportExecute();
    void acAddLineExecute();
    void acCopyBomExecute();
    void acDelLineExecute();
    void acSaveLineExecute();
    void acCancelLineExecute();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void btnSelectPictureClick();
    void btnDeletePictureClick();
    void btnSavePictureClick();

    // The dialogs, replaceable in tests. An empty path means the user cancelled.
    /// "选择图片": the picture file to read.
    virtual QString choosePictureFile();
    /// "保存图片": where to write the picture; proposedName is the product's code.
    virtual QString choosePictureSaveFile(const QString &proposedName);
    /// The product search window, modal; the chosen product's fID or 0.
    virtual qint64 chooseProduct();
    /// "导出EXCEL": the file to write; empty when the user cancelled.
    virtual QString chooseExportFile();

private:
    void buildPage1(QWidget *page);
    void buildPage2(QWidget *page);
    void buildBomPage(QWidget *page);
    void buildPicturePage(QWidget *page);
    void applyTypeFilter();
    /// After a move to another product (or a new one): its lines and its picture.
    void productChanged();
    void showPicture();
    void renderPicture();
    void startNewProduct(bool copy);
    qint64 productId() const;
    QVariant currentTypeId() const;
    QString currentTypeCode() const;
    /// Reads the part columns of the BOM lines' parts not read yet.
    void loadParts();

    ProductRules m_rules;
    BomPartCheck m_bom;
    ProductPictureStore m_pics;
    QPointer<TfrmLookupProduct> m_filterWindow;
    QHash<qint64, QVariantHash> m_parts; ///< part fID → its part-list columns (lower-case names)
    QByteArray m_storedPicture;
    QImage m_image; ///< the picture shown, null when none
    QByteArray m_pendingPicture; ///< chosen in this edit, written with the product
    bool m_picturePending = false;
    bool m_ready = false;
};

} // namespace shd
