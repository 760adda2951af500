#pragma once

#include "report/ui/fieldlist.h"

#include <QObject>
#include <QPointer>

class QTableWidget;

namespace shd {

class Database;
class Dataset;
class DeliveryNotePrintData;

namespace report {
struct TemplateRow;
}

/// What the two delivery-note template windows share: the note they print (the caller's header
/// and line datasets, or a note read by its id), the company record with its logo, a preview
/// through a stored template, and the template grid ("打印模板名称", "默认").
class NoteTemplatePrinter : public QObject
{
    Q_OBJECT
public:
    explicit NoteTemplatePrinter(QObject *parent = nullptr);

    /// Prints what these datasets show (the delivery-note editor's header and lines).
    void setNoteDatasets(Dataset *master, Dataset *detail);
    /// Prints the note with this internal id, read from the database.
    void setNoteId(qint64 noteId);

    /// Loads the layout, sets the title, binds the note and the company and shows the preview.
    /// Bytes that are no template are reported and an empty layout is shown, as a fresh one is.
    void preview(const QByteArray &layout, const QString &title, QWidget *parent);
    /// The data sources with their columns, for the designer's field list.
    QList<report::FieldSource> fieldSources();

    /// Fills a two-column grid with the rows; each row's id is kept in its first cell.
    static void fillGrid(QTableWidget *grid, const QVector<report::TemplateRow> &rows);
    static QTableWidget *makeGrid(QWidget *parent);
    /// The id of the grid's current row, or 0.
    static qint64 currentId(const QTableWidget *grid);

private:
    bool ensureData(QString *error);

    QPointer<Dataset> m_master;
    QPointer<Dataset> m_detail;
    qint64 m_noteId = 0;
    DeliveryNotePrintData *m_data = nullptr;
};

} // namespace shd
