#pragma once

#include <QObject>
#include <QPointer>

class QTableView;

namespace shd {

/// Keeps the first columns of a table in place while the others scroll sideways: a second view
/// of the same model and selection laid over the table's left edge, scrolled up and down with it.
class FrozenColumns : public QObject
{
    Q_OBJECT
public:
    explicit FrozenColumns(QTableView *table);
    ~FrozenColumns() override;

    /// How many leading columns stay (0: none, the overlay is hidden).
    void setCount(int count);
    int count() const { return m_count; }
    /// The overlay view (tests look at what it shows).
    QTableView *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateColumns();
    void updateGeometry();

    QPointer<QTableView> m_table;
    QTableView *m_view;
    int m_count = 0;
};

} // namespace shd
