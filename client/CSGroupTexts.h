#pragma once
// Texts and boxes of the main window that its commands in other units show
// under the main window's own language keys ("OrvelClient*CSGroupForm*...").

#include <QString>

namespace CSGroupTexts {

// The translation of "OrvelClient*CSGroupForm*" + name, else the Polish default.
QString Text(const char *name, const char *polishDefault);

// "W tej chwili brak połączenia z serwerem!" in a warning box captioned "Błąd".
void ShowNotSignedIn();
// "Błąd komunikacji z serwerem!" in a warning box captioned "Błąd".
void ShowServerConnError();

} // namespace CSGroupTexts
