#pragma once

#include "forms/tbaseform.h"

class QComboBox;
class QDateEdit;

namespace shd {

class Dataset;
class ResultSet;

/// The system log (系统日志): sign-in and exit rows filtered by operator (a prefix of the code)
/// and an inclusive range of days; "删除信息" empties the log. The rows are a read-only result,
/// read page by page as the grid shows them.
class Tfrmlog : public Tbaseform
{
    Q_OBJECT
public:
    explicit Tfrmlog(QWidget *parent = nullptr);

    ResultSet *ADOQuery1() const { return m_log; }
    QComboBox *operatorBox() const { return m_operator; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    /// The code of the operator chosen in the drop-down; empty for all.
    QString operatorCode() const { return m_code; }
    /// The footer text: "记录数：" and the number of rows shown.
    QString countText() const;

public Q_SLOTS:
    void ToolButton6Click(); ///< "查询"
    void ToolButton3Click(); ///< "删除信息"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadOperators();
    void operatorChanged();

    ResultSet *m_log;
    Dataset *m_operators;
    QComboBox *m_operator;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QString m_code;
    bool m_shown = false;
};

} // namespace shd
