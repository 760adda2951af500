#include "propertycommand.h"

namespace shd::report {

PropertyCommand::PropertyCommand(const QString &text, int mergeKey, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_mergeKey(mergeKey)
{
}

void PropertyCommand::add(QObject *target, const char *property, const QVariant &after)
{
    const QVariant before = target->property(property);
    if (before == after)
        return;
    m_changes.append({target, QByteArray(property), before, after});
}

void PropertyCommand::redo()
{
    for (const Change &c : std::as_const(m_changes))
        if (c.target)
            c.target->setProperty(c.property.constData(), c.after);
}

void PropertyCommand::undo()
{
    for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it)
        if (it->target)
            it->target->setProperty(it->property.constData(), it->before);
}

bool PropertyCommand::mergeWith(const QUndoCommand *other)
{
    const auto *o = static_cast<const PropertyCommand *>(other);
    if (o->m_changes.size() != m_changes.size())
        return false;
    for (int i = 0; i < m_changes.size(); ++i)
        if (m_changes.at(i).target != o->m_changes.at(i).target
            || m_changes.at(i).property != o->m_changes.at(i).property)
            return false;
    for (int i = 0; i < m_changes.size(); ++i)
        m_changes[i].after = o->m_changes.at(i).after;
    return true;
}

} // namespace shd::report
