#include "common/ProgramLanguage.h"

#include "common/Translator.h"
#include "common/WinRegistry.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ProgramLanguage {

namespace {

// Key names in shortcuts (menus, tool tips) as a Polish user reads them:
// Qt's Polish names call Home a home folder ("Katalog domowy") and the
// arrows "Góra", "Dół", "Lewo", "Prawo", which read as "top" and "bottom"
// beside the Home and End of the same menu. Names not listed here keep
// Qt's own (Ins, Del, PgUp, Esc, Spacja, Ctrl ...).
struct KeyName
{
    const char *qtName;   // the name Qt translates in its shortcut texts
    const char *key;      // language key
    const char *polish;
};

constexpr KeyName kKeyNames[] = {
    {"Home", "Libdlg*KeyName*Home", "Home"},
    {"End", "Libdlg*KeyName*End", "End"},
    {"Up", "Libdlg*KeyName*Up", "Strzałka w górę"},
    {"Down", "Libdlg*KeyName*Down", "Strzałka w dół"},
    {"Left", "Libdlg*KeyName*Left", "Strzałka w lewo"},
    {"Right", "Libdlg*KeyName*Right", "Strzałka w prawo"},
    {"PgDown", "Libdlg*KeyName*PgDown", "PgDn"},
    {"Return", "Libdlg*KeyName*Return", "Enter"},
    {"Print", "Libdlg*KeyName*Print", "Print Screen"},
};

class PolishKeyNames : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (!context || !sourceText || qstrcmp(context, "QShortcut") != 0)
            return QString();
        for (const KeyName &k : kKeyNames)
            if (qstrcmp(sourceText, k.qtName) == 0)
                return Translate(QString::fromLatin1(k.key), QString::fromUtf8(k.polish));
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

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
    const bool found = qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (found)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // Installed last, so asked first.
    if (locale.language() == QLocale::Polish)
        QCoreApplication::installTranslator(new PolishKeyNames(QCoreApplication::instance()));
    return found;
}

} // namespace ProgramLanguage
