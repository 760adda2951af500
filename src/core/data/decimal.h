#pragma once

#include <QtGlobal>

namespace shd::dec {

/// v scaled to `scale` places as an integer, rounded half away from zero on the value's shortest
/// decimal form (so 2.675 rounds to 2.68, as a clerk expects).
qint64 toUnits(double v, int scale);
double fromUnits(qint64 units, int scale);
/// v rounded to `scale` decimal places.
double round(double v, int scale);
/// a × b rounded to `scale` places, computed exactly.
double multiply(double a, double b, int scale = 2);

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
