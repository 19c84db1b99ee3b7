/*
 * Fills the recorder field types from program values: dates and position digits are packed as BCD,
 * texts are copied and cut to the field width. Each constructor starts from the zeroed base field
 * and writes into its bytes through Data().
 */
#include "offline/RecorderFields.h"

#include "offline/ExportText.h"

#include <algorithm>
#include <cstdlib>

namespace RecorderFields {

unsigned char Bcd(int v)
{
    // The sign is dropped and only the tens and units are kept, so 1234 and -34 both give 0x34.
    v = std::abs(v);
    return static_cast<unsigned char>(((v / 10) % 10) << 4 | (v % 10));
}

} // namespace RecorderFields

using RecorderFields::Bcd;

rDate::rDate(double dateTime)
{
    const ExportText::CivilTime t = ExportText::Decode(dateTime);
    char *b = Data();
    // 2024 % 100 is 24, stored as 0x24.
    b[0] = char(Bcd(t.year % 100));
    b[1] = char(Bcd(t.month));
    b[2] = char(Bcd(t.day));
    b[3] = char(Bcd(t.hour));
    b[4] = char(Bcd(t.minute));
}

namespace {

void copyText(char *bytes, int width, const QByteArray &text)
{
    // Copies at most width bytes and adds no terminator; a shorter text keeps the zeros the base
    // constructor wrote.
    std::memcpy(bytes, text.constData(), std::size_t(std::min<qsizetype>(text.size(), width)));
}

} // namespace

rText::rText(const QByteArray &text)
{
    copyText(Data(), Width, text);
}

rMemo::rMemo(const QByteArray &text)
{
    copyText(Data(), Width, text);
}

rLatLon::rLatLon(int hasStatus, int valid, int32_t longitude, int32_t latitude, int direction)
{
    // Widened before abs, so that INT32_MIN gives a positive value instead of overflowing.
    const int64_t c = std::abs(int64_t(longitude));
    const int64_t d = std::abs(int64_t(latitude));
    auto digits = [](int64_t v, int64_t high, int64_t low) {
        return char(((v / high) % 10) << 4 | ((v / low) % 10));
    };
    char *b = Data();
    b[0] = char((hasStatus == 1 ? 0x80 : 0) | (valid == 1 ? 0x40 : 0) | (((direction / 45) & 7) << 3)
                | (latitude >= 0 ? 0x04 : 0) | (longitude >= 0 ? 0x02 : 0)
                // Hundreds of the longitude degrees: 0 or 1 on Earth; a bogus
                // value must not spill into the flag bits.
                | int((c / 100000000) & 1));
    // For 21 degrees 30.50 minutes (21,305,000) the bytes are 0x21, 0x30 and 0x50; the last two
    // decimal digits of the value are dropped.
    b[1] = digits(c, 10000000, 1000000);
    b[2] = digits(c, 100000, 10000);
    b[3] = digits(c, 1000, 100);
    b[4] = digits(d, 10000000, 1000000);
    b[5] = digits(d, 100000, 10000);
    b[6] = digits(d, 1000, 100);
}
