#pragma once

#include <QSqlDatabase>
#include <QString>

namespace shd {

/// The delivery-note print templates a new database starts with: rows of treportfile whose
/// layouts are the delivered note templates, the A4 one marked default.
class DeliveredTemplates
{
public:
    /// Inserts the rows into a database being created; false and *error when a delivered
    /// file is missing or a row cannot be written.
    static bool seed(QSqlDatabase db, QString *error);
};

} // namespace shd
