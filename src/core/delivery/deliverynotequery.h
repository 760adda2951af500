#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include "admin/noteoptions.h"

namespace shd {

/// The statements of the delivery-note editor, its read-only view and its search dialog.
class DeliveryNoteQuery
{
public:
    /// Notes dated from `from` on, ordered by date and id (one value: from as yyyy-MM-dd).
    static QString recentNotes();
    struct Statement
    {
        QString sql;
        QVariantList params;
    };
    /// The editor's list as the options shape it (送货单默认显示 N 天以内的单, and 115–118: no
    /// audited, signed-back or printed notes, this month only), starting no later than `from`.
    static Statement editorList(const NoteOptions &o, const QDate &today, const QDate &from = {});
    /// One note by internal id.
    static QString noteById();
    /// One note by its number (one value: the trimmed number).
    static QString noteByNumber();
    /// The lines of the note in the parameter :fID, in the order they were written.
    static QString lines();

    // The lists behind the editor's drop-downs.
    static QString customers();
    static QString salesmen();
    /// A list of trefcode rows of one domain ("送货车号", "快递物流", "付款方式", "送货方式"), by tag.
    static QString referenceList();
    static QString colours();
    static QString products();
    static QString specs();
    static QString units();
    static QString depots();
    /// The company's print option "按实际行数打印" (fsjxs).
    static QString printOptions();

    /// The conditions of the search dialog. Empty texts and null dates leave their condition out
    /// (except the note and hand numbers, which always take part as prefixes).
    struct Search
    {
        QString number;
        QString handNumber;
        /// The chosen customer's code: the notes whose fkhbh is that code.
        QString customerCode;
        QVariant depotId;
        QDate dateFrom, dateTo;
        QDate submitFrom, submitTo;
        QString maker;
        QString submitUser;
    };
    /// The statement and its values for a search, ordered by date and id.
    static QString search(const Search &s, QVariantList *values);
};

} // namespace shd
