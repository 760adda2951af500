#pragma once

#include <QString>

namespace shd {

class Database;

/// The system parameters the delivery-note work acts on, read once into plain values. A missing
/// or empty parameter row means what the program does on an untouched database (the defaults of
/// SystemParameters), so an old database behaves as before.
struct NoteOptions
{
    /// 产品单价默认 (149): where a new line's price comes from.
    enum class PriceSource { None, CustomerLast, AnyLast, ProductRecord, PriceList, CustomerLastElseZero };
    /// 业务员来源 (150), 送货单总备注 (151), 送货车号来源 (160).
    enum class LastValue { None, CustomerLast, AnyLast };
    /// 打开软件后 (157).
    enum class AfterStart { Nothing, OpenEditor, NewNote, OpenList };
    /// 送货单保存后 (158).
    enum class AfterSave { Nothing, Preview, AskPrint, PrintDirect };

    PriceSource price = PriceSource::CustomerLast;
    LastValue salesman = LastValue::None;
    LastValue remarks = LastValue::None;
    LastValue vehicle = LastValue::None;
    QString cursorCaption = QStringLiteral("数量"); ///< 默认光标位置 (156): a line column's caption
    AfterStart afterStart = AfterStart::Nothing;
    AfterSave afterSave = AfterSave::AskPrint;

    int dateAddDays = 0;    ///< 送货单日期增加 N 天 (163)
    QString defaultQty;     ///< 开单时默认数量 (165); empty when none (0 counts as none)
    int recentDays = 30;    ///< 送货单默认显示 N 天以内的单 (166)
    QString defContract, defVehicle, defSalesman, defPayMode, defLogistics, defUnit; ///< 168 … 173

    QString noteRemark;      ///< the delivery-note remark text (175)
    QString statementRemark; ///< the statement remark text (176)
    QString colourRemark;    ///< the colour-copy remark text (174)

    bool askReceiver = false;       ///< 108 签单时需要输入签收人姓名
    bool lockPrinted = false;       ///< 111 单据打印后不允许修改
    bool remarkFromProduct = false; ///< 112 the line's remark from the product's
    bool colourFromProduct = false; ///< 114 the line's colour from the product's, always
    bool hidePosted = false;        ///< 115 the editor's list leaves out audited notes
    bool hideSigned = false;        ///< 116 … signed-back notes
    bool hidePrinted = false;       ///< 117 … printed notes
    bool currentMonthOnly = false;  ///< 118 … notes of other months
    bool choosePrinter = false;     ///< 145 a printer dialog before printing
    QString fixedPrinter;           ///< 146 the printer notes go to; empty when not set
    bool noteWithoutPrices = false; ///< 147 the printed note leaves price and amount blank
    bool statementWithoutPrices = false; ///< 148 the printed statement does the same

    /// The options as stored; what cannot be read keeps its default.
    static NoteOptions read(Database &db);
};

} // namespace shd
