// The product window ("产品基础资料") opened on 50,000 products, against the bare query of its
// product list read to the end (the goal), and for information against a bare Qt table of the
// list and the list's first screen with its row count; then the BOM part picker dropped down
// over every product against a bare Qt drop-down. Run by hand:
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
#include <QSqlQueryModel>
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
    // A bare Qt program showing the same list: a QTableView over a QSqlQueryModel (which reads
    // its first 256 rows; it does not know the row count).
    const double bareView = bench::bestOf(3, [&] {
        QTableView view;
        auto *model = new QSqlQueryModel(&view);
        QSqlQuery q(db.connection());
        q.prepare(list.sql);
        for (const QVariant &v : list.params)
            q.addBindValue(v);
        q.exec();
        model->setQuery(std::move(q));
        view.setModel(model);
        view.resize(1100, 720);
        view.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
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
    // For information: the whole window (toolbar, six pages of controls, the type tree, the
    // record and its lines, the list's row count) against a bare table of the list, and against
    // just the list's two statements.
    bench::inform(u"  (bare: a QTableView over QSqlQueryModel)"_s, ours, bareView);
    bench::inform(u"  (bare: first screen + count statements)"_s, ours, bareScreen);

    // The BOM part picker dropped down over every product, against a bare Qt drop-down: a
    // QComboBox with a table list over a QSqlQueryModel of the same statement (which reads its
    // first 256 rows and measures them). Ours reads the pages it shows and knows the row count.
    const QString pickerSql = shd::ProductQuery::partPickerSql();
    const double barePicker = bench::bestOf(3, [&] {
        QComboBox combo;
        auto *model = new QSqlQueryModel(&combo);
        model->setQuery(pickerSql, db.connection());
        combo.setModel(model);
        combo.setModelColumn(1);
        auto *view = new QTableView(&combo);
        combo.setView(view);
        combo.resize(200, 24);
        combo.show();
        combo.showPopup();
        QCoreApplication::processEvents();
        combo.hidePopup();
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
    bench::report(u"part picker dropped down (bare: QComboBox)"_s, oursPicker, barePicker, 1.5);
    bench::out() << "resident memory: " << QString::number(bench::residentMb(), 'f', 0) << " MB" << Qt::endl;
    Q_UNUSED(within)
    return 0;
}
