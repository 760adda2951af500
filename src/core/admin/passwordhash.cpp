/*
 * Hashes operator passwords into libsodium's argon2 string form and checks passwords against that
 * stored string, with both functions first initialising the library once.
 */
#include "passwordhash.h"

#include <QByteArray>

#include <sodium.h>

namespace shd {

namespace {
bool ensureSodium()
{
    // The static local runs sodium_init only on the first call and caches whether it succeeded.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

QString PasswordHash::hash(const QString &password)
{
    if (!ensureSodium())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &stored, const QString &password)
{
    if (!ensureSodium())
        return false;
    const QByteArray s = stored.trimmed().toLatin1();
    // An empty or non-argon2 stored field never verifies, not even against an empty password.
    if (!s.startsWith("$argon2"))
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace shd
