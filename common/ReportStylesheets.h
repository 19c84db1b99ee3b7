#pragma once
// Where the local report stylesheets are: the folder Reports/<language>/ of
// the installation directory. Server reports (ReportRunner) and the history
// window's summary and trip reports name their stylesheet through this one
// place.
//
// The reference is written as the reports have always written it, folders
// separated by backslashes and the file name behind two of them
// ("<install>\Reports\pl\\report04.xsl"); the browser window turns that into
// a local path and finds the folder and file without regard to letter case
// (common/ui/DocumentRenderer). The installation directory is made absolute
// against the working directory (InstallDir "" or "." is the folder the
// client runs in), because the report files lie in the temporary folder and
// a relative reference would be taken from there.
//
// Registry values (client key, read at every call): InstallDir (default
// empty), LanguageName (default given by the caller: the server reports use
// "pl", the history reports "PL"). An empty LanguageName, which the settings
// program writes when no language is chosen, stands for the default too.

#include <QString>

namespace ReportStylesheets {

// The installation directory made absolute, without a trailing separator.
QString AbsoluteInstallDir(const QString &installDir);

// <install>\Reports\<language>\ (ends with a backslash).
QString Folder(const QString &installDir, const QString &language);

// LanguageName of the client key; the default when it is missing or empty.
QString LanguageFromSettings(const QString &defaultLanguage);

// The folder of the settings: InstallDir and LanguageName of the client key.
QString FolderFromSettings(const QString &defaultLanguage);

// The folder followed by "\" and the stylesheet's file name.
QString Reference(const QString &installDir, const QString &language, const QString &stylesheet);

} // namespace ReportStylesheets
