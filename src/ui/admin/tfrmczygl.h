#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shd {

class DataGrid;
class Dataset;

/// Operators and their function rights (操作员管理及授权), modal. The tree shows the rights of
/// the operator under the cursor and follows every move of it; "保存权限" replaces that
/// operator's rights. The password box never shows a stored password: what is typed there is
/// stored as a hash, and an empty box keeps the password of an existing operator. The boxes are
/// written by OperatorAdmin::saveOperator; a refused save shows the stored operator again, and
/// Escape undoes what is typed before it closes the window.
class Tfrmczygl : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmczygl(QWidget *parent = nullptr);

    Dataset *QUser() const { return m_users; }
    DataGrid *grid() const { return m_grid; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *passwordEdit() const { return m_password; }
    /// The tree node with this caption (the root is "功能列表"), or null.
    QTreeWidgetItem *node(const QString &caption) const;

public Q_SLOTS:
    void tbtSaveRightsClick();  ///< "保存权限"
    void BtnNewClick();         ///< "新增"
    void BtnSaveClick();        ///< "保存"
    void BtnDeleteClick();      ///< "删除"
    void BtnClearClick();       ///< "全不选"

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildTree();
    void showRights();
    void showOperator();
    /// Cancels a new row and shows the stored operator again.
    void revertToStored();
    /// Whether the boxes hold something that is not stored.
    bool hasChanges() const;

    Dataset *m_users;
    DataGrid *m_grid;
    QTreeWidget *m_tree;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_password;
    bool m_created = false;
};

} // namespace shd
