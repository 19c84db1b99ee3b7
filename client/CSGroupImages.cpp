/*
 * Draws the sixteen 20-pixel table images and the 16-pixel tool-bar glyphs in code, each on a
 * transparent pixmap from Blank. DiscImage, SatelliteDish, AlarmBeacon and Figure each paint one
 * table image with antialiasing, and CheckImageListStd calls them in the order the header's index
 * table fixes. DrawGlyph paints one glyph per Glyph value with the Plus and Bell helpers.
 * ToolGlyph wraps that glyph in an icon and adds a greyed copy from Grey for the two alarm glyphs'
 * disabled state.
 */
#include "client/CSGroupImages.h"

#include <QPainter>
#include <QPainterPath>

namespace CSGroupImages {

namespace {

const QColor kGreen(0x00, 0xB0, 0x00);
const QColor kRed(0xE0, 0x00, 0x00);
const QColor kDark(0x30, 0x30, 0x30);

// The square is filled transparent, so only the painted strokes show over the table cell or
// button.
QPixmap Blank(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// The outline rectangle sits on half-pixel coordinates so the 1-pixel pen lands on whole pixels.
// It spans 3.5 to 16.5, which leaves a margin inside the 20-pixel image.
void Disc(QPainter &p, const QColor &fill)
{
    p.setPen(QPen(kDark, 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
}

// The callers pass redEighths from 0 to 7, and 0 gives the plain disc with no sector.
QPixmap DiscImage(const QColor &fill, int redEighths = 0)
{
    QPixmap pm = Blank(ImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Disc(p, fill);
    if (redEighths > 0) {
        // Clockwise from twelve o'clock; Qt angles run counter-clockwise.
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // Qt angles are in sixteenths of a degree: 90 * 16 starts at twelve o'clock and a negative
        // span runs clockwise. For redEighths 3 the span is -3 * 45 * 16 = -2160, which is 135
        // degrees. The pie rectangle, 4 to 16, stays inside the outline.
        p.drawPie(QRectF(4, 4, 12, 12), 90 * 16, -redEighths * 45 * 16);
        // The outline is drawn again over the sector, so the red does not cover the dark ring.
        p.setPen(QPen(kDark, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
    }
    return pm;
}

QPixmap SatelliteDish()
{
    QPixmap pm = Blank(ImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDark, 1.5));
    p.setBrush(QColor(0xD0, 0xD0, 0xD0));
    // The chord from 45 to 225 degrees cuts the circle on a diagonal, giving the half-bowl of the
    // dish.
    p.drawChord(QRectF(2, 2, 14, 14), 45 * 16, 180 * 16);
    p.drawLine(QPointF(9, 9), QPointF(14, 4));
    p.drawLine(QPointF(8, 12), QPointF(6, 18));
    p.drawLine(QPointF(8, 12), QPointF(11, 18));
    p.setPen(QPen(kRed, 1.2));
    p.drawArc(QRectF(12, 0, 7, 7), 0, 90 * 16);
    return pm;
}

QPixmap AlarmBeacon()
{
    QPixmap pm = Blank(ImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDark, 1));
    p.setBrush(kRed);
    QPainterPath dome;
    dome.moveTo(5, 15);
    dome.lineTo(5, 10);
    // The sweep starts at 180 degrees and runs -180, so the arc passes through 90, the top, and
    // gives a rounded dome from the left side to the right.
    dome.arcTo(QRectF(5, 5, 10, 10), 180, -180);
    dome.lineTo(15, 15);
    dome.closeSubpath();
    p.drawPath(dome);
    p.setBrush(kDark);
    p.drawRect(QRectF(3.5, 15.5, 13, 2.5));
    p.setPen(QPen(QColor(0xFF, 0xA0, 0x00), 1.2));
    p.drawLine(QPointF(10, 1), QPointF(10, 3.5));
    p.drawLine(QPointF(2, 5), QPointF(4, 6.5));
    p.drawLine(QPointF(18, 5), QPointF(16, 6.5));
    return pm;
}

QPixmap Figure()
{
    QPixmap pm = Blank(ImageSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDark, 1));
    p.setBrush(QColor(0x30, 0x60, 0xD0));
    p.drawEllipse(QRectF(7, 2, 6, 6));
    QPainterPath body;
    body.moveTo(4, 18);
    body.lineTo(5, 11);
    body.quadTo(10, 7.5, 15, 11);
    body.lineTo(16, 18);
    body.closeSubpath();
    p.drawPath(body);
    return pm;
}

// ---- tool-bar glyphs (16 x 16) ----

constexpr int G = 16;

void Plus(QPainter &p, QPointF c, double r, const QColor &colour)
{
    // FlatCap makes each arm end exactly at c ± r; for Add, centre 8 and r 6 span pixels 2 to 14.
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

void Bell(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(kDark, 1));
    p.setBrush(colour);
    QPainterPath bell;
    bell.moveTo(2.5, 12.5);
    bell.quadTo(4.5, 11, 4.5, 7);
    bell.quadTo(4.5, 2.5, 8, 2.5);
    bell.quadTo(11.5, 2.5, 11.5, 7);
    bell.quadTo(11.5, 11, 13.5, 12.5);
    bell.closeSubpath();
    p.drawPath(bell);
    p.drawEllipse(QRectF(6.5, 12.5, 3, 3));
}

// The conversion to ARGB32 lets each scan line be read as QRgb values. Grey 0..255 maps to
// 128..213 (128 + 255 / 3), which lightens and flattens the picture while keeping its alpha.
QPixmap Grey(const QPixmap &pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int g = 128 + qGray(line[x]) / 3;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}

QPixmap DrawGlyph(Glyph glyph)
{
    QPixmap pm = Blank(G);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The font is a copy of the painter's, and only the text glyphs set its size and weight before
    // use.
    QFont f = p.font();
    switch (glyph) {
    case Glyph::Add:
        Plus(p, {8, 8}, 6, kGreen);
        break;
    case Glyph::Delete:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    case Glyph::AddAll:
        Plus(p, {5, 5}, 4, kGreen);
        Plus(p, {11, 11}, 4, kGreen);
        break;
    case Glyph::AddAllAlarms:
        Bell(p, QColor(0xFF, 0xD0, 0x00));
        Plus(p, {12, 4}, 3, kGreen);
        break;
    case Glyph::DeleteAll:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case Glyph::Details:
        p.setPen(QPen(kDark, 2));
        p.setBrush(QColor(0xE0, 0xF0, 0xFF));
        p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    case Glyph::Alarms:
        Bell(p, QColor(0xFF, 0xD0, 0x00));
        break;
    case Glyph::History:
        p.setPen(QPen(kDark, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 10));
        break;
    case Glyph::ShowAllObjects:
        p.setPen(QPen(kDark, 1));
        p.setBrush(QColor(0xC8, 0xE6, 0xC8));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(kRed);
        p.drawEllipse(QRectF(3, 4, 4, 4));
        p.drawEllipse(QRectF(9, 8, 4, 4));
        break;
    case Glyph::SelectColumns:
        p.setPen(QPen(kDark, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
        p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
        p.fillRect(QRectF(2, 3, 12.5, 2.5), QColor(0x30, 0x60, 0xD0));
        break;
    case Glyph::ShowCarNames:
        p.setPen(QPen(kDark, 1));
        p.setBrush(QColor(0x30, 0x60, 0xD0));
        p.drawRoundedRect(QRectF(1.5, 8.5, 13, 4), 1, 1);
        p.drawRect(QRectF(4.5, 5.5, 6, 3));
        p.setBrush(kDark);
        p.drawEllipse(QRectF(3, 11.5, 3, 3));
        p.drawEllipse(QRectF(10, 11.5, 3, 3));
        f.setPixelSize(6);
        f.setBold(true);
        p.setFont(f);
        // The text fills the top 6-pixel band above the car, which starts at y 5.5.
        p.drawText(QRectF(0, 0, G, 6), Qt::AlignCenter, QStringLiteral("ABC"));
        break;
    case Glyph::ShowNames:
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kDark);
        p.drawText(QRectF(0, 0, G, G), Qt::AlignCenter, QStringLiteral("Ab"));
        break;
    case Glyph::Help:
        p.setPen(QPen(kDark, 1));
        p.setBrush(QColor(0x30, 0x60, 0xD0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, G, G), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return pm;
}

} // namespace

// The list holds 3 images, then 7 sector discs, then 6 more: 16 in all, matching ImageCount.
QList<QPixmap> CheckImageListStd()
{
    QList<QPixmap> list;
    list.reserve(ImageCount);
    list << SatelliteDish() << AlarmBeacon() << DiscImage(kGreen);
    // eighths 1 to 7 fill indexes 3 to 9, each step adding a 45-degree red sector.
    for (int eighths = 1; eighths <= 7; ++eighths)
        list << DiscImage(kGreen, eighths);
    list << DiscImage(kRed) << DiscImage(QColor(0xFF, 0xE0, 0x00)) << DiscImage(QColor(0xA0, 0xA0, 0xA0))
         << DiscImage(Qt::white) << DiscImage(QColor(0x20, 0x60, 0xFF)) << Figure();
    return list;
}

QIcon ToolGlyph(Glyph glyph)
{
    const QPixmap normal = DrawGlyph(glyph);
    QIcon icon(normal);
    // The other glyphs get the disabled look that QIcon derives from the normal pixmap.
    if (glyph == Glyph::Alarms || glyph == Glyph::AddAllAlarms)
        icon.addPixmap(Grey(normal), QIcon::Disabled);
    return icon;
}

} // namespace CSGroupImages
