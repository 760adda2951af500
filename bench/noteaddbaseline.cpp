// The smallest Qt program that writes a note: Qt Core and Qt SQL, the embedded database opened
// through Qt's driver, and the statements it is given (one per argument after the file) run as
// they come. It shows what any Qt command-line program pays before it does any work of its own.
// Used by bench_noteadd.

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        ok = db.open();
        QSqlQuery q(db);
        for (int i = 2; ok && i < argc; ++i)
            ok = q.exec(QString::fromUtf8(argv[i]));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1StringView(QSqlDatabase::defaultConnection));
    return ok ? 0 : 1;
}
