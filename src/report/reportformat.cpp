/*
 * Turns report values into display text. format() sorts a value into number, yes/no, date or plain
 * text; numbers go to formatNumber with the object's pattern or to plainNumber, and dates go to
 * QDateTime::toString. formatNumber splits a pattern into a literal prefix, a digit pattern and a
 * suffix, rounds through the dec helpers and rebuilds the digits. rmbUpper writes cents as Chinese
 * capital words in four-digit groups.
 */
#include "reportformat.h"

#include "expression.h"

#include "data/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace shd::report {

namespace {

bool isDateFormat(const QString &f)
{
    // Any y, d, M or H makes a format a date format, so a number pattern with one of these letters
    // in its literal text is treated as a date format.
    return f.contains(u'y') || f.contains(u'd') || f.contains(u'M') || f.contains(u'H');
}

bool asDateTime(const QVariant &v, QDateTime *out, bool *hasTime)
{
    *hasTime = false;
    if (v.typeId() == QMetaType::QDate) {
        *out = v.toDate().startOfDay();
        return true;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        *out = v.toDateTime();
        *hasTime = true;
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString().trimmed();
    // Only text that starts with yyyy-MM-dd is read as a date. A time is taken from characters 11
    // to 18 when present: "2026-12-01 08:30:00" gives 08:30:00 and sets hasTime, while an
    // unreadable time falls back to midnight.
    if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-') {
        const QDate d = QDate::fromString(s.left(10), u"yyyy-MM-dd"_s);
        if (!d.isValid())
            return false;
        QTime t(0, 0);
        if (s.size() >= 19) {
            t = QTime::fromString(s.mid(11, 8), u"HH:mm:ss"_s);
            *hasTime = t.isValid();
            if (!t.isValid())
                t = QTime(0, 0);
        }
        *out = QDateTime(d, t);
        return true;
    }
    return false;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Puts a comma before each position whose remaining digit count is a multiple of three:
        // "1234567" (n = 7) gets commas before indexes 1 and 4, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

QString formatNumber(double v, const QString &fmt)
{
    // Split literal prefix and suffix from the number pattern.
    qsizetype first = -1, last = -1;
    // Callers pass only formats holding 0 or #, so first and last are always found.
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const QString prefix = fmt.left(first), suffix = fmt.mid(last + 1);
    const QString pattern = fmt.mid(first, last - first + 1);
    const qsizetype dot = pattern.indexOf(u'.');
    const QString fracPattern = dot < 0 ? QString() : pattern.mid(dot + 1);
    // Places as ROUND allows them; a value too large for exact digits prints in its plain form.
    const int maxPlaces = std::min(int(fracPattern.size()), 10);
    const int minPlaces = std::min(int(fracPattern.count(u'0')), maxPlaces);
    if (!dec::fits(v, maxPlaces))
        return std::isfinite(v) ? prefix + QString::number(v, 'g', 15) + suffix : QString();
    const bool grouping = pattern.left(dot < 0 ? pattern.size() : dot).contains(u',');

    const qint64 units = dec::toUnits(v, maxPlaces);
    const bool negative = units < 0;
    QString digits = QString::number(negative ? -units : units);
    // Padding to maxPlaces + 1 digits keeps one integer digit: 5 units at two places becomes
    // "005", split into "0" and "05".
    while (digits.size() <= maxPlaces)
        digits.prepend(u'0');
    QString intPart = digits.left(digits.size() - maxPlaces);
    QString frac = digits.right(maxPlaces);
    while (frac.size() > minPlaces && frac.endsWith(u'0'))
        frac.chop(1);
    if (grouping)
        intPart = groupThousands(intPart);
    QString out = intPart;
    if (!frac.isEmpty())
        out += u'.' + frac;
    // The sign goes on after grouping, so groupThousands sees digits only.
    if (negative && (units != 0))
        out.prepend(u'-');
    return prefix + out + suffix;
}

QString plainNumber(const QVariant &v)
{
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
        || v.typeId() == QMetaType::ULongLong)
        return v.toString();
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return QString();
    // Up to six places, trailing zeros dropped: 12.5, 3, 0.3333333 → 0.333333.
    return formatNumber(d, u"0.######"_s);
}

} // namespace

QString ReportFormat::format(const QVariant &v, const QString &fmt)
{
    if (v.isNull())
        return QString();
    const bool numericFormat = !fmt.isEmpty() && !isDateFormat(fmt)
                               && (fmt.contains(u'0') || fmt.contains(u'#'));
    if (value::isNumeric(v)) {
        if (numericFormat)
            return formatNumber(v.toDouble(), fmt);
        return plainNumber(v);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? u"是"_s : u"否"_s;
    QDateTime dt;
    bool hasTime = false;
    if (asDateTime(v, &dt, &hasTime)) {
        if (!fmt.isEmpty() && isDateFormat(fmt))
            return dt.toString(fmt);
        // Dates without a date format print as yyyy-MM-dd, with HH:mm:ss only when a time was
        // present; date text is returned as written.
        if (v.typeId() != QMetaType::QString)
            return dt.toString(hasTime ? u"yyyy-MM-dd HH:mm:ss"_s : u"yyyy-MM-dd"_s);
        return v.toString();
    }
    if (v.typeId() == QMetaType::QByteArray)
        return QString();
    const QString s = v.toString();
    if (numericFormat) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok)
            return formatNumber(d, fmt);
    }
    return s;
}

QString ReportFormat::rmbUpper(qint64 cents)
{
    static const QString digits = u"零壹贰叁肆伍陆柒捌玖"_s;
    static const QString places[] = {QString(), u"拾"_s, u"佰"_s, u"仟"_s};
    static const QString groups[] = {QString(), u"万"_s, u"亿"_s, u"万亿"_s};

    const bool negative = cents < 0;
    // Unsigned negation also handles the most negative qint64.
    const quint64 c = negative ? 0 - quint64(cents) : quint64(cents);
    const quint64 yuan = c / 100;
    if (yuan >= 10000000000000000ULL) // beyond 万亿 groups: no Chinese amount words for it
        return QString();
    const int jiao = int(c / 10 % 10), fen = int(c % 10);

    QString out;
    if (yuan > 0) {
        // Four-digit groups from the highest; one 零 stands for any run of zeros between digits.
        QVector<int> parts;
        // 100000005 yuan splits into the groups [1, 0, 5]: 壹亿, then the empty group sets
        // zeroPending, so a single 零 comes before 伍: 壹亿零伍元.
        for (quint64 y = yuan; y > 0; y /= 10000)
            parts.prepend(int(y % 10000));
        bool zeroPending = false;
        for (qsizetype g = 0; g < parts.size(); ++g) {
            const int part = parts.at(g);
            const int groupIndex = int(parts.size() - 1 - g);
            if (part == 0) {
                zeroPending = true;
                continue;
            }
            if (!out.isEmpty() && (zeroPending || part < 1000))
                out += digits.at(0);
            zeroPending = false;
            bool innerZero = false;
            bool started = false;
            // For 1005 both the hundreds and the tens set innerZero, so one 零 goes before 伍: 壹仟零伍.
            for (int p = 3; p >= 0; --p) {
                const int d = part / int(std::pow(10, p)) % 10;
                if (d == 0) {
                    innerZero = started;
                    continue;
                }
                if (innerZero)
                    out += digits.at(0);
                innerZero = false;
                started = true;
                out += digits.at(d) + places[p];
            }
            out += groups[qMin(groupIndex, 3)];
        }
        out += u"元"_s;
    }
    // 1.05 yuan gives 壹元零伍分, where 零 marks the missing 角.
    if (jiao == 0 && fen == 0) {
        out += yuan > 0 ? u"整"_s : u"零元整"_s;
    } else {
        if (jiao > 0)
            out += digits.at(jiao) + u"角"_s;
        else if (yuan > 0)
            out += digits.at(0);
        if (fen > 0)
            out += digits.at(fen) + u"分"_s;
        else
            out += u"整"_s;
    }
    return negative ? u"负"_s + out : out;
}

} // namespace shd::report
