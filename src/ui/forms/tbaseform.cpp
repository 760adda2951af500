/*
 * Builds a maximized top-level list window: a fixed toolbar of seven text-under-icon buttons over
 * nested frames that hold one DataGrid. The export path runs ToolButton4Click, then saveTo with
 * askExportFileName as the question and the grid's exportToXlsx as the writer. saveTo restores the
 * working folder, completes the suffix, runs the writer under a WorkProgress and reports failures.
 * useReportToolbar trims the same toolbar for report windows. Closing goes through closeEvent,
 * which asks the virtual FormClose whether to keep, hide or free the window.
 */
#include "tbaseform.h"

#include "formparts.h"
#include "datagrid.h"
#include "filechooser.h"
#include "prompter.h"
#include "tfrmbase.h"
#include "workprogress.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tbaseform::Tbaseform(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(u"baseform"_s);
    setFont(TfrmBase::formFont());
    setWindowState(Qt::WindowMaximized);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(u"ToolBar1"_s);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setMovable(false);
    // Adds the optional separator and then the button, so each button after the first sits behind
    // its own separator. Buttons take no focus, so clicking one leaves the focus in the grid.
    auto add = [this](const QString &name, const QString &caption, const QString &hint, QStyle::StandardPixmap icon,
                      bool separatorBefore) {
        if (separatorBefore)
            ToolBar1->addSeparator();
        auto *b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(FormParts::standardIcon(style(), icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        ToolBar1->addWidget(b);
        return b;
    };
    // Call order is toolbar order: left to right the buttons run 1, 2, 3, 6, 4, 5, 9, so
    // ToolButton6 comes before the export button.
    ToolButton1 = add(u"ToolButton1"_s, u"增加"_s, u"增加数据"_s, QStyle::SP_FileIcon, false);
    ToolButton2 = add(u"ToolButton2"_s, u"修改信息"_s, u"修改数据"_s, QStyle::SP_FileDialogDetailedView, true);
    ToolButton3 = add(u"ToolButton3"_s, u"删除信息"_s, u"删除数据"_s, QStyle::SP_TrashIcon, true);
    ToolButton6 = add(u"ToolButton6"_s, u"查询"_s, u"查询数据"_s, QStyle::SP_FileDialogContentsView, true);
    ToolButton4 = add(u"ToolButton4"_s, u"导出EXCEL"_s, u"导出数据到EXCEL"_s, QStyle::SP_DriveFDIcon, true);
    ToolButton5 = add(u"ToolButton5"_s, u"打印"_s, u"打印数据"_s, QStyle::SP_FileDialogListView, true);
    ToolButton9 = add(u"ToolButton9"_s, u"关闭"_s, u"退出窗口"_s, QStyle::SP_DialogCloseButton, true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(u"Panel1"_s);
    Panel3 = new QFrame(Panel1);
    Panel3->setObjectName(u"Panel3"_s);
    dxDBGrid1 = new DataGrid(Panel3);
    dxDBGrid1->setObjectName(u"dxDBGrid1"_s);
    auto *l3 = new QVBoxLayout(Panel3);
    l3->setContentsMargins(0, 0, 0, 0);
    l3->addWidget(dxDBGrid1);
    auto *l1 = new QVBoxLayout(Panel1);
    l1->setContentsMargins(0, 0, 0, 0);
    l1->addWidget(Panel3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1, 1);

    // The lambdas call the virtual slots, so descendants' overrides run on click.
    connect(ToolButton4, &QToolButton::clicked, this, [this] { ToolButton4Click(); });
    connect(ToolButton9, &QToolButton::clicked, this, [this] { ToolButton9Click(); });
}

void Tbaseform::useReportToolbar(const QList<QAction *> &extra)
{
    // The actions are visited in toolbar order, and widgetForAction maps each one back to its
    // button. Each hidden button also hides the separator before it. On the full toolbar this
    // leaves 查询 | 导出EXCEL | 关闭.
    const QList<QAction *> actions = ToolBar1->actions();
    QAction *closeAction = nullptr;
    for (int i = 0; i < actions.size(); ++i) {
        QWidget *w = ToolBar1->widgetForAction(actions.at(i));
        if (w == ToolButton1 || w == ToolButton2 || w == ToolButton3 || w == ToolButton5) {
            actions.at(i)->setVisible(false);
            if (i > 0 && actions.at(i - 1)->isSeparator())
                actions.at(i - 1)->setVisible(false);
        }
        // The anchor is the separator in front of 关闭 when there is one, so the extras land before
        // it and 关闭 keeps its own separator.
        if (w == ToolButton9)
            closeAction = i > 0 && actions.at(i - 1)->isSeparator() ? actions.at(i - 1) : actions.at(i);
    }
    // Each extra goes in front of the anchor with a separator ahead of it. With extras a1 and a2
    // the toolbar ends 导出EXCEL | a1 | a2 | 关闭.
    for (QAction *a : extra) {
        ToolBar1->insertSeparator(closeAction);
        ToolBar1->insertAction(closeAction, a);
    }
}

QString Tbaseform::askExportFileName()
{
    // An empty initial name and a single .xlsx filter; the last argument picks where the chooser
    // starts.
    return FileChooser::saveFile(this, QString(), u"Excel文件 (*.xlsx)"_s, FileChooser::Documents);
}

void Tbaseform::saveTo(const std::function<QString()> &ask, const QString &suffix,
                       const std::function<bool(const QString &, QString *, WorkProgress &)> &write)
{
    // The current folder is captured before the question is asked, so it can be put back whatever
    // the dialog did.
    const QString before = QDir::currentPath();
    QString name = ask();
    // The dialog may have moved the current folder; relative paths of the program rely on it.
    QDir::setCurrent(before);
    // A blank or whitespace-only answer, including a cancelled dialog, exports nothing and shows
    // nothing.
    if (name.trimmed().isEmpty())
        return;
    // The suffix test ignores case: "report.XLSX" stays as it is, "report" becomes "report.xlsx",
    // and "report.xls" becomes "report.xls.xlsx".
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    QString error;
    // The progress object lives for the whole write and is passed to the writer, which reports
    // through it and can learn of a cancel.
    WorkProgress work(this, u"导出"_s, u"正在导出，请稍候…"_s);
    // An error box appears only when the write fails and the user did not cancel, with the
    // writer's own reason on the second line.
    if (!write(name, &error, work) && !work.wasCanceled())
        Prompter::error(u"操作失败！"_s + u"\n"_s + error, this);
}

void Tbaseform::ToolButton4Click()
{
    saveTo([this] { return askExportFileName(); }, u".xlsx"_s,
           [this](const QString &path, QString *error, WorkProgress &work) {
               // The grid writes its rows itself, reporting progress through the callback taken
               // from the WorkProgress.
               return dxDBGrid1->exportToXlsx(path, error, work.callback());
           });
}

void Tbaseform::ToolButton9Click()
{
    close();
}

void Tbaseform::FormClose(CloseAction &action)
{
    // The default frees the window on close; a descendant can set caHide to keep it, or caNone to
    // refuse.
    action = caFree;
}

void Tbaseform::closeEvent(QCloseEvent *event)
{
    // The action starts as caHide, so an override that leaves it untouched only hides the window.
    CloseAction action = caHide;
    FormClose(action);
    if (action == caNone) {
        event->ignore();
        return;
    }
    // The delete-on-close attribute is set or cleared each time, so a window kept by one close can
    // still be freed by a later one.
    setAttribute(Qt::WA_DeleteOnClose, action == caFree);
    event->accept();
}

} // namespace shd
