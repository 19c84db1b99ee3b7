// .bmp files of push-pin categories and bitmap objects of a map: the reader
// must refuse what it cannot trust and never read outside the file, and the
// picture it keeps must stay in proportion to the file: never more than
// 16 M pixels, and for any file no more pixels than its bytes can describe
// (a run-length stream: a small picture, then at most 256 pixels a byte).
// The fuzz runs give this target inputs of up to 256 KB (its .options file),
// enough to declare the largest pictures.
#include "libwin/MapWindowsDIB.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MapWindowsDIB dib;
    if (dib.LoadData(data, size)) {
        const uint64_t pixels = uint64_t(dib.Image().width()) * uint64_t(dib.Image().height());
        FUZZ_CHECK(pixels <= 16u * 1024u * 1024u);
        FUZZ_CHECK(pixels <= 64u * 64u + 256u * uint64_t(size));
        QImage target(16, 16, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter p(&target);
        dib.Draw(p, MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 8, 8, -1, -1);
        dib.Draw(p, 0, 0, 0, 16, 16);
    }
    return 0;
}
