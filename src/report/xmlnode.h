#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace shd::report {

/// Attributes in the order the file gave them.
using XmlAttributes = QList<QPair<QString, QString>>;

/// An element this version of the engine does not know, kept so it is written back as it came.
struct XmlNode
{
    QString name;
    XmlAttributes attributes;
    QString text;              ///< character data before the first child
    QList<XmlNode> children;
};

} // namespace shd::report
