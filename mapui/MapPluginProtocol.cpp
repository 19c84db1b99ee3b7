/*
 * Encodes and decodes the plug-in protocol's command line and fixed-layout records: builders
 * concatenate little-endian integers and zero-padded 256-byte text fields, and readers pick them
 * out by offset, reading short records without fault.
 */
#include "mapui/MapPluginProtocol.h"

#include <QtEndian>

#include <cstring>

namespace MapPlugin {

QString CommandLine(const QString &exeName, uint32_t hostHandle)
{
    // Handle 0x1A2B gives "<exe> /plugin 0x00001A2B": eight digits, zero-padded and upper-cased.
    return exeName + QStringLiteral(" /plugin ") + QStringLiteral("0x")
           + QStringLiteral("%1").arg(hostHandle, 8, 16, QLatin1Char('0')).toUpper();
}

bool ParseHostHandle(const QString &argument, uint32_t *handle)
{
    // Requires exactly ten characters with a "0x" or "0X" prefix; *handle is written only on
    // success.
    if (argument.size() != 10 || !argument.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return false;
    bool ok = false;
    const uint value = argument.mid(2).toUInt(&ok, 16);
    if (!ok)
        return false;
    *handle = value;
    return true;
}

QByteArray Ints(std::initializer_list<int32_t> values)
{
    QByteArray out(int(values.size()) * 4, '\0');
    int offset = 0;
    for (int32_t v : values) {
        qToLittleEndian<qint32>(v, out.data() + offset);
        offset += 4;
    }
    return out;
}

QByteArray Text(const char *text)
{
    QByteArray field(kTextSize, '\0');
    // At most 255 bytes are copied, so the field always ends in a zero byte; a longer text is cut,
    // and a null text gives 256 zeros.
    if (text)
        std::memcpy(field.data(), text, std::min<size_t>(std::strlen(text), kTextSize - 1));
    return field;
}

QByteArray TextAndInts(const char *text, std::initializer_list<int32_t> values)
{
    return Text(text) + Ints(values);
}

QByteArray List(const ViolateObjectList &list)
{
    QByteArray out;
    out.reserve(int(list.size()) * kListEntrySize);
    for (const ViolateObjectStruct &e : list) {
        // Each entry is 12 bytes of integers plus three text fields, 12 + 3 x 256 = 780, so the
        // texts start at the offsets 12, 268 and 524 that ReadList uses.
        out += Ints({e.Id, e.Point.x, e.Point.y});
        out += Text(e.Text.c_str());
        out += Text(e.Text2.c_str());
        out += Text(e.Picture.c_str());
    }
    return out;
}

int32_t IntAt(const QByteArray &record, int offset)
{
    if (offset < 0 || offset + 4 > record.size())
        return 0;
    return qFromLittleEndian<qint32>(record.constData() + offset);
}

MapText TextAt(const QByteArray &record, int offset)
{
    if (offset < 0 || offset >= record.size())
        return MapText();
    // A field cut by the record's end is read up to that end or its first zero byte, whichever
    // comes first.
    const int available = std::min<int>(kTextSize, int(record.size()) - offset);
    const char *p = record.constData() + offset;
    const void *zero = std::memchr(p, 0, size_t(available));
    return MapText(p, zero ? int(static_cast<const char *>(zero) - p) : available);
}

bool ReadList(const QByteArray &record, ViolateObjectList *list)
{
    // The list is left as it was when the size is wrong; an empty record clears it and succeeds.
    if (record.size() % kListEntrySize != 0)
        return false;
    list->clear();
    for (int base = 0; base < record.size(); base += kListEntrySize) {
        ViolateObjectStruct e;
        e.Id = IntAt(record, base);
        e.Point = MapPoint(IntAt(record, base + 4), IntAt(record, base + 8));
        e.Text = TextAt(record, base + 12);
        e.Text2 = TextAt(record, base + 268);
        e.Picture = TextAt(record, base + 524);
        list->push_back(e);
    }
    return true;
}

} // namespace MapPlugin
