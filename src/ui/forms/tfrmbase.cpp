/*
 * Base window for the program's forms, giving each one a top-level Qt::Window with the shared
 * font. An application-wide event filter lets the window see its focused control's keys first:
 * Enter goes to FormKeyPress, and enabled action shortcuts win over the control. FormCreate is
 * deferred to the first show. Closing asks FormCloseQuery and then FormClose. exec and done mimic
 * a modal dialog with a private event loop, which hideEvent or the destructor ends.
 */
#include "tfrmbase.h"

#include "dialogflags.h"
#include "fieldbinder.h"
#include "formerror.h"
#include "prompter.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace shd {

// Lives on exec's stack. m_modal points at it only while exec runs, and result carries the code
// done() set back to exec.
struct TfrmBase::ModalState
{
    QEventLoop loop;
    int result = Rejected;
};

TfrmBase::TfrmBase(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(u"所有窗体的基类"_s);
    setFont(formFont());
    // Key preview: the window sees each key before the focused control.
    qApp->installEventFilter(this);
}

TfrmBase::~TfrmBase()
{
    // If the window is destroyed while exec's loop runs, the loop is ended so exec can return;
    // exec then sees its QPointer cleared.
    if (m_modal)
        m_modal->loop.exit();
}

QFont TfrmBase::formFont()
{
    // A face that has every Chinese glyph; left to fallback, Qt would pick a Japanese one.
    QFont f(u"WenQuanYi Micro Hei"_s);
    // Pixel size, not point size, so the text has the same height whatever the screen's DPI
    // setting.
    f.setPixelSize(13);
    return f;
}

void TfrmBase::ensureCreated()
{
    if (m_created)
        return;
    // The flag is set before FormCreate runs, so a nested call from inside FormCreate does
    // nothing, and a FormCreate that raised FormError is not retried.
    m_created = true;
    runGuarded([this] { FormCreate(); });
}

bool TfrmBase::runGuarded(const std::function<void()> &handler)
{
    try {
        // Only FormError is caught; any other exception passes through to the caller.
        handler();
        return true;
    } catch (const FormError &e) {
        Prompter::error(e.text(), this);
        return false;
    }
}

void TfrmBase::bindAction(QAction *action, std::function<void()> handler)
{
    // The handler is moved into the lambda and runs guarded on every trigger, so a FormError it
    // raises becomes an error box.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] { runGuarded(handler); });
}

void TfrmBase::makeModalDialog()
{
    setWindowFlags(kFixedDialogFlags);
    // Window-modal blocks only the owner window chain, not the whole application.
    setWindowModality(Qt::WindowModal);
}

QWidget *TfrmBase::focusedControl() const
{
    QWidget *f = window()->focusWidget();
    // The window's focus widget counts only when it is this window or inside it, for when this
    // form is not the top-level window.
    return (f && (f == this || isAncestorOf(f))) ? f : nullptr;
}

QPushButton *TfrmBase::defaultButton() const
{
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        // The window test skips default buttons that belong to separate top-level child windows.
        if (b->isDefault() && b->isVisible() && b->isEnabled() && b->window() == window())
            return b;
    }
    return nullptr;
}

bool TfrmBase::IsEditControlActive() const
{
    const QWidget *f = focusedControl();
    return qobject_cast<const QLineEdit *>(f) || qobject_cast<const QAbstractSpinBox *>(f)
           || qobject_cast<const QPlainTextEdit *>(f) || qobject_cast<const QTextEdit *>(f)
           || qobject_cast<const QComboBox *>(f);
}

bool TfrmBase::FormKeyPress(QKeyEvent *event)
{
    // Accepts only plain Enter or Return. The keypad bit is masked out, so keypad Enter counts,
    // while Shift+Enter or Ctrl+Enter return false.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget *f = focusedControl();
    // A focused button is pressed by Enter, as everywhere in the program.
    if (qobject_cast<QPushButton *>(f) || qobject_cast<QToolButton *>(f)) {
        auto *b = static_cast<QAbstractButton *>(f);
        if (b->isEnabled())
            b->click();
        return true;
    }
    if (!IsEditControlActive())
        return false;
    // In a single-line box a default button takes Enter first; a memo never passes it on.
    const bool memo = qobject_cast<QPlainTextEdit *>(f) || qobject_cast<QTextEdit *>(f);
    // Returning false lets the key reach the control and, if it passes the key up, keyPressEvent,
    // which presses the default button.
    if (!memo && defaultButton())
        return false;
    // Moves the focus to the next control in tab order, as Tab would.
    focusNextPrevChild(true);
    return true;
}

bool TfrmBase::matchesActionShortcut(const QKeyEvent *event) const
{
    // Matched against each enabled direct-child action's full shortcut list, modifiers included.
    const QKeySequence pressed(event->keyCombination());
    const QList<QAction *> actions = findChildren<QAction *>(Qt::FindDirectChildrenOnly);
    for (const QAction *a : actions) {
        if (a->isEnabled() && a->shortcuts().contains(pressed))
            return true;
    }
    return false;
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // The filter sits on the whole application, so everything else passes through untouched.
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Only events aimed at this window's own focused control count, and only while the window is
    // visible, so other windows and hidden forms keep their keys.
    if (!w || w != focusedControl() || !isVisible())
        return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    if (t == QEvent::ShortcutOverride)
        return matchesActionShortcut(ke); // hiding the override from the control lets the action fire
    // True swallows the key before the control sees it.
    return FormKeyPress(ke);
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (QPushButton *b = defaultButton()) {
            // The value still in the focused box belongs to what the button does.
            QWidget *f = focusedControl();
            // The focused widget's binder is used, or failing that its parent's, and it is
            // committed before the click so the button acts on the typed value.
            FieldBinder *binder = FieldBinder::of(f);
            if (!binder && f)
                binder = FieldBinder::of(f->parentWidget());
            if (binder)
                binder->commit();
            b->click();
            return;
        }
    }
    // Esc presses the cancel button only while it is visible and enabled. The QPointer turns into
    // null if that button has been deleted.
    if (plain && event->key() == Qt::Key_Escape && m_cancelButton && m_cancelButton->isVisible()
        && m_cancelButton->isEnabled()) {
        m_cancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmBase::FormClose(CloseAction &action)
{
    action = caFree;
}

void TfrmBase::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    // FormCloseQuery runs guarded; a FormError it raises is shown as an error box.
    runGuarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    CloseAction action = caHide;
    FormClose(action);
    switch (action) {
    case caNone:
        event->ignore();
        return;
    case caHide:
        // caHide clears delete-on-close, so the hidden window survives and can be shown again.
        setAttribute(Qt::WA_DeleteOnClose, false);
        break;
    case caFree:
        setAttribute(Qt::WA_DeleteOnClose, true);
        break;
    }
    event->accept();
}

void TfrmBase::placeWindow()
{
    QRect area;
    // Centres on the owner's whole window frame, else on the available area of the window's
    // screen. With neither, the area is invalid and the position is left alone.
    if (QWidget *owner = parentWidget())
        area = owner->window()->frameGeometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    if (area.isValid()) {
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        move(r.topLeft());
    }
}

void TfrmBase::showEvent(QShowEvent *event)
{
    ensureCreated();
    // Placement happens once, and only for top-level windows that are not maximized or full
    // screen.
    if (!m_placed && isWindow() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        m_placed = true;
        placeWindow();
    }
    QWidget::showEvent(event);
}

void TfrmBase::hideEvent(QHideEvent *event)
{
    // Any close (hide or free) hides the window, which ends a running exec loop; done() has
    // already stored the result.
    if (m_modal)
        m_modal->loop.exit();
    QWidget::hideEvent(event);
}

int TfrmBase::exec()
{
    // A second exec while one is running returns Rejected at once.
    if (m_modal)
        return Rejected;
    ModalState state;
    m_modal = &state;
    m_result = Rejected;
    const bool wasModal = testAttribute(Qt::WA_ShowModal);
    // Modality is applied when the window is shown, so a visible window is hidden first and
    // reshown with WA_ShowModal set.
    if (isVisible())
        hide();
    setAttribute(Qt::WA_ShowModal, true);
    QPointer<TfrmBase> self(this);
    show();
    // If show() left the window hidden, for instance because FormCreate closed it, no loop runs
    // and the result is Rejected.
    if (isVisible())
        state.loop.exec(QEventLoop::DialogExec);
    // When the window was freed during the loop, its members are gone; only the stack-held result
    // is returned.
    if (!self)
        return state.result;
    m_modal = nullptr;
    setAttribute(Qt::WA_ShowModal, wasModal);
    return state.result;
}

void TfrmBase::done(int result)
{
    // If FormCloseQuery then refuses the close, the window stays open and exec keeps waiting, with
    // this result already recorded.
    m_result = result;
    if (m_modal)
        m_modal->result = result;
    close();
}

} // namespace shd
