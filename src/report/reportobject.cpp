#include "reportobject.h"

namespace shd::report {

ReportObject::ReportObject(Kind kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
{
}

void ReportObject::setGeometry(const QRectF &r)
{
    if (geometry() == r)
        return;
    m_x = r.x();
    m_y = r.y();
    m_width = r.width();
    m_height = r.height();
    // One signal for the four values, so an editor records one step.
    Q_EMIT changed();
}

} // namespace shd::report
