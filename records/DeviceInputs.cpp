/*
 * Gives the default names of a unit's digital inputs and the texts of their two states from a
 * fixed table of 23 rows, where each text is a language-file key paired with a built-in UTF-8
 * fallback. Lookups hand key and fallback to Translate at the moment of the call, so nothing is
 * cached. Numbers outside the table get decimal text for a name and "ON" or "OFF" for a state.
 * NameOrDefault prefers an object's own name and falls back to GetInputName.
 */
#include "records/DeviceInputs.h"

#include "common/Translator.h"

namespace {

// A language-file key and the text used when the loaded file does not define that key.
struct Text
{
    // Converted with fromLatin1, so a key must keep to Latin-1 characters.
    const char *key;
    const char *text; // UTF-8
};

// One table row: the input name, the text for state 1 (bit set) and the text for state 0 (bit
// clear).
struct InputDef
{
    Text name;
    Text on;
    Text off;
};

// Several state keys serve more than one input with different defaults; a
// language file that defines such a key gives all of them its one text.
const InputDef Inputs[DeviceInputs::InputCount] = {
    {{"Vuredivu*Input*Attack", "Napad"},
     {"Vuredivu*InputState*Yes", "Tak"}, {"Vuredivu*InputState*No", "Nie"}},
    {{"Vuredivu*Input*Doors", "Mechaniczne"},
     {"Vuredivu*InputState*On", "Załączone"}, {"Vuredivu*InputState*Off", "Wyłączone"}},
    {{"Vuredivu*Input*Add-", "Wejście dod -"},
     {"Vuredivu*InputState*Active", "Aktywne"}, {"Vuredivu*InputState*NotActive", "Nieaktywne"}},
    {{"Vuredivu*Input*Add+", "Wejście dod +"},
     {"Vuredivu*InputState*Active", "Aktywne"}, {"Vuredivu*InputState*NotActive", "Nieaktywne"}},
    {{"Vuredivu*Input*Power", "Zasilanie"},
     {"Vuredivu*InputState*Exists", "Niski stan"}, {"Vuredivu*InputState*NotExists", "Prawidłowe"}},
    {{"Vuredivu*Input*Ingnition", "Stacyjka"},
     {"Vuredivu*InputState*Exists", "Włączona"}, {"Vuredivu*InputState*NotExists", "Wyłączona"}},
    {{"Vuredivu*Input*Engine", "Silnik"},
     {"Vuredivu*InputState*Exists", "Pracuje"}, {"Vuredivu*InputState*NotExists", "Wyłączony"}},
    {{"Vuredivu*Input*Kidnapper", "Kidnaper"},
     {"Vuredivu*InputState*Yes", "Wyzwolony"}, {"Vuredivu*InputState*No", "W stanie spoczynku"}},
    {{"Vuredivu*Input*Trailer", "Przyczepa"},
     {"Vuredivu*InputState*NotLoaded", "Niezaładowany"}, {"Vuredivu*InputState*Loaded", "Załadowany"}},
    {{"Vuredivu*Input*Carrier", "Ładunek"},
     {"Vuredivu*InputState*Off", "Zamknięte"}, {"Vuredivu*InputState*Open", "Otwarte"}},
    {{"Vuredivu*Input*Roaming", "Roaming"},
     {"Vuredivu*InputState*Yes", "Tak"}, {"Vuredivu*InputState*Not", "Nie"}},
    {{"Vuredivu*Input*PrivateDrive", "Jazda prywatna"},
     {"Vuredivu*InputState*Private", "Prywatna"}, {"Vuredivu*InputState*JobDrive", "Służbowa"}},
    {{"Vuredivu*Input*Accumulator", "Akumulator"},
     {"Vuredivu*InputState*Bad", "Zły"}, {"Vuredivu*InputState*Ok", "Ok"}},
    {{"Vuredivu*Input*Output0", "Blokada"},
     {"Vuredivu*InputState*On", "On"}, {"Vuredivu*InputState*Off", "Off"}},
    {{"Vuredivu*Input*Output1", "Kanał 1"},
     {"Vuredivu*InputState*On", "On"}, {"Vuredivu*InputState*Off", "Off"}},
    {{"Vuredivu*Input*Output2", "Kanał 2"},
     {"Vuredivu*InputState*On", "On"}, {"Vuredivu*InputState*Off", "Off"}},
    {{"Vuredivu*Input*Armed", "Uzbrojony"},
     {"Vuredivu*InputState*Armed", "Tak"}, {"Vuredivu*InputState*NotArmed", "Nie"}},
    {{"Vuredivu*Input*Authorization", "Autoryzacja"},
     {"Vuredivu*InputState*NotAuthorized", "Brak"}, {"Vuredivu*InputState*Authorized", "Jest"}},
    {{"Vuredivu*Input*Towing", "Holowanie"},
     {"Vuredivu*InputState*Towing", "Tak"}, {"Vuredivu*InputState*NotTowing", "Nie"}},
    {{"Vuredivu*Input*Accident", "Wypadek"},
     {"Vuredivu*InputState*Accident", "Tak"}, {"Vuredivu*InputState*NotAccident", "Nie"}},
    {{"Vuredivu*Input*GpsPower", "Błąd zasilania GPS"},
     {"Vuredivu*InputState*NoGpsPower", "Tak"}, {"Vuredivu*InputState*GpsPower", "Nie"}},
    {{"Vuredivu*Input*GpsAntena", "Błąd anteny GPS"},
     {"Vuredivu*InputState*NoGpsAntena", "Tak"}, {"Vuredivu*InputState*GpsAntena", "Nie"}},
    {{"Vuredivu*Input*Accelometer", "Błąd czujnika przyśpieszeń"},
     {"Vuredivu*InputState*NoAccelometer", "Tak"}, {"Vuredivu*InputState*Accelometer", "Nie"}},
};

// Both strings are converted and looked up again on every call, so a language file loaded later
// takes effect at once.
QString translate(const Text &t)
{
    return Translate(QString::fromLatin1(t.key), QString::fromUtf8(t.text));
}

// Example: n = -1 becomes a huge unsigned value and fails the test; n = 22 passes and n = 23
// fails.
bool inTable(int n)
{
    // The number is taken as unsigned, so negative numbers are past the end.
    return unsigned(n) < unsigned(DeviceInputs::InputCount);
}

} // namespace

namespace DeviceInputs {

// The table index is the input number, so the row order of Inputs decides which input gets which
// name.
QString GetInputName(int n)
{
    if (!inTable(n))
        return QString::number(n);
    return translate(Inputs[n].name);
}

// The trim is only used for the test: a name that is not blank is returned as given, surrounding
// blanks included.
QString NameOrDefault(const QString &ownName, int n)
{
    return ownName.trimmed().isEmpty() ? GetInputName(n) : ownName;
}

// The state is tested before the table bounds. Examples: (3, 1) gives the translated on text of
// row 3, (40, 0) gives "OFF", and (3, 2) gives "?".
QString GetInputStateText(int n, int state)
{
    if (state == 1)
        return inTable(n) ? translate(Inputs[n].on) : QStringLiteral("ON");
    if (state == 0)
        return inTable(n) ? translate(Inputs[n].off) : QStringLiteral("OFF");
    return QStringLiteral("?");
}

} // namespace DeviceInputs
