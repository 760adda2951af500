#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace shd::scan {

/// The pages an office scanner produced: PDF files (each page rendered), JPEG, PNG and TIFF
/// files (every image of a multi-page TIFF), given as files or as a folder (its files of those
/// kinds, by name).
class ReceiptPages
{
public:
    struct Page
    {
        QString file;  ///< the file's path
        int index = 0; ///< 1 for the first page of the file
        QImage image;
        QString error; ///< why the page could not be read (image null then)
        /// "name.pdf 第2页", or the file's name alone for a single image.
        QString label(bool multiPage) const;
    };

    /// The file names a folder contributes: its PDF, JPEG, PNG and TIFF files, sorted by name.
    static QStringList filesIn(const QString &folder);
    /// Whether a file's name says it is one of the kinds read here.
    static bool isScanFile(const QString &path);
    /// The dialog filter of those kinds.
    static QString fileFilter();

    /// Every page of the files and folders, in the order given. A file that cannot be read
    /// gives one page carrying the error. PDF pages are rendered at `dpi`.
    static QList<Page> read(const QStringList &paths, int dpi = 200);
    /// The pages of one file.
    static QList<Page> readFile(const QString &path, int dpi = 200);
};

} // namespace shd::scan
