#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace shd {

class Database;
class Dataset;
class ResultSet;

/// Closes a database's connection around work on its file (a restore swaps the file in), and
/// opens it again afterwards: every dataset and result that was open on it is closed first and,
/// on resume, opened again (a dataset moved back to its row, a result with its filters and
/// order), so the open windows show the data of the file that is there then.
class ConnectionPause
{
public:
    explicit ConnectionPause(Database &db);
    /// Resumes when not yet resumed.
    ~ConnectionPause();
    ConnectionPause(const ConnectionPause &) = delete;
    ConnectionPause &operator=(const ConnectionPause &) = delete;

    /// Why the connection cannot be closed now (an edit or a cached batch not yet saved, an
    /// open transaction), or empty when it can.
    static QString busyReason(const Database &db);

    /// Closes the datasets and the connection; false (and nothing closed) when busyReason() says no.
    bool pause(QString *error);
    bool isPaused() const { return m_paused; }
    /// Opens the file again (migrating it) and re-opens the datasets; false and *error when the
    /// file cannot be opened.
    bool resume(QString *error);

private:
    struct Remembered
    {
        QPointer<Dataset> dataset;
        QString keyField;
        QVariant keyValue;
        int row = -1;
    };
    Database &m_db;
    QString m_filePath;
    QList<Remembered> m_datasets;
    QList<QPointer<ResultSet>> m_results;
    bool m_paused = false;
};

} // namespace shd
