#include "tfrmlookupproduct.h"

#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "masterdata/productquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupProduct::TfrmLookupProduct(QWidget *owner, Dataset *products)
    : TfrmDailogBase(owner)
    , m_products(products)
{
    setObjectName(u"frmLookupProduct"_s);
    setWindowTitle(u"检索"_s);
    // Shown beside the product window, which stays usable.
    setWindowModality(Qt::NonModal);

    QProductType = new Dataset(this);
    QProductType->setObjectName(u"QProductType"_s);
    QProductType->setSql(ProductQuery::typePickerSql());

    grpConditions = new QGroupBox(u"检索条件"_s, this);
    auto *g = new QGridLayout(grpConditions);
    cbxType = new TreeComboBox(grpConditions);
    cbxType->setObjectName(u"cbxType"_s);
    cbxType->setList(QProductType, u"fID"_s, u"fParentID"_s, u"fName"_s);
    edtCode = new QLineEdit(grpConditions);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(grpConditions);
    edtName->setObjectName(u"edtName"_s);
    g->addWidget(new QLabel(u"类　　别："_s, grpConditions), 0, 0);
    g->addWidget(cbxType, 0, 1);
    g->addWidget(new QLabel(u"代　　码："_s, grpConditions), 1, 0);
    g->addWidget(edtCode, 1, 1);
    g->addWidget(new QLabel(u"名　　称："_s, grpConditions), 2, 0);
    g->addWidget(edtName, 2, 1);
    g->setColumnStretch(1, 1);

    btnClear = plainButton(u"btnClear"_s, u"清除[&C]"_s, this);
    btnOk = plainButton(u"btnOk"_s, u"确定[&O]"_s, this);
    btnCancel = plainButton(u"btnCancel"_s, u"取消"_s, this);
    setCancelButton(btnCancel);
    connect(btnClear, &QPushButton::clicked, this, [this] { runGuarded([this] { btnClearClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpConditions);
    layout->addLayout(buttons);
    resize(367, 190);

    // Re-opening the list would drop a product being edited there.
    if (products) {
        connect(products, &Dataset::stateChanged, this,
                [this] { btnOk->setEnabled(!(m_products && m_products->isEditing())); });
    }
}

void TfrmLookupProduct::FormCreate()
{
    if (!QProductType->isActive() && !QProductType->open())
        Prompter::error(u"操作失败！"_s + QProductType->lastError().text(), this);
}

void TfrmLookupProduct::FormClose(CloseAction &action)
{
    action = caHide;
}

void TfrmLookupProduct::btnClearClick()
{
    cbxType->clearChoice();
    edtCode->clear();
    edtName->clear();
}

void TfrmLookupProduct::btnOkClick()
{
    if (!m_products || m_products->isEditing())
        return;
    const QString typeCode = cbxType->isBlank() ? QString() : cbxType->currentValue(u"fCode"_s).toString().trimmed();
    m_products->close();
    ProductQuery::lookupFilter(typeCode, edtCode->text(), edtName->text()).applyTo(*m_products);
    if (!m_products->open())
        throw FormError(u"操作失败！"_s + m_products->lastError().text());
    close();
}

} // namespace shd
