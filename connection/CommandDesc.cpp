/*
 * Builds and reads the command record from the header. The two factories lay down the 12-byte
 * little-endian header at offsets 0, 4 and 8 in a zero-filled buffer, and the accessors read the
 * same offsets back.
 */
#include "connection/CommandDesc.h"

#include "common/TextUtil.h"
#include "platform/CodePage.h"

#include <QtEndian>
#include <cstring>

namespace {
constexpr qsizetype HeaderSize = 12;
}

// The record starts zero-filled at header + text + 1 bytes, so the closing NUL needs no write:
// "ABC" gives 12 + 3 + 1 = 16 bytes and a size field of 16.
CommandDesc CommandDesc::CreateText(qint32 channel, const QString &text)
{
    const QByteArray chars = CodePage::toCp1250(text);
    const qsizetype size = HeaderSize + chars.size() + 1;
    QByteArray b(size, '\0');
    qToLittleEndian<qint32>(qint32(size), b.data());
    qToLittleEndian<qint32>(channel, b.data() + 4);
    qToLittleEndian<qint32>(TextCommand, b.data() + 8);
    if (!chars.isEmpty())
        std::memcpy(b.data() + HeaderSize, chars.constData(), size_t(chars.size()));
    return CommandDesc(b);
}

CommandDesc CommandDesc::CreateReadRecorder()
{
    QByteArray b(HeaderSize, '\0');
    qToLittleEndian<qint32>(qint32(HeaderSize), b.data());
    qToLittleEndian<qint32>(Sms, b.data() + 4);
    qToLittleEndian<qint32>(ReadRecorder, b.data() + 8);
    return CommandDesc(b);
}

qint32 CommandDesc::Size() const { return qFromLittleEndian<qint32>(m_bytes.constData()); }
qint32 CommandDesc::GetChannel() const { return qFromLittleEndian<qint32>(m_bytes.constData() + 4); }
qint32 CommandDesc::GetKind() const { return qFromLittleEndian<qint32>(m_bytes.constData() + 8); }

// Skips the header and leaves out the final byte, the NUL. A header-only record, such as
// CreateReadRecorder's, gives an empty text.
QByteArray CommandDesc::Text() const
{
    if (m_bytes.size() <= HeaderSize)
        return QByteArray();
    return m_bytes.sliced(HeaderSize, m_bytes.size() - HeaderSize - 1);
}

QString CommandDesc::ToHex() const
{
    return TextUtil::BinToHex(QByteArrayView(m_bytes));
}
