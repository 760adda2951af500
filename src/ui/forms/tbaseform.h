#pragma once

#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QToolBar;
class QToolButton;

namespace shd {

class DataGrid;
class WorkProgress;

/// The list window (caption "baseform"): a toolbar, one grid, and the export of the grid to an
/// Excel file. The base handles only ToolButton4 (export) and ToolButton9 (close); descendants
/// bind the others and give dxDBGrid1 its dataset and columns. Closing frees the window.
class Tbaseform : public QWidget
{
    Q_OBJECT
public:
    enum CloseAction { caNone, caHide, caFree };

    explicit Tbaseform(QWidget *parent = nullptr);

    QToolBar *ToolBar1;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton6, *ToolButton4, *ToolButton5, *ToolButton9;
    QFrame *Panel1;
    QFrame *Panel3;
    DataGrid *dxDBGrid1;

    /// The toolbar of the list and report windows: 查询, 导出EXCEL, then `actions` (each after a
    /// separator: the template's print and design), then 关闭.
    void useReportToolbar(const QList<QAction *> &actions);

public Q_SLOTS:
    /// Exports every row of the grid to the .xlsx file the user names.
    virtual void ToolButton4Click();
    virtual void ToolButton9Click();

protected:
    /// The save dialog ("Excel文件 (*.xlsx)"); an empty answer exports nothing.
    virtual QString askExportFileName();
    /// Asks for a file with `ask` (the program's current folder kept), adds `suffix` when the
    /// name lacks it and hands it to `write` with a progress that shows after half a second; a
    /// failed write is shown as "操作失败！" and why (a cancelled one says nothing). Nothing when
    /// no file is named.
    void saveTo(const std::function<QString()> &ask, const QString &suffix,
                const std::function<bool(const QString &path, QString *error, WorkProgress &work)> &write);
    virtual void FormClose(CloseAction &action);
    void closeEvent(QCloseEvent *event) override;
};

} // namespace shd
