/*
 * Builds a dialog for editing a text with bracketed expressions beside a list of names.
 * Double-clicking a name inserts it at the cursor, and the check button runs check(), which parses
 * the text with TextExpression and shows the outcome in the result label. text() reads the
 * editor's current contents. message() returns what check() last put in the label, which is empty
 * until check() has run. OK and Cancel only accept or reject; neither runs the check.
 */
#include "expressioneditor.h"

#include "report/textexpression.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd::report {

ExpressionEditor::ExpressionEditor(const QString &text, const QStringList &names, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"ExpressionEditor"_s);
    setWindowTitle(tr("表达式编辑器"));
    resize(640, 360);
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(tr("方括号中为表达式，例如 [Rpt_Detail.fMoney]、[SUM(Rpt_Detail.fMoney)]、[Page]/[TotalPages]；"
                               "其余文字原样打印。双击右侧字段插入。"),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto *row = new QHBoxLayout;
    m_edit = new QPlainTextEdit(text, this);
    m_edit->setObjectName(u"expressionText"_s);
    row->addWidget(m_edit, 3);
    m_names = new QListWidget(this);
    m_names->setObjectName(u"expressionNames"_s);
    m_names->addItems(names);
    row->addWidget(m_names, 2);
    layout->addLayout(row, 1);
    m_result = new QLabel(this);
    m_result->setObjectName(u"expressionResult"_s);
    m_result->setWordWrap(true);
    layout->addWidget(m_result);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *checkButton = buttons->addButton(tr("检查"), QDialogButtonBox::ActionRole);
    checkButton->setObjectName(u"btnCheck"_s);
    layout->addWidget(buttons);
    connect(checkButton, &QPushButton::clicked, this, &ExpressionEditor::check);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_names, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Inserts at the editor's current cursor, replacing any selected text, then gives focus
        // back so typing continues after the inserted name.
        m_edit->textCursor().insertText(item->text());
        m_edit->setFocus();
    });
}

QString ExpressionEditor::text() const { return m_edit->toPlainText(); }

QString ExpressionEditor::message() const { return m_result->text(); }

bool ExpressionEditor::check()
{
    TextExpression te;
    ExpressionError err;
    // Only success matters here; the parsed expression is discarded when te goes out of scope.
    if (te.parse(text(), &err)) {
        m_result->setStyleSheet(u"color: darkgreen"_s);
        m_result->setText(tr("表达式正确"));
        return true;
    }
    m_result->setStyleSheet(u"color: darkred"_s);
    // On failure the label shows the parser's own message, and its position is used below.
    m_result->setText(err.text());
    QTextCursor c = m_edit->textCursor();
    // The error position is clamped to 0..length so that an out-of-range value still gives a valid
    // cursor; e.g. position 50 in a 20-character text puts the cursor at 20.
    c.setPosition(qBound(0, err.position, int(text().size())));
    m_edit->setTextCursor(c);
    m_edit->setFocus();
    return false;
}

} // namespace shd::report
