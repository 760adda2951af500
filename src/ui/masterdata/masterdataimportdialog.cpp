/*
 * Reads a chosen CSV file into m_bytes, previews its first rows and runs MasterDataImport::check
 * on those bytes. 导入 is enabled only when the check passes with rows to store. 导入 then runs
 * MasterDataImport::run on the same bytes under a WorkProgress callback. checkFile has to come
 * before btnImportClick, because the import uses the bytes that checkFile stored. addImportAction
 * puts the dialog on a master-data window's toolbar and re-reads that window's list after an
 * accepted import.
 */
#include "masterdataimportdialog.h"

#include "forms/formparts.h"
#include "forms/filechooser.h"
#include "forms/formerror.h"
#include "forms/plainbutton.h"
#include "forms/prompter.h"
#include "forms/tfrminfobase.h"
#include "forms/workprogress.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

MasterDataImportDialog::MasterDataImportDialog(MasterDataImport::Kind kind, QWidget *owner)
    : TfrmDailogBase(owner)
    , m_kind(kind)
{
    setObjectName(u"frmMasterDataImport"_s);
    setWindowTitle(kind == MasterDataImport::Customers ? u"导入客户"_s : u"导入产品"_s);

    auto *hint = new QLabel(u"CSV 文件（UTF-8 或 GBK/GB18030），第一行是列名：%1。"_s.arg(
                                MasterDataImport::columns(kind).join(u"、"_s)),
                            this);
    hint->setWordWrap(true);
    lblFile = new QLabel(this);
    lblFile->setObjectName(u"lblFile"_s);
    grdPreview = new QTableWidget(this);
    grdPreview->setObjectName(u"grdPreview"_s);
    grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPreview->setSelectionMode(QAbstractItemView::NoSelection);
    grdPreview->verticalHeader()->setDefaultSectionSize(grdPreview->fontMetrics().height() + 6);
    memReport = new QPlainTextEdit(this);
    memReport->setObjectName(u"memReport"_s);
    memReport->setReadOnly(true);
    btnChoose = plainButton(u"btnChoose"_s, u"选择文件…"_s, this);
    btnImport = plainButton(u"btnImport"_s, u"导入"_s, this);
    btnClose = plainButton(u"btnClose"_s, u"关闭"_s, this);
    // Stays disabled until a file has been read and has passed the check.
    btnImport->setEnabled(false);
    setCancelButton(btnClose);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnChoose);
    buttons->addStretch(1);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(lblFile);
    layout->addWidget(grdPreview, 2);
    layout->addWidget(memReport, 1);
    layout->addLayout(buttons);
    resize(720, 520);

    connect(btnChoose, &QPushButton::clicked, this, [this] { runGuarded([this] { btnChooseClick(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { runGuarded([this] { btnImportClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &MasterDataImportDialog::reject);
}

QAction *MasterDataImportDialog::addImportAction(TfrmInfoBase *window, MasterDataImport::Kind kind)
{
    auto *a = new QAction(FormParts::standardIcon(window->style(), QStyle::SP_DialogOpenButton), u"导入…"_s, window);
    a->setObjectName(u"acImport"_s);
    a->setToolTip(u"导入…"_s);
    // The action goes before the second-to-last toolbar action; with fewer than two actions
    // value() yields null and insertAction appends instead.
    window->ToolBar->insertAction(window->ToolBar->actions().value(window->ToolBar->actions().size() - 2), a);
    if (auto *b = qobject_cast<QToolButton *>(window->ToolBar->widgetForAction(a))) {
        b->setObjectName(u"tbtImport"_s);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    window->bindAction(a, [window, kind] {
        // A record being edited would be lost by the re-read of the list.
        if (window->QBaseInfo->isEditing())
            return;
        auto *dlg = new MasterDataImportDialog(kind, window);
        // Cleared so that closing does not delete the dialog; it is deleted explicitly once exec()
        // has returned its result.
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        const int result = dlg->exec();
        delete dlg;
        // The list is re-read only after an accepted import, and only when the window's info
        // dataset is active or it has a list dataset; a failed re-read throws with the dataset's
        // last error.
        if (result == Accepted && (window->QBaseInfo->isActive() || window->QBaseList) && !window->refreshList())
            throw FormError(u"操作失败！"_s + window->QBaseInfo->lastError().text());
    });
    return a;
}

QString MasterDataImportDialog::chooseFile()
{
    return FileChooser::openFile(this, u"选择 CSV 文件"_s, u"CSV 文件 (*.csv);;所有文件 (*)"_s, FileChooser::Documents);
}

void MasterDataImportDialog::btnChooseClick()
{
    // The current directory is saved before chooseFile and restored after it, so picking a file
    // does not move the process's working directory.
    const QString before = QDir::currentPath();
    const QString path = chooseFile();
    QDir::setCurrent(before);
    if (!path.isEmpty())
        checkFile(path);
}

void MasterDataImportDialog::checkFile(const QString &path)
{
    // The path is kept and shown before reading, so a failed open still shows which file was
    // meant; any new file disables 导入 until it passes the check.
    m_path = path;
    lblFile->setText(QDir::toNativeSeparators(path));
    btnImport->setEnabled(false);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        memReport->setPlainText(u"读取文件失败！"_s + f.errorString());
        return;
    }
    // The whole file is held in memory; the preview, the check and the later import all use these
    // bytes rather than reading the file again.
    m_bytes = f.readAll();
    showPreview();
    // The check runs against the current database, which is how codes already stored are counted
    // as skipped.
    MasterDataImport importer(*Database::current(), m_kind);
    m_report = importer.check(m_bytes);
    if (!m_report.ok()) {
        memReport->setPlainText(u"文件中有错误，不会导入任何数据：\n"_s + m_report.problemText());
        return;
    }
    memReport->setPlainText(u"共 %1 行：将导入 %2 行，跳过 %3 行已有的编号。"_s.arg(m_report.rows)
                                .arg(m_report.imported)
                                .arg(m_report.skipped));
    // Example: a file of 10 rows whose codes are all stored gives imported 0, so the button stays
    // disabled although the report is ok.
    btnImport->setEnabled(m_report.imported > 0);
}

void MasterDataImportDialog::showPreview()
{
    // At most kPreviewRows rows come back, while totalRows counts every data row of the file.
    const MasterDataImport::Preview p = MasterDataImport::preview(m_bytes, kPreviewRows);
    grdPreview->clear();
    grdPreview->setColumnCount(int(p.header.size()));
    grdPreview->setRowCount(int(p.rows.size()));
    grdPreview->setHorizontalHeaderLabels(p.header);
    QStringList lines;
    for (int r = 0; r < p.rows.size(); ++r) {
        lines << QString::number(r + 2); // the header is line 1
        // Cells beyond the header's column count are dropped; a short row leaves its trailing
        // cells empty.
        for (int c = 0; c < p.rows.at(r).size() && c < p.header.size(); ++c)
            grdPreview->setItem(r, c, new QTableWidgetItem(p.rows.at(r).at(c)));
    }
    grdPreview->setVerticalHeaderLabels(lines);
    grdPreview->resizeColumnsToContents();
    QString about = QDir::toNativeSeparators(m_path);
    // Example: 35 data rows with 20 shown adds the encoding, 35 and the note about the first 20;
    // with 12 rows the note is empty; without an encoding only the path is shown.
    if (!p.encoding.isEmpty())
        about += u"（%1，%2 行数据%3）"_s.arg(p.encoding)
                     .arg(p.totalRows)
                     .arg(p.totalRows > p.rows.size() ? u"，下面是前 %1 行"_s.arg(p.rows.size()) : QString());
    lblFile->setText(about);
}

void MasterDataImportDialog::btnImportClick()
{
    // Nothing has been read yet, so there is nothing to import.
    if (m_bytes.isEmpty())
        return;
    MasterDataImport importer(*Database::current(), m_kind);
    // The progress dialog lives only for the run; short imports finish before it is shown.
    WorkProgress work(this, windowTitle(), u"正在导入，请稍候…"_s);
    m_report = importer.run(m_bytes, work.callback());
    // Both conditions must hold; a cancel that the run did not act on falls through to the normal
    // report handling below.
    if (work.wasCanceled() && m_report.error == cancelledText()) {
        // Stopped by the user: the transaction was rolled back, the file can be imported again.
        memReport->setPlainText(cancelledText());
        // 导入 stays enabled, so the same bytes can be imported again.
        return;
    }
    if (!m_report.ok()) {
        // The file or the database changed since the check: nothing was stored.
        memReport->setPlainText(u"没有导入任何数据：\n"_s + m_report.problemText());
        // A failed run disables 导入; the file has to be chosen and checked again.
        btnImport->setEnabled(false);
        Prompter::error(u"导入失败！"_s + u"\n"_s + m_report.problemText(), this);
        return;
    }
    Prompter::inform(u"已导入 %1 行，跳过 %2 行已有的编号。"_s.arg(m_report.imported).arg(m_report.skipped), this);
    // accept() ends exec() with Accepted, which is what makes addImportAction re-read the window's
    // list.
    accept();
}

} // namespace shd
