#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace shd {

/// Reads CSV text as RFC 4180 has it: fields separated by commas, records by line breaks (CRLF
/// or LF), a field in double quotes may hold commas, line breaks and doubled quotes. The input
/// is UTF-8, with or without a byte-order mark; bytes that are not valid UTF-8 are read as
/// GB18030 (which contains GBK and GB2312: what a spreadsheet on a Chinese desktop writes).
class CsvReader
{
public:
    struct Record
    {
        int line = 0;        ///< the line of the file the record starts on (1-based)
        QStringList fields;
    };
    struct Result
    {
        QList<Record> records;
        int errorLine = 0;   ///< 0 when the whole text was read
        QString error;
        QString encoding;    ///< "UTF-8" or "GB18030": how the bytes were read
        bool ok() const { return errorLine == 0; }
    };

    /// Every record, or the first quoting fault with its line. A line with nothing on it is no
    /// record.
    static Result parse(const QByteArray &bytes);
    /// The text of the bytes: UTF-8 when they are valid UTF-8, else GB18030. False (and *error)
    /// when they are neither. *encoding names the one used.
    static bool decode(const QByteArray &bytes, QString *text, QString *error, QString *encoding = nullptr);
};

} // namespace shd
