/*
 * Describes the system-parameter window as two fixed tables, each built once on first use: 49
 * check boxes with codes 100 to 148 and 29 labels with ids 149 to 177. These map to trefcode rows
 * of one domain. defaults fills a Values from the tables. load matches stored rows to them by
 * trimmed caption and overlays what it finds. save deletes the domain and writes all 78 rows again
 * in one transaction, also copying the line limit to tCompanyInfo. The static option, unused and
 * showsField read single options without a SystemParameters object.
 */
#include "systemparameters.h"

#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

const QString SystemParameters::kDomain = u"系统参数"_s;

const QList<SystemParameters::CheckBox> &SystemParameters::checkBoxes()
{
    static const QList<CheckBox> boxes = [] {
        const char16_t *captions[] = {
            u"开单时允许手工输入单价", u"开单时允许手工修改送货单金额 ", u"开单时允许手工修改送货单重量",
            u"开单时允许手工输入单位", u"开单时允许不输入单价", u"开单时允许不输入数量", u"开单时允许不输入产品名称",
            u"开单时自动更新客户资料", u"签单时需要输入签收人姓名", u"允许批量删除送货单(慎用)!",
            u"仅按产品编号与名称识别产品", u"单据打印后不允许修改", u"送货单中备注读取产品基础资料中的备注",
            u"送货单中单重读取产品基础资料中的单重", u"送货单中颜色读取产品基础资料中的颜色 ",
            u"默认列表中不显示已过帐单据", u"默认列表中不显示已回签单据", u"默认列表中不显示已打印单据",
            u"默认列表中仅显示当月单据", u"启用客户编号检索功能", u"启用产品编号检索功能", u"启用颜色检索功能",
            u"启用备注六检索功能", u"启用客户名称检索功能", u"启用产品名称检索功能", u"启用规格检索功能",
            u"启用单位检索功能", u"显示合同号码", u"显示物流公司", u"显示付款方式", u"显示送货车号", u"显示送货方式",
            u"显示物流单号", u"显示运费", u"显示业务员", u"启动记忆送货车号功能(开单时自动保存新的送货车号)",
            u"启动记忆业务员功能(开单时自动保存新的业务员)", u"启动记忆产品功能(开单时自动保存新的产品)",
            u"启动记忆客户功能(开单时自动保存新的客户)", u"启动记忆颜色功能(开单时自动保存新的颜色)",
            u"启动记忆付款方式功能(开单时自动保存新的付款方式)", u"启动记忆前单位功能(开单时自动保存新的单位)",
            u"启动记忆备注六功能(开单时自动保存新的备注六)", u"使用客户名称自动匹配功能", u"使用产品名称自动匹配功能",
            u"打印单据时弹出打印机选择窗口", u"打印单据时自动指定打印机", u"送货单不显示单价与金额",
            u"对帐单不显示单价与金额"};
        QList<CheckBox> list;
        // Codes follow caption order from 100: the 28th box (显示合同号码) gets 127 and the 47th
        // (打印单据时自动指定打印机) gets 146. Inserting or moving a caption shifts every later code, and
        // defaults, unused, option and the editor's 127 to 134 all depend on these codes.
        int code = 100;
        for (const char16_t *c : captions)
            list.append({code++, QString::fromUtf16(c)});
        return list;
    }();
    return boxes;
}

const QList<SystemParameters::Label> &SystemParameters::labels()
{
    static const QList<Label> all = [] {
        const auto words = [](std::initializer_list<const char16_t *> l) {
            QStringList out;
            for (const char16_t *w : l)
                out << QString::fromUtf16(w);
            return out;
        };
        QList<Label> l;
        // A choice list's default is the entry that describes what the program does without it.
        const auto choice = [&l](const QString &caption, const QStringList &choices, int byDefault) {
            // Each id is 149 plus the number of labels already appended, so order alone sets ids.
            // The twelve choice lists take 149 to 160, and 送货单只可输入 lands on 161, kLineLimit.
            // choices.value gives empty text when byDefault is past the end of the list.
            l.append({int(149 + l.size()), caption, Choice, choices, choices.value(byDefault), QString()});
        };
        const auto input = [&l](const QString &caption, const QString &def) {
            l.append({int(149 + l.size()), caption, Input, {}, def, QString()});
        };
        const auto word = [&l](const QString &caption) {
            l.append({int(149 + l.size()), caption, UnitWord, {}, QString(), QString()});
        };
        // Default index 1 selects this list's second entry; the cursor list below defaults to
        // index 4, 数量.
        choice(u"产品单价默认"_s, words({u"不跳出单价", u"自动跳出客户上次单价", u"自动跳出上次单价(不分客户)",
                                       u"从基础资料中提取", u"从客户价格表中提取", u"自动跳出客户上次单价,无记录为零"}),
               1);
        choice(u"业务员来源"_s, words({u"不跳出业务员", u"自动跳出客户上次业务员", u"自动跳出上次业务员(不分客户)"}), 0);
        choice(u"送货单总备注"_s, words({u"不跳出备注", u"自动跳出客户上次备注", u"自动跳出上次备注(不分客户)"}), 0);
        choice(u"数量计算方式"_s, words({u"不进行自动计算", u"重量÷单重", u"重量*单重+数量二"}), 0);
        choice(u"重量计算方式"_s,
               words({u"不进行自动计算", u"根椐规格计算", u"单重×数量", u"规格×数量", u"规格×数量×单重"}), 0);
        choice(u"金额计算方式"_s,
               words({u"不进行自动计算", u"数量×单价×折扣", u"重量×单价×折扣", u"数量×重量×单价×折扣", u"数量×单价+折扣",
                      u"数量×单价-折扣", u"重量×单价+折扣", u"重量×单价-折扣", u"数量×重量×单价+折扣",
                      u"数量×重量×单价-折扣"}),
               0);
        choice(u"利润计算提取"_s, words({u"从基础资料中提取成本价", u"从开单中提取成本价"}), 0);
        choice(u"默认光标位置"_s,
               words({u"产品名称", u"规格", u"颜色", u"单位", u"数量", u"单价", u"金额", u"折扣", u"备注", u"重量", u"订单号",
                      u"备注一", u"备注二", u"备注三", u"备注四", u"备注五", u"备注六", u"备注七"}),
               4);
        choice(u"打开软件后"_s,
               words({u"无操作", u"自动打开送货单界面", u"自动新增送货单", u"自动打开送货单列表界面"}), 0);
        choice(u"送货单保存后"_s, words({u"无操作", u"直接预览单据", u"提示打印单据", u"继续打印单据"}), 2);
        choice(u"产品显示范围"_s, words({u"单一客户产品", u"全部客户产品", u"客户最近的产品"}), 1);
        choice(u"送货车号来源"_s,
               words({u"不跳出送货车号", u"自动跳出客户上次送货车号", u"自动跳出上次送货车号(不分客户)"}), 0);
        input(u"送货单只可输入"_s, u"50"_s);
        word(u"行"_s);
        input(u"送货单日期增加"_s, u"0"_s);
        word(u"天"_s);
        input(u"开单时默认数量"_s, u"0"_s);
        input(u"送货单默认显示"_s, u"30"_s); // the editor's list has always shown 30 days
        word(u"天以内的单"_s);
        for (const char16_t *c : {u"开单时默认合同号码", u"开单时默认送货车号", u"开单时默认业务员", u"开单时默认付款方式",
                                  u"开单时默认物流公司", u"开单时默认单位"})
            input(QString::fromUtf16(c), QString());
        // These last four ids are written out; they equal 149 plus the list size only because
        // exactly 25 labels come before them.
        l.append({174, u"在此可以输入送货单的颜色联的标注如:"_s, RemarkColour, {}, QString(),
                  u"(一)白色 存根 (二) 红色 客户 (三) 黄色 财务"_s});
        l.append({175, u"在此可以输入送货单的备注如:"_s, RemarkNote, {}, QString(),
                  u"收货后核对数量，如有问题，请在3日之内通知本公司,逾期恕不负责。"_s});
        l.append({176, u"在此可以输入对帐单的备注如:"_s, RemarkStatement, {}, QString(),
                  u"收到对帐单后,请仔细核对。如有问题，请在3日之内通知本公司,逾期恕不负责。"_s});
        l.append({177, QString(), Spacer, {}, QString(), QString()});
        return l;
    }();
    return all;
}

SystemParameters::Values SystemParameters::defaults()
{
    Values v;
    // The eight "显示…" boxes are ticked: the editor shows those fields unless told otherwise.
    for (const CheckBox &b : checkBoxes())
        v.checked.insert(b.code, b.code >= 127 && b.code <= 134);
    for (const Label &l : labels()) {
        if (l.kind == Choice || l.kind == Input)
            v.texts.insert(l.id, l.defaultValue);
        else if (l.kind == RemarkNote || l.kind == RemarkStatement || l.kind == RemarkColour)
            v.remarks.insert(l.kind, QString());
    }
    return v;
}

SystemParameters::SystemParameters(Database &db)
    : m_db(db)
{
}

namespace {
// Null becomes empty text and surrounding blanks are dropped, so padded stored text compares equal
// to what save wrote.
QString parameterText(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}
} // namespace

bool SystemParameters::load(Values *into, DbError *error) const
{
    QSqlQuery q(m_db.connection());
    // Rows are read in id, then fRowID order, so when a caption occurs in several rows, the last
    // one read wins.
    q.prepare(u"select parent_id, low_value, mid_value, high_value from trefcode where rtrim(domain_no)=? "
              "order by id, fRowID"_s);
    q.addBindValue(kDomain);
    if (!q.exec()) {
        *error = DbError::fromSql(q.lastError());
        return false;
    }
    while (q.next()) {
        const QString parent = parameterText(q.value(0));
        const QString caption = parameterText(q.value(1));
        const QString mid = parameterText(q.value(2));
        // The test is on the raw value: an empty but non-null parent_id is not skipped and falls
        // through to the label search.
        if (q.value(0).isNull())
            continue; // unit words and the spacer carry nothing to load
        if (parent == u"0"_s) {
            for (const CheckBox &b : checkBoxes()) {
                if (b.caption.trimmed() != caption)
                    continue;
                // Only the exact text True, after trimming, ticks a box; anything else, lower-case
                // true included, leaves it unticked.
                const bool on = mid == u"True"_s;
                into->checked.insert(b.code, on);
                // The printer is read only when box 146 is ticked; otherwise into->printer keeps
                // its earlier value.
                if (on && b.code == 146)
                    into->printer = parameterText(q.value(3));
            }
            continue;
        }
        // Any parent other than 0 is looked up among the labels, and the label's kind, not the
        // stored parent, decides where the value goes. A caption that matches no label is ignored.
        for (const Label &l : labels()) {
            if (l.caption.trimmed() != caption)
                continue;
            if (l.kind == Choice || l.kind == Input)
                into->texts.insert(l.id, mid);
            else if (l.kind == RemarkNote || l.kind == RemarkStatement || l.kind == RemarkColour)
                into->remarks.insert(l.kind, parameterText(q.value(3)));
        }
    }
    // 送货单只可输入 N 行 is the company's line limit (每张最多开单数): one number, shown in both windows.
    QSqlQuery rows(m_db.connection());
    // frows of the first company row by id replaces the trefcode text for 161. When this query
    // fails, finds no row or reads null, the trefcode value stays and load still returns true.
    if (rows.exec(u"select frows from tCompanyInfo order by id limit 1"_s) && rows.next() && !rows.value(0).isNull())
        into->texts.insert(kLineLimit, rows.value(0).toString().trimmed());
    return true;
}

bool SystemParameters::save(const Values &values, DbError *error)
{
    // Every failure below returns before commit, so neither the delete nor any insert is
    // committed.
    Transaction tx(m_db);
    if (!tx.isValid()) {
        *error = m_db.lastError();
        return false;
    }
    QSqlQuery del(m_db.connection());
    del.prepare(u"delete from trefcode where rtrim(domain_no)=?"_s);
    del.addBindValue(kDomain);
    if (!del.exec()) {
        *error = DbError::fromSql(del.lastError());
        return false;
    }
    QSqlQuery add(m_db.connection());
    add.prepare(u"insert into trefcode (id, domain_no, parent_id, low_value, mid_value, high_value) "
                "values (?, ?, ?, coalesce(?, ''), ?, ?)"_s);
    const auto write = [&](int id, const QVariant &parent, const QString &low, const QVariant &mid,
                           const QVariant &high) {
        add.bindValue(0, QString::number(id));
        add.bindValue(1, kDomain);
        add.bindValue(2, parent);
        add.bindValue(3, low);
        add.bindValue(4, mid);
        add.bindValue(5, high);
        if (add.exec())
            return true;
        *error = DbError::fromSql(add.lastError());
        return false;
    };
    // Ids count on from 100 in window order, as the window has always numbered them.
    int id = 100;
    for (const CheckBox &b : checkBoxes()) {
        // A box missing from values.checked is stored as False.
        const bool on = values.checked.value(b.code);
        QString high = QString::number(b.code);
        if (b.code == 146) // the printer's name, and empty text (not null) when there is none
            high = on && !values.printer.trimmed().isEmpty() ? values.printer.trimmed() : u""_s;
        if (!write(id++, u"0"_s, b.caption, on ? u"True"_s : u"False"_s, high))
            return false;
    }
    // id carries on from the boxes, so the labels get 149 to 177, the same numbers as their own
    // ids.
    for (const Label &l : labels()) {
        bool ok = true;
        switch (l.kind) {
        case Choice:
            // A choice or input missing from values.texts is stored as empty text, not as its
            // default.
            ok = write(id, u"1"_s, l.caption, values.texts.value(l.id).trimmed(), QVariant());
            break;
        case Input:
            ok = write(id, u"2"_s, l.caption, values.texts.value(l.id).trimmed(), QVariant());
            break;
        case RemarkNote:
            ok = write(id, u"3"_s, l.caption, QVariant(), values.remarks.value(l.kind).trimmed());
            break;
        case RemarkStatement:
            ok = write(id, u"4"_s, l.caption, QVariant(), values.remarks.value(l.kind).trimmed());
            break;
        case RemarkColour:
            ok = write(id, u"5"_s, l.caption, QVariant(), values.remarks.value(l.kind).trimmed());
            break;
        case UnitWord:
        case Spacer:
            // Unit words and the spacer get a null parent_id, which load skips.
            ok = write(id, QVariant(), l.caption, QVariant(), QVariant());
            break;
        }
        if (!ok)
            return false;
        ++id;
    }
    // The line limit is the company's: a whole number of lines goes there too.
    bool isNumber = false;
    // Only a positive whole number reaches tCompanyInfo. "50" writes 50, while "0" or "abc" is
    // stored in trefcode alone and leaves the company's limit unchanged.
    const int lines = values.texts.value(kLineLimit).trimmed().toInt(&isNumber);
    if (isNumber && lines > 0) {
        QSqlQuery limit(m_db.connection());
        // There is no where clause: every company row gets the same limit.
        limit.prepare(u"update tCompanyInfo set frows=?"_s);
        limit.addBindValue(lines);
        if (!limit.exec()) {
            *error = DbError::fromSql(limit.lastError());
            return false;
        }
    }
    if (!tx.commit()) {
        *error = m_db.lastError();
        return false;
    }
    return true;
}

QVariant SystemParameters::option(Database &db, int code)
{
    // The domain as well as the code: a list row of another domain (a vehicle whose contact
    // reads "130") must not switch an option.
    QSqlQuery q(db.connection());
    // rtrim lets blank-padded domain and code values compare equal to the bound text.
    q.prepare(u"select mid_value from trefcode where rtrim(domain_no)=? and rtrim(high_value)=? "
              "order by fRowID limit 1"_s);
    q.addBindValue(kDomain);
    q.addBindValue(QString::number(code));
    if (!q.exec() || !q.next())
        return {};
    const QVariant v = q.value(0);
    // A null mid_value comes back as empty text rather than null, so callers can tell an empty
    // stored value from a missing row.
    return v.isNull() ? QVariant(QString()) : v;
}

bool SystemParameters::unused(int code)
{
    // Unticked they would forbid what the program does anyway; 113: a note line has no weight.
    return (code >= 100 && code <= 107) || code == 109 || code == 110 || code == 113 || (code >= 119 && code <= 126)
           || (code >= 135 && code <= 144);
}

bool SystemParameters::showsField(Database &db, int code)
{
    const QVariant v = option(db, code);
    // A missing row and an empty value both show the group; only the text False, after trimming,
    // hides it.
    return v.isNull() || v.toString().trimmed() != u"False"_s;
}

} // namespace shd
