#pragma once
// Finds what the map's info strip cuts: a read-out, the scale text or the
// scale bar that lies past the strip's edge, a scale bar that ends less
// than a read-outs' gap (5 px) before the strip's right edge, a read-out
// text wider or taller than its field, a read-out over another (or the
// scale's text over its bar). The place name counts only when `withPlace` is set: the strip makes
// room by cutting it at its end with "…", the whole name in its tool tip, and
// a name cut any other way counts always. Each finding names the read-out
// and the sizes, so a failing check says what to widen.

#include "tests/support/QtPrinters.h"

#include <QString>
#include <QStringList>

class TMapInfoPanel;

QStringList MapStripCuts(const TMapInfoPanel &strip, bool withPlace = true);
