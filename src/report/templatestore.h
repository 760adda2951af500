#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace shd {
class Database;
}

namespace shd::report {

/// One row of treportfile as the template windows show it.
struct TemplateRow
{
    qint64 id = 0;
    QString name;
    QString notes;
    QString code;
    QString sign;
    int type = 0;
    QString lastDate;
    bool isDefault = false;
    bool hasLayout = false;
};

/// The delivery-note print templates kept in treportfile: listing, creating, renaming, deleting,
/// the default flag, and the layout bytes in and out of files. The template windows and shdctl
/// both work through this class. Every write that changes no row fails.
class TemplateStore
{
public:
    enum class Order { ByCode, ById };

    /// The bill kind of the delivery-note templates; the direct print takes only these.
    static QString deliveryNoteSign();
    static constexpr int MaxNameLength = 10;

    explicit TemplateStore(Database &db);

    QVector<TemplateRow> list(Order order, bool *ok = nullptr);
    std::optional<TemplateRow> find(qint64 id);
    /// The row whose trimmed name is `name`; the first by id when several share it.
    std::optional<TemplateRow> findByName(const QString &name);
    /// The default delivery-note template: flagged, of the delivery-note kind, first in code order.
    std::optional<TemplateRow> defaultDeliveryTemplate();

    /// A new template of type 0 with no layout; answers its id, or 0 with *error.
    qint64 create(const QString &name, const QString &notes, QString *error = nullptr);
    bool rename(qint64 id, const QString &name, QString *error = nullptr);
    bool remove(qint64 id, QString *error = nullptr);
    /// Clears the flag on the type-0 rows and sets it on `id`, in one transaction.
    bool setDefault(qint64 id, QString *error = nullptr);

    /// The stored layout bytes (empty for a template never designed).
    QByteArray layout(qint64 id, bool *ok = nullptr, QString *error = nullptr);
    /// Stores the layout as given; `stampNow` also sets flastdate to the current date and time.
    bool storeLayout(qint64 id, const QByteArray &bytes, bool stampNow, QString *error = nullptr);

    /// Reads the file, checks that it is a template, then stores it into `id` (time stamped).
    /// A file that is no template leaves the row as it was and *error says why.
    bool importFile(qint64 id, const QString &path, QString *error = nullptr);
    /// Writes the row's bytes unchanged (an empty layout for a template never designed); ".rmf" is added to a name without extension. Answers
    /// the path written in *written.
    bool exportFile(qint64 id, const QString &path, QString *written = nullptr, QString *error = nullptr);

    /// Whether the bytes are a template our engine loads; *error is the reader's message.
    static bool validate(const QByteArray &bytes, QString *error = nullptr);
    /// A file name with ".rmf" added when it has no extension.
    static QString withTemplateSuffix(const QString &path);

private:
    bool checkName(const QString &trimmed, QString *error) const;
    Database &m_db;
};

} // namespace shd::report
