#pragma once

#include "forms/tbaseform.h"

#include <QHash>

class QComboBox;
class QLineEdit;

namespace shd {

class ResultSet;

/// "客户报价表": the customers' prices, searched by customer, code, name, spec and colour. The
/// price is corrected in place and written when the cursor leaves the row. The list reads its
/// rows page by page, so it stays quick with any number of prices.
class Tkhbjform : public Tbaseform
{
    Q_OBJECT
public:
    explicit Tkhbjform(QWidget *parent = nullptr);

    ResultSet *qbj;
    QComboBox *DBLK_KH;
    QLineEdit *EDT_BM, *EDT_PM, *EDT_GG, *EDT_YS;

public Q_SLOTS:
    void ToolButton6Click(); ///< "查询"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadCustomers();
    bool writePrice(const QVariant &key, QHash<QString, QVariant> &values);
    bool m_shown = false;
};

} // namespace shd
