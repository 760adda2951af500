/*
 * Builds the system-parameter window from the tables SystemParameters provides, and moves values
 * between those controls and the stored parameters. The constructor makes the six tab pages and
 * registers each control in one of four hashes, keyed by code, label id or remark kind. FormCreate
 * fills the printer list, loads stored values over the defaults and shows them; values() reads
 * every hash back into a SystemParameters::Values, and btnOKClick saves that, throwing FormError
 * when the save fails.
 */
#include "tfrm_xtcs.h"

#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"

#include "data/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
/// The check boxes of the codes from..to in a group, in two columns.
QGroupBox *checkGroup(const QString &title, int from, int to, QHash<int, QCheckBox *> &boxes, QWidget *parent,
                      int columns = 2)
{
    auto *g = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(g);
    int i = 0;
    // Only codes from..to inclusive are taken, in the order checkBoxes() lists them; box i goes to
    // row i/columns, column i%columns, e.g. with two columns the fifth box (i = 4) lands at row 2,
    // column 0.
    for (const SystemParameters::CheckBox &b : SystemParameters::checkBoxes()) {
        if (b.code < from || b.code > to)
            continue;
        auto *c = new QCheckBox(b.caption, g);
        c->setObjectName(u"CheckBox%1"_s.arg(b.code));
        // Codes marked unused still get a box and a hash entry; only the tooltip differs.
        if (SystemParameters::unused(b.code))
            c->setToolTip(u"本版本未使用"_s);
        // The box is registered in the caller's hash by code; showValues and values() reach it
        // only through that hash.
        boxes.insert(b.code, c);
        grid->addWidget(c, i / columns, i % columns);
        ++i;
    }
    return g;
}
} // namespace

Tfrm_XTCS::Tfrm_XTCS(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(u"frm_XTCS"_s);
    setWindowTitle(u"系统参数设置"_s);
    setWindowFlag(Qt::Window);
    resize(760, 520);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    // Each call appends a tab and returns its vertical layout, so the tabs appear in the order of
    // the blocks below.
    const auto page = [this](const QString &title) {
        auto *w = new QWidget(PageControl1);
        auto *l = new QVBoxLayout(w);
        PageControl1->addTab(w, title);
        return l;
    };
    const auto labelOf = [](const SystemParameters::Label &l, QWidget *parent) {
        auto *lbl = new QLabel(l.caption, parent);
        lbl->setObjectName(u"Label%1"_s.arg(l.id));
        return lbl;
    };

    // 参数设置一: check boxes 100–114 and the twelve choice lists.
    {
        QVBoxLayout *l = page(u"参数设置一"_s);
        auto *g = checkGroup(u"参数设置一"_s, 100, 114, checkBoxes, this);
        // checkGroup installs a QGridLayout on every group it makes, so the cast holds; the choice
        // lists continue on the rows after the check boxes.
        auto *grid = static_cast<QGridLayout *>(g->layout());
        // Taken after the boxes: if they fill rows 0–7, row is 8 and choice list i goes to row 8 +
        // i/2, column i%2.
        int row = grid->rowCount();
        int i = 0;
        for (const SystemParameters::Label &lb : SystemParameters::labels()) {
            if (lb.kind != SystemParameters::Choice)
                continue;
            auto *cbx = new QComboBox(g);
            cbx->setObjectName(u"ComboBox%1"_s.arg(lb.id));
            cbx->setEditable(true); // free text as well as the entries
            cbx->addItems(lb.choices);
            // Index -1 leaves the list blank until showValues puts in the stored text with
            // setEditText.
            cbx->setCurrentIndex(-1);
            choiceLists.insert(lb.id, cbx);
            auto *pair = new QHBoxLayout;
            pair->addWidget(labelOf(lb, g));
            pair->addWidget(cbx, 1);
            grid->addLayout(pair, row + i / 2, i % 2);
            ++i;
        }
        l->addWidget(g);
        l->addStretch();
    }
    // 参数设置二: the input fields with their unit words, 115–118, and the search group 119–126.
    {
        QVBoxLayout *l = page(u"参数设置二"_s);
        auto *g = checkGroup(u"参数设置二"_s, 115, 118, checkBoxes, this);
        auto *grid = static_cast<QGridLayout *>(g->layout());
        const int first = grid->rowCount();
        int i = 0;
        QHBoxLayout *last = nullptr;
        for (const SystemParameters::Label &lb : SystemParameters::labels()) {
            // A UnitWord label joins the row of the input field made just before it in labels()
            // order; one that comes before any input field is skipped.
            if (lb.kind == SystemParameters::UnitWord && last) {
                last->addWidget(labelOf(lb, g));
                continue;
            }
            if (lb.kind != SystemParameters::Input)
                continue;
            auto *edt = new QLineEdit(g);
            edt->setObjectName(u"Edit%1"_s.arg(lb.id));
            inputFields.insert(lb.id, edt);
            last = new QHBoxLayout;
            last->addWidget(labelOf(lb, g));
            last->addWidget(edt, 1);
            grid->addLayout(last, first + i / 2, i % 2);
            ++i;
        }
        l->addWidget(g);
        l->addWidget(checkGroup(u"检索功能( 如开单时,在输入客户编号时自动下拉所有客户)"_s, 119, 126, checkBoxes, this));
        l->addStretch();
    }
    {
        QVBoxLayout *l = page(u"字段显示"_s);
        l->addWidget(checkGroup(u"开单界面字段显示"_s, 127, 134, checkBoxes, this));
        l->addStretch();
    }
    {
        QVBoxLayout *l = page(u"系统记忆(软件运行模式设置)"_s);
        l->addWidget(checkGroup(u"系统记忆"_s, 135, 144, checkBoxes, this, 1));
        l->addStretch();
    }
    {
        QVBoxLayout *l = page(u"单据格式及打印"_s);
        // The printer group has one column, so when both codes are listed they sit at rows 0 and 1
        // and the printer list goes to row 2 beneath them.
        auto *printers = checkGroup(u"打印机选择"_s, 145, 146, checkBoxes, this, 1);
        cbxPrinter = new QComboBox(printers);
        cbxPrinter->setObjectName(u"cbxPrinter"_s);
        static_cast<QGridLayout *>(printers->layout())->addWidget(cbxPrinter, 2, 0);
        l->addWidget(printers);
        l->addWidget(checkGroup(u"单据格式"_s, 147, 148, checkBoxes, this, 1));
        l->addStretch();
    }
    {
        QVBoxLayout *l = page(u"送货单备注及颜色标识"_s);
        // Each remark kind gets its own group, added in this array's order.
        const std::pair<SystemParameters::LabelKind, const char16_t *> groups[] = {
            {SystemParameters::RemarkNote, u"送货单备注(仅适用部份带备注的送货单格式)"},
            {SystemParameters::RemarkStatement, u"对帐单备注"},
            {SystemParameters::RemarkColour, u"送货单颜色联标识(仅适用于部分带颜色联标识的送货单)"}};
        for (const auto &[kind, title] : groups) {
            auto *g = new QGroupBox(QString::fromUtf16(title), this);
            auto *gl = new QGridLayout(g);
            for (const SystemParameters::Label &lb : SystemParameters::labels()) {
                if (lb.kind != kind)
                    continue;
                auto *memo = new QPlainTextEdit(g);
                memo->setObjectName(u"Memo%1"_s.arg(lb.id));
                memo->setMaximumHeight(60);
                // Keyed by kind, so values() and showValues hold one remark text per kind.
                remarks.insert(kind, memo);
                auto *sample = new QLineEdit(lb.sample, g);
                // The sample text is read-only and shown beside the label's caption.
                sample->setReadOnly(true);
                gl->addWidget(labelOf(lb, g), 0, 0);
                gl->addWidget(sample, 0, 1);
                gl->addWidget(memo, 1, 0, 1, 2);
            }
            l->addWidget(g);
        }
        l->addStretch();
    }

    btnOK = plainButton(u"btnOK"_s, u"确定"_s, this);
    btnClose = plainButton(u"btnClose"_s, u"关闭"_s, this);
    setCancelButton(btnClose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // The click goes through runGuarded, so the FormError that btnOKClick throws on a failed save
    // is raised inside it.
    connect(btnOK, &QPushButton::clicked, this, [this] { runGuarded([this] { btnOKClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

QStringList Tfrm_XTCS::installedPrinters(QString *defaultPrinter) const
{
    *defaultPrinter = QPrinterInfo::defaultPrinterName();
    return QPrinterInfo::availablePrinterNames();
}

void Tfrm_XTCS::FormCreate()
{
    QString defaultPrinter;
    cbxPrinter->clear();
    cbxPrinter->addItems(installedPrinters(&defaultPrinter));
    // findText gives -1 when there is no default printer or it is not listed, leaving nothing
    // selected.
    cbxPrinter->setCurrentIndex(cbxPrinter->findText(defaultPrinter));
    // The defaults, with the default printer as the printer value, are what load() receives to
    // fill in.
    SystemParameters::Values v = SystemParameters::defaults();
    v.printer = cbxPrinter->currentText();
    DbError error;
    if (!SystemParameters(*Database::current()).load(&v, &error))
        Prompter::error(u"连接数据表失败!"_s + error.text(), this);
    showValues(v);
}

void Tfrm_XTCS::showValues(const SystemParameters::Values &v)
{
    // A code absent from v.checked gets the container's default value.
    for (auto it = checkBoxes.constBegin(); it != checkBoxes.constEnd(); ++it)
        it.value()->setChecked(v.checked.value(it.key()));
    // The stored printer is applied only when code 146 is checked; otherwise the list keeps the
    // default printer chosen in FormCreate.
    if (v.checked.value(146)) {
        // A stored printer that is not installed here is shown all the same.
        const int i = cbxPrinter->findText(v.printer);
        // A stored printer missing from this machine is appended so the findText below finds it;
        // an empty stored printer gives index -1 and clears the selection.
        if (i < 0 && !v.printer.isEmpty())
            cbxPrinter->addItem(v.printer);
        cbxPrinter->setCurrentIndex(cbxPrinter->findText(v.printer));
    }
    for (auto it = choiceLists.constBegin(); it != choiceLists.constEnd(); ++it)
        it.value()->setEditText(v.texts.value(it.key()));
    for (auto it = inputFields.constBegin(); it != inputFields.constEnd(); ++it)
        it.value()->setText(v.texts.value(it.key()));
    for (auto it = remarks.constBegin(); it != remarks.constEnd(); ++it)
        it.value()->setPlainText(v.remarks.value(it.key()));
}

SystemParameters::Values Tfrm_XTCS::values() const
{
    SystemParameters::Values v;
    // Every registered control is read back, so the result has an entry for each code and label id
    // that has a control.
    for (auto it = checkBoxes.constBegin(); it != checkBoxes.constEnd(); ++it)
        v.checked.insert(it.key(), it.value()->isChecked());
    v.printer = cbxPrinter->currentText();
    for (auto it = choiceLists.constBegin(); it != choiceLists.constEnd(); ++it)
        v.texts.insert(it.key(), it.value()->currentText());
    for (auto it = inputFields.constBegin(); it != inputFields.constEnd(); ++it)
        v.texts.insert(it.key(), it.value()->text());
    for (auto it = remarks.constBegin(); it != remarks.constEnd(); ++it)
        v.remarks.insert(it.key(), it.value()->toPlainText());
    return v;
}

void Tfrm_XTCS::btnOKClick()
{
    DbError error;
    // A failed save throws, so the success message is shown only after save() returned true.
    if (!SystemParameters(*Database::current()).save(values(), &error))
        throw FormError(u"存盘失败!"_s + error.text());
    Prompter::inform(u"保存完成!"_s, this);
}

} // namespace shd
