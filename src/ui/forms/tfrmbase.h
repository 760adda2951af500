#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QAbstractButton>
class QAction;
class QPushButton;

namespace shd {

/// Root of the master-data, dialog, lookup and bill windows (caption "所有窗体的基类"): the
/// window sees every key first (Enter moves to the next field from any kind of edit box; action
/// shortcuts win over a control's own use of the key), and closing frees the window.
///
/// Creation in two steps: the constructor lays out the controls; FormCreate() runs once, when
/// the window is first shown (or ensureCreated() is called), after every descendant's
/// constructor, so descendants' redefinitions take part.
class TfrmBase : public QWidget
{
    Q_OBJECT
public:
    enum CloseAction { caNone, caHide, caFree };
    enum DialogCode { Rejected = 0, Accepted = 1 };

    explicit TfrmBase(QWidget *parent = nullptr);
    ~TfrmBase() override;

    /// The font of every window of the program.
    static QFont formFont();

    /// Runs FormCreate() unless it ran already.
    void ensureCreated();
    bool isCreated() const { return m_created; }

    /// True when the focused control of this window is an edit box of any kind (single line,
    /// memo, spin or date box, a grid's in-place editor) or a combo box.
    virtual bool IsEditControlActive() const;

    /// Shows the window modally and answers how it was closed (Accepted or Rejected).
    int exec();
    void done(int result);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    int result() const { return m_result; }

    /// The button that Esc presses.
    void setCancelButton(QAbstractButton *button) { m_cancelButton = button; }

    /// Runs a handler; an error it raises with a text (FormError) is shown in an error box.
    /// False when it raised one.
    bool runGuarded(const std::function<void()> &handler);
    /// Runs handler, guarded, whenever action is triggered.
    void bindAction(QAction *action, std::function<void()> handler);

protected:
    virtual void FormCreate() {}
    /// Enter as Tab. Answers true when the key was used.
    virtual bool FormKeyPress(QKeyEvent *event);
    /// Whether the window may close now.
    virtual bool FormCloseQuery() { return true; }
    /// What closing does to the window; the base frees it.
    virtual void FormClose(CloseAction &action);

    /// A window-modal dialog with the fixed dialog border (the dialog and lookup frames).
    void makeModalDialog();
    /// The control that has the focus in this window, or nullptr.
    QWidget *focusedControl() const;
    /// The enabled, visible default push button of this window, or nullptr.
    QPushButton *defaultButton() const;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    /// Places the window when it is first shown: centred on its owner, else on the screen.
    virtual void placeWindow();

private:
    bool matchesActionShortcut(const QKeyEvent *event) const;

    struct ModalState;
    ModalState *m_modal = nullptr;
    int m_result = Rejected;
    bool m_created = false;
    bool m_placed = false;
    QPointer<QAbstractButton> m_cancelButton;
};

} // namespace shd
