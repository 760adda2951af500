#pragma once

#include <QFrame>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace shd {

class Dataset;

/// The filter panel of the list and report windows ("Panel2" above their grid): a grid of
/// captions and boxes, the "日期:" pair of date pickers (today; Enter in either asks for the
/// query), editable drop-downs filled from list datasets, the customer box (the chosen
/// customer's code as its tooltip; a double-click opens the customer search) and the salesman
/// drop-down that hands the chosen name to its text box.
class ReportFilterPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ReportFilterPanel(QWidget *parent);

    QGridLayout *grid() const { return m_grid; }

    /// The two date pickers with "到" between them, in a row to place in the grid.
    QHBoxLayout *dateRange(QDateEdit **start, QDateEdit **end);
    /// An editable drop-down that never adds what is typed to its list.
    QComboBox *combo(const QString &name, int minimumWidth = 140);
    QLineEdit *edit(const QString &name);
    /// A caption whose buddy is the box it names.
    QLabel *label(const QString &text, QWidget *buddy);
    /// A caption at (row, column) and its box (or row of boxes) in the next column.
    void place(int row, int column, const QString &caption, QWidget *buddy, QWidget *box);
    void place(int row, int column, const QString &caption, QWidget *buddy, QHBoxLayout *boxes);
    /// Boxes side by side, in a row to place.
    static QHBoxLayout *row(std::initializer_list<QWidget *> widgets, bool stretch = false);

    /// The customer box: choosing a customer puts its code in the tooltip (typing clears it);
    /// a double-click opens the customer search.
    void watchCustomer(QComboBox *box);
    /// Choosing in `names` puts the salesman's name (the item's data) into `filter`; an empty
    /// choice or text clears it.
    void pairSalesman(QComboBox *names, QLineEdit *filter);
    /// Fills a drop-down from a list dataset (opened, or run again: the lists may have changed
    /// elsewhere), each item's data and tooltip from `dataField`; what is typed stays. False,
    /// the error shown, when the list cannot be read.
    bool fill(QComboBox *box, Dataset *list, const QString &textField, const QString &dataField = {});
    /// The customer search: the chosen customer's name into the box, its code into the
    /// tooltip. False when nothing was chosen.
    bool chooseCustomer(QComboBox *box);
    /// The product search: the chosen product's fCode, fName and fSpec, trimmed. False when
    /// nothing was chosen.
    bool chooseProduct(QString *code, QString *name, QString *spec);

Q_SIGNALS:
    /// Enter in a date picker.
    void queryRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The record a search chose (by its id), read with `sql`; false when it is not there.
    bool readChosen(Dataset &one, const QString &sql, qint64 id);

    QGridLayout *m_grid;
    QList<QDateEdit *> m_dates;
    QComboBox *m_customer = nullptr;
};

} // namespace shd
