#pragma once

#include <QObject>
#include <QString>

namespace shd {

/// Tells the open windows that rows of a table were saved or deleted, so that a window whose
/// lists show that table (a type tree, a unit list, a customer picker) reads them again when it
/// is next activated (MasterDataWatch in ui/forms listens). Master-data windows report their
/// own saves and deletes; a service that writes master data beside its main work (a delivery
/// note that adds a customer or a vehicle) reports each table it wrote.
class MasterDataNotifier : public QObject
{
    Q_OBJECT
public:
    static MasterDataNotifier &instance();

    /// Rows of `table` were saved or deleted; names compare without regard to case.
    void notifyChanged(const QString &table);

Q_SIGNALS:
    /// `table` in lower case.
    void changed(const QString &table);

private:
    MasterDataNotifier() = default;
};

} // namespace shd
