// The product window ("产品基础资料") opened on 50,000 products, against the bare query of its
// product list: read to the end (what a list held in memory costs), and as the first screen
// with the row count (what a list read as it scrolls needs). Run by hand:
// build/bin/bench_productwindow [products].
#include "benchsupport.h"

#include "forms/datagrid.h"
#include "forms/gridtablemodel.h"
#include "forms/lookupgriddelegate.h"
#include "forms/prompter.h"
#include "masterdata/productquery.h"
#include "masterdata/tfrmbaseproduct.h"

#include "data/dataset.h"
#include "data/resultset.h"

#include <QApplication>
#include <QComboBox>
#include <QStyleOptionViewItem>
#include <QSqlRecord>
#include <QTableView>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    const QString path = bench::productsDatabase(count);
    if (path.isEmpty())
        return 1;
    shd::Database db;
    QString err;
    if (!db.open(path, &err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    shd::Database::setCurrent(&db);
    // Boxes answered without a screen.
    shd::ScriptedPrompter prompter;

    const shd::ProductQuery::Statement list = shd::ProductQuery::productList(u"001"_s);
    int rows = 0;
    const double bare = bench::bestOf(3, [&] {
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(list.sql);
        for (const QVariant &v : list.params)
            q.addBindValue(v);
        q.exec();
        const int cols = q.record().count();
        rows = 0;
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                q.value(i);
            ++rows;
        }
    });
    // The first screen of the same statement and its row count, as a paged list reads them.
    const int screen = 40;
    const double bareScreen = bench::bestOf(3, [&] {
        QSqlQuery n(db.connection());
        n.prepare(u"select count(*) from ("_s + list.sql + u") q"_s);
        for (const QVariant &v : list.params)
            n.addBindValue(v);
        n.exec();
        n.next();
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.prepare(list.sql + u" order by fID limit "_s + QString::number(screen));
        for (const QVariant &v : list.params)
            q.addBindValue(v);
        q.exec();
        const int cols = q.record().count();
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                q.value(i);
        }
    });
    int shown = 0;
    bool pickerRead = true;
    int statements = 0;
    qint64 fetched = 0;
    const double ours = bench::bestOf(3, [&] {
        auto *w = new shd::TfrmBaseProduct;
        w->resize(1100, 720);
        w->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        shown = w->grdList->gridModel()->rowCount();
        pickerRead = w->QProducts->isActive();
        statements = w->QBaseList->statementsRun();
        fetched = w->QBaseList->rowsFetched();
        delete w;
    });
    bench::out() << "products: " << rows << " by the bare query, " << shown << " in the window's list ("
                 << statements << " statements, " << fetched << " rows read); the part picker "
                 << (pickerRead ? "was read too (a second fetch)" : "was not read (one fetch)") << Qt::endl;
    const bool within = bench::report(u"product window, list shown (bare: whole list)"_s, ours, bare, 1.3);
    bench::report(u"  (bare: first screen + count)"_s, ours, bareScreen, 1.3);

    // The BOM part picker dropped down over every product, against the bare first screen of its
    // statement with the row count: it reads the pages it shows, not the 50,000 products.
    const QString pickerSql = shd::ProductQuery::partPickerSql();
    const double barePicker = bench::bestOf(3, [&] {
        QSqlQuery n(db.connection());
        n.exec(u"select count(*) from ("_s + shd::ProductQuery::partsSql() + u") q"_s);
        n.next();
        QSqlQuery q(db.connection());
        q.setForwardOnly(true);
        q.exec(pickerSql + u" limit "_s + QString::number(screen));
        const int cols = q.record().count();
        while (q.next()) {
            for (int i = 0; i < cols; ++i)
                q.value(i);
        }
    });
    qint64 pickerRows = 0;
    int pickerShown = 0;
    auto *pw = new shd::TfrmBaseProduct;
    pw->resize(1100, 720);
    pw->show();
    QCoreApplication::processEvents();
    pw->acModify->trigger();
    pw->pgcProduct->setCurrentIndex(3);
    pw->acAddLine->trigger();
    QTableView *bom = pw->grdBom->tableView();
    const QModelIndex cell = bom->model()->index(qMax(0, bom->model()->rowCount() - 1), 0);
    const double oursPicker = bench::bestOf(3, [&] {
        pw->QProducts->close();
        pw->QProducts->resetCounters();
        std::unique_ptr<QWidget> editor(bom->itemDelegateForColumn(0)->createEditor(bom->viewport(), QStyleOptionViewItem(), cell));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        editor->show();
        combo->showPopup();
        QCoreApplication::processEvents();
        pickerShown = combo->count();
        pickerRows = pw->QProducts->rowsFetched();
        combo->hidePopup();
    });
    pw->acCancel->trigger();
    delete pw;
    bench::out() << "part picker: " << pickerShown << " products listed, " << pickerRows << " rows read" << Qt::endl;
    bench::report(u"part picker dropped down (bare: first screen + count)"_s, oursPicker, barePicker, 1.5);
    bench::out() << "resident memory: " << QString::number(bench::residentMb(), 'f', 0) << " MB" << Qt::endl;
    Q_UNUSED(within)
    return 0;
}
