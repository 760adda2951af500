#pragma once

#include <QString>

namespace shd {

/// The few statement fragments that differ between the embedded engine and a server.
/// Services write their statements with these and bind every value.
class SqlDialect
{
public:
    enum Engine { SQLite, PostgreSQL };

    static Engine engine();
    static void setEngine(Engine e);

    /// The stored text without trailing blanks: rtrim(col).
    static QString trimmed(const QString &column);
    /// An optional column counted as 0 when null: iif(col is null,0,col).
    static QString nullAsZero(const QString &column);
    /// A date or date-time column as 'yyyy-mm-dd' text.
    static QString dateText(const QString &column);
    static QString year(const QString &column);
    static QString month(const QString &column);
    /// A sum of a money column, rounded to the cent.
    static QString sumMoney(const QString &column, int scale = 2);
    /// The exact sum of a decimal column in whole units of its last place (an integer: 12.34
    /// counts as 1234 at scale 2), so that any number of rows adds up to the cent.
    static QString sumUnits(const QString &column, int scale = 2);
    /// A prefix match on the trimmed column against a bound value that gets a trailing '%'.
    static QString prefixLike(const QString &column);
    /// The value bound for prefixLike: the trimmed input followed by '%'. A '%' typed by the
    /// user keeps its meaning as a wildcard.
    static QString prefixValue(const QString &input);
};

} // namespace shd
