#pragma once

#include "forms/tfrmdailogbase.h"

#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace shd {

class Dataset;
class TfrmInfoBase;
class TreeComboBox;

/// The "检索" dialog of a master-data window: a tree picker (types, regions), code and name.
/// Owned by its window, shown beside it, hidden (not freed) on closing. "确定[&O]" is disabled
/// while the window's list is being edited: re-opening it would drop the edit.
class TreeLookupDialog : public TfrmDailogBase
{
    Q_OBJECT
public:
    QGroupBox *grpConditions;
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QPushButton *btnClear;
    QPushButton *btnOk;
    QPushButton *btnCancel;

    /// Re-opens the window's list with the conditions.
    virtual void btnOkClick() = 0;
    void btnClearClick();

protected:
    /// The tree list: its dataset's and picker's object names, statement and caption.
    struct Tree
    {
        QString datasetName;
        QString sql;
        QString comboName;
        QString caption;
    };
    /// window: the master-data window whose list "确定[&O]" shows anew (showList).
    TreeLookupDialog(TfrmInfoBase *window, const Tree &tree);

    Dataset *treeList() const { return m_tree; }
    TreeComboBox *treeCombo() const { return m_combo; }
    /// The window's record being edited (none: "确定[&O]" does nothing).
    Dataset *list() const { return m_list; }
    TfrmInfoBase *listWindow() const { return m_window; }

    void FormCreate() override;
    void FormClose(CloseAction &action) override;

private:
    Dataset *m_tree;
    TreeComboBox *m_combo;
    QPointer<Dataset> m_list;
    QPointer<TfrmInfoBase> m_window;
};

} // namespace shd
