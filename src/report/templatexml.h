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
    /// load(), and then every expression of the template parsed, so that a template that could
    /// not print is refused before it is stored: "模板第 N 行: …" names the element and where.
    static bool check(const QByteArray &bytes, QString *error = nullptr);
    /// Elements nest at most this deep; a deeper file is refused.
    static constexpr int MaxNesting = 200;
    /// The bytes to store: the loaded bytes themselves when nothing changed since, else write().
    static QByteArray save(ReportTemplate &t);
    /// The template in our canonical form.
    static QByteArray write(const ReportTemplate &t);
};

} // namespace shd::report
