/*
 * Turns an 11-byte firmware version block into four version numbers and a build date, then into
 * one display line. FormatVersionText converts the hexadecimal text to bytes and cuts them to 11.
 * FormatVersionBlock decodes them through DecodeVersionBlock and prints the result. Every failure
 * along that path gives "?".
 */
#include "records/DeviceVersion.h"

#include "common/Exception.h"
#include "common/TextUtil.h"

namespace DeviceVersion {

// Example: 0x25 gives 2 x 10 + 5 = 25; 0x3A gives 30 + 10 = 40, since neither nibble is checked.
int BcdToInt(uint8_t byte)
{
    return (byte >> 4) * 10 + (byte & 0x0F);
}

bool DecodeVersionBlock(const std::vector<uint8_t> &b, int *version1, int *version2,
                        int *version3, int *version4, double *date)
{
    if (b.size() < size_t(BlockSize))
        return false;

    // The first version packs major and minor into the two nibbles of one
    // byte; the others take a BCD byte each.
    const int v1 = (b[0] >> 4) * 100 + (b[0] & 0x0F);
    // Example: bytes 01 20 give 1 x 100 + 20 = 120, printed later as "1.20".
    const int v2 = BcdToInt(b[1]) * 100 + BcdToInt(b[2]);
    const int v3 = BcdToInt(b[3]) * 100 + BcdToInt(b[4]);
    const int v4 = BcdToInt(b[5]) * 100 + BcdToInt(b[6]);
    // Example: bytes 20 08 give 2008.
    const int year = BcdToInt(b[7]) * 100 + BcdToInt(b[8]);
    const int month = BcdToInt(b[9]);
    const int day = BcdToInt(b[10]);

    double d;
    // A date the conversion rejects (month 13, say) throws EConvertError; the outputs are written
    // only after this, so on failure they keep their old values.
    try {
        d = TextUtil::ToDateTime(uint16_t(year), uint16_t(month), uint16_t(day), 0, 0, 0, 0);
    } catch (const EConvertError &) {
        return false;
    }
    if (version1) *version1 = v1;
    if (version2) *version2 = v2;
    if (version3) *version3 = v3;
    if (version4) *version4 = v4;
    if (date) *date = d;
    return true;
}

QString FormatVersionBlock(const std::vector<uint8_t> &block)
{
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    double date = 0;
    if (!DecodeVersionBlock(block, &v1, &v2, &v3, &v4, &date))
        return QStringLiteral("?");
    // A date value below 1 counts as no date here.
    if (v1 == 0 && v2 == 0 && v3 == 0 && v4 == 0 && date < 1)
        return QStringLiteral("?");
    // Only the first minor number is unpadded: 103 prints as "1.3", while 120 and 205 print as
    // "1.20" and "2.05". The trailing space separates the date.
    return QString::asprintf("%i.%i-%i.%02i-%i.%02i-%i.%02i ",
                             v1 / 100, v1 % 100, v2 / 100, v2 % 100,
                             v3 / 100, v3 % 100, v4 / 100, v4 % 100)
         + TextUtil::FormatDateTimePattern(QStringLiteral("yyyy/mm/dd"), date);
}

QString FormatVersionText(const QString &text)
{
    // 22 hex digits are exactly 11 bytes, so any text of 21 characters or fewer is rejected before
    // conversion.
    if (text.size() <= 21)
        return QStringLiteral("?");
    std::vector<uint8_t> bytes;
    if (TextUtil::HexToByteVector(bytes, text) < BlockSize)
        return QStringLiteral("?");
    // Bytes beyond the eleventh are dropped.
    bytes.resize(BlockSize);
    return FormatVersionBlock(bytes);
}

} // namespace DeviceVersion
