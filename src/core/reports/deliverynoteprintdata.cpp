/*
 * Gathers a delivery note's print data into three datasets owned by this object: header, lines and
 * company record. The constructor sets each statement once. open binds the note id to the header
 * and lines, then reopens all three in order and stops at the first failure. noteIdByNumber turns
 * a note number into the id that open expects.
 */
#include "deliverynoteprintdata.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

DeliveryNotePrintData::DeliveryNotePrintData(Database *db, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_master(new Dataset(db, this))
    , m_detail(new Dataset(db, this))
    , m_company(new Dataset(db, this))
{
    m_master->setSql(u"select * from tsellout where fID=?"_s);
    m_detail->setSql(u"select * from tselloutsub where fID=? order by id"_s);
    m_company->setSql(companyStatement());
}

QString DeliveryNotePrintData::companyStatement() { return u"select * from tCompanyInfo order by id"_s; }

bool DeliveryNotePrintData::open(qint64 noteId, QString *error)
{
    m_master->setParams({noteId});
    m_detail->setParams({noteId});
    // Each dataset is closed before it is reopened, so the newly bound id takes effect.
    for (Dataset *ds : {m_master, m_detail, m_company}) {
        ds->close();
        if (!ds->open()) {
            if (error)
                *error = ds->lastError().text().trimmed();
            return false;
        }
        // Each opened dataset is positioned on its first row for the template.
        ds->first();
    }
    return true;
}

qint64 DeliveryNotePrintData::noteIdByNumber(const QString &number) const
{
    QSqlQuery q(m_db->connection());
    q.prepare(u"select fID from tsellout where rtrim(fNO)=?"_s);
    q.addBindValue(number.trimmed());
    // The first matching note wins; no match and a failed query both give 0.
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return 0;
}

} // namespace shd
