#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUndoCommand>
#include <QVariant>
#include <QVector>

namespace shd::report {

/// An undoable change of model properties (of objects, bands or the page), one or many at once.
/// Commands with the same merge key that follow each other become one step, so that holding an
/// arrow key down is undone in one go.
class PropertyCommand : public QUndoCommand
{
public:
    struct Change
    {
        QPointer<QObject> target;
        QByteArray property;
        QVariant before;
        QVariant after;
    };

    explicit PropertyCommand(const QString &text, int mergeKey = -1, QUndoCommand *parent = nullptr);

    /// Records a change from the target's current value; a change to the same value is left out.
    void add(QObject *target, const char *property, const QVariant &after);
    bool isEmpty() const { return m_changes.isEmpty(); }

    void redo() override;
    void undo() override;
    int id() const override { return m_mergeKey; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    QVector<Change> m_changes;
    int m_mergeKey;
};

} // namespace shd::report
