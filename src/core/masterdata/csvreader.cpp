/*
 * Turns the bytes of a CSV file into text and then into records. decode removes a UTF-8 byte-order
 * mark and tries UTF-8 first, then falls back to GB18030. parse calls decode, then walks the text
 * once, character by character, through four states. It collects each field into the current
 * record and each finished record into the result. A quoting fault or unreadable bytes empty the
 * records and leave only the error and its line.
 */
#include "csvreader.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace shd {

bool CsvReader::decode(const QByteArray &bytes, QString *text, QString *error, QString *encoding)
{
    QByteArray data = bytes;
    // Only the three-byte UTF-8 mark is removed here; the GB18030 attempt below decodes the
    // original bytes.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8.decode(data);
    if (!utf8.hasError()) {
        if (encoding)
            *encoding = u"UTF-8"_s;
        return true;
    }
    // Qt knows GB18030 through ICU: a decoder that is not valid means this Qt has no ICU.
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        *text = gb.decode(bytes);
        // A decoder error or any replacement character counts as failure, so bytes GB18030 cannot
        // map are never passed on as U+FFFD.
        if (!gb.hasError() && !text->contains(QChar::ReplacementCharacter)) {
            if (encoding)
                *encoding = u"GB18030"_s;
            return true;
        }
    }
    // On failure the text is left empty, so a caller never sees a half-decoded file.
    text->clear();
    if (error)
        *error = gb.isValid() ? u"文件既不是 UTF-8 也不是 GB18030（GBK）编码"_s
                              : u"文件不是 UTF-8 编码（本程序读不了 GB18030）"_s;
    return false;
}

CsvReader::Result CsvReader::parse(const QByteArray &bytes)
{
    Result result;
    QString text;
    QString error;
    if (!decode(bytes, &text, &error, &result.encoding)) {
        result.errorLine = 1;
        result.error = error;
        return result;
    }

    // FieldStart: nothing read in the field yet. Unquoted: plain characters read. Quoted: inside
    // quotes. QuoteInQuoted: a quote just read inside quotes, which is either the first half of a
    // doubled quote or the closing one.
    enum State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    State state = FieldStart;
    int line = 1;
    Record record;
    record.line = 1;
    QString field;
    bool anyContent = false; // the record holds more than one empty field

    const auto endField = [&] {
        record.fields.append(field);
        field.clear();
    };
    const auto endRecord = [&] {
        endField();
        // A record of one empty field with no comma and no quote is a blank line and is dropped; a
        // line holding just "" is kept, because the opening quote sets anyContent.
        if (anyContent || record.fields.size() > 1)
            result.records.append(record);
        record = Record();
        anyContent = false;
    };
    // Records read so far are cleared so a failed parse never yields partial data; errorLine is
    // the line counter at the fault.
    const auto fail = [&](const QString &why) {
        result.records.clear();
        result.errorLine = line;
        result.error = why;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool lineBreak = c == u'\n' || c == u'\r';
        switch (state) {
        case FieldStart:
        case Unquoted:
            if (c == u',') {
                endField();
                anyContent = true;
                state = FieldStart;
            } else if (lineBreak) {
                // CRLF is one break: the LF is skipped so it does not end a second, empty record.
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
                ++line;
                record.line = line;
                state = FieldStart;
            } else if (c == u'"') {
                // A quote after other characters is a fault, e.g. ab"c, or a blank before the
                // quote; only a quote at the very start of a field opens quoting.
                if (state == Unquoted) {
                    fail(u"引号只能出现在加引号的字段里"_s);
                    return result;
                }
                state = Quoted;
                anyContent = true;
            } else {
                field.append(c);
                anyContent = true;
                state = Unquoted;
            }
            break;
        case Quoted:
            if (c == u'"') {
                state = QuoteInQuoted;
            } else {
                // Breaks inside a quoted field still advance the line count, CRLF once at its LF,
                // so later records and faults carry the file's own line numbers.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
                    ++line;
                field.append(c);
            }
            break;
        case QuoteInQuoted:
            if (c == u'"') {
                field.append(c); // a doubled quote
                state = Quoted;
            } else if (c == u',') {
                endField();
                state = FieldStart;
            } else if (lineBreak) {
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    ++i;
                endRecord();
                ++line;
                record.line = line;
                state = FieldStart;
            } else {
                fail(u"引号后面只能是逗号或换行"_s);
                return result;
            }
            break;
        }
    }
    if (state == Quoted) {
        // An unterminated quote is reported at the line where its record began, not at the end of
        // the file.
        line = record.line;
        fail(u"引号没有结束"_s);
        return result;
    }
    // Ends a last record that has no line break after it. After a trailing break the state is
    // FieldStart with nothing read, so no empty record is added.
    if (state != FieldStart || anyContent || !field.isEmpty())
        endRecord();
    return result;
}

} // namespace shd
