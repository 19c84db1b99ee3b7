#pragma once
// The record details panel that the main window and the history window show
// for one record of an object, and the object's texts of its input states.
//
// The panel is a column of sub-panels (record, speed, position,
// temperature, fuel and supply, inputs 0-7, inputs 8-31, status), each a few
// lines of a caption at x = 10 and ": value" at x = 150, 20 pixels apart.
// Which sub-panels and lines appear depends on the record's kind and the
// capabilities of the object's unit. Everything is built once; the panel
// does not follow later changes of the record.

#include "libwin/MapDefs.h"

#include <QString>

class DbRecData;
class ObjectDesc;
class QWidget;
class TMapFramePanelBase;

namespace VclIbRecord {

// Sub-panel heights and line positions.
constexpr int LineStart = 10;
constexpr int LineStep = 20;
constexpr int CaptionX = 10;
constexpr int ValueX = 150;

// Builds the details panel of the record; the caller places it, shows it and
// frees it. The outer panel is as high as its sub-panels together.
QWidget *CreatePanel(const ObjectDesc &object, const DbRecData &record, QWidget *owner);

// The object's configured text of input i in that state when it has one,
// else the default state text of the inputs table.
QString GetInputStateText(const ObjectDesc &object, int input, bool on);

// The map panel asked for the city and street of a record's position: the
// main window's own-engine panel, set by the main window once its map page
// exists. Without one both lines stay empty.
void SetPlaceNamePanel(TMapFramePanelBase *panel);

// Texts of the direction of travel: "N", "NE", ... by the degrees divided
// by 45 (truncating toward zero); the empty text from 360 degrees on and
// from -45 down.
QString DirectionText(int degrees);

} // namespace VclIbRecord
