/*
 * Builds a fixed-size about dialog: a styled title, an edition line, a two-line description, and a
 * selectable grey line with the open database's file path and the signed-in operator's name. A
 * right-aligned button below closes it.
 */
#include "taboutbox.h"

#include "data/database.h"
#include "data/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace shd {

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"AboutBox"_s);
    setWindowTitle(u"关于本系统"_s);

    auto *title = new QLabel(u"睿帆送货单管理系统"_s, this);
    title->setStyleSheet(u"QLabel { color: #2f6fa8; font-size: 16pt; font-weight: bold; }"_s);
    auto *edition = new QLabel(u"标准版 V2.1"_s, this);
    auto *about = new QLabel(u"开具、打印送货单，跟踪打印、签回与作废，\n"
                             "生成送货明细、客户对帐单和各类汇总报表。"_s,
                             this);
    // Without a current database, the path part stays empty instead of reading through a null
    // pointer. Path and operator are read once at construction, so a later sign-in or database
    // change shows only in a newly built box.
    const Database *db = Database::current();
    const QString dbPath = db ? QDir::toNativeSeparators(db->filePath()) : QString();
    // The label is mouse-selectable so the data file path can be copied out of the box.
    auto *where = new QLabel(u"数据文件：%1\n当前操作员：%2"_s.arg(dbPath, Session::instance().operatorName.trimmed()), this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setStyleSheet(u"QLabel { color: #555555; }"_s);

    auto *ok = new QPushButton(u"确定"_s, this);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(edition);
    layout->addWidget(about);
    layout->addWidget(where);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to the layout's size hint and stops resizing, so the window
    // fits the label texts exactly.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace shd
