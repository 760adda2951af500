#pragma once

#include "printoutcome.h"
#include "reportengine.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace shd {
class Database;
class Dataset;
class DeliveryNotePrintData;
} // namespace shd

namespace shd::report {

/// Printing a delivery note: the template (the default one, one by name, or a layout the caller
/// holds), the note's datasets (the editor's own header and lines, or a stored note read by its
/// number), the company record with its logo for "Picture1", blank rows up to the company's
/// line limit unless only the real lines are wanted — and after the output, the note's state.
/// The editor's direct print and `shdctl note print` both go through here.
class DeliveryNotePrinter
{
public:
    /// Shows, prints or writes the bound report; answers what became of it.
    using Output = std::function<PrintOutcome(ReportEngine &engine, QString *error)>;

    struct Result
    {
        PrintOutcome outcome = PrintOutcome::Failed;
        /// The note was marked "已打印" (false when it kept its state or nothing left the program).
        bool marked = false;
        /// The note's state afterwards, when the rule was applied.
        QString state;
        QString error;
    };

    explicit DeliveryNotePrinter(Database &db);
    ~DeliveryNotePrinter();

    /// The default delivery-note template: flagged default, of the kind "送货单", lowest fCode
    /// first. False with *error naming the problem when there is none or it cannot be read.
    bool useDefaultTemplate(QString *error = nullptr);
    /// The stored template of this name (trimmed).
    bool useTemplate(const QString &name, QString *error = nullptr);
    /// A layout the caller holds (the template windows); an empty one prints an empty report.
    bool useLayout(const QByteArray &bytes, const QString &title, QString *error = nullptr);

    /// The note the editor shows: its header (current row) and its lines as they stand.
    void setNoteDatasets(Dataset *master, Dataset *detail);
    /// A stored note by its number (fNO, trimmed); false with *error when there is none.
    bool setNoteNumber(const QString &number, QString *error = nullptr);
    void setNoteId(qint64 noteId);
    /// The internal id of the note being printed (0 when none).
    qint64 noteId() const;

    /// Only the real lines (true) or blank rows after them up to the company's line limit
    /// (frows), as paper forms need; the template's own count when the limit is 0.
    void setPrintActualRows(bool on) { m_actualRows = on; }

    /// Binds the note, the company and the logo to the engine and applies the rows rule.
    bool bind(QString *error = nullptr);
    ReportEngine &engine() { return m_engine; }

    /// bind(), the output, and — when `markPrinted` and the pages left the program — the state
    /// rule of NotePrintState. Closing a preview or a failed output changes nothing.
    Result print(const Output &output, bool markPrinted);

private:
    bool useRow(qint64 id, const QString &name, QString *error);

    Database &m_db;
    ReportEngine m_engine;
    DeliveryNotePrintData *m_data;
    QPointer<Dataset> m_master;
    QPointer<Dataset> m_detail;
    qint64 m_noteId = 0;
    bool m_actualRows = false;
};

} // namespace shd::report
