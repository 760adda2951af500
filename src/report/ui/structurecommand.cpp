/*
 * Undoable command that records a list of steps, each adding or removing an object in a band or a
 * band in the template. redo replays the steps in order. undo walks them backwards with each
 * step's sense flipped. m_done records which side was applied last, and the destructor deletes
 * whatever that leaves outside the template. Removal steps capture the current index when
 * recorded, so steps are recorded before the first redo.
 */
#include "structurecommand.h"

#include "report/reportband.h"
#include "report/reportobject.h"
#include "report/reporttemplate.h"

namespace shd::report {

StructureCommand::StructureCommand(ReportTemplate *layout, const QString &text, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_layout(layout)
{
}

StructureCommand::~StructureCommand()
{
    // Whatever is out of the template now belongs to this command.
    for (const Step &s : std::as_const(m_steps)) {
        // A step's item is out when its kind differs from m_done: an add after undo, or a remove
        // after redo. Only an item with no QObject parent is deleted.
        const bool outside = (s.add != m_done);
        if (!outside)
            continue;
        if (s.object && !s.object->parent())
            delete s.object;
        else if (!s.object && s.band && !s.band->parent())
            delete s.band;
    }
}

void StructureCommand::addObject(ReportBand *band, ReportObject *object)
{
    m_steps.append({true, band, object, -1});
}

void StructureCommand::removeObject(ReportObject *object)
{
    // An object whose parent is not a band records no step.
    auto *band = qobject_cast<ReportBand *>(object->parent());
    if (band)
        m_steps.append({false, band, object, int(band->objects().indexOf(object))});
}

void StructureCommand::addBand(ReportBand *band, int index)
{
    m_steps.append({true, band, nullptr, index});
}

void StructureCommand::removeBand(ReportBand *band)
{
    // The position is taken now so that undo reinserts the band where it was.
    m_steps.append({false, band, nullptr, int(m_layout->bands().indexOf(band))});
}

void StructureCommand::apply(const Step &s, bool forward)
{
    // An add step adds on redo and takes on undo; a remove step does the opposite.
    const bool add = (s.add == forward);
    if (s.object) {
        if (add)
            s.band->addObject(s.object, s.index);
        else
            s.band->takeObject(s.object);
    } else {
        if (add)
            m_layout->addBand(s.band, s.index);
        else
            m_layout->takeBand(s.band);
    }
}

void StructureCommand::redo()
{
    for (const Step &s : std::as_const(m_steps))
        apply(s, true);
    m_done = true;
}

void StructureCommand::undo()
{
    // Reverse order restores the earlier steps' state before their own inverse runs, so recorded
    // indices match again.
    for (auto it = m_steps.crbegin(); it != m_steps.crend(); ++it)
        apply(*it, false);
    m_done = false;
}

} // namespace shd::report
