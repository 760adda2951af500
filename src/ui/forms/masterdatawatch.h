#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

namespace shd {

class Dataset;

/// Keeps a window's lists of master data current: when another window saved or deleted rows of
/// one of `tables` (MasterDataNotifier), the lists are read again the next time this window is
/// activated. A change made while this window is the active one is its own and needs nothing.
/// Owned by the window.
class MasterDataWatch : public QObject
{
    Q_OBJECT
public:
    /// Re-reads `lists` (each re-run and moved back to its current row; one in edit is left alone).
    MasterDataWatch(QWidget *window, const QStringList &tables, const QList<Dataset *> &lists);
    /// Runs `refresh` instead, for a window that must do more than re-read.
    MasterDataWatch(QWidget *window, const QStringList &tables, std::function<void()> refresh);

    /// Whether a change waits for the window's next activation.
    bool isStale() const { return m_stale; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void changed(const QString &table);

    QWidget *m_window;
    QStringList m_tables;
    std::function<void()> m_refresh;
    bool m_stale = false;
};

} // namespace shd
