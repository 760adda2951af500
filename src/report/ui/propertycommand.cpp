/*
 * Records property changes as entries of target, name, before and after value, and replays them
 * for a QUndoStack. redo writes every after value in insertion order; undo writes the before
 * values in reverse order. mergeWith folds a following command of the same id into this one.
 * Targets are held by QPointer, so a target deleted meanwhile is skipped.
 */
#include "propertycommand.h"

#include <algorithm>

namespace shd::report {

PropertyCommand::PropertyCommand(const QString &text, int mergeKey, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_mergeKey(mergeKey)
{
}

void PropertyCommand::add(QObject *target, const char *property, const QVariant &after)
{
    // The before value is read when the change is added, so add must come before the command is
    // pushed and redone.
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
    // Steps of one kind in a row (arrow keys) become one: later values win, new properties join.
    const auto *o = static_cast<const PropertyCommand *>(other);
    // QUndoStack calls this only when the other command's id equals this one's and is not -1,
    // which is what makes the cast hold.
    for (const Change &c : o->m_changes)
        if (std::none_of(m_changes.cbegin(), m_changes.cend(), [&](const Change &mine) { return mine.target == c.target; }))
            return false; // another selection: a step of its own
    for (const Change &c : o->m_changes) {
        auto it = std::find_if(m_changes.begin(), m_changes.end(), [&](const Change &mine) {
            return mine.target == c.target && mine.property == c.property;
        });
        if (it != m_changes.end())
            it->after = c.after;
        else
            m_changes.append(c);
    }
    return true;
}

} // namespace shd::report
