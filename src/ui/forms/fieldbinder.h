#pragma once

#include "data/dataset.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

namespace shd {



/// Binds one control to one field of a Dataset. The one rule for every bound control lives here:
/// the control always shows the field of the current record; what the user enters is written to
/// the field when the user leaves the control or presses Enter (that is when the field's
/// validator runs); and typing never starts an edit: while the dataset is not in edit or insert
/// state, whatever was typed is put back to the field's value.
///
/// A binder is a child of its control and dies with it. A validator that refuses a value with a
/// message gets that message shown in an error box; one that refuses with an empty message is
/// taken to have told the user itself. Either way the control shows the old value again.
class FieldBinder : public QObject
{
    Q_OBJECT
public:
    ~FieldBinder() override;

    Dataset *dataset() const { return m_dataset; }
    QString field() const { return m_field; }
    QWidget *widget() const { return m_widget; }

    /// The binder of a control, or nullptr when the control is not bound.
    static FieldBinder *of(const QWidget *w);
    /// Writes every pending control value of ds to its field; false when one was refused.
    /// The windows call it before a post, so a value still in a focused control is saved too.
    static bool commitAll(const Dataset *ds);

    /// The user changed the control since it last showed the field.
    bool isModified() const { return m_modified; }
    /// Writes the control's value to the field now; false when the value was refused.
    bool commit();
    /// Shows the field's value of the current record, dropping what the user typed.
    void refresh();
    /// The last notice that a box took no more than its field's length (tests read it; the tip
    /// on screen goes away by itself).
    static QString lastLimitNotice();

protected:
    FieldBinder(QWidget *w, Dataset *ds, const QString &field);

    /// The value in the control. *ok false when the text is no value for the field (the control
    /// then shows the old value again), with an optional *message for the user.
    virtual QVariant controlValue(bool *ok, QString *message) const = 0;
    /// Shows v (null when the dataset has no current record).
    virtual void showValue(const QVariant &v) = 0;
    /// Enter in this control writes its value (not in memos, where Enter may start a line).
    virtual bool commitsOnEnter() const { return true; }

    /// The field's name in messages: the caption the control carries on screen (its label),
    /// given to the dataset when it has none yet; the field name when the control has no label.
    QString caption() const;

    /// Says, beside the control, that what was typed or pasted beyond the field's length was not
    /// taken ("<caption> 最多 N 个字符"): the box keeps to the column, never silently.
    void tellLengthLimit(int length);
    /// Subclasses call this from their control's "changed by the user" signals.
    void markModified();
    bool isShowing() const { return m_showing; }
    /// Watches a further widget (a combo's line edit) for leaving and Enter.
    void watch(QWidget *w);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onDataChanged(const QString &field);

    QPointer<QWidget> m_widget;
    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_modified = false;
    bool m_showing = false;
    bool m_committing = false;
};

} // namespace shd
