#pragma once
// Start-up of OrvelClient, kept free of widgets so that the switch logic can
// be tested without a display. client/main.cpp supplies what needs the map
// engine, the widget layer or the branding as callbacks; Run() calls them in
// the fixed start order:
//
//   1  allocation-failure handler          (InstallNewHandler)
//   2  the global push-pin database         Steps::createPushpinDatabase
//   3  decimal separator '.'                (QLocale and the C library)
//   4  language file named by LanguageFile  (LoadLanguageFile, also when empty)
//   5  application object                   Steps::createApplication;
//      then the program's language for Qt's own texts and the default
//      locale (ProgramLanguage, from LanguageName)
//   6  installer switches, exactly one argument (may end the process here)
//   7  branding from the installation directory   Steps::createBranding
//   8  application icon and title           Steps::applyBranding
//   9  splash window, painted, then a 2000 ms wait  Steps::showSplash
//  10  the forms, main window first         Steps::createForms
//  11  splash window hidden                 Steps::hideSplash
//  12  the message loop
//  13  branding deleted                     Steps::deleteBranding; exit code 0
//
// Steps 5 to 12 run inside one handler: an Exception is shown in the standard
// error box with its message, any other exception with an empty message, and
// the sequence goes on at step 13 (so a configuration error of the branding
// file shows one box and ends the program with code 0). Exceptions inside the
// message loop are the application object's business. After step 13 the
// forms are destroyed (Steps::destroyForms), then the application object.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ClientStartup {

// The client's registry key (relative: per-user values first, machine-wide
// values as fallback).
inline const QString ClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
// Where the installer records the installed version (string value `Version`).
inline const QString InstalledVersionKey = QStringLiteral("\\HKEY_LOCAL_MACHINE\\") + ClientKey;

// Exit code of "/CHECKUPGRADE" for the installed version text: 0 when the text
// before its first "." is exactly this program's major number, else 1 (no
// point, or a point before position 2 or after position 3).
int CheckUpgradeExitCode(const QString &installedVersion);

// The installer switches. args are the command-line arguments without the
// program name; only exactly one argument is looked at, upper-cased:
//   "/CHECKUPGRADE"  exit code of CheckUpgradeExitCode(installed version)
//   "/INSTALL"       writes the version text; 0, or 1 with the reason on
//                    standard error when the machine hive cannot be written
// Anything else gives nothing: the program starts normally.
std::optional<int> HandleSwitches(const QStringList &args);

// Step 1: a failed allocation writes a message to standard error and throws
// std::bad_alloc (no retry), which the top-level handlers then report.
void InstallNewHandler();

struct Steps
{
    std::function<void()> createPushpinDatabase;
    std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)> createApplication;
    std::function<void()> createBranding;
    std::function<void()> applyBranding;
    // Shows and paints the splash window; true when one is shown (Run then waits).
    std::function<bool()> showSplash;
    // Creates the forms, the main window first; the main window shows itself
    // when the message loop starts.
    std::function<void()> createForms;
    std::function<void()> hideSplash;
    std::function<void()> deleteBranding;
    std::function<void()> destroyForms;
    int splashMilliseconds = 2000;
};

// Runs the start sequence; returns the process exit code.
int Run(int &argc, char **argv, const Steps &steps);

} // namespace ClientStartup
