#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QFormLayout;
class QUndoStack;

namespace shd::report {

/// The designer's property panel: every property of the selected objects, of the selected band,
/// or of the page when nothing is selected, each with an editor fitting its kind (pickers for
/// font, colour, frame sides, alignment and display format). Each edit is one undo step over
/// all selected objects.
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PropertyPanel(QUndoStack *undo, QWidget *parent = nullptr);

    /// Shows the properties of these objects (all of one class); the first one's values are shown.
    void setTargets(const QList<QObject *> &targets);
    QList<QObject *> targets() const;
    /// Names offered for a band's data source and a picture's data field.
    void setDataSources(const QStringList &sources, const QStringList &fields);
    /// The editor widget of a property (tests and the designer's own shortcuts).
    QWidget *editor(const QString &property) const { return m_editors.value(property); }
    /// Writes `value` to the property of every target, as one undo step.
    void apply(const char *property, const QVariant &value);

    static QString caption(const QString &property);

Q_SIGNALS:
    /// The "…" button next to an object's text.
    void editTextRequested();

private:
    void rebuild();
    void refresh();
    QWidget *makeEditor(const class QMetaProperty &p);

    QUndoStack *m_undo;
    QList<QPointer<QObject>> m_targets;
    QFormLayout *m_form = nullptr;
    QWidget *m_body = nullptr;
    QHash<QString, QWidget *> m_editors;
    QStringList m_sources;
    QStringList m_fields;
    bool m_refreshing = false;
};

} // namespace shd::report
