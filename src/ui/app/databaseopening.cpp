/*
 * Opens the database with the target as given. Only a server target that fails with a password
 * request leads on to a loop that asks the user for a password. The loop ends when a password
 * works, when the user cancels, or on any other kind of error.
 */
#include "databaseopening.h"

#include "admin/serverpassworddialog.h"
#include "data/database.h"
#include "data/databaseurl.h"
#include "data/pgpass.h"
#include "forms/prompter.h"

namespace shd {

bool openProgramDatabase(Database &db, const QString &target, QString *error)
{
    if (db.open(target, error))
        return true;
    if (!DatabaseUrl::isServer(target) || !PgPass::isPasswordRequest(*error))
        return false;
    QString problem;
    DatabaseUrl given;
    // A password already in the target was refused, so even the first dialog says it was wrong.
    if (DatabaseUrl::parse(target, &given, nullptr) && !given.password.isEmpty())
        problem = QObject::tr("密码不对，请重新输入。");
    for (;;) {
        ServerPasswordDialog dlg(DatabaseUrl::displayTarget(target), problem);
        if (dlg.exec() != QDialog::Accepted) {
            // An empty error is how the caller tells a cancel from a failure.
            error->clear();
            return false;
        }
        const QString withPassword = DatabaseUrl::withPassword(target, dlg.password());
        if (db.open(withPassword, error)) {
            if (dlg.remember()) {
                QString storeError;
                if (!PgPass::store(target, dlg.password(), &storeError))
                    Prompter::error(QObject::tr("密码没有保存: %1").arg(storeError));
            }
            return true;
        }
        // A failure other than a password request ends the loop and keeps that error.
        if (!PgPass::isPasswordRequest(*error))
            return false;
        problem = QObject::tr("密码不对，请重新输入。");
    }
}

} // namespace shd
