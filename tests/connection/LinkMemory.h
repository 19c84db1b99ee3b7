#pragma once
// Helpers of the tests of the link's memory: the process's resident memory
// and large frames built at memory speed.

#include "connection/ClientHdlc.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace LinkMemory {

// Under AddressSanitizer freed memory waits in the sanitizer's quarantine
// and stays resident, so resident memory tells nothing of live buffers
// there; the buffers' own capacities are checked all the same.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LINK_MEMORY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LINK_MEMORY_UNDER_ASAN)
constexpr bool kResidentShowsLiveBuffers = false;
#else
constexpr bool kResidentShowsLiveBuffers = true;
#endif

// Resident memory of this process. glibc keeps part of what was freed for
// later use (it counts as resident, though no buffer of ours holds it), so it
// is handed back first: what remains is what live buffers hold.
inline qint64 residentBytes()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Appends the frame of a packet whose payload is n bytes of one value that
// needs no stuffing, built at memory speed (the encoder goes byte by byte).
inline void appendPlainFrame(QByteArray &out, const QByteArray &header, qsizetype n, char fill)
{
    out.append(char(ClientHdlc::Flag));
    ClientHdlc::PutEscaped(out, ClientHdlc::StartMark);
    quint64 sum = ClientHdlc::StartMark + quint64(n) * quint8(fill);
    for (char c : header) {
        ClientHdlc::PutEscaped(out, quint8(c));
        sum += quint8(c);
    }
    out.append(n, fill);
    ClientHdlc::PutEscaped(out, quint8(0x100 - (sum & 0xFF)));
    out.append(char(ClientHdlc::Flag));
}

} // namespace LinkMemory
