/*
 * Runs the 回单扫描 window, where delivery notes are signed back by typing or scanning their numbers
 * into one entry field, or by importing scanned pages. Enter in the field is caught by eventFilter
 * and sent to scanEntered. scanEntered gives the whole text and the chosen date to SignBackService
 * and re-reads the grid only when the note was signed. The import path asks for files or a folder
 * and runs a ReceiptScan over them. It then re-reads the grid and opens one window-modal
 * ReceiptImportDialog, whose sign-backs re-read the grid again. After every action the cursor goes
 * back to the entry field, so a barcode scanner can keep feeding it.
 */
#include "tfrm_hdsm.h"

#include "receiptimportdialog.h"

#include "forms/datagrid.h"
#include "forms/filechooser.h"
#include "forms/gridfooter.h"
#include "forms/prompter.h"

#include "data/database.h"
#include "data/resultset.h"
#include "data/session.h"
#include "scan/receiptpages.h"
#include "scan/receiptscan.h"
#include "tracking/signbackservice.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QMenu>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

// Qt::Window makes this a top-level window with its own frame, while the parent still owns it.
Tfrm_hdsm::Tfrm_hdsm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"frm_hdsm"_s);
    setWindowTitle(u"回单扫描"_s);
    resize(760, 520);

    auto *top = new QFrame(this);
    top->setObjectName(u"Panel1"_s);
    top->setFrameShape(QFrame::StyledPanel);
    auto *note = new QLabel(u"注：回单扫描的功能主要是为了送货单的批量签回。方法：通过输入送货单单号\n"
                            "按回车进行确认或用扫描枪扫描送货单号上的发货条码进入录入。"_s,
                            top);
    note->setStyleSheet(u"color: #0000c0"_s);
    edtNO = new QPlainTextEdit(top);
    edtNO->setObjectName(u"edtNO"_s);
    // Two text lines plus 12 pixels of frame: enough to see what a scanner sent without the field
    // growing.
    edtNO->setFixedHeight(edtNO->fontMetrics().height() * 2 + 12);
    // Tab is typed into the text instead of moving focus out of the field.
    edtNO->setTabChangesFocus(false);
    QFont big = edtNO->font();
    big.setPixelSize(18);
    edtNO->setFont(big);
    dtpDate = new QDateEdit(top);
    dtpDate->setObjectName(u"dtpDate"_s);
    dtpDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    dtpDate->setCalendarPopup(true);
    dtpDate->setDate(QDate::currentDate());
    btnImport = new QPushButton(u"导入扫描件…"_s, top);
    btnImport->setObjectName(u"btnImport"_s);
    btnImport->setFocusPolicy(Qt::NoFocus);
    auto *g = new QGridLayout(top);
    g->addWidget(note, 0, 0, 1, 4);
    g->addWidget(new QLabel(u"送货单号"_s, top), 1, 0);
    g->addWidget(edtNO, 1, 1, 1, 3);
    g->addWidget(new QLabel(u"签回日期"_s, top), 2, 0);
    g->addWidget(dtpDate, 2, 1);
    g->addWidget(btnImport, 2, 3, Qt::AlignRight);
    g->setColumnStretch(2, 1);

    QSigned = new ResultSet(this);
    QSigned->setObjectName(u"QSigned"_s);
    QSigned->setKeyField(u"fID"_s);
    grdSigned = new DataGrid(this);
    grdSigned->setObjectName(u"grdSigned"_s);
    grdSigned->setGroupPanelVisible(false);
    grdSigned->setFooterVisible(true);
    grdSigned->setResultSet(QSigned);
    grdSigned->setColumns({{u"fNO"_s, u"单号"_s, 16, {}, GridColumn::FooterCount},
                           {u"fkhmc"_s, u"客户名称"_s, 20},
                           {u"fDate"_s, u"送货日期"_s, 11, u"yyyy-MM-dd"_s},
                           {u"fpostinguser"_s, u"签回人员"_s, 10},
                           {u"fpostingdate"_s, u"签回日期"_s, 11, u"yyyy-MM-dd"_s}});
    // Read-only and out of the keyboard's way: the cursor stays in the entry field.
    grdSigned->setFocusPolicy(Qt::NoFocus);
    // The grid's inner view, header and other children are separate widgets, and each would
    // otherwise take focus when clicked.
    for (QWidget *w : grdSigned->findChildren<QWidget *>())
        w->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grdSigned, 1);

    edtNO->installEventFilter(this);
    // The list is re-read on a new date only once it has been opened; before the first sign-back
    // the grid stays closed.
    connect(dtpDate, &QDateEdit::dateChanged, this, [this] {
        if (QSigned->isActive())
            refreshList();
    });
    // Once a date is picked or typed, the cursor goes back to the entry field so the next scan
    // lands there.
    connect(dtpDate, &QDateEdit::editingFinished, this, [this] { edtNO->setFocus(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
}

QString Tfrm_hdsm::operatorName() const
{
    // Trimming makes the name recorded by signBack and the name the list filters on the same
    // string.
    return Session::instance().operatorName.trimmed();
}

void Tfrm_hdsm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placement and reset happen on the first show only; showing the window again later keeps its
    // position, date and text.
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the main window; empty entry, today, the cursor in the field.
    QWidget *main = nullptr;
    // If several visible top-level widgets are named frmmain, the last one wins. With none, the
    // window is centred on its screen's available area.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"frmmain"_s && w->isVisible())
            main = w;
    }
    const QRect area = main ? main->frameGeometry() : screen()->availableGeometry();
    // Moves the window by the difference of the two centres. For an area centred at (800, 450) and
    // this 760×520 window (centre 379, 259), the top-left goes to (421, 191).
    move(area.center() - rect().center());
    dtpDate->setDate(QDate::currentDate());
    edtNO->clear();
    edtNO->setFocus();
}

bool Tfrm_hdsm::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter on the entry field are intercepted; every other key and watched object
    // gets the default handling.
    if (watched == edtNO && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            scanEntered();
            // Returning true swallows the key, so no line break is typed; the text gathered so far
            // goes to signBack as it stands.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrm_hdsm::scanEntered()
{
    Database *db = Database::current();
    // Without a current database nothing happens, and the typed text stays in the field.
    if (!db)
        return;
    SignBackService service(*db);
    service.setOperatorName(operatorName());
    // The raw field text is passed as it is; trimming or splitting it is left to SignBackService.
    const SignBackService::Result r = service.signBack(edtNO->toPlainText(), dtpDate->date());
    // The field is emptied before the outcome is shown, so the next Enter cannot send a refused or
    // failed number again.
    edtNO->clear();
    switch (r.outcome) {
    case SignBackService::Outcome::Signed:
        // Only a signed note re-reads the grid; a refusal or a failure leaves the list as it was.
        refreshList();
        break;
    case SignBackService::Outcome::Refused:
        Prompter::inform(SignBackService::refusalText(), this);
        break;
    case SignBackService::Outcome::Failed:
        Prompter::error(u"操作失败！\r\n"_s + r.error.description, this);
        break;
    }
    // Back to the field after any prompt has been closed.
    edtNO->setFocus();
}

void Tfrm_hdsm::refreshList()
{
    QSigned->setSql(SignBackService::signBacksSql(), SignBackService::signBacksParams(operatorName(), dtpDate->date()));
    // The statement is set again on every call so that a new date takes effect. The first call
    // opens QSigned and later calls refresh it.
    const bool ok = QSigned->isActive() ? QSigned->refresh() : QSigned->open();
    grdSigned->footer()->update();
    if (!ok)
        Prompter::error(u"操作失败！\r\n"_s + QSigned->lastError().description, this);
    edtNO->setFocus();
}

Tfrm_hdsm::~Tfrm_hdsm() = default;

void Tfrm_hdsm::btnImportClick()
{
    QMenu menu(this);
    QAction *files = menu.addAction(u"选择文件…"_s);
    QAction *folder = menu.addAction(u"选择文件夹…"_s);
    // The menu pops up under the button's bottom-left corner. exec blocks, and it returns null
    // when the menu is dismissed, which leaves paths empty.
    QAction *chosen = menu.exec(btnImport->mapToGlobal(QPoint(0, btnImport->height())));
    QStringList paths;
    if (chosen == files) {
        auto dialog = FileChooser::create(this, u"导入扫描件"_s, scan::ReceiptPages::fileFilter(), FileChooser::Documents);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        // The selected files are read only when FileChooser::run returns a non-empty result;
        // otherwise paths stays empty and nothing is imported.
        if (!FileChooser::run(*dialog).isEmpty())
            paths = dialog->selectedFiles();
    } else if (chosen == folder) {
        const QString dir = FileChooser::chooseFolder(this, u"导入扫描件所在的文件夹"_s, FileChooser::Documents);
        // A folder goes in as a single path; what inside it is read is up to the scan.
        if (!dir.isEmpty())
            paths << dir;
    }
    if (!paths.isEmpty())
        importPaths(paths);
    edtNO->setFocus();
}

void Tfrm_hdsm::importPaths(const QStringList &paths)
{
    Database *db = Database::current();
    if (!db)
        return;
    // One import dialog at a time: an open one is closed before m_scan is replaced below. Because
    // of WA_DeleteOnClose the QPointer then turns null once the dialog is deleted.
    if (m_importDialog)
        m_importDialog->close();
    // A new ReceiptScan for each import, taking the operator and date as they are now; changing
    // the date edit later does not affect it.
    m_scan = std::make_unique<scan::ReceiptScan>(*db);
    m_scan->setOperatorName(operatorName());
    m_scan->setDate(dtpDate->date());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The progress callback ignores its two counts and only keeps the window repainting. User
    // input is excluded, so no click or key can start another action during the import.
    const QList<scan::ReceiptScan::PageResult> pages = m_scan->importPaths(paths, [](int, int) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    // The grid is re-read before the empty check, whatever the scan returned.
    refreshList();
    if (pages.isEmpty()) {
        Prompter::inform(u"没有找到扫描件（PDF、JPEG、PNG、TIFF 文件）。"_s, this);
        return;
    }
    // The dialog is given the raw ReceiptScan pointer; m_scan keeps ownership until the next
    // import replaces it.
    m_importDialog = new ReceiptImportDialog(m_scan.get(), pages, this);
    m_importDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window-modal blocks only this window, and open() returns at once instead of waiting like
    // exec().
    m_importDialog->setWindowModality(Qt::WindowModal);
    // Every sign-back made from a typed number in the dialog re-reads this window's list.
    connect(m_importDialog, &ReceiptImportDialog::notesSignedBack, this, [this] { refreshList(); });
    connect(m_importDialog, &QDialog::finished, this, [this] { edtNO->setFocus(); });
    m_importDialog->open();
}

} // namespace shd
