#pragma once

#include "fieldbinder.h"

class QPlainTextEdit;
class QTextEdit;

namespace shd {

/// A memo box (QPlainTextEdit or QTextEdit, as plain text) on a text field.
class MemoBinder : public FieldBinder
{
    Q_OBJECT
public:
    MemoBinder(QPlainTextEdit *memo, Dataset *ds, const QString &field);
    MemoBinder(QTextEdit *memo, Dataset *ds, const QString &field);

protected:
    QVariant controlValue(bool *ok, QString *message) const override;
    void showValue(const QVariant &v) override;
    bool commitsOnEnter() const override { return false; }

private:
    QString text() const;
    /// Typing stops at the column's length; text already stored longer is never cut.
    void keepToLimit();
    int m_shownLength = 0;
    QPlainTextEdit *m_plain = nullptr;
    QTextEdit *m_rich = nullptr;
};

} // namespace shd
