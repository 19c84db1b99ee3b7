#pragma once
// Numbers that the registry keeps as texts ("AnimationDelay",
// "ManualGpsTimeCorection", "SampleDiffTime", ...): one conversion for the
// windows that write them and for the client that reads them at its start,
// so that a text means the same number to both.

#include <QString>

namespace SettingText {

// The number at the start of a text: optional blanks (spaces and tabs), an
// optional sign and the digits that follow ("1.5" gives 1, "12abc" 12, " +50"
// 50); 0 when the text does not start with a number. Values beyond the int
// range are clamped to its ends.
int LeadingInt(const QString &text);

} // namespace SettingText
