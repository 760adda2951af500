/*
 * Keeps one shared notifier; table names are emitted in lower case, empty names never.
 */
#include "masterdatanotifier.h"

namespace shd {

MasterDataNotifier &MasterDataNotifier::instance()
{
    static MasterDataNotifier notifier;
    return notifier;
}

void MasterDataNotifier::notifyChanged(const QString &table)
{
    if (!table.isEmpty())
        Q_EMIT changed(table.toLower());
}

} // namespace shd
