/*
 * Turns stored values into display text and reads typed numbers back. format() takes the numeric
 * path when isNumeric accepts the pattern and uses decimals() for its rounding places. It takes
 * the date path when the pattern holds a date or time token. Otherwise it shows the value's own
 * text.
 */
#include "displayformat.h"

#include "decimal.h"

#include <QDate>
#include <QDateTime>

using namespace Qt::StringLiterals;

namespace shd {

namespace {
bool isDatePattern(const QString &fmt)
{
    // Any one of these tokens is enough, so a time-only pattern such as "HH:mm" takes the date
    // path as well.
    return fmt.contains(u"yy"_s) || fmt.contains(u"MM"_s) || fmt.contains(u"dd"_s) || fmt.contains(u"HH"_s);
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before each digit that has a multiple of three digits after it. For
        // "1234567" commas fall before the 2 and the 5, giving "1,234,567".
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}
} // namespace

bool DisplayFormat::isNumeric(const QString &fmt)
{
    if (fmt.isEmpty())
        return false;
    for (const QChar c : fmt) {
        if (c != u'0' && c != u'#' && c != u',' && c != u'.')
            return false;
    }
    // A pattern of only commas and points is refused: it must hold at least one digit place.
    return fmt.contains(u'0') || fmt.contains(u'#');
}

int DisplayFormat::decimals(const QString &fmt)
{
    if (!isNumeric(fmt))
        return -1;
    const qsizetype dot = fmt.indexOf(u'.');
    // Every character after the point counts, '0' and '#' alike: "0.0##" gives 3.
    return dot < 0 ? 0 : int(fmt.size() - dot - 1);
}

QString DisplayFormat::format(const QVariant &v, const QString &fmt)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (isNumeric(fmt)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            return v.toString();
        const qsizetype dot = fmt.indexOf(u'.');
        const int most = decimals(fmt);
        // Only the '0' places are kept when they are zero. For "0.0##", most is 3 and least is 1.
        const int least = dot < 0 ? 0 : int(fmt.mid(dot + 1).count(u'0'));
        QString text = QString::number(dec::round(d, most), 'f', most);
        // Optional places ('#') drop their trailing zeros.
        if (most > least) {
            // Trailing zeros are chopped down to the required places. Through "0.0##", 2.5 becomes
            // "2.500" and then "2.5". Through "0.##", 2 becomes "2.00", then "2", after the lone
            // point is dropped.
            int keep = most;
            while (keep > least && text.endsWith(u'0')) {
                text.chop(1);
                --keep;
            }
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        // A negative value that rounds to all zeros, such as "-0.00", loses its minus sign.
        if (text == u"-0"_s || (text.startsWith(u"-"_s) && text.mid(1).remove(u'0').remove(u'.').isEmpty()))
            text.remove(0, 1);
        // Grouping applies only when a comma stands before the pattern's point. The sign and the
        // fraction are set aside so that only the whole digits are grouped.
        if (fmt.left(dot < 0 ? fmt.size() : dot).contains(u',')) {
            const bool negative = text.startsWith(u'-');
            QString body = negative ? text.mid(1) : text;
            const qsizetype p = body.indexOf(u'.');
            const QString whole = p < 0 ? body : body.left(p);
            body = groupThousands(whole) + (p < 0 ? QString() : body.mid(p));
            text = negative ? u"-"_s + body : body;
        }
        return text;
    }
    if (!fmt.isEmpty() && isDatePattern(fmt)) {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(fmt);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(fmt);
        const QString s = v.toString().trimmed();
        // Dates are stored as ISO text: the date itself needs no parsing (a list of millions).
        if (fmt == u"yyyy-MM-dd"_s && s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-'
            && (s.size() == 10 || s.at(10) == u' ' || s.at(10) == u'T'))
            return s.left(10);
        // Text with a time is tried first, then its first ten characters as a date at midnight.
        // Text that parses neither way is shown as it is.
        QDateTime dt = QDateTime::fromString(s.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(s.left(10), u"yyyy-MM-dd"_s), QTime(0, 0));
        return dt.isValid() ? dt.toString(fmt) : s;
    }
    return v.toString();
}

QVariant DisplayFormat::parseNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.remove(u',');
    t.remove(u' ');
    // Empty input is a valid null, not an error.
    if (t.isEmpty()) {
        *ok = true;
        return {};
    }
    // Handed on as text: the column rounds it from its own digits, never from a binary double.
    t.toDouble(ok);
    return *ok ? QVariant(t) : QVariant();
}

} // namespace shd
