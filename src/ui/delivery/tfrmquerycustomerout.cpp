/*
 * A read-only view of delivery notes built on the editor. Every editing action is hidden and
 * disabled, and stays disabled on each state change. The detail grid moves into a tab beside a
 * history grid and a list of receipt pages. Scrolling, opening or fully changing the master record
 * reloads the history for the current note and updates the receipt count; page images load only
 * while the receipts tab is shown. showNote works before or after creation: before it, the id
 * waits in the hidden edtID for FormCreate.
 */
#include "tfrmquerycustomerout.h"

#include "forms/datagrid.h"
#include "forms/prompter.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "delivery/deliverynotequery.h"
#include "tracking/notehistory.h"
#include "tracking/receiptstore.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
// The item data role that holds a receipt page's id, read when an item is activated.
constexpr int kReceiptIdRole = Qt::UserRole + 1;
}

TfrmQueryCustomerOut::TfrmQueryCustomerOut(QWidget *parent)
    : TfrmCustomerOut(parent)
{
    setObjectName(u"frmQueryCustomerOut"_s);
    setWindowTitle(u"送货单查询"_s);
    // Not offered at all: an invisible action has no shortcut either.
    for (QAction *a : {acNew, acModify, acDelete, acSave, acCancel, acAddLine, acDelLine}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // A hidden box holding the id showNote was given, so that FormCreate can apply it.
    edtID = new QLineEdit(this);
    edtID->setObjectName(u"edtID"_s);
    edtID->hide();

    // The lines share their place with the note's history and its receipt pages.
    tabNote = new QTabWidget(this);
    tabNote->setObjectName(u"tabNote"_s);
    // replaceWidget returns the layout item that held grdDetail; it is deleted, and the grid is
    // then moved into the first tab.
    delete layout()->replaceWidget(grdDetail, tabNote);
    tabNote->addTab(grdDetail, u"明细"_s);
    QHistory = new ResultSet(this);
    QHistory->setObjectName(u"QHistory"_s);
    QHistory->setKeyField(u"id"_s);
    grdHistory = new DataGrid(tabNote);
    grdHistory->setObjectName(u"grdHistory"_s);
    grdHistory->setGroupPanelVisible(false);
    grdHistory->setResultSet(QHistory);
    grdHistory->setColumns({{u"fTime"_s, u"时间"_s, 19},
                            {u"fEvent"_s, u"事件"_s, 8},
                            {u"fDetail"_s, u"说明"_s, 48},
                            {u"fOperator"_s, u"操作员"_s, 10},
                            {u"fComputer"_s, u"计算机"_s, 14}});
    tabNote->addTab(grdHistory, u"单据历程"_s);
    lstReceipts = new QListWidget(tabNote);
    lstReceipts->setObjectName(u"lstReceipts"_s);
    lstReceipts->setViewMode(QListView::IconMode);
    lstReceipts->setIconSize(QSize(160, 220));
    lstReceipts->setResizeMode(QListView::Adjust);
    lstReceipts->setMovement(QListView::Static);
    lstReceipts->setSpacing(8);
    tabNote->addTab(lstReceipts, u"回单"_s);

    // The history follows the current note. dataChanged only counts with an empty field name,
    // meaning the whole record changed rather than one field.
    connect(QMaster, &Dataset::afterScroll, this, [this] { showTracking(); });
    connect(QMaster, &Dataset::opened, this, [this] { showTracking(); });
    connect(QMaster, &Dataset::dataChanged, this, [this](const QString &field) {
        if (field.isEmpty())
            showTracking();
    });
    // Opening the receipts tab loads the page images, which are skipped while the tab is hidden.
    connect(tabNote, &QTabWidget::currentChanged, this, [this] {
        if (tabNote->currentWidget() == lstReceipts)
            showReceipts();
    });
    connect(lstReceipts, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { showReceiptPage(item->data(kReceiptIdRole).toLongLong()); });
}

void TfrmQueryCustomerOut::FormCreate()
{
    // A caller that chose a note already set the header query; otherwise the editor's list.
    if (edtID->text().isEmpty()) {
        TfrmCustomerOut::FormCreate();
        return;
    }
    // The query showNote stored is read before the editor's FormCreate runs, then applied with the
    // id as its only bound value.
    const QString sql = QMaster->sql();
    const QVariantList params{edtID->text().toLongLong()};
    TfrmCustomerOut::FormCreate();
    setHeaderQuery(sql, params);
}

bool TfrmQueryCustomerOut::showNote(qint64 id)
{
    edtID->setText(QString::number(id));
    // Before creation, only the query is stored and true is returned; FormCreate shows the note
    // later.
    if (!isCreated()) {
        QMaster->setSql(DeliveryNoteQuery::noteById());
        return true;
    }
    return setHeaderQuery(DeliveryNoteQuery::noteById(), {id});
}

void TfrmQueryCustomerOut::dsMasterStateChange()
{
    // The base enables actions by state, so the editing ones are switched off again after every
    // change.
    TfrmCustomerOut::dsMasterStateChange();
    for (QAction *a : {acNew, acModify, acDelete, acSave, acCancel, acAddLine, acDelLine})
        a->setEnabled(false);
}

void TfrmQueryCustomerOut::showTracking()
{
    // With no note the id is 0, which gives an empty history and a plain receipts tab title.
    const qint64 id = QMaster->isActive() && !QMaster->isEmpty() ? QMaster->value(u"fID"_s).toLongLong() : 0;
    // Read again also for the same note: an audit or a sign-back just added a row.
    QHistory->setSql(NoteHistory::gridSql(), {id});
    const bool ok = QHistory->isActive() ? QHistory->refresh() : QHistory->open();
    if (!ok)
        Prompter::error(u"操作失败！\r\n"_s + QHistory->lastError().description, this);
    const bool noteChanged = id != m_trackedId;
    m_trackedId = id;
    // Receipts reload when the note changes, or when the same note is shown while its pages are
    // open.
    if (noteChanged || tabNote->currentWidget() == lstReceipts)
        showReceipts();
}

void TfrmQueryCustomerOut::showReceipts()
{
    lstReceipts->clear();
    Database *db = Database::current();
    // With no database or no note, the list stays empty and the tab title has no count.
    if (!db || m_trackedId <= 0) {
        tabNote->setTabText(2, u"回单"_s);
        return;
    }
    DbError error;
    const QList<ReceiptStore::Page> pages = ReceiptStore::pagesOf(*db, m_trackedId, &error);
    if (error.isValid()) {
        Prompter::error(u"操作失败！\r\n"_s + error.description, this);
        return;
    }
    // Tab 2 is the receipts tab. Three pages give "回单 (3)".
    tabNote->setTabText(2, pages.isEmpty() ? u"回单"_s : u"回单 (%1)"_s.arg(pages.size()));
    // The pictures only while the tab is looked at; the count always.
    if (tabNote->currentWidget() != lstReceipts)
        return;
    for (const ReceiptStore::Page &p : pages) {
        const QImage image = ReceiptStore::image(*db, p.id);
        auto *item = new QListWidgetItem(
            QIcon(QPixmap::fromImage(image.scaled(lstReceipts->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))),
            u"第%1页  %2\n%3"_s.arg(p.page).arg(p.user, p.time), lstReceipts);
        item->setData(kReceiptIdRole, p.id);
        item->setToolTip(p.source);
    }
}

void TfrmQueryCustomerOut::showReceiptPage(qint64 receiptId)
{
    Database *db = Database::current();
    if (!db)
        return;
    const QImage image = ReceiptStore::image(*db, receiptId);
    // A page with no readable image opens nothing.
    if (image.isNull())
        return;
    // Each dialog deletes itself on close and is shown modelessly, so several pages can be open at
    // once.
    auto *dlg = new QDialog(this);
    dlg->setObjectName(u"dlgReceiptPage"_s);
    dlg->setWindowTitle(u"回单"_s);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    auto *label = new QLabel;
    // Without a screen, a 1200 by 900 area is assumed.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1200, 900);
    // The image fits the screen minus a margin, keeping its aspect ratio: a 1920 by 1080 area
    // allows at most 1840 by 960.
    label->setPixmap(QPixmap::fromImage(
        image.scaled(screen.width() - 80, screen.height() - 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto *scroll = new QScrollArea(dlg);
    scroll->setWidget(label);
    scroll->setWidgetResizable(false);
    auto *l = new QVBoxLayout(dlg);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
    // The dialog is the image size plus 30, but never more than the screen width minus 40 or the
    // height minus 60.
    dlg->resize(qMin(label->sizeHint().width() + 30, screen.width() - 40),
                qMin(label->sizeHint().height() + 30, screen.height() - 60));
    dlg->show();
}

} // namespace shd
