#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace shd::dec {

/// Significant digits a number keeps exactly on its way through a double (the values of the
/// datasets, the rounding and sums here): a DECIMAL column holds no more than this.
constexpr int kExactDigits = 15;
/// Amounts (two places) are exact below this: thirteen digits before the point.
constexpr qint64 kMaxAmountCents = 1000000000000000; // 10^13 yuan in cents

/// The most places the exact arithmetic works with.
constexpr int MaxScale = 18;
/// Whether v, scaled to `scale` places (0 … MaxScale), fits the 64-bit units toUnits() gives.
bool fits(double v, int scale);
/// v scaled to `scale` places as an integer, rounded half away from zero on the value's shortest
/// decimal form (so 2.675 rounds to 2.68, as a clerk expects). A scale outside 0 … MaxScale is
/// taken as the nearest bound; a value that does not fit (see fits()) or is not finite gives 0.
qint64 toUnits(double v, int scale);
/// toUnits, or nothing when v scaled to `scale` places does not fit 64 bits.
std::optional<qint64> toUnitsChecked(double v, int scale);
double fromUnits(qint64 units, int scale);
/// v rounded to `scale` decimal places.
double round(double v, int scale);
/// a × b rounded to `scale` places, computed exactly; NaN when it does not fit 64 bits of units.
double multiply(double a, double b, int scale = 2);

/// a × b rounded to `scale` places as an integer of units, exactly; nothing when the result
/// does not fit 64 bits.
std::optional<qint64> multiplyUnits(double a, double b, int scale = 2);

/// A number read from its decimal text and rounded to a number of places.
struct Exact
{
    qint64 units = 0;       ///< the value × 10^scale
    int scale = 0;
    int integerDigits = 0;  ///< digits before the point, leading zeros not counted
    bool overflow = false;  ///< too large to hold: units is not set
    double toDouble() const { return fromUnits(units, scale); }
};
/// Reads "-12.345" (blanks around allowed) and rounds it half away from zero to `scale` places
/// on its digits; nothing when the text is no plain decimal number.
std::optional<Exact> fromText(const QString &text, int scale);

/// Sums values exactly to `scale` places, however many there are.
class Sum
{
public:
    explicit Sum(int scale = 2) : m_scale(scale) {}
    void add(double v) { m_units += toUnits(v, m_scale); }
    double value() const { return fromUnits(m_units, m_scale); }
    qint64 units() const { return m_units; }

private:
    int m_scale;
    qint64 m_units = 0;
};

} // namespace shd::dec
