/*
 * Writes one delivery note without the editor window by driving a BillService over a header and a
 * line Dataset, through the editor's steps: new bill, customer, header values, then each line
 * filled from its product with quantity and price, then save. openNew must come before write, and
 * openNumber reads an existing note instead. A refusal or failure cancels any unfinished edit and
 * leaves committing or rolling back to the caller's transaction.
 */
#include "noteentry.h"

#include "deliverynotequery.h"

using namespace Qt::StringLiterals;

namespace shd {

// The order matches the values array in write (salesman, vehicle, remarks); the two must change
// together.
QList<std::pair<QString, QString>> NoteEntry::headerFields()
{
    return {{u"fseller"_s, u"业务员"_s}, {u"fShch"_s, u"送货车号"_s}, {u"fRemarks"_s, u"备注"_s}};
}

// The service gets the datasets' addresses; m_master and m_detail are declared before m_service,
// so they are built first.
NoteEntry::NoteEntry(Database &db, const QString &operatorName, const NoteOptions *options)
    : m_master(&db)
    , m_detail(&db)
    , m_service(db, &m_master, &m_detail, BillService::kDeliveryNote, options)
{
    m_detail.setSql(DeliveryNoteQuery::lines());
    // The captions of the editor's grid and header boxes, for the columns' refusals.
    m_detail.setDisplayLabel(u"fQty"_s, u"数量"_s);
    m_detail.setDisplayLabel(u"fUnitPrice"_s, u"单价"_s);
    for (const auto &[field, caption] : headerFields())
        m_master.setDisplayLabel(field, caption);
    m_service.setOperatorName(operatorName);
    // The saved note is read again by its id (Outcome::id), never shown.
    m_service.setShowsSavedNote(false);
}

bool NoteEntry::openNew()
{
    m_master.setSql(DeliveryNoteQuery::noteById());
    // noteById with id −1 opens the header on no note, as write requires.
    m_master.setParams({-1});
    // The lines follow the header: opened with it.
    return m_master.open() && (m_detail.isActive() || m_detail.open());
}

bool NoteEntry::openNumber(const QString &no)
{
    m_master.setSql(DeliveryNoteQuery::noteByNumber());
    m_master.setParams({no.trimmed()});
    return m_master.open() && (m_detail.isActive() || m_detail.open());
}

DbError NoteEntry::openError() const
{
    // The header's error takes precedence, since the lines are opened only after the header
    // succeeded.
    return m_master.lastError().isValid() ? m_master.lastError() : m_detail.lastError();
}

QString NoteEntry::headerRefusal(const QString &field, const QString &value) const
{
    QString why;
    // An empty header value passes unchecked, just as write leaves empty header values unset.
    if (!value.isEmpty() && !m_master.checkValue(field, value, &why))
        return why;
    return {};
}

QString NoteEntry::lineRefusal(const QString &field, const QString &value) const
{
    QString why;
    // Unlike header values, line values are checked even when empty.
    if (!m_detail.checkValue(field, value, &why))
        return why;
    return {};
}

NoteEntry::Outcome NoteEntry::write(const Note &note)
{
    Outcome out;
    // Every early return goes through here: an edit still open is cancelled and the kind, line
    // index, message and error are recorded.
    const auto end = [&](Outcome::Kind kind, int line, const QString &message, const DbError &error = {}) {
        if (m_master.isEditing())
            m_service.cancel();
        out.kind = kind;
        out.line = line;
        out.message = message;
        out.error = error;
        return out;
    };
    m_service.setDrawsInCallersTransaction(true);
    RuleVerdict v = m_service.newBill();
    if (!v.accepted)
        return end(Outcome::Failed, -1, v.message, m_master.database()->lastError());
    m_service.fillCustomer(note.customer);
    if (note.date.isValid())
        m_master.setValue(u"fDate"_s, note.date);
    // values[i] pairs with headerFields()[i] by position.
    const QString values[] = {note.salesman, note.vehicle, note.remarks};
    const QList<std::pair<QString, QString>> fields = headerFields();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QString why;
        if (!values[i].isEmpty() && !m_master.setValue(fields.at(i).first, values[i], &why))
            return end(Outcome::Refused, -1, why);
    }
    for (int i = 0; i < note.lines.size(); ++i) {
        const Line &line = note.lines.at(i);
        v = m_service.addLine();
        if (!v.accepted)
            return end(Outcome::Failed, i, v.message);
        m_service.fillLineFromProduct(line.product, true);
        QString why;
        if (!m_detail.setValue(u"fQty"_s, line.qty, &why)
            || (!line.price.isEmpty() && !m_detail.setValue(u"fUnitPrice"_s, line.price, &why)))
            return end(Outcome::Refused, i, why);
        if (!m_detail.post()) {
            const DbError e = m_detail.lastError();
            // A failed post without a database error counts as a refusal with no message.
            return e.isValid() ? end(Outcome::Failed, i, e.description, e) : end(Outcome::Refused, i, QString());
        }
    }
    v = m_service.save();
    // A save counts only when accepted and a nonzero note id came back.
    if (m_service.savedNoteId() == 0 || !v.accepted)
        return end(Outcome::Failed, -1, v.message, m_master.database()->lastError());
    out.id = m_service.savedNoteId();
    return out;
}

} // namespace shd
