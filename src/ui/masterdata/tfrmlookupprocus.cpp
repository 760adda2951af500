#include "tfrmlookupprocus.h"

#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"
#include "masterdata/customerquery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TfrmLookupProCus::TfrmLookupProCus(QWidget *owner, Dataset *customers)
    : TfrmDailogBase(owner)
    , m_customers(customers)
{
    setObjectName(u"frmLookupProCus"_s);
    setWindowTitle(u"检索"_s);
    setWindowModality(Qt::NonModal);

    QArea = new Dataset(this);
    QArea->setObjectName(u"QArea"_s);
    QArea->setSql(CustomerQuery::areaPickerSql());

    grpConditions = new QGroupBox(u"检索条件"_s, this);
    auto *g = new QGridLayout(grpConditions);
    cbxArea = new TreeComboBox(grpConditions);
    cbxArea->setObjectName(u"cbxArea"_s);
    cbxArea->setList(QArea, u"fID"_s, u"fParentID"_s, u"fName"_s);
    edtCode = new QLineEdit(grpConditions);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(grpConditions);
    edtName->setObjectName(u"edtName"_s);
    g->addWidget(new QLabel(u"地　　区："_s, grpConditions), 0, 0);
    g->addWidget(cbxArea, 0, 1);
    g->addWidget(new QLabel(u"代　　码："_s, grpConditions), 1, 0);
    g->addWidget(edtCode, 1, 1);
    g->addWidget(new QLabel(u"名　　称："_s, grpConditions), 2, 0);
    g->addWidget(edtName, 2, 1);
    g->setColumnStretch(1, 1);
    connect(cbxArea, &TreeComboBox::nodeChosen, this, [this](const QVariant &key) { m_lastRegion = key; });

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

    // Re-opening the list would drop a customer being edited there.
    if (customers) {
        connect(customers, &Dataset::stateChanged, this,
                [this] { btnOk->setEnabled(!(m_customers && m_customers->isEditing())); });
    }
}

void TfrmLookupProCus::FormCreate()
{
    if (!QArea->isActive() && !QArea->open())
        Prompter::error(u"操作失败！"_s + QArea->lastError().text(), this);
}

void TfrmLookupProCus::FormClose(CloseAction &action)
{
    action = caHide;
}

void TfrmLookupProCus::btnClearClick()
{
    cbxArea->clearChoice();
    edtCode->clear();
    edtName->clear();
}

QString TfrmLookupProCus::regionCode() const
{
    if (!QArea->isActive())
        return {};
    for (int r = 0; r < QArea->recordCount(); ++r) {
        if (!m_lastRegion.isNull() && QArea->value(r, u"fID"_s) == m_lastRegion)
            return QArea->value(r, u"fCode"_s).toString().trimmed();
    }
    return QArea->isEmpty() ? QString() : QArea->value(0, u"fCode"_s).toString().trimmed();
}

void TfrmLookupProCus::btnOkClick()
{
    ensureCreated();
    if (!m_customers || m_customers->isEditing())
        return;
    m_customers->close();
    CustomerQuery::lookupFilter(regionCode(), edtCode->text(), edtName->text()).applyTo(*m_customers);
    if (!m_customers->open())
        throw FormError(u"操作失败！"_s + m_customers->lastError().text());
    close();
}

} // namespace shd
