// User-object import records: any 362 bytes make a record with a defined
// position, and a whole file of them reads back record for record.
#include "mapui/UamFile.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t at = 0; at + UamRecord::Size <= size; at += UamRecord::Size)
        UamRecord record(data + at);

    QTemporaryFile file;
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    std::vector<UamRecord> records;
    ReadUamFile(file.fileName(), records);
    const size_t expected = size < 8 ? 0 : (size - 8) / UamRecord::Size;
    if (records.size() != expected)
        std::abort();
    return 0;
}
