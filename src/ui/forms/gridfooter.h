#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QHeaderView;

namespace shd {

/// The footer row under a grid: one text per column, drawn under the column it belongs to and
/// following the columns' widths and the horizontal scroll.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QWidget *parent = nullptr);
    void setView(QAbstractItemView *view, QHeaderView *header);
    void setTextProvider(std::function<QString(int column)> provider);
    QString text(int column) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QAbstractItemView> m_view;
    QPointer<QHeaderView> m_header;
    std::function<QString(int)> m_provider;
};

} // namespace shd
