#pragma once
// Process-wide settings that the main window reads once, in its constructor,
// and that other parts of the client read afterwards. Each is named like the
// registry value it comes from (the time correction apart). The last three
// are also changed and saved by the input-visualisation dialog.
//
// All of them are read and written on the GUI thread only.

#include <QString>

// The client's registry key (per-user hive first, machine-wide as fallback).
inline const QString ClientRegistryKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Hours added to every GPS and record time shown or sent (as hours / 24 days).
extern double GpsTimeCorrection;
// Expected minutes between two records (history breaks are derived from it).
extern double SampleDiffTime;
// Fuel-change threshold of the record database, percent of the tank.
extern int MinFuelFillings;
// Milliseconds between two steps of the history trace animation.
extern int AnimationDelay;
// Inputs marked in vehicle icons ("S" and "P"); -1 = none.
extern int MapVisualizeInput1;
extern int MapVisualizeInput2;
// 1 = three-dimensional icons ("_3D"); anything else = icons with input letters.
extern int MapIconType;

namespace GlobalSettings {

// The number at the start of a text, as the windows that write such a
// setting take it (SettingText::LeadingInt): optional blanks, an optional
// sign and the digits that follow ("1.5" gives 1, "12abc" 12); 0 when the
// text does not start with a number. Values beyond the int range are clamped.
int LeadingInt(const QString &text);

// The input suffix of a vehicle icon name for an object whose current record
// has the input word sensorBin: base + "_3D" when iconType is 1; otherwise
// "S" when input1 is on and "P" when input2 is on, appended after "_" when
// any of them is; the base unchanged when none is. An input number is taken
// as a bit number modulo 32, so -1 tests bit 31, which no input uses.
QString IconNameWithSuffix(const QString &base, int iconType, int input1, int input2, quint32 sensorBin);

} // namespace GlobalSettings
