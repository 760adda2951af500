#pragma once

#include <QString>

namespace shd {

/// Operator passwords are stored as argon2id hashes (libsodium), never in the clear.
class PasswordHash
{
public:
    /// The stored form of password; empty when it cannot be computed (no memory for the
    /// hash, say). An empty result is an error: never store it, an empty field signs in with
    /// an empty password.
    static QString hash(const QString &password);
    /// True when password matches the stored hash.
    static bool verify(const QString &stored, const QString &password);
};

} // namespace shd
