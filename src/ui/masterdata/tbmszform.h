#pragma once

#include "forms/tbaseform.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shd {

class Dataset;
class Tbmszeditform;

/// "业务员资料": lists and searches the salesmen on the shared Qdepartment, and adds, edits and
/// deletes them through "业务员设置". A search changes what Qdepartment holds for every window
/// that shares it, until it is reopened with another statement.
class Tbmszform : public Tbaseform
{
    Q_OBJECT
public:
    explicit Tbmszform(QWidget *parent = nullptr);

    Dataset *Qdepartment;
    QFrame *pnlSearch;
    QLineEdit *edtCode, *edtName;
    QPushButton *btnSearch;
    /// The last dialog created by 增加 or 修改信息.
    QPointer<Tbmszeditform> editForm;

public Q_SLOTS:
    void ToolButton1Click(); ///< 增加
    void ToolButton2Click(); ///< 修改信息 (also a double click on the grid)
    void ToolButton3Click(); ///< 删除信息
    void btnSearchClick();   ///< 查询

protected:
    void showEvent(QShowEvent *event) override;
    /// Shows the dialog modally; tests replace it.
    virtual void execEditForm(Tbmszeditform *form);

private:
    bool ensureOpen();

    bool m_placed = false;
};

} // namespace shd
