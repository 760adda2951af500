/*
 * Builds a NoteOptions from the stored system parameters. read() starts from
 * SystemParameters::defaults(), lets load() overwrite what it can read, then maps each parameter's
 * text, tick or remark onto a typed field. The load's error is never looked at, so a database that
 * cannot be read yields the defaults. List parameters go through entryOf(), which turns stored
 * text into a position in that label's choices, and numeric ones go through numberOf(). Switches
 * and clamps then turn positions into enum values.
 */
#include "noteoptions.h"

#include "admin/systemparameters.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// Returns the position of the trimmed text in the choices of label labelId. Empty text gives the
// position of the label's defaultValue, which is -1 when that value is not a choice. Text that
// matches no choice, or a labelId with no label, gives fallback. E.g. with choices {a, b, c}, "b"
// gives 1 and "x" gives fallback.
int entryOf(const SystemParameters::Values &v, int labelId, int fallback)
{
    for (const SystemParameters::Label &l : SystemParameters::labels()) {
        if (l.id != labelId)
            continue;
        const QString text = v.texts.value(labelId).trimmed();
        const qsizetype at = text.isEmpty() ? -1 : l.choices.indexOf(text);
        return at >= 0 ? int(at) : (text.isEmpty() ? int(l.choices.indexOf(l.defaultValue)) : fallback);
    }
    return fallback;
}

// Returns the trimmed text as a non-negative integer: " 7 " gives 7, while "-3", "2.5" or an empty
// text give fallback.
int numberOf(const SystemParameters::Values &v, int labelId, int fallback)
{
    bool ok = false;
    const int n = v.texts.value(labelId).trimmed().toInt(&ok);
    return ok && n >= 0 ? n : fallback;
}

} // namespace

NoteOptions NoteOptions::read(Database &db)
{
    SystemParameters::Values v = SystemParameters::defaults();
    DbError error;
    SystemParameters(db).load(&v, &error); // what cannot be read keeps its default
    NoteOptions o;
    // A text that is none of a list's entries (the lists take free text) leaves the default.
    switch (entryOf(v, 149, 1)) {
    case 0: o.price = PriceSource::None; break;
    case 2: o.price = PriceSource::AnyLast; break;
    case 3: o.price = PriceSource::ProductRecord; break;
    case 4: o.price = PriceSource::PriceList; break;
    case 5: o.price = PriceSource::CustomerLastElseZero; break;
    default: o.price = PriceSource::CustomerLast; break;
    }
    const auto last = [&v](int id) {
        switch (entryOf(v, id, 0)) {
        case 1: return LastValue::CustomerLast;
        case 2: return LastValue::AnyLast;
        default: return LastValue::None;
        }
    };
    o.salesman = last(150);
    o.remarks = last(151);
    o.vehicle = last(160);
    const QString cursor = v.texts.value(156).trimmed();
    o.cursorCaption = cursor.isEmpty() ? u"数量"_s : cursor;
    // entryOf() can return -1 when the default is not a choice, so the clamp keeps the cast inside
    // the enum's four values.
    o.afterStart = AfterStart(std::clamp(entryOf(v, 157, 0), 0, 3));
    o.afterSave = AfterSave(std::clamp(entryOf(v, 158, 2), 0, 3));
    o.dateAddDays = numberOf(v, 163, 0);
    const QString qty = v.texts.value(165).trimmed();
    bool isNumber = false;
    const double q = qty.toDouble(&isNumber);
    // Kept as the trimmed text, not the parsed number: "1.5" stays "1.5", while "0", "-2" or "abc"
    // give the empty string.
    o.defaultQty = isNumber && q > 0 ? qty : QString();
    o.recentDays = numberOf(v, 166, 30);
    o.defContract = v.texts.value(168).trimmed();
    o.defVehicle = v.texts.value(169).trimmed();
    o.defSalesman = v.texts.value(170).trimmed();
    o.defPayMode = v.texts.value(171).trimmed();
    o.defLogistics = v.texts.value(172).trimmed();
    o.defUnit = v.texts.value(173).trimmed();
    o.noteRemark = v.remarks.value(SystemParameters::RemarkNote);
    o.statementRemark = v.remarks.value(SystemParameters::RemarkStatement);
    o.colourRemark = v.remarks.value(SystemParameters::RemarkColour);
    o.askReceiver = v.checked.value(108);
    o.lockPrinted = v.checked.value(111);
    o.remarkFromProduct = v.checked.value(112);
    o.colourFromProduct = v.checked.value(114);
    o.hidePosted = v.checked.value(115);
    o.hideSigned = v.checked.value(116);
    o.hidePrinted = v.checked.value(117);
    o.currentMonthOnly = v.checked.value(118);
    o.choosePrinter = v.checked.value(145);
    // The printer name only counts while parameter 146 is ticked; an unticked box gives an empty
    // name whatever is stored.
    o.fixedPrinter = v.checked.value(146) ? v.printer.trimmed() : QString();
    o.noteWithoutPrices = v.checked.value(147);
    o.statementWithoutPrices = v.checked.value(148);
    return o;
}

} // namespace shd
