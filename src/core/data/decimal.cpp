#include "decimal.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace shd::dec {

namespace {
qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Rounds the decimal text of v (17 significant digits, trimmed of binary noise at 15) to `scale`.
qint64 unitsFromText(const QString &text, int scale)
{
    QString s = text;
    bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    while (frac.size() < scale + 1)
        frac += QLatin1Char('0');
    qint64 units = intPart.toLongLong() * pow10(scale) + (scale > 0 ? frac.left(scale).toLongLong() : 0);
    if (frac.at(scale) >= QLatin1Char('5'))
        ++units;
    return negative ? -units : units;
}
} // namespace

bool fits(double v, int scale)
{
    // 9e18 stays below the 64-bit limit with room for the rounding step.
    return std::isfinite(v) && std::fabs(v) * std::pow(10.0, std::clamp(scale, 0, MaxScale)) < 9e18;
}

qint64 toUnits(double v, int scale)
{
    scale = std::clamp(scale, 0, MaxScale);
    if (!fits(v, scale))
        return 0;
    // Most values are whole units but for the noise of binary fractions: they need no text.
    // Below 1e8 the text keeps at least six places, two beyond any scale up to four, so for a
    // value this close to a whole number of units it could only round to that same number.
    if (scale <= 4 && std::fabs(v) < 1e8) {
        const double x = v * double(pow10(scale));
        const double whole = std::round(x);
        if (std::fabs(x - whole) < 1e-6)
            return qint64(whole);
    }
    // 15 significant digits drop the noise of binary fractions (0.1 + 0.2 -> 0.3).
    return unitsFromText(QString::number(v, 'f', qMax(0, 15 - int(std::floor(std::log10(std::fabs(v) + 1.0))) - 1)), scale);
}

std::optional<qint64> toUnitsChecked(double v, int scale)
{
    if (!fits(v, scale))
        return std::nullopt;
    return toUnits(v, scale);
}

std::optional<Exact> fromText(const QString &text, int scale)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    if (intPart.isEmpty() && frac.isEmpty())
        return std::nullopt;
    for (const QString *part : {&intPart, &frac}) {
        for (QChar c : *part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
    }
    while (intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    Exact e;
    e.scale = scale;
    e.integerDigits = int(intPart.size());
    if (e.integerDigits + scale > 18) {
        e.overflow = true; // beyond what 64 bits hold at this scale
        return e;
    }
    while (frac.size() < scale + 1)
        frac += QLatin1Char('0');
    qint64 units = intPart.toLongLong() * pow10(scale) + (scale > 0 ? frac.left(scale).toLongLong() : 0);
    if (frac.at(scale) >= QLatin1Char('5'))
        ++units;
    e.units = negative ? -units : units;
    return e;
}

double fromUnits(qint64 units, int scale)
{
    return double(units) / double(pow10(std::clamp(scale, 0, MaxScale)));
}

double round(double v, int scale)
{
    return fromUnits(toUnits(v, scale), scale);
}

std::optional<qint64> multiplyUnits(double a, double b, int scale)
{
    constexpr int s = 6;
    const __int128 p = __int128(toUnits(a, s)) * __int128(toUnits(b, s)); // 12 places
    const __int128 div = pow10(2 * s - scale);
    __int128 q = p / div;
    __int128 r = p % div;
    if (r < 0)
        r = -r;
    if (2 * r >= div)
        q += (p < 0 ? -1 : 1);
    if (q > __int128(std::numeric_limits<qint64>::max()) || q < -__int128(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(q);
}

double multiply(double a, double b, int scale)
{
    const std::optional<qint64> units = multiplyUnits(a, b, scale);
    return units ? fromUnits(*units, scale) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace shd::dec
