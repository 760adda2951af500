// The product window ("产品基础资料") opened on 50,000 products, against a bare Qt program doing
// the same work: the list's two statements (its row count, and its first page in the list's
// order) shown in a bare QTableView (goal: within 1.3 times). Then the BOM part picker dropped
// down, against a bare QComboBox with a table list over the same page of the picker's statement
// and its row count (goal: within 1.5 times). Run by hand: build/bin/bench_productwindow [products].
#include "benchsupport.h"

#include "forms/datagrid.h"
#include "forms/gridtablemodel.h"
#include "forms/lookupgriddelegate.h"
#include "forms/prompter.h"
#include "masterdata/productquery.h"
#include "masterdata/tfrmbaseproduct.h"

#include "data/dataset.h"
#include "data/resultset.h"

#include <memory>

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
    // The page the window's list reads, as a bare program would read and show it.
    const int page = shd::ResultSet().pageSize();
    const auto countOf = [&](const QString &sql, const QVariantList &params) {
        QSqlQuery n(db.connection());
        n.prepare(u"select count(*) from ("_s + sql + u") q"_s);
        for (const QVariant &v : params)
            n.addBindValue(v);
        n.exec();
        return n.next() ? n.value(0).toInt() : -1;
    };
    int rows = 0;
    const auto bareWindow = [&] {
        rows = countOf(list.sql, list.params);
        QTableView view;
        auto *model = new QSqlQueryModel(&view);
        QSqlQuery q(db.connection());
        q.prepare(list.sql + u" order by fID limit "_s + QString::number(page));
        for (const QVariant &v : list.params)
            q.addBindValue(v);
        q.exec();
        model->setQuery(std::move(q));
        view.setModel(model);
        view.resize(1100, 720);
        view.show();
        bench::settle();
    };
    int shown = 0;
    bool pickerRead = true;
    int statements = 0;
    qint64 fetched = 0;
    const auto oursWindow = [&] {
        auto *w = new shd::TfrmBaseProduct;
        w->resize(1100, 720);
        w->show();
        bench::settle();
        shown = w->grdList->gridModel()->rowCount();
        pickerRead = w->QProducts->isActive();
        statements = w->QBaseList->statementsRun();
        fetched = w->QBaseList->rowsFetched();
        delete w;
    };
    const bench::Pair window = bench::alternate(5, oursWindow, bareWindow);
    bench::out() << "products: " << rows << " by the bare query, " << shown << " in the window's list ("
                 << statements << " statements, " << fetched << " rows read); the part picker "
                 << (pickerRead ? "was read too (a second fetch)" : "was not read (one fetch)") << Qt::endl;
    bool within = bench::report(u"product window, list shown (bare: QTableView)"_s, window, 1.3);

    // The BOM part picker dropped down over every product, against a bare Qt drop-down doing the
    // same work: the row count of the picker's statement, and a QComboBox with a table list over
    // a QSqlQueryModel of its first page.
    const QString pickerSql = shd::ProductQuery::partPickerSql();
    const auto barePicker = [&] {
        countOf(pickerSql, {});
        QComboBox combo;
        auto *model = new QSqlQueryModel(&combo);
        model->setQuery(pickerSql + u" limit "_s + QString::number(page), db.connection());
        combo.setModel(model);
        combo.setModelColumn(1);
        auto *view = new QTableView(&combo);
        combo.setView(view);
        combo.resize(200, 24);
        combo.show();
        combo.showPopup();
        QCoreApplication::processEvents();
        combo.hidePopup();
    };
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
    const auto oursPicker = [&] {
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
    };
    const bench::Pair picker = bench::alternate(5, oursPicker, barePicker);
    pw->acCancel->trigger();
    delete pw;
    bench::out() << "part picker: " << pickerShown << " products listed, " << pickerRows << " rows read" << Qt::endl;
    within &= bench::report(u"part picker dropped down (bare: QComboBox)"_s, picker, 1.5);
    bench::out() << "resident memory: " << QString::number(bench::residentMb(), 'f', 0) << " MB" << Qt::endl;
    bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
