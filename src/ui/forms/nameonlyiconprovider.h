#pragma once

#include <QFileIconProvider>

namespace shd {

/// Icons and type texts for file dialogs taken from a file's name and kind alone. Qt's own provider
/// (and the desktop's dialogs) read the first bytes of a file whose name says nothing; opening and
/// closing the live database file that way drops every lock SQLite holds on it.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

} // namespace shd
