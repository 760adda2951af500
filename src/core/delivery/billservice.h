#pragma once

#include "billnumbering.h"
#include "customerpricebook.h"
#include "data/dataset.h"
#include "masterdata/ruleverdict.h"

#include <QDate>
#include <QSet>
#include <QVariantHash>

#include <functional>

namespace shd {

/// The rules of a delivery note (header `tsellout`, cached lines `tselloutsub`): new note, line
/// rules, save, cancel, delete, audit, void and sign-back. The editor window and shdctl both work
/// through this class on their own two datasets, so every rule lives here once.
///
/// The header dataset is opened by the caller on tsellout; the line dataset on tselloutsub with
/// ":fID" as its parameter. The service puts the lines into cached mode and links them to the
/// header.
class BillService
{
public:
    static constexpr int kDeliveryNote = 2;

    BillService(Database &db, Dataset *master, Dataset *detail, int billTypeId = kDeliveryNote);
    ~BillService();

    Database &database() const { return m_db; }
    Dataset *master() const { return m_master; }
    Dataset *detail() const { return m_detail; }
    /// The name stamped into fMaker, fSubmitUser and fCancelUser (the signed-in operator's by default).
    void setOperatorName(const QString &name) { m_operator = name; }
    QString operatorName() const;
    /// The day the service works on; today unless set (tests).
    void setToday(const QDate &d) { m_today = d; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    // --- new note and header ---------------------------------------------------------------
    /// Appends a header, reserves its internal id and stamps maker, date, fOutType "1" and
    /// fOutDepot 31. When the id cannot be drawn the header stays appended without id and the
    /// answer holds "新增单据失败！" and the reason.
    RuleVerdict newBill();
    /// Copies a customer row (fCode, fName, fRelation, ftel, faddress) into the header being
    /// edited; missing values clear the header's. False when the header is not being edited.
    bool fillCustomer(const QVariantHash &customer, bool setCode = true);
    /// The customer whose trimmed code is `code`; empty when there is none.
    QVariantHash customerByCode(const QString &code) const;
    QVariantHash customerById(const QVariant &id) const;

    // --- lines -------------------------------------------------------------------------------
    /// Refuses a line beyond the company's line limit ("超过每张最多开单数！").
    RuleVerdict checkLineLimit() const;
    /// Refuses a note of `lines` lines when that passes the company's line limit.
    RuleVerdict checkLineCount(int lines) const;
    /// Appends a line at the end; the limit's refusal is the answer.
    RuleVerdict addLine();
    /// Copies a product row into the current line: name (and code when setCode), and spec,
    /// colour and unit only where the product has them. False when the line is not being edited.
    bool fillLineFromProduct(const QVariantHash &product, bool setCode);
    /// An enabled product (fstatus<>0) by trimmed code, or any product by id; empty when none.
    QVariantHash productByCode(const QString &code) const;
    QVariantHash productById(const QVariant &id) const;
    /// Called after a quantity was entered on the current line, before the price lookup.
    std::function<void()> quantityEntered;
    /// The customer's price for the current line: the first matching stored price becomes its
    /// unit price; no match leaves it. Refused with "请先选择客户!" / "请先选择产品!" (the line
    /// keeps what was typed). Runs by itself whenever a quantity is entered.
    RuleVerdict lookupPrice();
    /// Called when the lookup run by an entered quantity is refused (the window shows it).
    std::function<void(const RuleVerdict &)> priceRefused;
    /// Called when an insert of a line is refused (the window shows the message).
    std::function<void(const RuleVerdict &)> lineRefused;

    // --- save and the other bill operations ---------------------------------------------------
    /// Writes the header being edited and all cached lines in one transaction: customer check,
    /// bill number of a new note (drawn before, in its own transaction), hand-written number,
    /// total and the customer's prices of every line inside. On any failure the transaction is
    /// rolled back at once and the header and lines stay as the user had them, ready to save
    /// again or to cancel.
    RuleVerdict post();
    /// After a successful post: which lines had no unit price and so stored none (empty when
    /// every price was stored). The note itself is saved all the same.
    QString priceNotice() const { return m_priceNotice; }
    /// post(), then re-reads the header, keeps the master data up to date and runs the further
    /// save steps (added by other parts of the program, e.g. storing prices).
    RuleVerdict save();
    /// A save step run after the note is stored; a refusal stops the later steps.
    void addSaveStep(std::function<RuleVerdict()> step) { m_saveSteps.push_back(std::move(step)); }
    /// Discards cached lines and the header's changes; rolls back an open transaction.
    void cancel();
    /// Deletes the current note, lines and header in one transaction. An audited note is refused.
    RuleVerdict remove();
    RuleVerdict audit();
    RuleVerdict voidBill();
    /// The rule checks of audit() and voidBill() alone: whether the current note may be audited
    /// or voided now (a refusal holds the window's message; nothing is changed either way).
    RuleVerdict checkAudit() const;
    RuleVerdict checkVoid() const;
    /// Sets fstate "已签回"; refused with "单据号:[NO]已签回" when it already is.
    RuleVerdict signBack();

    /// Adds the note's products (matched on code, name, spec, colour, unit) and its customer
    /// (matched on the name) to the master data when they are missing.
    RuleVerdict updateMasterData();

    /// The hand-written number of a new note for customer code `fkhbh` (inside the save).
    QString nextHandNumber(const QString &fkhbh, QString *error) const;
    /// The exact sum of the lines' amounts.
    double linesTotal() const;
    /// round(qty × price, 2).
    static double lineAmount(const QVariant &qty, const QVariant &price);

private:
    bool lineBeforePost();
    /// The customer price of every line, inside the save's transaction.
    bool storePrices(const QSet<int> &unpricedRows, QString *notice, DbError *error);
    /// The product of a line (the current one for row -1), trimmed.
    CustomerPriceBook::Item lineItem(int row) const;
    void recomputeAmount();
    bool setHeader(const QString &field, const QVariant &value);
    RuleVerdict changeHeader(const QVariantHash &values, bool reread);

    Database &m_db;
    Dataset *m_master;
    Dataset *m_detail;
    int m_billTypeId;
    QString m_operator;
    QDate m_today;
    std::vector<std::function<RuleVerdict()>> m_saveSteps;
    bool m_inAmount = false;
    QString m_priceNotice;
};

} // namespace shd
