#pragma once

#include "forms/tbaseeditform.h"

class QLineEdit;
class QPlainTextEdit;

namespace shd {

class Dataset;

/// "业务员设置": adds salesmen one after another (add mode: each save posts a row and empties
/// the boxes for the next), or edits the current one (edit mode: the code cannot be changed).
/// The dialog stays open until "退出".
class Tbmszeditform : public Tbaseeditform
{
    Q_OBJECT
public:
    enum Mode { AddMode, EditMode };

    Tbmszeditform(Dataset *sellers, Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

    QLineEdit *edtCode, *edtName;
    QPlainTextEdit *memNotes;
    QToolButton *btnAddSave;  ///< "保存" in add mode (SpeedButton1)
    QToolButton *btnEditSave; ///< "保存" in edit mode

public Q_SLOTS:
    void btnAddSaveClick();
    void btnEditSaveClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Dataset *m_sellers;
    Mode m_mode;
};

} // namespace shd
