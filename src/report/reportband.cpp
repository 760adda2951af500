/*
 * Maps band types to and from their file names through one static table, and keeps a band's
 * ordered list of objects. Adding an object reparents it to the band and forwards its changes;
 * taking undoes both and hands the object back.
 */
#include "reportband.h"

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {
struct TypeName
{
    ReportBand::Type type;
    QString name;
};
const QVector<TypeName> &typeNames()
{
    // Built once on first use. typeName answers empty text for a type it lacks, and typeFromName
    // leaves *t untouched when no name matches exactly.
    static const QVector<TypeName> names = {
        {ReportBand::ReportTitle, u"reportTitle"_s},     {ReportBand::PageHeader, u"pageHeader"_s},
        {ReportBand::ColumnHeader, u"columnHeader"_s},   {ReportBand::GroupHeader, u"groupHeader"_s},
        {ReportBand::MasterData, u"masterData"_s},       {ReportBand::GroupFooter, u"groupFooter"_s},
        {ReportBand::ColumnFooter, u"columnFooter"_s},   {ReportBand::ReportSummary, u"reportSummary"_s},
        {ReportBand::PageFooter, u"pageFooter"_s},
    };
    return names;
}
} // namespace

ReportBand::ReportBand(Type type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
}

QString ReportBand::typeName(Type t)
{
    for (const TypeName &n : typeNames())
        if (n.type == t)
            return n.name;
    return {};
}

bool ReportBand::typeFromName(const QString &name, Type *t)
{
    for (const TypeName &n : typeNames()) {
        if (n.name == name) {
            *t = n.type;
            return true;
        }
    }
    return false;
}

ReportObject *ReportBand::addObject(ReportObject *object, int index)
{
    object->setParent(this);
    // An index below 0 or past the end appends, so the default -1 puts the object last.
    if (index < 0 || index > m_objects.size())
        index = int(m_objects.size());
    m_objects.insert(index, object);
    // Any change of an object is reported as a change of the band.
    connect(object, &ReportObject::changed, this, &ReportBand::changed);
    Q_EMIT objectAdded(object);
    Q_EMIT changed();
    return object;
}

ReportObject *ReportBand::takeObject(ReportObject *object)
{
    const qsizetype i = m_objects.indexOf(object);
    if (i < 0)
        return nullptr;
    m_objects.remove(i);
    // Drops every connection from the object to this band before the band gives up ownership.
    disconnect(object, nullptr, this, nullptr);
    object->setParent(nullptr);
    Q_EMIT objectRemoved(object);
    Q_EMIT changed();
    return object;
}

ReportObject *ReportBand::findObject(const QString &name) const
{
    // Unlike typeFromName, names compare case-insensitively; the first match in list order wins.
    for (ReportObject *o : m_objects)
        if (o->name().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

} // namespace shd::report
