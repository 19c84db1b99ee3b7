#pragma once
// Branding of an installation: the programs' icons and names, the splash
// window and the about box, read once at start-up from the file config.bin in
// the installation directory (registry value InstallDir under the client key,
// default ".").
//
// config.bin is an XML document whose root is CUSTOM_CONFIG:
//   ORVELCLIENT_ICON, ORVELCONFIG_ICON  an .ico file as hexadecimal text
//   SPLASH_WINDOW                       FORM + ITEMS of an XML-described window
//   ABOUT_DIALOG_BOX                    FORM + ITEMS; FORM holds LABELs named
//                                       Authors1Label, DateConstLabel and
//                                       VersionConstLabel (also inside nested
//                                       GROUPBOXes); the program fills ITEMS
//                                       VersionLabel and DateLabel
//   ORVELCLIENT_NAME, ORVELCONFIG_NAME  the programs' names
// A missing element reads as an empty one: an empty name is allowed, an empty
// icon or a missing about-box label is not. Any failure makes the constructor
// throw Exception(ConfigurationError()); no partial branding is ever used.

#include "common/ui/SmartWindow.h"

#include <QDomDocument>
#include <QIcon>
#include <QString>
#include <memory>

class CustomData
{
public:
    // The file is always found through InstallDir; path is accepted for
    // callers that know it and is not read.
    explicit CustomData(const QString &path = QString());
    ~CustomData();
    CustomData(const CustomData &) = delete;
    CustomData &operator=(const CustomData &) = delete;

    const QIcon &GetClientIcon() const { return m_clientIcon; }
    const QIcon &GetConfigIcon() const { return m_configIcon; }
    // Shown without waiting while the program starts.
    TSmartWindow *GetSplashWindow() const { return m_splash.get(); }
    // Shown modally by the About command.
    TSmartWindow *GetAboutBox() const { return m_about.get(); }
    QString GetClientName() const { return m_clientName; }
    QString GetConfigName() const { return m_configName; }

    // The LABEL description among parent's children (or inside GROUPBOX
    // children, at any depth) whose NAME text is exactly name; null when none.
    static QDomElement FindLabel(const QDomElement &parent, const QString &name);

    // Full path of the branding file of this installation.
    static QString FilePath();
    // The message of every branding-file failure.
    static QString ConfigurationError();
    // The program's version text, 5.09.061.
    static QString VersionText();

private:
    QDomDocument m_document;
    QDomElement m_config;
    QIcon m_clientIcon;
    QIcon m_configIcon;
    std::unique_ptr<TSmartWindow> m_splash;
    std::unique_ptr<TSmartWindow> m_about;
    QString m_clientName;
    QString m_configName;
};

// The program's one branding object: created by the start-up after the
// command-line switches, deleted after the message loop.
CustomData *GetCustomData();
// Creates (replacing any earlier one) and returns it; throws Exception with
// CustomData::ConfigurationError() on any failure, leaving none.
CustomData *CreateCustomData();
void DeleteCustomData();
