/*
 * Builds the shared "检索" dialog of master-data windows. A tree dataset feeds the picker, code and
 * name boxes follow, and each subclass supplies "确定[&O]". The dialog is non-modal. It watches the
 * owning window's QBaseInfo and keeps "确定[&O]" enabled only while that list is not editing.
 * Closing only hides it, so the conditions are still there at the next showing.
 */
#include "treelookupdialog.h"

#include "forms/tfrminfobase.h"

#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/treecombobox.h"

#include "data/dataset.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TreeLookupDialog::TreeLookupDialog(TfrmInfoBase *window, const Tree &tree)
    : TfrmDailogBase(window)
    , m_list(window ? window->QBaseInfo : nullptr)
    , m_window(window)
{
    Dataset *list = m_list;
    setWindowTitle(u"检索"_s);
    setWindowModality(Qt::NonModal);

    m_tree = new Dataset(this);
    m_tree->setObjectName(tree.datasetName);
    m_tree->setSql(tree.sql);

    grpConditions = new QGroupBox(u"检索条件"_s, this);
    auto *g = new QGridLayout(grpConditions);
    m_combo = new TreeComboBox(grpConditions);
    m_combo->setObjectName(tree.comboName);
    m_combo->setList(m_tree, u"fID"_s, u"fParentID"_s, u"fName"_s);
    edtCode = new QLineEdit(grpConditions);
    edtCode->setObjectName(u"edtCode"_s);
    edtName = new QLineEdit(grpConditions);
    edtName->setObjectName(u"edtName"_s);
    g->addWidget(new QLabel(tree.caption, grpConditions), 0, 0);
    g->addWidget(m_combo, 0, 1);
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
    // Cancel closes directly; FormClose turns that close into a hide.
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

    if (list) {
        // Every state change of the list re-evaluates the button. The lambda reads m_list through
        // the QPointer, so a destroyed list enables the button.
        connect(list, &Dataset::stateChanged, this, [this] { btnOk->setEnabled(!(m_list && m_list->isEditing())); });
    }
}

void TreeLookupDialog::FormCreate()
{
    // The tree list is opened only once, however often FormCreate runs; a failure is only
    // reported.
    if (!m_tree->isActive() && !m_tree->open())
        Prompter::error(u"操作失败！"_s + m_tree->lastError().text(), this);
}

void TreeLookupDialog::FormClose(CloseAction &action)
{
    // caHide keeps the dialog and its conditions alive for the next "检索".
    action = caHide;
}

void TreeLookupDialog::btnClearClick()
{
    // Clearing touches only the conditions; the window's list keeps what it shows until the next
    // "确定[&O]".
    m_combo->clearChoice();
    edtCode->clear();
    edtName->clear();
}

} // namespace shd
