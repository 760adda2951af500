/*
 * Edits the single company row: line boxes, numeric print settings, a check box and a logo
 * picture, all bound to QCompanyInfo, with Edit, Save, Cancel and Exit buttons. QCompanyInfo is
 * TDM's dataset when TDM exists, otherwise a dataset of this window over tCompanyInfo. FormCreate
 * opens the dataset and moves to its first row; its stateChanged signal drives
 * dsCompanyInfoStateChange, which sets the buttons and makes the boxes read-only outside editing.
 * The logo is stored as raw bytes in fLogo; showLogo decodes them into m_image, and renderLogo
 * scales that image to the label on each change and each resize. Saving goes through postRow,
 * which posts and then reads the record again in the data modules' other copies.
 */
#include "tfrmbasecompanyinfo.h"

#include "forms/checkboxbinder.h"
#include "forms/fieldbinder.h"
#include "forms/filechooser.h"
#include "forms/formerror.h"
#include "forms/lineeditbinder.h"
#include "forms/numberbinder.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"

#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/session.h"
#include "masterdata/productpicturestore.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmBaseCompanyInfo::TfrmBaseCompanyInfo(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(u"frmBaseCompanyInfo"_s);
    setWindowTitle(u"企业资料管理"_s);
    setWindowFlags(Qt::Window);
    resize(760, 640);

    // With TDM present the window edits the data module's own dataset, so its changes are seen
    // there directly; otherwise the dataset belongs to this window.
    if (TDM *dm = TDM::instance()) {
        QCompanyInfo = dm->QCompanyInfo;
    } else {
        QCompanyInfo = new Dataset(Database::current(), this);
        QCompanyInfo->setObjectName(u"QCompanyInfo"_s);
        QCompanyInfo->setSql(u"Select * from tCompanyInfo"_s);
    }

    pnlMain = new QWidget(this);
    pnlMain->setObjectName(u"pnlMain"_s);
    auto *g = new QGridLayout(pnlMain);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    // Each entry gives a caption, the member that receives the new box, its object name and its
    // field; the loop lays them out one per row in this order.
    const struct
    {
        const char16_t *label;
        QLineEdit **edit;
        const char16_t *name;
        const char16_t *field;
    } fields[] = {
        {u"公司全称", &edtCompanyName, u"edtCompanyName", u"fCompanyName"},
        {u"公司简称", &edtShortName, u"edtShortName", u"fShortName"},
        {u"英文名称", &edtEnglishName, u"edtEnglishName", u"fEnglishName"},
        {u"中文地址", &edtAddress, u"edtAddress", u"fAddress"},
        {u"英文地址", &edtEnglishAdd, u"edtEnglishAdd", u"fEnglishAdd"},
        {u"主    页", &edtHomePage, u"edtHomePage", u"fHomePage"},
        {u"电    话", &edtTel, u"edtTel", u"fTel"},
        {u"传    真", &edtFax, u"edtFax", u"ffax"},
        {u"邮    编", &edtPostCode, u"edtPostCode", u"fPostCode"},
        {u"电子邮箱", &edtEmail, u"edtEmail", u"fEmail"},
        {u"单号标识", &edtXstag, u"edtXstag", u"fXstag"},
    };
    int row = 0;
    for (const auto &f : fields) {
        auto *e = new QLineEdit(pnlMain);
        e->setObjectName(QString::fromUtf16(f.name));
        *f.edit = e;
        auto *l = new QLabel(QString::fromUtf16(f.label), pnlMain);
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        // Each box spans grid columns 1 to 3, under the caption in column 0.
        g->addWidget(e, row, 1, 1, 3);
        new LineEditBinder(e, QCompanyInfo, QString::fromUtf16(f.field));
        ++row;
    }

    // The note's line limit and print settings, read by the delivery-note editor and printing.
    edtRows = new QLineEdit(pnlMain);
    edtRows->setObjectName(u"edtRows"_s);
    chkSjxs = new QCheckBox(u"按实际行数打印"_s, pnlMain);
    chkSjxs->setObjectName(u"chkSjxs"_s);
    edtSlDot = new QLineEdit(pnlMain);
    edtSlDot->setObjectName(u"edtSlDot"_s);
    edtDjDot = new QLineEdit(pnlMain);
    edtDjDot->setObjectName(u"edtDjDot"_s);
    edtJeDot = new QLineEdit(pnlMain);
    edtJeDot->setObjectName(u"edtJeDot"_s);
    g->addWidget(new QLabel(u"单据行数"_s, pnlMain), row, 0);
    g->addWidget(edtRows, row, 1);
    g->addWidget(chkSjxs, row, 2, 1, 2);
    ++row;
    auto *dots = new QHBoxLayout;
    for (const auto &[text, edit] : {std::pair{u"数量小数位"_s, edtSlDot}, std::pair{u"单价小数位"_s, edtDjDot},
                                     std::pair{u"金额小数位"_s, edtJeDot}}) {
        dots->addWidget(new QLabel(text, pnlMain));
        dots->addWidget(edit);
        dots->addSpacing(12);
    }
    g->addWidget(new QLabel(u"打印设置"_s, pnlMain), row, 0);
    g->addLayout(dots, row, 1, 1, 3);
    ++row;
    // The line limit and the three decimal-place counts are bound through NumberBinder, the print
    // option through CheckBoxBinder.
    new NumberBinder(edtRows, QCompanyInfo, u"frows"_s, u"0"_s);
    new CheckBoxBinder(chkSjxs, QCompanyInfo, u"fsjxs"_s);
    new NumberBinder(edtSlDot, QCompanyInfo, u"fsldot"_s, u"0"_s);
    new NumberBinder(edtDjDot, QCompanyInfo, u"fdjdot"_s, u"0"_s);
    new NumberBinder(edtJeDot, QCompanyInfo, u"fjedot"_s, u"0"_s);

    // 公司标志: the picture, its three buttons and the hint beside it.
    imgLogo = new QLabel(pnlMain);
    imgLogo->setObjectName(u"imgLogo"_s);
    imgLogo->setFrameShape(QFrame::StyledPanel);
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setMinimumSize(240, 120);
    // With an Ignored policy the label's size does not follow its pixmap, so a scaled logo cannot
    // grow the window and set off another resize.
    imgLogo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Resizes of the label reach eventFilter, which draws the logo again at the new size.
    imgLogo->installEventFilter(this);
    btnSelectLogo = plainButton(u"btnSelectLogo"_s, u"选择图标[&S]"_s, pnlMain);
    btnDeleteLogo = plainButton(u"btnDeleteLogo"_s, u"删除图标[&D]"_s, pnlMain);
    btnSaveLogo = plainButton(u"btnSaveLogo"_s, u"图标另存[&O]"_s, pnlMain);
    // Selecting and deleting a logo wait for btnEditClick to enable them.
    btnSelectLogo->setEnabled(false);
    btnDeleteLogo->setEnabled(false);
    lblHint = new QLabel(pnlMain);
    lblHint->setObjectName(u"lblHint"_s);
    lblHint->setWordWrap(true);
    lblHint->setTextFormat(Qt::RichText);
    lblHint->setText(u"操作提示:先点击下方的  <span style=\"color:blue\">[编辑]</span>按钮,然后输入公司资料,选择公"
                     "司图标,最后点击<span style=\"color:blue\">[保存]</span>按钮。"_s);
    auto *logoButtons = new QVBoxLayout;
    logoButtons->addWidget(btnSelectLogo);
    logoButtons->addWidget(btnDeleteLogo);
    logoButtons->addWidget(btnSaveLogo);
    logoButtons->addStretch(1);
    g->addWidget(new QLabel(u"公司标志"_s, pnlMain), row, 0, Qt::AlignTop);
    g->addWidget(imgLogo, row, 1, 1, 2);
    g->addLayout(logoButtons, row, 3);
    g->setRowStretch(row, 1);
    ++row;
    g->addWidget(lblHint, row, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);

    btnEdit = plainButton(u"btnEdit"_s, u"编辑[&M]"_s, this);
    btnSave = plainButton(u"btnSave"_s, u"保存[&S]"_s, this);
    btnCancel = plainButton(u"btnCancel"_s, u"取消[&C]"_s, this);
    btnExit = plainButton(u"btnExit"_s, u"退出[&E]"_s, this);
    btnSave->setEnabled(false);
    btnCancel->setEnabled(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (QPushButton *b : {btnEdit, btnSave, btnCancel, btnExit})
        bottom->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlMain, 1);
    layout->addLayout(bottom);

    // Each handler runs through runGuarded when its button is clicked; btnSelectLogoClick throws
    // FormError when a file cannot be read.
    auto guarded = [this](QPushButton *b, void (TfrmBaseCompanyInfo::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(btnEdit, &TfrmBaseCompanyInfo::btnEditClick);
    guarded(btnSave, &TfrmBaseCompanyInfo::btnSaveClick);
    guarded(btnCancel, &TfrmBaseCompanyInfo::btnCancelClick);
    guarded(btnSelectLogo, &TfrmBaseCompanyInfo::btnSelectLogoClick);
    guarded(btnDeleteLogo, &TfrmBaseCompanyInfo::btnDeleteLogoClick);
    guarded(btnSaveLogo, &TfrmBaseCompanyInfo::btnSaveLogoClick);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);

    connect(QCompanyInfo, &Dataset::stateChanged, this, [this] { dsCompanyInfoStateChange(); });
    // An empty field name stands for a change of the whole row; then, or when fLogo changes in any
    // letter case, the logo is decoded again.
    connect(QCompanyInfo, &Dataset::dataChanged, this, [this](const QString &field) {
        if (field.isEmpty() || field.compare(u"fLogo"_s, Qt::CaseInsensitive) == 0)
            showLogo();
    });
}

void TfrmBaseCompanyInfo::InitRights()
{
    // Modification is always allowed here.
    FCanModify = true;
}

void TfrmBaseCompanyInfo::FormCreate()
{
    InitRights();
    // An already active dataset is used as it is; a failed open is reported, and the first-row
    // move and the button update still run.
    if (!QCompanyInfo->isActive() && !QCompanyInfo->open())
        Prompter::error(u"操作失败！"_s + QCompanyInfo->lastError().text(), this);
    QCompanyInfo->first();
    dsCompanyInfoStateChange();
}

void TfrmBaseCompanyInfo::dsCompanyInfoStateChange()
{
    // Save and Cancel work only while the row is edited; Edit works only with the right to modify
    // and while Save is off.
    const bool editing = QCompanyInfo->isEditing();
    btnSave->setEnabled(editing);
    btnCancel->setEnabled(btnSave->isEnabled());
    btnEdit->setEnabled(FCanModify && !btnSave->isEnabled());
    // The boxes directly on the main panel take typing only while the row is edited.
    for (QObject *child : pnlMain->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || !FieldBinder::of(w))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setReadOnly(!btnSave->isEnabled());
    }
    chkSjxs->setEnabled(editing);
    showLogo();
}

void TfrmBaseCompanyInfo::showLogo()
{
    // With no open dataset or no current row the logo is taken as empty.
    const QVariant logo = QCompanyInfo->isActive() && QCompanyInfo->currentRow() >= 0
                              ? QCompanyInfo->value(u"fLogo"_s)
                              : QVariant();
    // Anything but a JPEG that decodes shows as an empty area, without a message.
    m_image = logo.isNull() ? QImage() : ProductPictureStore::toImage(logo.toByteArray());
    renderLogo();
    btnSaveLogo->setEnabled(!m_image.isNull());
}

void TfrmBaseCompanyInfo::renderLogo()
{
    if (m_image.isNull()) {
        imgLogo->clear();
        return;
    }
    // contentsRect leaves out the frame. Before the label has a usable size the pixmap is shown at
    // the image's own size.
    const QSize area = imgLogo->contentsRect().size();
    QPixmap pm = QPixmap::fromImage(m_image);
    if (area.isValid() && !area.isEmpty())
        pm = pm.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); // shown stretched
    imgLogo->setPixmap(pm);
}

bool TfrmBaseCompanyInfo::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, so the label still handles its own resize.
    if (watched == imgLogo && event->type() == QEvent::Resize)
        renderLogo();
    return TfrmBase::eventFilter(watched, event);
}

void TfrmBaseCompanyInfo::btnEditClick()
{
    // Without a current row, or when the dataset refuses to edit, the logo buttons stay off.
    if (QCompanyInfo->currentRow() < 0 || !QCompanyInfo->edit())
        return;
    btnSelectLogo->setEnabled(true);
    btnDeleteLogo->setEnabled(true);
    edtCompanyName->setFocus();
}

bool TfrmBaseCompanyInfo::postRow()
{
    // Text still pending in the bound boxes is written into the row first; when that fails the row
    // stays in edit and nothing is posted.
    if (!FieldBinder::commitAll(QCompanyInfo))
        return false;
    // A failed post is reported with the dataset's error text and leaves the row in edit.
    if (!QCompanyInfo->post()) {
        Prompter::error(u"存盘失败!"_s + QCompanyInfo->lastError().text(), this);
        return false;
    }
    // The other holders of the company record read the row again.
    Dataset *holders[] = {TdmClient::instance() ? TdmClient::instance()->QCompanyInfo : nullptr,
                          TDM::instance() ? TDM::instance()->QCompanyInfo : nullptr};
    for (Dataset *ds : holders) {
        if (!ds || ds == QCompanyInfo)
            continue;
        // An open copy is refreshed, a closed one is opened. A failure is reported but does not
        // undo the save, which still returns true.
        const bool ok = ds->isActive() ? ds->refresh() : ds->open();
        if (!ok)
            Prompter::error(u"操作失败！"_s + ds->lastError().text(), this);
    }
    return true;
}

void TfrmBaseCompanyInfo::btnSaveClick()
{
    if (!QCompanyInfo->isEditing())
        return;
    // After a failed post the logo buttons stay on, so the row can be corrected and saved again.
    if (!postRow())
        return;
    btnSelectLogo->setEnabled(false);
    btnDeleteLogo->setEnabled(false);
}

void TfrmBaseCompanyInfo::btnCancelClick()
{
    if (!Prompter::confirm(u"您确定要取消修改吗?"_s, this))
        return;
    // Cancel drops every change of the row, including a chosen or deleted logo.
    QCompanyInfo->cancel();
    btnSelectLogo->setEnabled(false);
    btnDeleteLogo->setEnabled(false);
}

void TfrmBaseCompanyInfo::btnSelectLogoClick()
{
    const QString path = chooseLogoFile();
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QByteArray bytes;
    if (!ProductPictureStore::readFile(path, &bytes))
        throw FormError(u"读取文件失败！"_s);
    // The file is read before editing starts, so a read failure leaves the dataset as it was; when
    // editing is refused the read bytes are dropped.
    if (!QCompanyInfo->isEditing() && !QCompanyInfo->edit())
        return;
    // The file's bytes, unchanged; a file that is no JPEG is stored as chosen and shows empty.
    QCompanyInfo->setValue(u"fLogo"_s, bytes);
    showLogo();
}

void TfrmBaseCompanyInfo::btnDeleteLogoClick()
{
    if (!Prompter::confirm(u"您确定要删除当前图片吗?"_s, this))
        return;
    if (!QCompanyInfo->isEditing() && !QCompanyInfo->edit())
        return;
    // A null value empties fLogo; showLogo then clears the picture and turns Save Logo off.
    QCompanyInfo->setValue(u"fLogo"_s, QVariant());
    showLogo();
}

void TfrmBaseCompanyInfo::btnSaveLogoClick()
{
    // When no picture is shown there is nothing to write.
    if (m_image.isNull())
        return;
    const QString path = chooseLogoSaveFile();
    if (path.isEmpty())
        return;
    // The file dialog does not ask before overwriting, so the question is asked here.
    if (QFileInfo::exists(path) && !Prompter::confirm(u"文件已经存在，是否覆盖？"_s, this))
        return;
    // The stored bytes are written, not the decoded image, so the saved file holds the same bytes
    // as fLogo.
    if (!ProductPictureStore::saveAs(QCompanyInfo->value(u"fLogo"_s).toByteArray(), path))
        Prompter::error(u"保存文件失败！"_s, this);
}

QString TfrmBaseCompanyInfo::chooseLogoFile()
{
    // Only .jpg and .jpeg files are offered.
    return FileChooser::openFile(this, u"选择图片"_s, u"图片文件(*.jpg *.jpeg)"_s, FileChooser::Pictures);
}

QString TfrmBaseCompanyInfo::chooseLogoSaveFile()
{
    auto dlg = FileChooser::create(this, u"保存图片"_s, u"图片文件(*.jpg)"_s, FileChooser::Pictures);
    dlg->setAcceptMode(QFileDialog::AcceptSave);
    dlg->setDefaultSuffix(u"jpg"_s);
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true); // asked in the window's own words
    // With the default suffix the proposed file is LOGO.jpg.
    dlg->selectFile(u"LOGO"_s);
    return FileChooser::run(*dlg);
}

bool TfrmBaseCompanyInfo::FormCloseQuery()
{
    // A row that is not being edited never keeps the window open.
    if (!QCompanyInfo->isEditing())
        return true;
    switch (Prompter::yesNoCancel(u"是否保存当前的修改？"_s, this)) {
    case Prompter::Cancel:
        return false;
    case Prompter::Yes:
        // A failed post leaves the row in edit, and the check below then keeps the window open.
        postRow();
        break;
    case Prompter::No:
        QCompanyInfo->cancel();
        break;
    // Any other answer closes the window without posting or cancelling.
    default:
        return true;
    }
    return !QCompanyInfo->isEditing();
}

} // namespace shd
