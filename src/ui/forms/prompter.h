#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace shd {

/// Every message box of the program goes through here, so that tests can read and answer them.
class Prompter
{
public:
    enum Icon { NoIcon, Information, Warning, Critical, Question };
    enum Button { NoButton = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Prompter() = default;
    /// Shows a box and answers the button pressed (Cancel or No when the box is closed).
    virtual Button ask(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
                       Button defaultButton) = 0;
    /// Asks for one line of text; *ok false (and empty text) when the user cancels.
    virtual QString getText(QWidget *parent, const QString &label, const QString &caption, bool *ok) = 0;

    static Prompter &instance();
    /// Replaces the prompter (tests); nullptr restores the real one. Does not take ownership.
    static void install(Prompter *p);
    /// The application's title, the caption of a box that names none. Not the application display
    /// name: Qt would append that to every window title.
    static void setApplicationTitle(const QString &title);
    static QString applicationTitle();

    /// A plain message with OK; the caption defaults to the application's title.
    static void inform(const QString &text, QWidget *parent = nullptr, const QString &caption = {});
    /// An error box (error icon, OK).
    static void error(const QString &text, QWidget *parent = nullptr, const QString &caption = {});
    /// A warning with OK and Cancel; true on OK.
    static bool confirm(const QString &text, QWidget *parent = nullptr, const QString &caption = {});
    /// A warning with Yes, No and Cancel.
    static Button yesNoCancel(const QString &text, QWidget *parent = nullptr, const QString &caption = {});
    /// One line of text, trimmed; *ok false when cancelled.
    static QString askText(const QString &label, QWidget *parent, bool *ok, const QString &caption = {});
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Prompter::Buttons)

/// The real prompter: QMessageBox.
class MessageBoxPrompter : public Prompter
{
public:
    Button ask(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
               Button defaultButton) override;
    QString getText(QWidget *parent, const QString &label, const QString &caption, bool *ok) override;
};

/// A prompter for tests: records every box and answers from a queue (OK, or the default button,
/// when the queue is empty). Installs itself while it lives.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    Button ask(QWidget *parent, const QString &text, const QString &caption, Icon icon, Buttons buttons,
               Button defaultButton) override;
    /// Recorded like a box (the label as its text); answered from the queue of texts, and
    /// cancelled when that is empty.
    QString getText(QWidget *parent, const QString &label, const QString &caption, bool *ok) override;

    void answer(Button b) { m_answers.append(b); }
    void answerText(const QString &t) { m_textAnswers.append(t); }
    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    void clear() { m_shown.clear(); m_answers.clear(); m_textAnswers.clear(); }

private:
    QList<Button> m_answers;
    QStringList m_textAnswers;
    QList<Shown> m_shown;
};

} // namespace shd
