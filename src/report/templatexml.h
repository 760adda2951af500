#pragma once

#include <QByteArray>
#include <QString>

namespace shd::report {

class ReportTemplate;

/// Reads and writes our template file: XML, sizes in millimetres, attributes in a fixed order.
/// Elements and attributes this version does not know are kept and written back.
class TemplateXml
{
public:
    /// Replaces the template's content with the bytes. On failure the template is left empty
    /// and *error names what is wrong and where (line and column).
    static bool load(ReportTemplate &t, const QByteArray &bytes, QString *error = nullptr);
    /// The bytes to store: the loaded bytes themselves when nothing changed since, else write().
    static QByteArray save(ReportTemplate &t);
    /// The template in our canonical form.
    static QByteArray write(const ReportTemplate &t);
};

} // namespace shd::report
