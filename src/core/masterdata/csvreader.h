#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace shd {

/// Reads CSV text as RFC 4180 has it: fields separated by commas, records by line breaks (CRLF
/// or LF), a field in double quotes may hold commas, line breaks and doubled quotes. The input
/// is UTF-8, with or without a byte-order mark.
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
        bool ok() const { return errorLine == 0; }
    };

    /// Every record, or the first quoting fault with its line. A line with nothing on it is no
    /// record.
    static Result parse(const QByteArray &bytes);
    /// False (and *error) when the bytes are not valid UTF-8.
    static bool decode(const QByteArray &bytes, QString *text, QString *error);
};

} // namespace shd
