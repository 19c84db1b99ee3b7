#pragma once
// The program's language beyond its own texts (those come from the language
// file, Translator.h): the texts of Qt's standard dialogs and buttons (file
// dialogs, the Yes/No/Cancel of message boxes, the calendar), and the locale
// that dates, day and month names follow wherever a format does not fix
// them. Both come from the registry value `LanguageName` of the client key,
// the two-letter code that the configuration program writes beside
// `LanguageFile`; without one the program speaks Polish, like its texts.
//
// The decimal separator is not the locale's: the programs convert numbers
// with QString::number / toDouble and the C library under LC_NUMERIC "C",
// none of which looks at the default locale, so a point stays a point.

#include <QLocale>
#include <QString>

namespace ProgramLanguage {

// The lower-case language code of the registry value LanguageName under
// key; "pl" when the value is absent or empty.
QString Code(const QString &key);

// The locale of a language code ("pl" gives Polish in Poland); a code that
// names no language gives the C locale.
QLocale LocaleOf(const QString &code);

// Makes the language's locale the default one and installs Qt's own
// translations for it (qtbase_<code>.qm from Qt's translation folder) into
// the running application; in Polish, key names in shortcuts are the ones
// printed on the keys (Home, End, PgDn) or Polish ("Strzałka w górę").
// Returns whether Qt's translations were found.
// Call it after the application object exists and before any window is
// made (widgets take the default locale when they are constructed).
bool Apply(const QString &code);

} // namespace ProgramLanguage
