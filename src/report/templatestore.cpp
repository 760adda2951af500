/*
 * Reads and writes treportfile through plain SQL on the database connection, mapping each selected
 * row into a TemplateRow through the shared column list. Failures come back as a false or 0 result
 * with an optional error string, and a write that touches no row counts as a failure too. Layout
 * bytes move between the fReport column and files, each file checked by TemplateXml before it is
 * stored. setDefault wraps its two updates in a Transaction.
 */
#include "templatestore.h"

#include "reporttemplate.h"
#include "templatexml.h"

#include "data/database.h"
#include "data/transaction.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

// The ninth column tells whether a layout is stored without fetching its bytes; rowFrom reads
// these columns by position, so their order must stay in step with it.
const QString kColumns = u"fID, fName, fNotes, fCode, fSign, fType, flastdate, fisdefault, "
                         "case when fReport is null or length(fReport)=0 then 0 else 1 end as hasLayout"_s;

TemplateRow rowFrom(const QSqlQuery &q)
{
    TemplateRow r;
    r.id = q.value(0).toLongLong();
    r.name = q.value(1).toString();
    r.notes = q.value(2).toString();
    r.code = q.value(3).toString();
    r.sign = q.value(4).toString();
    r.type = q.value(5).toInt();
    r.lastDate = q.value(6).toString();
    r.isDefault = q.value(7).toInt() != 0;
    r.hasLayout = q.value(8).toInt() != 0;
    return r;
}

// Always false, so a caller can write return ok || fail(...).
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool failSql(QString *error, const QSqlQuery &q)
{
    return fail(error, DbError::fromSql(q.lastError()).text().trimmed());
}

QString noRow(qint64 id)
{
    return QObject::tr("没有编号为 %1 的打印模板").arg(id);
}

} // namespace

QString TemplateStore::deliveryNoteSign() { return u"送货单"_s; }

TemplateStore::TemplateStore(Database &db)
    : m_db(db)
{
}

QVector<TemplateRow> TemplateStore::list(Order order, bool *ok)
{
    QVector<TemplateRow> rows;
    QSqlQuery q(m_db.connection());
    const bool done = q.exec(u"select "_s + kColumns + u" from treportfile order by "_s
                             + (order == Order::ByCode ? u"fCode, fID"_s : u"fID"_s));
    while (done && q.next())
        rows.append(rowFrom(q));
    // On a failed statement the list is empty and *ok is false, which an empty table does not
    // give.
    if (ok)
        *ok = done;
    return rows;
}

std::optional<TemplateRow> TemplateStore::find(qint64 id)
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select "_s + kColumns + u" from treportfile where fID=?"_s);
    q.addBindValue(id);
    if (q.exec() && q.next())
        return rowFrom(q);
    return std::nullopt;
}

std::optional<TemplateRow> TemplateStore::findByName(const QString &name)
{
    QSqlQuery q(m_db.connection());
    // Stored names lose their trailing blanks and the given name both ends, so a name typed with
    // stray spaces still matches.
    q.prepare(u"select "_s + kColumns + u" from treportfile where rtrim(fName)=? order by fID"_s);
    q.addBindValue(name.trimmed());
    if (q.exec() && q.next())
        return rowFrom(q);
    return std::nullopt;
}

std::optional<TemplateRow> TemplateStore::defaultDeliveryTemplate()
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select "_s + kColumns
              + u" from treportfile where fisdefault<>0 and rtrim(fSign)=? order by fCode, fID"_s);
    q.addBindValue(deliveryNoteSign());
    if (q.exec() && q.next())
        return rowFrom(q);
    return std::nullopt;
}

bool TemplateStore::checkName(const QString &trimmed, QString *error) const
{
    if (trimmed.isEmpty())
        return fail(error, u"请输入报表模板名称!"_s);
    // The length is counted in QString units, at most MaxNameLength (10).
    if (trimmed.size() > MaxNameLength)
        return fail(error, QObject::tr("报表模板名称最多%1个字").arg(MaxNameLength));
    return true;
}

qint64 TemplateStore::create(const QString &name, const QString &notes, QString *error)
{
    const QString n = name.trimmed();
    if (!checkName(n, error))
        return 0;
    const QString d = notes.trimmed();
    if (d.size() > 200) {
        fail(error, QObject::tr("报表模板说明最多200个字"));
        return 0;
    }
    QSqlQuery q(m_db.connection());
    // The row starts as type 0, not default and without layout bytes; its id comes back from the
    // insert itself.
    q.prepare(u"insert into treportfile (fName, fNotes, flastdate, fisdefault, fType) values (?, ?, ?, 0, 0) returning fID"_s);
    q.addBindValue(n);
    q.addBindValue(d);
    // Creating and renaming stamp the day only, while storeLayout stamps date and time.
    q.addBindValue(QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    if (!q.exec() || !q.next()) {
        failSql(error, q);
        return 0;
    }
    return q.value(0).toLongLong();
}

bool TemplateStore::rename(qint64 id, const QString &name, QString *error)
{
    const QString n = name.trimmed();
    if (!checkName(n, error))
        return false;
    QSqlQuery q(m_db.connection());
    q.prepare(u"update treportfile set fName=?, flastdate=? where fID=?"_s);
    q.addBindValue(n);
    q.addBindValue(QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    q.addBindValue(id);
    if (!q.exec())
        return failSql(error, q);
    return q.numRowsAffected() == 1 || fail(error, noRow(id));
}

bool TemplateStore::remove(qint64 id, QString *error)
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"delete from treportfile where fID=?"_s);
    q.addBindValue(id);
    if (!q.exec())
        return failSql(error, q);
    return q.numRowsAffected() == 1 || fail(error, noRow(id));
}

bool TemplateStore::setDefault(qint64 id, QString *error)
{
    Transaction tx(m_db);
    if (!tx.isValid())
        return fail(error, m_db.lastError().text().trimmed());
    QSqlQuery q(m_db.connection());
    // Flags are cleared before the new one is set; -1 marks the default, and the readers here test
    // fisdefault<>0.
    if (!q.exec(u"update treportfile set fisdefault=0 where fisdefault<>0 and ftype=0"_s))
        return failSql(error, q);
    q.prepare(u"update treportfile set fisdefault=-1 where fID=?"_s);
    q.addBindValue(id);
    if (!q.exec())
        return failSql(error, q);
    if (q.numRowsAffected() != 1)
        return fail(error, noRow(id)); // the guard rolls the cleared flags back
    return tx.commit() || fail(error, m_db.lastError().text().trimmed());
}

QByteArray TemplateStore::layout(qint64 id, bool *ok, QString *error)
{
    QSqlQuery q(m_db.connection());
    q.prepare(u"select fReport from treportfile where fID=?"_s);
    q.addBindValue(id);
    // ok separates a missing row from a row whose layout is empty or null, which reads as an empty
    // array.
    const bool found = q.exec() && q.next();
    if (ok)
        *ok = found;
    if (!found) {
        // A failed statement gives the driver's message; a statement that simply found nothing
        // gives the no-row message.
        if (q.lastError().isValid())
            failSql(error, q);
        else
            fail(error, noRow(id));
        return {};
    }
    return q.value(0).toByteArray();
}

bool TemplateStore::storeLayout(qint64 id, const QByteArray &bytes, bool stampNow, QString *error)
{
    QSqlQuery q(m_db.connection());
    if (stampNow) {
        q.prepare(u"update treportfile set fReport=?, flastdate=? where fID=?"_s);
        q.addBindValue(bytes);
        q.addBindValue(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    } else {
        q.prepare(u"update treportfile set fReport=? where fID=?"_s);
        q.addBindValue(bytes);
    }
    q.addBindValue(id);
    // The id is bound last in both forms, matching the final placeholder.
    if (!q.exec())
        return failSql(error, q);
    return q.numRowsAffected() == 1 || fail(error, noRow(id));
}

bool TemplateStore::importFile(qint64 id, const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QObject::tr("无法读取文件 %1：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    QString why;
    // The file is checked before the row is looked up or touched, so a bad file changes nothing.
    if (!validate(bytes, &why))
        return fail(error, QObject::tr("%1 不是有效的打印模板：%2").arg(QFileInfo(path).fileName(), why));
    if (!find(id))
        return fail(error, noRow(id));
    return storeLayout(id, bytes, true, error);
}

bool TemplateStore::exportFile(qint64 id, const QString &path, QString *written, QString *error)
{
    bool ok = false;
    QByteArray bytes = layout(id, &ok, error);
    if (!ok)
        return false;
    // A template never designed exports as an empty layout, so the file imports again.
    if (bytes.isEmpty()) {
        ReportTemplate empty;
        bytes = TemplateXml::write(empty);
    }
    const QString target = withTemplateSuffix(path);
    QSaveFile f(target);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(error, QObject::tr("无法写入文件 %1：%2").arg(target, f.errorString()));
    if (written)
        *written = target;
    return true;
}

bool TemplateStore::validate(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty())
        return fail(error, QObject::tr("文件是空的"));
    return TemplateXml::check(bytes, error);
}

QString TemplateStore::withTemplateSuffix(const QString &path)
{
    // notes becomes notes.rmf; notes.xml stays as given.
    return QFileInfo(path).suffix().isEmpty() ? path + u".rmf"_s : path;
}

} // namespace shd::report
