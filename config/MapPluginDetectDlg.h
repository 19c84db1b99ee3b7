#pragma once
// The installed map and application plug-ins (described by their installers
// in the machine hive) with a per-user switch each under the client key.
// Save writes the switch shown; one another program stored in the user's
// hive while the entry was shown stays when the box is left as it was shown
// (ShownSettings).

#include "common/ShownSettings.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TMapPluginDetectForm : public QDialog
{
public:
    explicit TMapPluginDetectForm(QWidget *owner = nullptr);

    void LoadPlugins(const QString &clientKey);
    void AddMapPlugins();
    void AddAppPlugins();

    void MapPluginListBoxClick();
    // Writes the selected entry's switch; false (after an error box) when the
    // registry could not be written.
    bool SaveButtonClick();
    void CloseButtonClick();

    QListWidget *MapPluginListBox;
    QLabel *NameLabel, *VersionLabel;
    QLineEdit *NameEdit, *VersionEdit;
    QCheckBox *EnabledCheckBox;
    QPushButton *SaveButton, *CloseButton;

private:
    void AddPlugins(const QString &kind);
    // Kind ("Map" or "App") and name of the selected entry; false when none.
    bool Selected(QString &kind, QString &name) const;
    // The key of the plug-in's switch under the client key: where a read
    // looks, or (written) where Save writes it.
    QString SwitchKey(const QString &kind, const QString &name, bool written) const;

    QString m_clientKey;
    ShownSettings m_shown;
};
