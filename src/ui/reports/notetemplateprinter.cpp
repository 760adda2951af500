/*
 * Supplies the delivery-note template windows with the note to print, the columns for their
 * designer's field list and their template grid. The note comes either from the caller's header
 * and line datasets or from an internal id; every reader checks the datasets first, and setNoteId
 * drops them, while setNoteDatasets leaves the id alone. The DeliveryNotePrintData reader is made
 * on first need and opened again on each fieldSources call, whereas preview builds its own
 * DeliveryNotePrinter every time. The grid helpers are static and work as a pair: fillGrid keeps
 * each template's id in the first cell's UserRole and currentId reads it back.
 */
#include "notetemplateprinter.h"

#include "forms/prompter.h"
#include "report/deliverynoteprinter.h"
#include "report/reportengine.h"
#include "report/templatestore.h"
#include "report/ui/reportpresenter.h"
#include "data/database.h"
#include "data/dataset.h"
#include "reports/deliverynoteprintdata.h"

#include <QHeaderView>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace shd {

NoteTemplatePrinter::NoteTemplatePrinter(QObject *parent)
    : QObject(parent)
{
}

void NoteTemplatePrinter::setNoteDatasets(Dataset *master, Dataset *detail)
{
    m_master = master;
    m_detail = detail;
}

void NoteTemplatePrinter::setNoteId(qint64 noteId)
{
    m_noteId = noteId;
    // The datasets are dropped so that preview and fieldSources, which test m_master first, fall
    // back to the id.
    m_master = nullptr;
    m_detail = nullptr;
}

bool NoteTemplatePrinter::ensureData(QString *error)
{
    // Created once and parented to this object. When the caller's datasets supply the note, -1 is
    // passed in place of the id.
    if (!m_data)
        m_data = new DeliveryNotePrintData(Database::current(), this);
    // The company record is read afresh each time: the logo or the name may have changed.
    return m_data->open(m_master ? -1 : m_noteId, error);
}

void NoteTemplatePrinter::preview(const QByteArray &layout, const QString &title, QWidget *parent)
{
    // The same binding as the direct print: note, company, logo for Picture1, blank rows.
    report::DeliveryNotePrinter printer(*Database::current());
    QString error;
    // A layout that fails to load is reported, but the preview still goes on, over an empty
    // layout.
    if (!printer.useLayout(layout, title, &error))
        Prompter::error(error, parent);
    if (m_master)
        printer.setNoteDatasets(m_master, m_detail);
    else
        printer.setNoteId(m_noteId);
    // A failed bind is the one failure that stops before anything is previewed.
    if (!printer.bind(&error)) {
        Prompter::error(error, parent);
        return;
    }
    if (!report::ReportPresenter::preview(printer.engine(), parent, &error))
        Prompter::error(error, parent);
}

QList<report::FieldSource> NoteTemplatePrinter::fieldSources()
{
    QString error;
    // The error is not shown: a dataset that did not open just lists no columns.
    ensureData(&error);
    auto fields = [](Dataset *ds) { return ds && ds->isActive() ? ds->fieldNames() : QStringList(); };
    // The caller's datasets, when set, win over the ones read by id; the company record always
    // comes from the print data. All three sources are returned even when some have no columns.
    return {{u"rpt_master"_s, fields(m_master ? m_master.data() : m_data->master())},
            {u"Rpt_Detail"_s, fields(m_detail ? m_detail.data() : m_data->detail())},
            {u"rmdb_COMPANY"_s, fields(m_data->company())}};
}

QTableWidget *NoteTemplatePrinter::makeGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(u"DBGrid1"_s);
    grid->setHorizontalHeaderLabels({u"打印模板名称"_s, u"默认"_s});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid->setColumnWidth(1, 48);
    return grid;
}

void NoteTemplatePrinter::fillGrid(QTableWidget *grid, const QVector<report::TemplateRow> &rows)
{
    // The current template's id is read before the rows are cleared. After the refill that
    // template is selected again if its id is still listed, otherwise the first row is, and an
    // empty list selects nothing. For example, with 7 current and a refill of ids 9 and 7, row 1
    // becomes current.
    const qint64 keep = currentId(grid);
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    int select = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i) {
        const report::TemplateRow &r = rows.at(i);
        auto *name = new QTableWidgetItem(r.name.trimmed());
        name->setData(Qt::UserRole, r.id);
        grid->setItem(i, 0, name);
        auto *def = new QTableWidgetItem(r.isDefault ? u"√"_s : QString());
        def->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->setItem(i, 1, def);
        if (r.id == keep)
            select = i;
    }
    if (select >= 0)
        grid->setCurrentCell(select, 0);
}

qint64 NoteTemplatePrinter::currentId(const QTableWidget *grid)
{
    const int row = grid->currentRow();
    // No current row, or a row whose first cell has no item, gives 0.
    if (row < 0 || !grid->item(row, 0))
        return 0;
    return grid->item(row, 0)->data(Qt::UserRole).toLongLong();
}

} // namespace shd
