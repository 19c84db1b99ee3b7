#pragma once
// A link's receive path over decoder and assembler, shared by the link's
// tests and its benchmark: a received stream is handed over as the socket
// delivers it, frames are taken and joined as the link does.

#include "connection/ClientHdlc.h"
#include "connection/DataConnection.h"

#include <QByteArray>
#include <QtGlobal>

// Feeds stream to decoder, chunk bytes at a time, and gives every frame it
// completes to assembler; handled(size) is called with the size of each
// message taken, whole or joined from its parts.
template <typename Handled>
void UnframeAndJoin(ClientHdlc &decoder, PacketAssembler &assembler, const QByteArray &stream, qsizetype chunk,
                    Handled &&handled)
{
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const char *p = stream.constData() + at;
        qsizetype left = qMin(chunk, stream.size() - at);
        while (left > 0) {
            const qsizetype used = decoder.Feed(p, left);
            p += used;
            left -= used;
            if (!decoder.IsFrameReady())
                continue;
            // As the link does: a large frame is handed over, and the
            // assembler keeps a large first part without copying it.
            const QByteArray packet = decoder.TakeFrame();
            switch (assembler.Receive(packet, 0)) {
            case PacketAssembler::Result::Whole:
                handled(packet.size());
                break;
            case PacketAssembler::Result::Joined:
                handled(assembler.TakeMessage().size());
                break;
            case PacketAssembler::Result::Ignored:
            case PacketAssembler::Result::Dropped:
                break;
            }
        }
    }
}
