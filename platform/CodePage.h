#pragma once
// 8-bit Central European code pages at the file and wire boundaries: the
// language files and stored 8-bit texts use Windows-1250, a few peers speak
// ISO 8859-2. Inside the program text is always QString.
//
// Both directions use small tables of our own (the upper 128 bytes; the lower
// half is ASCII). Decoding never fails: the five bytes Windows-1250 leaves
// undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control of the same
// number, as the system converter does, so every byte survives a round trip.
// Encoding writes '?' for a character the code page cannot hold.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace CodePage {

QString fromCp1250(QByteArrayView bytes);
QByteArray toCp1250(QStringView text);
// The characters of text that Windows-1250 cannot hold (each written as
// '?'), each once, in the order they first stand in it; a character beyond
// the 16-bit range is one entry of its two halves, a lone half one of its
// own. Empty when the code page holds the whole text.
QStringList Cp1250Unheld(QStringView text);

QString fromLatin2(QByteArrayView bytes);
QByteArray toLatin2(QStringView text);

} // namespace CodePage
