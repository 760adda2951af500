#pragma once

#include "admin/noteoptions.h"
#include "billnumbering.h"
#include "customerpricebook.h"
#include "data/dataset.h"
#include "data/transactionlistener.h"
#include "masterdata/ruleverdict.h"

#include <QDate>
#include <QSet>
#include <QVariantHash>

#include <functional>

namespace shd {

/// The hand-written numbers that notes saved one after another inside one transaction of their
/// caller were given, by number prefix: while that transaction lasts they stay taken (it holds
/// the prefix), so the next note's number is looked for after them instead of trying each of
/// them again. Whatever it knew is forgotten when the transaction ends.
class HandNumberMemo : public TransactionListener
{
public:
    HandNumberMemo() = default;
    ~HandNumberMemo();
    HandNumberMemo(const HandNumberMemo &) = delete;
    HandNumberMemo &operator=(const HandNumberMemo &) = delete;

    /// The run of numbers [from, to] of the prefix known taken in db's open transaction;
    /// from > to when none is.
    std::pair<qint64, qint64> taken(const Database &db, const QString &prefix) const;
    /// Every number of the prefix from `from` up to `to` is taken now, in db's open transaction.
    void remember(Database &db, const QString &prefix, qint64 from, qint64 to);
    void transactionEnded(bool committed) override;

private:
    Database *m_db = nullptr;
    QHash<QString, std::pair<qint64, qint64>> m_taken;
};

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

    /// With `options` the service works by them instead of reading them (a caller writing many
    /// notes reads them once).
    BillService(Database &db, Dataset *master, Dataset *detail, int billTypeId = kDeliveryNote,
                const NoteOptions *options = nullptr);
    ~BillService();

    Database &database() const { return m_db; }
    Dataset *master() const { return m_master; }
    Dataset *detail() const { return m_detail; }
    /// The name stamped into fMaker, fSubmitUser and fCancelUser (the signed-in operator's by default).
    void setOperatorName(const QString &name) { m_operator = name; }
    /// For a caller that writes a whole note in one transaction of its own (the command line):
    /// the note's number is drawn inside it, so the note is stored by one commit, and nothing of
    /// it (the drawn numbers included) is stored when it rolls back. A window never does this:
    /// its numbers are drawn in short transactions of their own, so that an open editor never
    /// holds the numbering.
    void setDrawsInCallersTransaction(bool on) { m_drawsInCallersTransaction = on; }
    /// For a caller that saves many notes in one transaction of its own: the hand-written
    /// numbers they were given are kept here, shared by the services of those notes.
    void setHandNumberMemo(HandNumberMemo *memo) { m_handNumbers = memo; }
    /// Whether save() puts the header's cursor on the saved note (showNote). A caller that shows
    /// no note (the command line) reads the saved one by savedNoteId() instead.
    void setShowsSavedNote(bool on) { m_showsSavedNote = on; }
    QString operatorName() const;
    /// The day the service works on; today unless set (tests).
    void setToday(const QDate &d) { m_today = d; }
    QDate today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

    /// The system parameters the note work follows; read when the service is made, and again
    /// by reloadOptions() (the editor does so when it is activated).
    const NoteOptions &options() const { return m_options; }
    void reloadOptions();
    void setOptions(const NoteOptions &o) { m_options = o; }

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
    /// Refuses a line beyond the company's line limit ("超过每张最多开单数！"), which the option
    /// 送货单只可输入 N 行 sets as well.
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
    /// unit price; no match leaves it. A price the clerk typed (or that the line was stored
    /// with) is never replaced: only an empty price, or one this lookup itself put on the line,
    /// is. Refused with "请先选择客户!" / "请先选择产品!" (the line keeps what was typed). Runs
    /// by itself whenever a quantity is entered.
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
    /// post(), then shows the saved note (showNote), keeps the master data up to date from it
    /// and runs the further save steps (added by other parts of the program). Once the note is
    /// stored, savedNoteId() names it even when a later step is refused.
    RuleVerdict save();
    /// The internal id (fID) of the note the last save() stored; 0 when it stored none.
    qint64 savedNoteId() const { return m_savedId; }
    /// Puts the header's cursor on the stored note `id`: the list is read again, and when it
    /// cannot hold the note, opened anew on it (reopenListOn with the note's date, else the
    /// note alone).
    RuleVerdict showNote(qint64 id);
    /// Opens the header's list again so that it holds note `id` dated `date` (the window's own
    /// list); false when it could not be opened.
    std::function<bool(qint64 id, const QDate &date)> reopenListOn;
    /// A save step run after the note is stored; a refusal stops the later steps.
    void addSaveStep(std::function<RuleVerdict()> step) { m_saveSteps.push_back(std::move(step)); }
    /// Discards cached lines and the header's changes; rolls back an open transaction.
    void cancel();
    /// The refusal when the stored note is no longer in the state this workstation read.
    static QString changedElsewhereText();

    // Every change below states the stored state it starts from in its own statement; when
    // another workstation changed the note first, nothing is written and the answer is
    // changedElsewhereText() (the header is read again unless it is being edited).
    /// Deletes the current note, lines and header in one transaction. An audited note is refused;
    /// while it is being edited what was typed stays until the delete succeeded.
    RuleVerdict remove();
    RuleVerdict audit();
    RuleVerdict voidBill();
    /// The rule checks of audit() and voidBill() alone: whether the current note may be audited
    /// or voided now (a refusal holds the window's message; nothing is changed either way).
    RuleVerdict checkAudit() const;
    RuleVerdict checkVoid() const;
    /// With the option 单据打印后不允许修改, a printed (or signed-back) note may not be changed:
    /// refused with "该单据已打印，不允许修改！".
    RuleVerdict checkEditable() const;
    /// Sets fstate "已签回"; refused with "单据号:[NO]已签回" when it already is. With the option
    /// 签单时需要输入签收人姓名 the receiver's name is stored with it (fReceiver), and an empty
    /// one is refused with "请输入签收人姓名!".
    RuleVerdict signBack(const QString &receiver = QString());

    /// Adds the stored note's products (matched on code, name, spec, colour and unit) and its
    /// customer (matched on the name, or on the code when it has one) to the master data when
    /// they are missing. Values compare without surrounding blanks and ASCII letter case, so
    /// nothing is added that differs from a record only by those; what is added is trimmed.
    RuleVerdict updateMasterData(qint64 noteId);

    /// The hand-written number of a new note for customer code `fkhbh`, inside the save's
    /// transaction (which then holds the number's prefix until it ends). Empty and *error (with
    /// the database's native code) on failure.
    QString nextHandNumber(const QString &fkhbh, DbError *error) const;
    /// The exact sum of the lines' amounts.
    double linesTotal() const;
    /// The current line's amount made again from its quantity and price (while it is edited).
    void recomputeAmount();
    /// round(qty × price, 2).
    static double lineAmount(const QVariant &qty, const QVariant &price);
    /// Why a line with this quantity and price cannot be stored: its amount, or the note's
    /// total with it, has more integer digits than an amount keeps exactly (13). `line` is the
    /// line's number (1 for the first), `otherLinesCents` the sum of the other lines' amounts.
    /// Empty when it can.
    static QString amountRefusal(int line, const QVariant &qty, const QVariant &price, qint64 otherLinesCents);

private:
    /// The customer's (or anyone's) last note's value of a header field, for the options that
    /// take it from there; empty when there is none.
    QString lastHeaderValue(const QString &field, NoteOptions::LastValue from) const;
    /// The price for the current line from the source the options name; null when none.
    QVariant optionPrice(DbError *error) const;
    /// The salesman by name, with his code, when the salesman list has him (else nothing).
    void setSalesman(const QString &name);
    /// A new line's default quantity and unit (options 165, 173).
    void applyLineDefaults();

    bool lineBeforePost();
    /// "第 N 行没有品名" when a line without a product name carries a code, quantity or price.
    QString namelessLineRefusal(int row) const;
    /// The amounts of every line but `row`, in cents.
    qint64 otherLinesCents(int row) const;
    bool checkLineAmount(const QVariant &qty, const QVariant &price, QString *message) const;
    /// The customer price of every line, inside the save's transaction.
    bool storePrices(const QSet<int> &unpricedRows, QString *notice, DbError *error);
    /// The product of a line (the current one for row -1), trimmed.
    CustomerPriceBook::Item lineItem(int row) const;
    bool setHeader(const QString &field, const QVariant &value);
    /// One update of the current note's stored state, only from the state `expected` states
    /// (a condition on tsellout with its bound values); then the header is read again.
    /// The note's history row (historyEvent: a NoteHistory::Event) is written in the same transaction.
    RuleVerdict changeState(const QString &assignments, const QVariantList &values, const QString &expected,
                            const QVariantList &expectedValues, int historyEvent);
    /// The refusal of a change whose expected state was no longer stored.
    RuleVerdict changedElsewhere();

    RuleVerdict updateMasterDataOnce(qint64 noteId, DbError *error);

    Database &m_db;
    NoteOptions m_options;
    bool m_inDefaults = false;
    bool m_drawsInCallersTransaction = false;
    HandNumberMemo *m_handNumbers = nullptr;
    bool m_showsSavedNote = true;
    Dataset *m_master;
    Dataset *m_detail;
    int m_billTypeId;
    QString m_operator;
    QDate m_today;
    std::vector<std::function<RuleVerdict()>> m_saveSteps;
    bool m_inAmount = false;
    bool m_inLookup = false;
    bool m_posting = false;
    /// The price the lookup put on a line (by the line's row serial), while it is still there.
    QHash<quint64, QVariant> m_lookedUpPrice;
    /// Why the last line post was refused; empty when it was not.
    QString m_lineRefusal;
    QString m_priceNotice;
    qint64 m_savedId = 0;
};

} // namespace shd
