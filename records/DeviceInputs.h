#pragma once
// Default names of the digital inputs 0..22 of a tracking unit and the
// default texts of their on (bit set) and off states. An object may carry its
// own names; these are the fallback. Every call translates its text at that
// moment, so the texts follow the language file loaded at the time.

#include <QString>

namespace DeviceInputs {

constexpr int InputCount = 23;

// Translated name of input n for 0..22; any other number as decimal text.
QString GetInputName(int n);

// The name input n is shown by: an object's own name for it, or the
// default name (GetInputName) where the own name is empty or only blanks.
QString NameOrDefault(const QString &ownName, int n);

// State 1: the on text ("ON" past the table); state 0: the off text ("OFF"
// past the table); any other state: "?".
QString GetInputStateText(int n, int state);

} // namespace DeviceInputs
