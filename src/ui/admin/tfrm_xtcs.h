#pragma once

#include "forms/tfrmbase.h"

#include "admin/systemparameters.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace shd {

/// "系统参数设置": the options of the delivery-note work on six pages — check boxes, choice
/// lists, input fields, the printer and three remark texts — stored as the rows of the
/// "系统参数" domain. "确定" replaces the whole domain; the window stays open.
class Tfrm_XTCS : public TfrmBase
{
    Q_OBJECT
public:
    explicit Tfrm_XTCS(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QPushButton *btnOK, *btnClose;
    QComboBox *cbxPrinter;
    /// The check box of each code, and the choice list or input field of each label id.
    QHash<int, QCheckBox *> checkBoxes;
    QHash<int, QComboBox *> choiceLists;
    QHash<int, QLineEdit *> inputFields;
    QHash<int, QPlainTextEdit *> remarks; ///< by SystemParameters::LabelKind

    /// What the controls show now.
    SystemParameters::Values values() const;

public Q_SLOTS:
    void btnOKClick();

protected:
    void FormCreate() override;
    /// The printers offered (installed printers, the default one first chosen); tests replace it.
    virtual QStringList installedPrinters(QString *defaultPrinter) const;

private:
    void showValues(const SystemParameters::Values &v);
};

} // namespace shd
