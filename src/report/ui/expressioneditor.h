#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;

namespace shd::report {

/// Edits an object's text with its bracketed expressions; "检查" runs the evaluator's parser and
/// shows its message with the position of the fault, and puts the cursor there.
class ExpressionEditor : public QDialog
{
    Q_OBJECT
public:
    /// `names`: the fields and variables offered for insertion ("[Rpt_Detail.fName]", "[Page]").
    ExpressionEditor(const QString &text, const QStringList &names, QWidget *parent = nullptr);

    QString text() const;
    /// Checks the text; true when it parses. The message ("表达式正确" or the fault) is shown.
    bool check();
    QString message() const;

private:
    QPlainTextEdit *m_edit;
    QListWidget *m_names;
    QLabel *m_result;
};

} // namespace shd::report
