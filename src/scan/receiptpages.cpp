/*
 * Turns scan files into one flat list of pages. read opens folders with filesIn, which keeps only
 * the names isScanFile accepts, and passes each file to readFile. readFile renders each PDF page
 * through Poppler at the given dpi, or reads each image of a raster file with QImageReader, so a
 * multi-page TIFF gives one page per frame. A file that cannot be opened gives a single page with
 * index 1 and an error, rather than nothing, so callers still see it.
 */
#include "receiptpages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace shd::scan {

namespace {
// Lower-case only: isScanFile lowers the suffix before comparing, while fileFilter lists both
// cases for the dialog.
const QStringList kImageSuffixes = {u"jpg"_s, u"jpeg"_s, u"png"_s, u"tif"_s, u"tiff"_s};
}

QString ReceiptPages::Page::label(bool multiPage) const
{
    const QString name = QFileInfo(file).fileName();
    // For example, "a.pdf" with index 2 and multiPage gives "a.pdf 第2页"; without multiPage the
    // label is the bare file name.
    return multiPage ? u"%1 第%2页"_s.arg(name).arg(index) : name;
}

bool ReceiptPages::isScanFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"pdf"_s || kImageSuffixes.contains(suffix);
}

QString ReceiptPages::fileFilter()
{
    return u"扫描件 (*.pdf *.jpg *.jpeg *.png *.tif *.tiff *.PDF *.JPG *.JPEG *.PNG *.TIF *.TIFF)"_s;
}

QStringList ReceiptPages::filesIn(const QString &folder)
{
    QStringList files;
    // Only readable files, sorted by name; subfolders are not entered.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (isScanFile(fi.fileName()))
            files << fi.filePath();
    }
    return files;
}

QList<ReceiptPages::Page> ReceiptPages::readFile(const QString &path, int dpi)
{
    QList<Page> pages;
    // Adds the error page to what was collected and returns the whole list; it is called only
    // before any page was added, so the result holds that one page.
    const auto failed = [&pages, &path](const QString &why) {
        Page p;
        p.file = path;
        p.index = 1;
        p.error = why;
        pages.append(p);
        return pages;
    };
    if (QFileInfo(path).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0) {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
        // A locked (password-protected) PDF is treated like one that failed to load.
        if (!doc || doc->isLocked())
            return failed(u"无法打开 PDF 文件"_s);
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        for (int i = 0; i < doc->numPages(); ++i) {
            Page p;
            p.file = path;
            p.index = i + 1;
            // A page that Poppler cannot give or render gets a null image and an error, but it
            // keeps its place and index.
            if (std::unique_ptr<Poppler::Page> page = doc->page(i))
                p.image = page->renderToImage(dpi, dpi);
            if (p.image.isNull())
                p.error = u"无法显示此页"_s;
            pages.append(p);
        }
        return pages;
    }
    QImageReader reader(path);
    // Applies the file's orientation metadata, so a rotated photo comes out upright.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return failed(u"无法读取图片：%1"_s.arg(reader.errorString()));
    // Every image of a multi-page TIFF.
    for (int i = 1;; ++i) {
        Page p;
        p.file = path;
        p.index = i;
        p.image = reader.read();
        if (p.image.isNull()) {
            // Only a failure on the first image turns the file into an error page; a later failure
            // ends the list with the images already read.
            if (i == 1)
                return failed(u"无法读取图片：%1"_s.arg(reader.errorString()));
            break;
        }
        pages.append(p);
        // jumpToNextImage fails for single-image formats, which ends the loop after one page.
        if (!reader.jumpToNextImage())
            break;
    }
    return pages;
}

QList<ReceiptPages::Page> ReceiptPages::read(const QStringList &paths, int dpi)
{
    QList<Page> pages;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir()) {
            for (const QString &file : filesIn(path))
                pages += readFile(file, dpi);
        } else {
            pages += readFile(path, dpi);
        }
    }
    return pages;
}

} // namespace shd::scan
