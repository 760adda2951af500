/*
 * Checks, creates and reports the two unique indexes on tsellout listed in kNoteKeys. Each entry
 * pairs an index name with its create statement and a query that lists duplicated key values.
 * ensure() creates an index only when it is missing and that query finds no duplicates; otherwise
 * it collects the duplicate lines. present() only looks for the index names, and duplicates() only
 * runs the queries.
 */
#include "uniquenotekeys.h"

#include "sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shd {

namespace {

// One key's statements. The caption takes the duplicated value as %1 and its count as %2.
struct NoteKey
{
    const char16_t *index;
    const char16_t *create;   ///< the index's definition
    const char16_t *dupes;    ///< the key's duplicated values with their counts
    const char16_t *caption;  ///< how a duplicate is named
};

const NoteKey kNoteKeys[] = {
    {u"ux_tsellout_fno",
     u"create unique index ux_tsellout_fno on tsellout (rtrim(fNO)) where fNO is not null and rtrim(fNO)<>''",
     u"select rtrim(fNO), count(*) from tsellout where fNO is not null and rtrim(fNO)<>'' "
     u"group by rtrim(fNO) having count(*)>1 order by 1",
     u"单号 %1 重复 %2 次"},
    {u"ux_tsellout_fid", u"create unique index ux_tsellout_fid on tsellout (fID)",
     u"select fID, count(*) from tsellout where fID is not null group by fID having count(*)>1 order by 1",
     u"送货单内码 %1 重复 %2 次"},
};

// Looks the name up in the engine's own catalogue: pg_indexes in the current schema on PostgreSQL,
// sqlite_master otherwise. A failed query reads as absent.
bool indexExists(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    if (SqlDialect::engineOf(db) == SqlDialect::PostgreSQL)
        q.prepare(u"select 1 from pg_indexes where schemaname=current_schema() and indexname=?"_s);
    else
        q.prepare(u"select 1 from sqlite_master where type='index' and name=?"_s);
    q.addBindValue(name);
    return q.exec() && q.next();
}

bool keyDuplicates(const QSqlDatabase &db, const NoteKey &key, QStringList *out, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QString::fromUtf16(key.dupes))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        out->append(QString::fromUtf16(key.caption).arg(q.value(0).toString(), q.value(1).toString()));
    return true;
}

} // namespace

bool UniqueNoteKeys::present(const QSqlDatabase &db)
{
    for (const NoteKey &key : kNoteKeys) {
        if (!indexExists(db, QString::fromUtf16(key.index)))
            return false;
    }
    return true;
}

bool UniqueNoteKeys::ensure(const QSqlDatabase &db, QStringList *duplicates, QString *error)
{
    duplicates->clear();
    for (const NoteKey &key : kNoteKeys) {
        if (indexExists(db, QString::fromUtf16(key.index)))
            continue;
        QStringList found;
        // A read error returns at once and leaves in place any index created earlier for another
        // key.
        if (!keyDuplicates(db, key, &found, error))
            return false;
        if (!found.isEmpty()) {
            *duplicates += found;
            continue;
        }
        QSqlQuery q(db);
        if (!q.exec(QString::fromUtf16(key.create))) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QStringList UniqueNoteKeys::duplicates(const QSqlDatabase &db, QString *error)
{
    QStringList out;
    for (const NoteKey &key : kNoteKeys) {
        if (!keyDuplicates(db, key, &out, error))
            return out;
    }
    return out;
}

} // namespace shd
