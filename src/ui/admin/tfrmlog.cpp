/*
 * Builds the system log form on top of Tbaseform and drives its query and clearing. The
 * constructor hides unused toolbar buttons, moves 查询 ahead of 删除信息, and puts a filter strip of an
 * operator drop-down and two dates above the grid. The first show loads the operator list, and
 * choosing an operator stores its code in m_code. 查询 hands m_code and both dates to
 * SysLogQuery::build and opens the result into the grid. 删除信息 empties the log through
 * SysLogQuery::clear, then reloads both the grid and the data module's LogData.
 */
#include "tfrmlog.h"

#include "admin/syslogquery.h"
#include "data/database.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/resultset.h"
#include "forms/datagrid.h"
#include "forms/gridfooter.h"
#include "forms/prompter.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

Tfrmlog::Tfrmlog(QWidget *parent)
    : Tbaseform(parent)
    , m_log(new ResultSet(this))
    , m_operators(new Dataset(this))
{
    setObjectName(u"frmlog"_s);
    setWindowTitle(u"系统日志"_s);
    // The base's buttons for adding, changing and printing are not used here, and 查询 comes
    // before 删除信息.
    const QList<QAction *> actions = ToolBar1->actions();
    // Buttons are matched by the widget each action shows, because the base form reaches its
    // buttons only as widgets.
    QAction *query = nullptr;
    QAction *querySeparator = nullptr;
    QAction *clear = nullptr;
    for (int i = 0; i < actions.size(); ++i) {
        QWidget *w = ToolBar1->widgetForAction(actions.at(i));
        if (w == ToolButton1 || w == ToolButton2 || w == ToolButton5) {
            actions.at(i)->setVisible(false);
            // The separator just before a hidden button is hidden with it, so no two separators
            // end up side by side.
            if (i > 0 && actions.at(i - 1)->isSeparator())
                actions.at(i - 1)->setVisible(false);
        }
        if (w == ToolButton6) {
            query = actions.at(i);
            querySeparator = i > 0 && actions.at(i - 1)->isSeparator() ? actions.at(i - 1) : nullptr;
        }
        if (w == ToolButton3)
            clear = actions.at(i);
    }
    // insertAction moves an action that is already on the toolbar, so the order becomes 查询, its
    // separator, then 删除信息.
    if (query && clear) {
        ToolBar1->insertAction(clear, query);
        if (querySeparator)
            ToolBar1->insertAction(clear, querySeparator);
    }

    // The operator list is only prepared here; it is opened on first show, not while the form is
    // being built.
    m_operators->setSql(u"select * from tuser order by fcode"_s);

    auto *filter = new QFrame(Panel1);
    filter->setObjectName(u"Panel2"_s);
    filter->setFrameShape(QFrame::StyledPanel);
    m_operator = new QComboBox(filter);
    m_operator->setObjectName(u"DBLK_USER"_s);
    m_operator->setMinimumWidth(160);
    m_from = new QDateEdit(filter);
    m_from->setObjectName(u"DT_FROM"_s);
    m_to = new QDateEdit(filter);
    m_to->setObjectName(u"DT_TO"_s);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
        d->setCalendarPopup(true);
        d->setDate(QDate::currentDate());
    }
    auto *row = new QHBoxLayout(filter);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(new QLabel(u"操作员:"_s, filter));
    row->addWidget(m_operator);
    row->addSpacing(16);
    row->addWidget(new QLabel(u"日期:"_s, filter));
    row->addWidget(m_from);
    row->addWidget(new QLabel(u"到"_s, filter));
    row->addWidget(m_to);
    row->addStretch();
    // Panel1's layout is cast to a QVBoxLayout, and index 0 places the filter strip above the
    // grid.
    static_cast<QVBoxLayout *>(Panel1->layout())->insertWidget(0, filter);

    m_log->setKeyField(u"id1"_s);
    dxDBGrid1->setResultSet(m_log);
    dxDBGrid1->setColumns({{u"ID1"_s, u"序号"_s, 8, {}, GridColumn::FooterCount},
                           {u"user_name"_s, u"操作员"_s, 14},
                           {u"log_date"_s, u"操作日期"_s, 20},
                           {u"up_name"_s, u"操作内容"_s, 20},
                           {u"obj_name"_s, u"动作"_s, 10}});
    dxDBGrid1->setFooterVisible(true);
    // Column 0's footer shows countText(), and every other footer cell stays blank.
    dxDBGrid1->footer()->setTextProvider([this](int column) { return column == 0 ? countText() : QString(); });

    connect(ToolButton6, &QToolButton::clicked, this, [this] { ToolButton6Click(); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { ToolButton3Click(); });
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this] { operatorChanged(); });
}

QString Tfrmlog::countText() const
{
    // Before the first query the result is inactive, so the footer reads 0.
    return u"记录数："_s + QString::number(m_log->isActive() ? m_log->rowCount() : 0);
}

void Tfrmlog::showEvent(QShowEvent *event)
{
    Tbaseform::showEvent(event);
    // Only the first show loads operators and resets the dates, so hiding and showing the form
    // again keeps the chosen filters.
    if (m_shown)
        return;
    m_shown = true;
    loadOperators();
    m_from->setDate(QDate::currentDate());
    m_to->setDate(QDate::currentDate());
}

void Tfrmlog::loadOperators()
{
    // An open list is refreshed and a closed one is opened; on failure the drop-down keeps its old
    // entries.
    if (m_operators->isActive() ? !m_operators->refresh() : !m_operators->open()) {
        Prompter::error(m_operators->lastError().text(), this);
        return;
    }
    // Signals are blocked so filling the drop-down does not call operatorChanged; m_code is
    // cleared by hand below instead.
    const QSignalBlocker block(m_operator);
    m_operator->clear();
    // Entry 0 has empty text and empty data and stands for every operator.
    m_operator->addItem(QString(), QString()); // blank: every operator
    for (int r = 0; r < m_operators->recordCount(); ++r)
        m_operator->addItem(m_operators->value(r, u"fname"_s).toString().trimmed(),
                            m_operators->value(r, u"fcode"_s).toString());
    m_operator->setCurrentIndex(0);
    m_code.clear();
}

void Tfrmlog::operatorChanged()
{
    // Index 0 (blank) and -1 (nothing chosen) both give an empty code, meaning all operators.
    m_code = m_operator->currentIndex() > 0 ? m_operator->currentData().toString() : QString();
}

void Tfrmlog::ToolButton6Click()
{
    // On first show both dates are today, so the first query asks for one day.
    const SysLogQuery q = SysLogQuery::build(m_code, m_from->date(), m_to->date());
    m_log->setSql(q.sql, q.params);
    if (!m_log->open())
        Prompter::error(m_log->lastError().text(), this);
    // The footer is repainted even when opening failed, so the count matches what the grid holds.
    dxDBGrid1->footer()->update();
}

void Tfrmlog::ToolButton3Click()
{
    // Only an explicit Ok goes on; Cancel or closing the box leaves the log untouched.
    if (Prompter::instance().ask(this, u"您确认要清空操作登录信息吗？"_s, u"提示"_s, Prompter::Question,
                                 Prompter::Ok | Prompter::Cancel, Prompter::Ok)
        != Prompter::Ok)
        return;
    DbError error;
    if (!SysLogQuery::clear(*Database::current(), &error)) {
        Prompter::error(u"删除失败!"_s + error.text(), this);
        return;
    }
    // A log already shown is refreshed; otherwise the query runs with the current filters, so the
    // grid shows the emptied log either way.
    if (m_log->isActive())
        m_log->refresh();
    else
        ToolButton6Click();
    // When the data module exists, its LogData is closed and opened again so that it reads the
    // table afresh.
    if (TDM *dm = TDM::instance()) {
        dm->LogData->close();
        dm->LogData->open();
    }
    dxDBGrid1->footer()->update();
}

} // namespace shd
