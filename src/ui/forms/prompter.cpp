/*
 * Routes every message box and text prompt through one replaceable prompter. The static helpers
 * fill in the caption and buttons and call instance(), which answers the installed prompter when
 * one is set and a QMessageBox-based one otherwise. ScriptedPrompter installs itself on
 * construction, records every box and answers from queues. On destruction it uninstalls only if it
 * is still the installed one. Captions fall back from the given caption to the application title,
 * then to the application name.
 */
#include "prompter.h"

#include <QInputDialog>
#include <QLineEdit>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// Not owned; when it is null, instance() answers the message-box prompter.
Prompter *g_installed = nullptr;
QString g_title;

QString defaultCaption(const QString &caption)
{
    if (!caption.isEmpty())
        return caption;
    // An empty application title falls back to the application name.
    return g_title.isEmpty() ? QApplication::applicationName() : g_title;
}
} // namespace

Prompter &Prompter::instance()
{
    // Built on the first call and used whenever no prompter is installed.
    static MessageBoxPrompter real;
    return g_installed ? *g_installed : real;
}

void Prompter::install(Prompter *p)
{
    g_installed = p;
}

void Prompter::setApplicationTitle(const QString &title)
{
    g_title = title;
}

QString Prompter::applicationTitle()
{
    // An empty caption yields the title, or the application name when no title is set.
    return defaultCaption({});
}

void Prompter::inform(const QString &text, QWidget *parent, const QString &caption)
{
    instance().ask(parent, text, defaultCaption(caption), NoIcon, Ok, Ok);
}

void Prompter::error(const QString &text, QWidget *parent, const QString &caption)
{
    // An empty caption becomes 错误 before the fallback is applied, so error boxes never take the
    // application title.
    instance().ask(parent, text, defaultCaption(caption.isEmpty() ? u"错误"_s : caption), Critical, Ok, Ok);
}

bool Prompter::confirm(const QString &text, QWidget *parent, const QString &caption)
{
    // True only when OK is the answer; Cancel or any other result gives false.
    return instance().ask(parent, text, defaultCaption(caption.isEmpty() ? u"警告"_s : caption), Warning, Ok | Cancel, Ok)
           == Ok;
}

Prompter::Button Prompter::yesNoCancel(const QString &text, QWidget *parent, const QString &caption)
{
    return instance().ask(parent, text, defaultCaption(caption.isEmpty() ? u"警告"_s : caption), Warning,
                          Yes | No | Cancel, Yes);
}

QString Prompter::askText(const QString &label, QWidget *parent, bool *ok, const QString &caption)
{
    // The answer is trimmed; the empty text of a cancelled prompt stays empty.
    return instance().getText(parent, label, defaultCaption(caption), ok).trimmed();
}

QString MessageBoxPrompter::getText(QWidget *parent, const QString &label, const QString &caption, bool *ok)
{
    return QInputDialog::getText(parent, caption, label, QLineEdit::Normal, QString(), ok);
}

Prompter::Button MessageBoxPrompter::ask(QWidget *parent, const QString &text, const QString &caption, Icon icon,
                                         Buttons buttons, Button defaultButton)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Information: box.setIcon(QMessageBox::Information); break;
    case Warning: box.setIcon(QMessageBox::Warning); break;
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case NoIcon: break;
    }
    struct Map { Button ours; QMessageBox::StandardButton qt; const char16_t *text; };
    // Qt's standard buttons get the program's own texts, and they are added in this table's order.
    static const Map map[] = {{Ok, QMessageBox::Ok, u"确定"}, {Yes, QMessageBox::Yes, u"是(&Y)"},
                              {No, QMessageBox::No, u"否(&N)"}, {Cancel, QMessageBox::Cancel, u"取消"}};
    for (const Map &m : map) {
        if (buttons.testFlag(m.ours)) {
            QPushButton *b = box.addButton(m.qt);
            b->setText(QString::fromUtf16(m.text));
            if (m.ours == defaultButton)
                box.setDefaultButton(b);
        }
    }
    // exec answers the standard button that was pressed, which is mapped back to a Button.
    const int r = box.exec();
    for (const Map &m : map) {
        if (r == m.qt)
            return m.ours;
    }
    // When the result maps to no button, a closed box counts as Cancel if offered, else No, else
    // Ok.
    return buttons.testFlag(Cancel) ? Cancel : (buttons.testFlag(No) ? No : Ok);
}

ScriptedPrompter::ScriptedPrompter()
{
    install(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // A prompter installed later by someone else stays installed.
    if (&instance() == this)
        install(nullptr);
}

Prompter::Button ScriptedPrompter::ask(QWidget *, const QString &text, const QString &caption, Icon icon,
                                       Buttons buttons, Button defaultButton)
{
    m_shown.append({text, caption, icon, buttons});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // With no queued answer, OK wins when offered; a Yes/No/Cancel box then gets its default
    // button.
    return buttons.testFlag(Ok) ? Ok : defaultButton;
}

QString ScriptedPrompter::getText(QWidget *, const QString &label, const QString &caption, bool *ok)
{
    // Recorded as a Question box with OK and Cancel, so tests read prompts and boxes from one
    // list.
    m_shown.append({label, caption, Question, Buttons(Ok | Cancel)});
    *ok = !m_textAnswers.isEmpty();
    return *ok ? m_textAnswers.takeFirst() : QString();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList t;
    for (const Shown &s : m_shown)
        t.append(s.text);
    return t;
}

} // namespace shd
