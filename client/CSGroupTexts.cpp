/*
 * Looks up the main window's texts under its own language prefix, falling back to the Polish
 * default given in UTF-8. It also shows the two server connection errors as warning boxes
 * captioned with the translated "Error" text.
 */
#include "client/CSGroupTexts.h"

#include "common/Translator.h"
#include "platform/Prompt.h"

namespace CSGroupTexts {

QString Text(const char *name, const char *polishDefault)
{
    // The name is read as Latin-1, while the default is read as UTF-8 so that its Polish letters
    // survive.
    return Translate(QStringLiteral("OrvelClient*CSGroupForm*") + QLatin1String(name),
                     QString::fromUtf8(polishDefault));
}

static void ShowError(const char *name, const char *polishDefault)
{
    Prompt::message(Prompt::Icon::Warning, Text("Error", "Błąd"), Text(name, polishDefault));
}

void ShowNotSignedIn()
{
    ShowError("NoServerConnection", "W tej chwili brak połączenia z serwerem!");
}

void ShowServerConnError()
{
    ShowError("ServerConnError", "Błąd komunikacji z serwerem!");
}

} // namespace CSGroupTexts
