/*
 * Turns an installation directory and a language code into the report stylesheet folder and the
 * reference to a stylesheet in it; the FromSettings forms read InstallDir and LanguageName from
 * the client key at each call.
 */
#include "common/ReportStylesheets.h"

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"

#include <QDir>

namespace ReportStylesheets {

QString AbsoluteInstallDir(const QString &installDir)
{
    QString install = QDir(installDir.isEmpty() ? QStringLiteral(".") : installDir).absolutePath();
    // The size check keeps a one-character path such as "/" whole.
    if (install.endsWith(QLatin1Char('/')) && install.size() > 1)
        install.chop(1);
    return install;
}

QString Folder(const QString &installDir, const QString &language)
{
    return AbsoluteInstallDir(installDir) + QStringLiteral("\\Reports\\") + language + QLatin1Char('\\');
}

QString LanguageFromSettings(const QString &defaultLanguage)
{
    const QString language =
        WinRegistry::ReadString(ClientStartup::ClientKey, QStringLiteral("LanguageName"), QString());
    // An empty value stands for the default as a missing one does.
    return language.isEmpty() ? defaultLanguage : language;
}

QString FolderFromSettings(const QString &defaultLanguage)
{
    return Folder(WinRegistry::ReadString(ClientStartup::ClientKey, QStringLiteral("InstallDir"), QString()),
                  LanguageFromSettings(defaultLanguage));
}

QString Reference(const QString &installDir, const QString &language, const QString &stylesheet)
{
    // Folder already ends with a backslash, so this adds the second: folder "X\Reports\pl\" and
    // "report04.xsl" give "X\Reports\pl\\report04.xsl".
    return Folder(installDir, language) + QLatin1Char('\\') + stylesheet;
}

} // namespace ReportStylesheets
