#include "formparts.h"

#include "data/database.h"

#include <QLabel>

namespace shd::FormParts {

Database &currentDatabase()
{
    Database *db = Database::current();
    Q_ASSERT(db);
    return *db;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace shd::FormParts
