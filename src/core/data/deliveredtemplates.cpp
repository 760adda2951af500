/*
 * Seeds the treportfile table of a new database with the delivered delivery-note layouts, read
 * from the application's resources. Rows are inserted one at a time in table order, and the first
 * missing resource or failed insert stops the loop and is reported through *error.
 */
#include "deliveredtemplates.h"

#include <QDate>
#include <QFile>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

bool DeliveredTemplates::seed(QSqlDatabase db, QString *error)
{
    struct Row
    {
        QString file, code, name, notes;
        bool isDefault;
    };
    const Row rows[] = {
        {u":/delivered/report/delivery_a4.rmf"_s, u"01"_s, u"送货单A4"_s, u"A4纸送货单，带公司标志和条码"_s, true},
        {u":/delivered/report/delivery_241x140.rmf"_s, u"02"_s, u"送货单241"_s, u"241×140连续纸送货单"_s, false},
    };
    for (const Row &r : rows) {
        QFile f(r.file);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QObject::tr("delivered template %1 is missing").arg(r.file);
            return false;
        }
        QSqlQuery q(db);
        q.prepare(u"insert into treportfile (fName, fNotes, fCode, fReport, fSign, fType, flastdate, fisdefault) "
                  "values (?, ?, ?, ?, ?, 0, ?, ?)"_s);
        q.addBindValue(r.name);
        q.addBindValue(r.notes);
        q.addBindValue(r.code);
        q.addBindValue(f.readAll());
        q.addBindValue(u"送货单"_s);
        q.addBindValue(QDate::currentDate().toString(u"yyyy-MM-dd"_s));
        // The default flag is stored as -1 for the default row and 0 otherwise, so only the A4 row
        // gets -1.
        q.addBindValue(r.isDefault ? -1 : 0);
        // Exactly one row must be written: an insert that runs but affects no row counts as a
        // failure too.
        if (!q.exec() || q.numRowsAffected() != 1) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace shd
