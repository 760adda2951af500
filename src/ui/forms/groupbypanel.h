#pragma once

#include <QFrame>
#include <QList>
#include <QPair>

class QHBoxLayout;
class QLabel;
class QMimeData;

namespace shd {

/// The strip above a grid's columns: a column title dragged onto it groups the rows by that
/// column; a group's chip dragged off it again ungroups.
class GroupByPanel : public QFrame
{
    Q_OBJECT
public:
    /// Mime type of a dragged column title: "<grid id>:<column>".
    static QString columnMimeType();

    explicit GroupByPanel(QWidget *owner, QWidget *parent = nullptr);
    /// The chips to show: (column, title), outermost group first.
    void setGroups(const QList<QPair<int, QString>> &groups);
    /// The data a column title carries when dragged from the owner grid.
    QByteArray dragData(int column) const;

Q_SIGNALS:
    void groupRequested(int column);
    void ungroupRequested(int column);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int columnOf(const QMimeData *data) const;

    QWidget *m_owner;
    QHBoxLayout *m_layout;
    QLabel *m_hint;
    QList<QLabel *> m_chips;
    QPoint m_pressPos;
};

} // namespace shd
