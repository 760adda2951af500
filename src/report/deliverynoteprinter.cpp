/*
 * Prints delivery notes through the report engine. A template is chosen first with useTemplate,
 * useDefaultTemplate or useLayout. The note then comes either from the caller's open datasets or
 * from an id or number that the owned print data loads. bind() wires datasets, logo, number
 * formats, price blanking, remarks and row padding into the loaded layout. print() binds, hands
 * the engine to the output callable, and marks the note printed when asked and when the outcome
 * counts.
 */
#include "deliverynoteprinter.h"

#include "admin/noteoptions.h"

#include "reportband.h"
#include "reportobject.h"
#include "reporttemplate.h"
#include "templatestore.h"

#include "data/database.h"
#include "data/dataset.h"
#include "delivery/noteplaces.h"
#include "delivery/noteprintstate.h"
#include "reports/deliverynoteprintdata.h"

#include <QObject>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {
bool printerFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The company's places decide how the lines' quantities, prices and amounts print, whatever
// the template says (at least that many places, and never fewer than the value has): a text
// that shows one of them alone, or its sum.
void applyNotePlaces(ReportTemplate &layout, const NotePlaces &places)
{
    // Matches a text that is only one field of the lines, optionally summed, such as
    // [Rpt_Detail.fQty] or [ SUM(Rpt_Detail.fMoney) ]. The captured name picks the format.
    static const QRegularExpression field(uR"(^\[\s*(?:SUM\s*\(\s*)?Rpt_Detail\.(fQty|fUnitPrice|fMoney)\s*\)?\s*\]$)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inText(uR"(\[[^\[\]]*\])"_s);
    for (ReportBand *band : layout.bands()) {
        for (ReportObject *o : band->objects()) {
            if (o->kind() != ReportObject::Text)
                continue;
            // Only texts with exactly one bracketed expression qualify, so 合计 [Rpt_Detail.fMoney]
            // is reformatted but a text combining two fields is not.
            const auto all = inText.globalMatch(o->text());
            QStringList found;
            for (auto it = all; it.hasNext();)
                found << it.next().captured(0);
            if (found.size() != 1)
                continue;
            const auto m = field.match(found.first());
            if (!m.hasMatch())
                continue;
            const QString f = m.captured(1).toLower();
            QString format = f == u"fqty"_s ? places.qtyFormat() : f == u"funitprice"_s ? places.priceFormat()
                                                                                       : places.amountFormat();
            // A thousands separator in the template's format survives: with amount format 0.00 and
            // a template format containing a comma, the result is #,##0.00.
            if (o->displayFormat().contains(u','))
                format.prepend(u"#,##"_s);
            o->setDisplayFormat(format);
        }
    }
}
} // namespace

DeliveryNotePrinter::DeliveryNotePrinter(Database &db)
    : m_db(db)
    , m_data(new DeliveryNotePrintData(&db))
{
}

// The print data is created in the constructor and owned here.
DeliveryNotePrinter::~DeliveryNotePrinter() { delete m_data; }

bool DeliveryNotePrinter::useRow(qint64 id, const QString &name, QString *error)
{
    TemplateStore store(m_db);
    bool ok = false;
    QString why;
    const QByteArray bytes = store.layout(id, &ok, &why);
    // A read failure and a row with no layout yet produce different messages.
    if (!ok)
        return printerFail(error, QObject::tr("读取打印模板“%1”失败：%2").arg(name, why));
    if (bytes.isEmpty())
        return printerFail(error, QObject::tr("打印模板“%1”还没有设计，请先在“打印模板设置”中设计它。").arg(name));
    return useLayout(bytes, name, error);
}

bool DeliveryNotePrinter::useDefaultTemplate(QString *error)
{
    TemplateStore store(m_db);
    if (const auto row = store.defaultDeliveryTemplate())
        return useRow(row->id, row->name.trimmed(), error);
    // Name the problem: a default row of another kind is the usual one (a template made in the
    // maintenance window carries no bill kind).
    QSqlQuery q(m_db.connection());
    // Reached only when there is no default delivery template. The first default of any kind,
    // ordered by fCode then fID, is named in the message.
    q.prepare(u"select rtrim(fName) from treportfile where fisdefault<>0 order by fCode, fID"_s);
    if (q.exec() && q.next())
        return printerFail(error, QObject::tr("没有默认的送货单打印模板：默认模板“%1”不是送货单模板（类别不是“%2”）。"
                                              "请在“打印模板设置”中把一个送货单模板设为默认。")
                                      .arg(q.value(0).toString(), TemplateStore::deliveryNoteSign()));
    return printerFail(error, QObject::tr("没有默认的送货单打印模板，请在“打印模板设置”中把一个送货单模板设为默认。"));
}

bool DeliveryNotePrinter::useTemplate(const QString &name, QString *error)
{
    TemplateStore store(m_db);
    const auto row = store.findByName(name);
    if (!row)
        return printerFail(error, QObject::tr("没有名为“%1”的打印模板").arg(name.trimmed()));
    return useRow(row->id, row->name.trimmed(), error);
}

bool DeliveryNotePrinter::useLayout(const QByteArray &bytes, const QString &title, QString *error)
{
    m_engine.setTitle(title.trimmed());
    // Empty bytes load an empty layout and succeed. The title is set either way, even when loading
    // fails.
    if (bytes.isEmpty()) {
        m_engine.loadFromBytes(QByteArray());
        return true;
    }
    QString why;
    if (!m_engine.loadFromBytes(bytes, &why))
        return printerFail(error, QObject::tr("打印模板“%1”有误：%2").arg(title.trimmed(), why));
    return true;
}

void DeliveryNotePrinter::setNoteDatasets(Dataset *master, Dataset *detail)
{
    // A note comes either from datasets or from an id, and setting one clears the other.
    m_master = master;
    m_detail = detail;
    m_noteId = 0;
}

void DeliveryNotePrinter::setNoteId(qint64 noteId)
{
    m_noteId = noteId;
    m_master = nullptr;
    m_detail = nullptr;
}

bool DeliveryNotePrinter::setNoteNumber(const QString &number, QString *error)
{
    // An id of 0 means the number was not found.
    const qint64 id = m_data->noteIdByNumber(number);
    if (id == 0)
        return printerFail(error, QObject::tr("没有单号为“%1”的送货单").arg(number.trimmed()));
    setNoteId(id);
    return true;
}

qint64 DeliveryNotePrinter::noteId() const
{
    // With datasets, the id is the master cursor's fID, or 0 when the master has no current row.
    if (m_master)
        return m_master->currentRow() >= 0 ? m_master->value(u"fID"_s).toLongLong() : 0;
    return m_noteId;
}

bool DeliveryNotePrinter::bind(QString *error)
{
    // The company record is read afresh for every print: the logo or the name may have changed.
    if (!m_data->open(m_master ? -1 : m_noteId, error))
        return false;
    // When datasets were given, open() received -1 in place of a note id and the caller's master
    // and detail are used. Otherwise the print data's own are used.
    Dataset *master = m_master ? m_master.data() : m_data->master();
    Dataset *detail = m_detail ? m_detail.data() : m_data->detail();
    Dataset *company = m_data->company();
    // These names are the ones the template's fields and bands refer to, as in Rpt_Detail.fQty.
    m_engine.setDataset(u"Rpt_Detail"_s, detail);
    m_engine.setRecord(u"rpt_master"_s, master);
    m_engine.setRecord(u"rmdb_COMPANY"_s, company);
    // The logo goes to the picture named Picture1 in memory; no logo or no such object prints
    // the page without it, silently.
    if (company->currentRow() >= 0 && m_engine.findObject(u"Picture1"_s))
        m_engine.setPicture(u"Picture1"_s, company->value(u"flogo"_s).toByteArray());
    m_engine.setPrintActualRows(m_actualRows);
    // Formats are rewritten on every bind, after the layout is loaded, from the places as they are
    // now, so the template's own formats for these fields do not hold.
    applyNotePlaces(m_engine.layout(), NotePlaces::read(m_db));
    const NoteOptions options = NoteOptions::read(m_db);
    // The warehouse copy (送货单不显示单价与金额): no price or amount of the note prints.
    if (options.noteWithoutPrices)
        blankTextsShowing(m_engine.layout(), {u"fUnitPrice"_s, u"fMoney"_s, u"famountmoney"_s, u"fPaySum"_s,
                                              u"Fcurrentmoney"_s});
    // The remark texts of the system parameters, where the template has a place for them.
    m_engine.setVariable(u"NoteRemark"_s, options.noteRemark);
    m_engine.setVariable(u"ColourRemark"_s, options.colourRemark);
    // Padding applies only when actual rows are not asked for. A company frows of 10 sets a pad
    // count of 10 on each master data band over Rpt_Detail, while 0 or less leaves the bands
    // alone.
    if (!m_actualRows && company->currentRow() >= 0) {
        const int limit = company->value(u"frows"_s).toInt();
        if (limit > 0) {
            for (ReportBand *band : m_engine.layout().bands()) {
                if (band->type() == ReportBand::MasterData
                    && band->dataset().compare(u"Rpt_Detail"_s, Qt::CaseInsensitive) == 0)
                    band->setPadRows(limit);
            }
        }
    }
    return true;
}

DeliveryNotePrinter::Result DeliveryNotePrinter::print(const Output &output, bool markPrinted)
{
    Result r;
    // A failed bind returns with its error text and produces no output.
    if (!bind(&r.error))
        return r;
    r.outcome = output(m_engine, &r.error);
    // The note is marked only when asked and when leftTheProgram accepts the output's outcome.
    if (!markPrinted || !leftTheProgram(r.outcome))
        return r;
    const qint64 id = noteId();
    // An unsaved note has no id, so the outcome is kept and the error explains why nothing was
    // marked.
    if (id == 0) {
        r.error = QObject::tr("送货单还没有保存，不能标记为已打印。");
        return r;
    }
    // Only Marked sets marked. Kept and Failed leave it false, with the state and error that were
    // passed to markPrinted.
    switch (NotePrintState::markPrinted(m_db, id, &r.state, &r.error)) {
    case NotePrintState::Result::Marked:
        r.marked = true;
        break;
    case NotePrintState::Result::Kept:
    case NotePrintState::Result::Failed:
        break;
    }
    return r;
}

} // namespace shd::report
