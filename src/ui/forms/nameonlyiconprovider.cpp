/*
 * Gives file dialogs icons and type texts from a file's name, suffix and kind only. Roots show as
 * drives and directories as folders. A file takes the MIME comment found by its extension, or else
 * its suffix in upper case.
 */
#include "nameonlyiconprovider.h"

#include <QFileInfo>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace shd {

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (info.isRoot())
        return icon(Drive);
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (info.isRoot())
        return u"驱动器"_s;
    if (info.isDir())
        return u"文件夹"_s;
    // The name-only lookup of the string overload never opens the file.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // The default type, or one without a comment, falls through to the suffix.
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    const QString suffix = info.suffix();
    // Example: "data.xyz" with no known type shows "XYZ 文件".
    return suffix.isEmpty() ? u"文件"_s : suffix.toUpper() + u" 文件"_s;
}

} // namespace shd
