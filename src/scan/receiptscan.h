#pragma once

#include "receiptpages.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace shd {
class Database;
}

namespace shd::scan {

/// Imports scanned receipt pages: each page's Code 128 barcode names its note, which is signed
/// back and keeps the page (ReceiptStore). A page whose barcode cannot be read, or names no
/// note, is handed back with its image, for the user to type the number (storeTyped).
class ReceiptScan
{
public:
    enum class Outcome { Signed, AlreadySigned, UnknownNumber, Unreadable, Failed };
    /// "已签回", "此前已签回", "单号不对", "无法识别", "失败".
    static QString outcomeText(Outcome outcome);

    struct PageResult
    {
        QString file;
        int index = 0;
        QString label;  ///< "name.pdf 第2页"
        QString number; ///< read (or typed); empty when unreadable
        Outcome outcome = Outcome::Unreadable;
        QImage image;   ///< kept for pages still to be matched
        QString error;
        int storedPage = 0; ///< the page's number among the note's receipt pages
        bool needsNumber() const { return outcome == Outcome::UnknownNumber || outcome == Outcome::Unreadable; }
    };

    explicit ReceiptScan(Database &db);
    /// Who signs back (the signed-in operator's name by default).
    void setOperatorName(const QString &name) { m_operator = name; }
    /// The sign-back date (today by default).
    void setDate(const QDate &date) { m_date = date; }

    /// Every page of the files and folders; `progress` (when set) after each page.
    QList<PageResult> importPaths(const QStringList &paths, const std::function<void(int done, int total)> &progress = {});
    /// One page.
    PageResult importPage(const ReceiptPages::Page &page, const QString &label);
    /// A page that needed its number, with the number the user typed.
    PageResult storeTyped(const PageResult &page, const QString &number);

private:
    PageResult store(PageResult r, const QString &number);

    Database &m_db;
    QString m_operator;
    QDate m_date;
};

} // namespace shd::scan
