// .bmp files of push-pin categories and bitmap objects of a map: the reader
// must refuse what it cannot trust and never read outside the file.
#include "libwin/MapWindowsDIB.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MapWindowsDIB dib;
    if (dib.LoadData(data, size)) {
        QImage target(16, 16, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter p(&target);
        dib.Draw(p, MapWindowsDIB::Centred | MapWindowsDIB::WhiteTransparent, 8, 8, -1, -1);
        dib.Draw(p, 0, 0, 0, 16, 16);
    }
    return 0;
}
