/*
 * Runs the customer price list. A search strip above the grid takes customer, code, name, spec and
 * colour, and "查询" or Enter in any box builds a CustomerPriceBook search and reopens qbj. The
 * price is the only editable column; writePrice stores it when the grid posts the row. The
 * customer box and the unfiltered list are loaded once, on the first showing. A pending price row
 * is posted before each search and before closing, so an edit is not dropped without a choice.
 */
#include "tkhbjform.h"

#include "forms/datagrid.h"
#include "forms/prompter.h"
#include "forms/resulttablemodel.h"

#include "data/database.h"
#include "data/decimal.h"
#include "data/resultset.h"
#include "delivery/customerpricebook.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tkhbjform::Tkhbjform(QWidget *parent)
    : Tbaseform(parent)
    , qbj(new ResultSet(this))
{
    setObjectName(u"khbjform"_s);
    setWindowTitle(u"客户报价表"_s);
    // Only 查询, 导出EXCEL and 关闭 are offered here.
    useReportToolbar({});

    auto *search = new QFrame(Panel1);
    search->setObjectName(u"Panel2"_s);
    search->setFrameShape(QFrame::StyledPanel);
    DBLK_KH = new QComboBox(search);
    DBLK_KH->setObjectName(u"DBLK_KH"_s);
    // The box is editable but inserts nothing. Typed text narrows the list by substring through
    // the popup completer and never adds a customer.
    DBLK_KH->setEditable(true);
    DBLK_KH->setInsertPolicy(QComboBox::NoInsert);
    DBLK_KH->setMinimumWidth(180);
    DBLK_KH->completer()->setCompletionMode(QCompleter::PopupCompletion);
    DBLK_KH->completer()->setFilterMode(Qt::MatchContains);
    const auto box = [search](const QString &name) {
        auto *e = new QLineEdit(search);
        e->setObjectName(name);
        e->setMaximumWidth(140);
        return e;
    };
    EDT_BM = box(u"EDT_BM"_s);
    EDT_PM = box(u"EDT_PM"_s);
    EDT_GG = box(u"EDT_GG"_s);
    EDT_YS = box(u"EDT_YS"_s);
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(8, 6, 8, 6);
    const std::pair<const char16_t *, QWidget *> fields[] = {
        {u"客户:", DBLK_KH}, {u"编码:", EDT_BM}, {u"品名:", EDT_PM}, {u"规格:", EDT_GG}, {u"颜色:", EDT_YS}};
    for (const auto &[caption, w] : fields) {
        row->addWidget(new QLabel(QString::fromUtf16(caption), search));
        row->addWidget(w);
        row->addSpacing(8);
    }
    row->addStretch();
    // The search strip goes first in Panel1's vertical layout, above the grid.
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, search);
    // The customer's code shows as the box's hint.
    const auto hint = [this] {
        // The item data, taken from column 0 of the customer query, becomes the hint. Text that is
        // empty or matches no item exactly clears the hint.
        const int i = DBLK_KH->findText(DBLK_KH->currentText().trimmed());
        DBLK_KH->setToolTip(DBLK_KH->currentText().trimmed().isEmpty() || i < 0 ? QString()
                                                                                 : DBLK_KH->itemData(i).toString());
    };
    connect(DBLK_KH, &QComboBox::currentTextChanged, this, hint);
    for (QLineEdit *e : {EDT_BM, EDT_PM, EDT_GG, EDT_YS})
        connect(e, &QLineEdit::returnPressed, this, [this] { ToolButton6Click(); });
    // Enter in the customer box's own line edit searches too.
    connect(DBLK_KH->lineEdit(), &QLineEdit::returnPressed, this, [this] { ToolButton6Click(); });

    qbj->setKeyField(u"id"_s);
    dxDBGrid1->setResultSet(qbj);
    GridColumn price(u"funitprice"_s, u"单价"_s, 10, u"0.00"_s);
    // Only the price can be edited; the row writer below sends each posted row through writePrice.
    price.readOnly = false;
    dxDBGrid1->setColumns({{u"fkhname"_s, u"客户名称"_s, 20},
                           {u"fcode"_s, u"编码"_s, 12},
                           {u"fname"_s, u"名称"_s, 20},
                           {u"fspec"_s, u"规格"_s, 12},
                           {u"fcolor"_s, u"颜色"_s, 8},
                           {u"funits"_s, u"单位"_s, 6},
                           price});
    dxDBGrid1->setRowWriter([this](const QVariant &key, QHash<QString, QVariant> &values) {
        return writePrice(key, values);
    });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
}

void Tkhbjform::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
    // m_shown confines the loading to the first showing. Later showings keep the customers, the
    // search and the rows.
    if (m_shown)
        return;
    m_shown = true;
    loadCustomers();
    qbj->setSql(CustomerPriceBook::quotes());
    if (!qbj->open())
        Prompter::error(u"连接数据表失败!\r\n"_s + qbj->lastError().description, this);
}

void Tkhbjform::loadCustomers()
{
    Database *db = Database::current();
    QSqlQuery q(db->connection());
    // If the customer query fails, the box keeps its previous items and no message is shown.
    if (!q.exec(CustomerPriceBook::customers()))
        return;
    // Signals are blocked while refilling, so the hint lambda does not run once per added item.
    const QSignalBlocker block(DBLK_KH);
    DBLK_KH->clear();
    while (q.next())
        DBLK_KH->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
    // No customer is preselected: index -1 and an empty edit text leave the box blank after each
    // refill.
    DBLK_KH->setCurrentIndex(-1);
    DBLK_KH->setEditText(QString());
}

void Tkhbjform::ToolButton6Click()
{
    // A pending price edit is posted first. If that fails, the search is abandoned, so reopening
    // qbj cannot discard the edit.
    if (!dxDBGrid1->postPendingRow())
        return;
    CustomerPriceBook::Search s;
    s.customerName = DBLK_KH->currentText();
    s.code = EDT_BM->text();
    s.name = EDT_PM->text();
    s.spec = EDT_GG->text();
    s.colour = EDT_YS->text();
    QVariantList values;
    // search returns the statement and fills values with its bound parameters, which go to qbj
    // together.
    const QString sql = CustomerPriceBook::search(s, &values);
    qbj->setSql(sql, values);
    if (!qbj->open())
        Prompter::error(u"操作失败！\r\n"_s + qbj->lastError().description, this);
}

bool Tkhbjform::writePrice(const QVariant &key, QHash<QString, QVariant> &values)
{
    // An empty cell stores a null price. Any other text goes through dec::fromText. A parse
    // failure, an overflow or more than 16 integer digits shows a message and returns false to the
    // row writer, and nothing is written.
    const QString text = values.value(u"funitprice"_s).toString().trimmed();
    QVariant price;
    if (!text.isEmpty()) {
        const std::optional<dec::Exact> n = dec::fromText(text, 2);
        if (!n || n->overflow || n->integerDigits > 16) {
            Prompter::error(u"单价不是有效的数值: "_s + text, this);
            return false;
        }
        // The parsed value is stored as a double.
        price = n->toDouble();
    }
    DbError error;
    // The key is the row's id, the key field set on qbj, taken as a 64-bit number.
    if (!CustomerPriceBook(*Database::current()).setPrice(key.toLongLong(), price, &error)) {
        Prompter::error(u"存盘失败!"_s + error.text(), this);
        return false;
    }
    values.insert(u"funitprice"_s, price); // shown as stored
    return true;
}

void Tkhbjform::closeEvent(QCloseEvent *event)
{
    // If the pending row cannot be posted, the user chooses. Either the close is ignored and the
    // window stays, or the edit is discarded and the close goes on.
    if (!dxDBGrid1->postPendingRow()) {
        if (!Prompter::confirm(u"单价未能保存，确定放弃修改并关闭吗?"_s, this)) {
            event->ignore();
            return;
        }
        dxDBGrid1->resultModel()->discardPendingRow();
    }
    Tbaseform::closeEvent(event);
}

} // namespace shd
