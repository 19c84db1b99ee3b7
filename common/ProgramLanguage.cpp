#include "common/ProgramLanguage.h"

#include "common/WinRegistry.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ProgramLanguage {

QString Code(const QString &key)
{
    const QString code = WinRegistry::ReadString(key, QStringLiteral("LanguageName"), QString()).trimmed().toLower();
    return code.isEmpty() ? QStringLiteral("pl") : code;
}

QLocale LocaleOf(const QString &code)
{
    const QLocale locale(code);
    // QLocale reads an unknown name as the C locale; so does the program.
    return locale.language() == QLocale::C ? QLocale::c() : locale;
}

bool Apply(const QString &code)
{
    const QLocale locale = LocaleOf(code);
    QLocale::setDefault(locale);
    if (locale.language() == QLocale::C || !QCoreApplication::instance())
        return false;
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (!qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

} // namespace ProgramLanguage
