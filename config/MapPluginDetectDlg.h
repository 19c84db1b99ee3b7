#pragma once
// The installed map and application plug-ins (described by their installers
// in the machine hive) with a per-user switch each under the client key.

#include <QDialog>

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

    QString m_clientKey;
};
