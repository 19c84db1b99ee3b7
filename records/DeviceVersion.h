#pragma once
// Text of a tracking unit's firmware version block (the OBJVERSION field of
// the object data): 11 bytes, given as hexadecimal text, holding four
// version numbers and a build date, mostly in binary-coded decimal. Shown as
// one line such as "1.3-1.20-2.05-0.07 2008/11/25"; every failure gives "?".

#include <QString>

#include <cstdint>
#include <vector>

namespace DeviceVersion {

constexpr int BlockSize = 11;

// High nibble x 10 + low nibble, without checking either nibble.
int BcdToInt(uint8_t byte);

// Decodes the first 11 bytes: four versions (major x 100 + minor) and the
// build date as a day-based date-time. Fails for fewer than 11 bytes or a
// date that does not exist. Any output pointer may be null.
bool DecodeVersionBlock(const std::vector<uint8_t> &block, int *version1, int *version2,
                        int *version3, int *version4, double *date);

// The line for a decoded block, "?" when it does not decode or holds
// nothing (all versions 0 and no date).
QString FormatVersionBlock(const std::vector<uint8_t> &block);

// The whole conversion from the OBJVERSION text.
QString FormatVersionText(const QString &text);

} // namespace DeviceVersion
