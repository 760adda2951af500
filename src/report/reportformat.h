#pragma once

#include <QString>
#include <QVariant>

namespace shd::report {

/// How values are shown on a report: display formats and amounts in Chinese capitals.
class ReportFormat
{
public:
    /// A value shown with a format: numbers "0.00", "0.0000", "#,##0.00", "0" (half away from
    /// zero); dates "yyyy-MM-dd" (also for date text such as "2026-12-01 08:30:00"). An empty
    /// format shows numbers without trailing zeros and dates as yyyy-MM-dd. Null shows empty.
    static QString format(const QVariant &value, const QString &format);
    /// An amount in cents in Chinese capitals, as on cheques: 123450 → 壹仟贰佰叁拾肆元伍角整.
    static QString rmbUpper(qint64 cents);
};

} // namespace shd::report
