#pragma once

#include <QString>

namespace shd {

/// The database engines speak English ("file is not a database", "password authentication
/// failed"). Their words are kept (they are what a supporter searches for), and a Chinese
/// sentence is added that says what the message means and what to do about it.
class EngineError
{
public:
    /// text with, for each engine message it contains that has one, the explaining sentence
    /// on a line of its own after it; text unchanged when it holds none.
    static QString explained(const QString &text);
};

} // namespace shd
