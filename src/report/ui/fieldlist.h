#pragma once

#include <QStringList>
#include <QTreeWidget>

namespace shd::report {

/// A data source of the designer's field list: its name and its columns.
struct FieldSource
{
    QString name;
    QStringList fields;
};

/// The designer's field list: the bound data sources with their columns, and the variables.
/// An entry dragged onto a band becomes a text object showing "[source.field]".
class FieldList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FieldList(QWidget *parent = nullptr);

    void setSources(const QList<FieldSource> &sources, const QStringList &variables);
    /// Every entry as it is placed: "[Rpt_Detail.fName]", "[Page]".
    QStringList expressions() const;

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
};

} // namespace shd::report
