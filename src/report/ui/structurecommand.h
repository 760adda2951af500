#pragma once

#include <QPointer>
#include <QUndoCommand>
#include <QVector>

namespace shd::report {

class ReportBand;
class ReportObject;
class ReportTemplate;

/// An undoable addition or removal of objects and bands. While an object or band is out of the
/// template the command owns it.
class StructureCommand : public QUndoCommand
{
public:
    StructureCommand(ReportTemplate *layout, const QString &text, QUndoCommand *parent = nullptr);
    ~StructureCommand() override;

    void addObject(ReportBand *band, ReportObject *object);
    void removeObject(ReportObject *object);
    void addBand(ReportBand *band, int index);
    void removeBand(ReportBand *band);
    bool isEmpty() const { return m_steps.isEmpty(); }

    void redo() override;
    void undo() override;

private:
    struct Step
    {
        bool add = true;
        ReportBand *band = nullptr;     ///< the band added or removed, or the object's band
        ReportObject *object = nullptr; ///< null for a band step
        int index = -1;
    };
    void apply(const Step &s, bool forward);

    ReportTemplate *m_layout;
    QVector<Step> m_steps;
    bool m_done = false;
};

} // namespace shd::report
