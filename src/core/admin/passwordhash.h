#pragma once

#include <QString>

namespace shd {

/// Operator passwords are stored as argon2id hashes (libsodium), never in the clear.
class PasswordHash
{
public:
    static QString hash(const QString &password);
    /// True when password matches the stored hash.
    static bool verify(const QString &stored, const QString &password);
};

} // namespace shd
