// Any bytes as a CSV file: the reader answers records or a fault with its line, never more.
#include "masterdata/csvreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const shd::CsvReader::Result r = shd::CsvReader::parse(bytes);
    if (r.ok() != r.error.isEmpty())
        std::abort();
    int last = 0;
    for (const auto &record : r.records) {
        if (record.line < 1 || record.line < last)
            std::abort(); // lines go forward
        last = record.line;
    }
    return 0;
}
