// One delivery note of five lines written by `shdctl note add`, against a bare `sqlite3` process
// writing the same rows (the drawn id and number, the header and its five lines, the customer's
// prices and the note's history) in one transaction
// (goal: within 1.5 times). Both are whole processes started the same way, alternating, each
// the median of its runs. For information, the same statements by the smallest Qt program
// (noteadd_baseline: Qt Core and Qt SQL only), which shows what loading Qt alone costs.
// Run by hand: build/bin/bench_noteadd [runs, default 21]
#include "benchsupport.h"

#include "data/home.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;

namespace {

/// Runs a program to its end with stdout and stderr thrown away; answers its exit status.
int runProgram(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir home;
    QString error;
    if (!shd::Home::ensure(home.path(), &error)) {
        std::fprintf(stderr, "home: %s\n", qPrintable(error));
        return 1;
    }
    const QString file = home.filePath(u"Delivery.pmc"_s);
    {
        shd::Database db;
        if (!db.open(file, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QSqlQuery q(db.connection());
        q.exec(u"insert into tcustomer (fCode, fName) values ('C1', '甲公司')"_s);
        for (int i = 1; i <= 5; ++i)
            q.exec(u"insert into tproduct (fCode, fName, fSpec, fUnitsName, fStatus, fTypeID, fTypeCode) "
                   "values ('P%1', '产品%1', 'M%1', '个', -1, 1, '001')"_s.arg(i));
    }

    const std::string shdctl = (QCoreApplication::applicationDirPath() + u"/shdctl"_s).toStdString();
    std::vector<std::string> ours = {shdctl, "--home", home.path().toStdString(), "note", "add", "--customer", "C1"};
    for (int i = 1; i <= 5; ++i) {
        ours.push_back("--line");
        ours.push_back("P" + std::to_string(i) + ":" + std::to_string(i + 1) + ":1.25");
    }
    // The same note by the bare engine's own shell, writing what `note add` writes: the drawn id
    // and the month's number, the header and its lines, the customer's price of each line and
    // the note's history.
    int n = 0;
    const auto bareSql = [&n] {
        ++n;
        const std::string id = std::to_string(1000000 + n), no = "'B" + std::to_string(n) + "'";
        std::string sql = "begin immediate;"
                          "update tbilltype set finnumber=coalesce(finnumber,0)+1 where fID=2;"
                          "insert into tbillcounter (fBillTypeID, fMonth, fNumber) values (2, strftime('%Y-%m','now'), 1) "
                          "on conflict (fBillTypeID, fMonth) do update set fNumber=tbillcounter.fNumber+1;"
                          "update tbilltype set foutnumber=(select fNumber from tbillcounter where fBillTypeID=2 "
                          "and fMonth=strftime('%Y-%m','now')), fdate=date('now') where fID=2;"
                          "insert into tsellout (fID, fNO, fHandWorkNO, fkhbh, fkhmc, fOutType, fOutDepot, fDate, fMaker, "
                          "Fstate, famountmoney) values ("
                          + id + ", " + no + ", '" + std::to_string(n) + "', 'C1', '甲公司', '1', 31, date('now'), 'admin', '未打印', 25);";
        for (int i = 1; i <= 5; ++i) {
            const std::string p = std::to_string(i);
            sql += "insert into tselloutsub (fID, fcode, FNAME, FSPEC, FUNITS, fQty, fUnitPrice, fMoney) values (" + id
                   + ", 'P" + p + "', '产品" + p + "', 'M" + p + "', '个', " + std::to_string(i + 1) + ", 1.25, "
                   + std::to_string((i + 1) * 1.25) + ");"
                   "update tproduct_customprice set funitprice=1.25 where fkhname='甲公司' and fcode='P" + p
                   + "' and fname='产品" + p + "' and fspec='M" + p + "' and fcolor='' and funits='个';"
                   "insert into tproduct_customprice (fkhNAME, fkhCODE, fCODE, fname, fspec, fcolor, funits, funitprice) "
                   "select '甲公司', 'C1', 'P" + p + "', '产品" + p + "', 'M" + p + "', '', '个', 1.25 where changes()=0;";
        }
        sql += "insert into tnotehistory (fNoteID, fNO, fEvent, fOperator, fTime, fComputer) values (" + id + ", " + no
               + ", '新建', 'admin', datetime('now'), 'bench');";
        return sql + "commit;";
    };
    int failed = 0;
    const bench::Pair p = bench::alternate(
        runs, [&] { failed += runProgram(ours) != 0; },
        [&] { failed += runProgram({"sqlite3", file.toStdString(), bareSql()}) != 0; });
    // The same script, a statement an argument, by the bare Qt program.
    const std::string qtBaseline = (QCoreApplication::applicationDirPath() + u"/noteadd_baseline"_s).toStdString();
    const auto qtBare = [&] {
        std::vector<std::string> args = {qtBaseline, file.toStdString()};
        std::string sql = bareSql();
        for (size_t from = 0, semi; (semi = sql.find(';', from)) != std::string::npos; from = semi + 1)
            args.push_back(sql.substr(from, semi - from));
        return args;
    };
    const bench::Pair floor = bench::alternate(
        runs, [&] { failed += runProgram({"sqlite3", file.toStdString(), bareSql()}) != 0; },
        [&] { failed += runProgram(qtBare()) != 0; });
    const bench::Pair qt = bench::alternate(
        runs, [&] { failed += runProgram(ours) != 0; }, [&] { failed += runProgram(qtBare()) != 0; });
    if (failed) {
        std::fprintf(stderr, "%d runs failed\n", failed);
        return 1;
    }
    bench::out() << "one note of five lines, median of " << runs << " alternating runs" << Qt::endl;
    const bool within = bench::report(u"shdctl note add (bare: sqlite3 process)"_s, p, 1.5);
    bench::inform(u"bare Qt program (bare: sqlite3 process)"_s, floor.bare, floor.ours);
    bench::inform(u"shdctl note add (bare: bare Qt program)"_s, qt.ours, qt.bare);
    bench::out() << (within ? "all ratios within their goals" : "some ratios over their goals") << Qt::endl;
    return 0;
}
