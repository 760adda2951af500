/*
 * The operator-management window: a grid of operators from tuser with an edit panel, and a tree of
 * functions whose check marks are one operator's rights. Moving in the grid or reloading it copies
 * the current row into the panel and reloads that operator's rights into the tree. The tree is
 * built and the dataset opened on the first show only; saving an operator, saving rights and
 * deleting go through OperatorAdmin, after which the dataset is refreshed. The window deletes
 * itself when closed.
 */
#include "tfrmczygl.h"

#include "admin/operatoradmin.h"
#include "data/dataset.h"
#include "forms/datagrid.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "passwordedit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// Caption of the tree's one top-level item, which holds every group.
const QString kRoot = u"功能列表"_s;
}

Tfrmczygl::Tfrmczygl(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
    , m_users(new Dataset(this))
{
    setObjectName(u"frmczygl"_s);
    setWindowTitle(u"操作员管理及授权"_s);
    // Closing destroys the window together with the dataset parented to it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_users->setSql(u"select * from tuser order by fcode"_s);

    auto *bar = new QToolBar(this);
    bar->setObjectName(u"ToolBar1"_s);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each tool shows text beside a standard icon, stays flat until hovered, and takes no focus,
    // so the grid or edit box keeps it when a tool is clicked.
    auto tool = [&](const QString &name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        return b;
    };
    auto *saveRights = tool(u"tbtSaveRights"_s, u"保存权限"_s, QStyle::SP_DialogSaveButton);
    auto *clear = tool(u"tbtClear"_s, u"全不选"_s, QStyle::SP_DialogResetButton);
    auto *closeButton = tool(u"tbtClose"_s, u"关闭"_s, QStyle::SP_DialogCloseButton);

    // Left: the operators and the panel of the one under the cursor.
    auto *left = new QWidget(this);
    m_grid = new DataGrid(left);
    m_grid->setObjectName(u"dbgUser"_s);
    m_grid->setGroupPanelVisible(false);
    m_grid->setDataset(m_users);
    m_grid->setColumns({{u"fCode"_s, u"用户编号"_s, 12}, {u"fName"_s, u"用户姓名"_s, 16}});
    m_code = new QLineEdit(left);
    m_code->setObjectName(u"EDT_CODE"_s);
    m_name = new QLineEdit(left);
    m_name->setObjectName(u"EDT_NAME"_s);
    m_password = new PasswordEdit(left);
    m_password->setObjectName(u"EDT_PWD"_s);
    m_password->setPlaceholderText(u"不修改请留空"_s);
    auto *form = new QFormLayout;
    form->addRow(u"编号:"_s, m_code);
    form->addRow(u"姓名:"_s, m_name);
    form->addRow(u"密码:"_s, m_password);
    auto *btnNew = plainButton(u"BtnNew"_s, u"新增"_s, left);
    auto *btnSave = plainButton(u"BtnSave"_s, u"保存"_s, left);
    auto *btnDelete = plainButton(u"BtnDelete"_s, u"删除"_s, left);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnDelete);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 6, 6, 6);
    leftLayout->addWidget(m_grid, 1);
    leftLayout->addLayout(form);
    leftLayout->addLayout(buttons);

    // Right: the function tree with check boxes.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"tvRights"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);

    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(m_tree);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
    resize(760, 560);

    // Moving to another row or reloading the rows refreshes both the panel and the tree.
    connect(m_users, &Dataset::afterScroll, this, [this] {
        showOperator();
        showRights();
    });
    connect(m_users, &Dataset::rowsReset, this, [this] {
        showOperator();
        showRights();
    });
    connect(saveRights, &QToolButton::clicked, this, &Tfrmczygl::tbtSaveRightsClick);
    connect(clear, &QToolButton::clicked, this, &Tfrmczygl::BtnClearClick);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
    connect(btnNew, &QPushButton::clicked, this, &Tfrmczygl::BtnNewClick);
    connect(btnSave, &QPushButton::clicked, this, &Tfrmczygl::BtnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &Tfrmczygl::BtnDeleteClick);
}

void Tfrmczygl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_created makes this run once per window; later shows keep the tree's marks and the dataset
    // as they are.
    if (m_created)
        return;
    m_created = true;
    buildTree();
    // buildTree runs before open() because showRights does nothing while the tree has no items.
    if (!m_users->isActive() && !m_users->open())
        Prompter::error(m_users->lastError().text(), this);
}

void Tfrmczygl::buildTree()
{
    OperatorAdmin admin;
    const QList<MenuFunction> groups = admin.catalogue();
    // A failed catalogue read is reported, and the tree is still built from whatever came back,
    // possibly only the root.
    if (admin.lastError().isValid())
        Prompter::error(admin.lastError().text(), this);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {kRoot});
    // Auto-tristate makes the root and each group show checked, unchecked or partly checked from
    // their children, and checking or clearing them cascades down to the children.
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);
    for (const MenuFunction &g : groups) {
        auto *group = new QTreeWidgetItem(root, {g.caption});
        group->setFlags(group->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        group->setCheckState(0, Qt::Unchecked);
        for (const MenuFunction &f : g.children) {
            auto *item = new QTreeWidgetItem(group, {f.caption});
            // Functions are plain checkable leaves; their marks are what showRights sets and what
            // the parents derive from.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(root);
}

QTreeWidgetItem *Tfrmczygl::node(const QString &caption) const
{
    // findItems searches every level for the exact caption; the first match is returned, or null
    // when none.
    const QList<QTreeWidgetItem *> found = m_tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void Tfrmczygl::showOperator()
{
    // No active dataset or no rows empties the boxes.
    const bool has = m_users->isActive() && !m_users->isEmpty();
    m_code->setText(has ? m_users->text(u"fcode"_s).trimmed() : QString());
    m_name->setText(has ? m_users->text(u"fname"_s).trimmed() : QString());
    m_password->clear(); // a stored password is never shown
}

void Tfrmczygl::showRights()
{
    // Called before buildTree has run, it does nothing.
    if (m_tree->topLevelItemCount() == 0)
        return;
    QSet<QString> rights;
    // A row being inserted has no stored rights, so the tree is cleared for it as for no row at
    // all.
    if (m_users->isActive() && !m_users->isEmpty() && m_users->state() != Dataset::Insert) {
        OperatorAdmin admin;
        rights = admin.rightsOf(m_users->text(u"fcode"_s));
        if (admin.lastError().isValid())
            Prompter::error(admin.lastError().text(), this);
    }
    // Only the functions are set: a group's mark follows its functions.
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem *group = root->child(g);
        // A group with no functions carries the right itself, matched by its own caption.
        if (group->childCount() == 0) {
            group->setCheckState(0, rights.contains(group->text(0)) ? Qt::Checked : Qt::Unchecked);
            continue;
        }
        for (int f = 0; f < group->childCount(); ++f) {
            QTreeWidgetItem *item = group->child(f);
            // Rights are matched by caption text, so a function whose caption is not in the set
            // ends unchecked.
            item->setCheckState(0, rights.contains(item->text(0)) ? Qt::Checked : Qt::Unchecked);
        }
    }
}

void Tfrmczygl::BtnClearClick()
{
    if (m_tree->topLevelItemCount() > 0)
        m_tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
}

void Tfrmczygl::tbtSaveRightsClick()
{
    // Refused for an unsaved new row too, as its fcode has not been stored yet.
    if (!m_users->isActive() || m_users->isEmpty() || m_users->state() == Dataset::Insert) {
        Prompter::inform(u"请先选择操作员!"_s, this);
        return;
    }
    QStringList functions;
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    // With no root the loop collects nothing and an empty list is saved.
    for (int g = 0; root && g < root->childCount(); ++g) {
        QTreeWidgetItem *group = root->child(g);
        // A group is saved by its own caption only when fully checked, e.g. a group with all three
        // functions checked saves four names; a partly checked group contributes only its checked
        // functions.
        if (group->checkState(0) == Qt::Checked)
            functions.append(group->text(0));
        for (int f = 0; f < group->childCount(); ++f) {
            if (group->child(f)->checkState(0) == Qt::Checked)
                functions.append(group->child(f)->text(0));
        }
    }
    QString error;
    OperatorAdmin admin;
    // saveRights reports its message through error, which is shown as it stands.
    if (!admin.saveRights(m_users->text(u"fcode"_s), functions, &error)) {
        Prompter::error(error, this);
        return;
    }
    Prompter::inform(u"保存完成!"_s, this);
}

void Tfrmczygl::BtnNewClick()
{
    if (m_users->isEditing())
        m_users->cancel();
    if (!m_users->append())
        return;
    m_code->setFocus();
}

void Tfrmczygl::BtnSaveClick()
{
    if (!m_users->isActive())
        return;
    // An empty dataset also counts as adding, so saving with no row creates an operator from the
    // boxes with fid 0.
    const bool adding = m_users->state() == Dataset::Insert || m_users->isEmpty();
    const qint64 fid = adding ? 0 : m_users->value(u"fid"_s).toLongLong();
    OperatorAdmin admin;
    QString error;
    // Zero means the save was refused; otherwise the saved operator's fid comes back. The password
    // text is passed even when empty.
    const qint64 saved = admin.saveOperator(fid, m_code->text(), m_name->text(), m_password->text(), &error);
    if (!saved) {
        // With a database error the message gets the 存盘失败 prefix; otherwise error holds a refusal
        // text, shown as information.
        if (admin.lastError().isValid())
            Prompter::error(u"存盘失败!"_s + error, this);
        else
            Prompter::inform(error, this);
        // What is stored stays on screen: a refused change is not left half-made in the boxes.
        revertToStored();
        return;
    }
    // The dataset's own pending insert or edit is dropped, since OperatorAdmin wrote the row, and
    // refresh() reloads it.
    if (m_users->isEditing())
        m_users->cancel();
    if (!m_users->refresh())
        Prompter::error(m_users->lastError().text(), this);
    // Locating the returned fid puts the cursor on the saved operator, new or edited; the explicit
    // calls then refresh panel and tree.
    m_users->locate(u"fid"_s, saved);
    showOperator();
    showRights();
}

void Tfrmczygl::revertToStored()
{
    if (m_users->isEditing())
        m_users->cancel();
    showOperator();
    showRights();
}

bool Tfrmczygl::hasChanges() const
{
    // A typed password always counts, since the password box is cleared whenever a row is shown.
    if (m_users->isEditing() || !m_password->text().isEmpty())
        return true;
    const bool has = m_users->isActive() && !m_users->isEmpty();
    // Trimmed texts are compared with the current row, or with empty when there is none, e.g. a
    // trailing space added to the name is not a change.
    return m_code->text().trimmed() != (has ? m_users->text(u"fcode"_s).trimmed() : QString())
           || m_name->text().trimmed() != (has ? m_users->text(u"fname"_s).trimmed() : QString());
}

void Tfrmczygl::keyPressEvent(QKeyEvent *event)
{
    // Escape undoes what is typed first; the next one closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && hasChanges()) {
        revertToStored();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmczygl::BtnDeleteClick()
{
    if (!m_users->isActive() || m_users->isEmpty())
        return;
    // A new row not yet saved is discarded without a question.
    if (m_users->state() == Dataset::Insert) {
        m_users->cancel();
        return;
    }
    const QString name = m_users->text(u"fname"_s).trimmed();
    if (Prompter::instance().ask(this, u"您确认要删除[ "_s + name + u" ]吗？"_s, u"提示"_s, Prompter::Question,
                                 Prompter::Ok | Prompter::Cancel, Prompter::Ok)
        != Prompter::Ok)
        return;
    // Pending edits are dropped before the delete.
    if (m_users->isEditing())
        m_users->cancel();
    QString error;
    OperatorAdmin admin;
    if (!admin.deleteOperator(m_users->value(u"fid"_s).toLongLong(), &error)) {
        Prompter::error(u"删除失败!"_s + u"\n"_s + error, this);
        return;
    }
    // The list is reloaded from tuser so the deleted operator leaves the grid.
    m_users->refresh();
}

} // namespace shd
