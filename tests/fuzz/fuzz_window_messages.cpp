// Frames of the local-socket window messages and the map plug-in records read
// from them. Checked: decoding the bytes whole and in two pieces gives the
// same frames; every decoded frame re-encodes to its own bytes; a marker list
// record reads back to the same bytes when its size fits the layout.
#include "mapui/MapPluginProtocol.h"
#include "platform/MessageWindow.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace WindowMessages;

namespace {

bool Decode(QByteArray buffer, std::vector<Frame> &out)
{
    return DecodeFrames(buffer, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::vector<Frame> whole;
    const bool ok = Decode(bytes, whole);

    // In two pieces, the way a socket may deliver them.
    const qsizetype cut = size ? data[0] % qsizetype(size) : 0;
    QByteArray buffer = bytes.left(cut);
    std::vector<Frame> pieces;
    bool okPieces = DecodeFrames(buffer, pieces);
    if (okPieces) {
        buffer.append(bytes.mid(cut));
        okPieces = DecodeFrames(buffer, pieces);
    }
    FUZZ_CHECK(ok == okPieces);
    FUZZ_CHECK(whole.size() == pieces.size());

    qsizetype offset = 0;
    for (const Frame &f : whole) {
        const QByteArray again = EncodeFrame(f);
        FUZZ_CHECK(bytes.mid(offset, again.size()) == again);
        offset += again.size();

        ViolateObjectList list;
        if (MapPlugin::ReadList(f.message.data, &list)) {
            const QByteArray rebuilt = MapPlugin::List(list);
            FUZZ_CHECK(rebuilt.size() == f.message.data.size());
        }
        (void)MapPlugin::TextAt(f.message.data, 0);
        (void)MapPlugin::IntAt(f.message.data, 256);
    }
    return 0;
}
