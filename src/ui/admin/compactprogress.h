#pragma once

#include "admin/databasemaintenance.h"

#include <QString>

class QWidget;

namespace shd {

/// 数据库压缩与修复 as the owner watches it: a progress dialog over the backup and the
/// compaction, whose 取消 stops the work up to the moment the compacted file is put in place.
/// Other windows take no input meanwhile (the connection is closed during the work).
class CompactProgress
{
public:
    static DatabaseMaintenance::Result run(QWidget *parent, const QString &backupFolder);
};

} // namespace shd
