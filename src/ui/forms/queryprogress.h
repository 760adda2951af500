#pragma once

#include "data/statementprogress.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace shd {

class Database;

/// A window's reading statements as the user watches them: once they have run for half a second
/// a dialog says so, with 取消; 取消 stops the statement running then (it reads, so stopping loses
/// nothing) and every later one until this ends. While the dialog is up only it takes the user's
/// input, and no timer runs: nothing else may use the connection while a statement is under way.
class QueryProgress
{
public:
    QueryProgress(QWidget *parent, Database *db, const QString &label = QStringLiteral("正在查询，请稍候…"));
    ~QueryProgress();
    QueryProgress(const QueryProgress &) = delete;
    QueryProgress &operator=(const QueryProgress &) = delete;

    /// 取消 was pressed: what failed since failed because of it.
    bool wasCanceled() const { return m_statements.stopped(); }

    /// Runs `work` (which opens a window's result) under a progress of its own, which is gone
    /// when this returns, so that what the window says next is not behind its dialog. Answers
    /// what `work` answered; *cancelled tells whether 取消 stopped it.
    static bool run(QWidget *parent, Database *db, const std::function<bool()> &work, bool *cancelled);

    /// Tests: the dialog shows after `ms` instead of half a second, and `shown` is called with it
    /// each time it is told of the work (empty: back to normal).
    static void setForTests(int ms, std::function<void(QProgressDialog *)> shown);

private:
    bool tell(qint64 ms);

    QPointer<QWidget> m_parent;
    QString m_label;
    std::unique_ptr<QProgressDialog> m_dialog;
    StatementProgress m_statements;
};

/// The status of a window whose query was stopped with 取消.
inline QString queryCancelledText()
{
    return QStringLiteral("查询已取消");
}

} // namespace shd
