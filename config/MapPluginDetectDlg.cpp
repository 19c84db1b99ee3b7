/*
 * A dialog that lists the installed map and application plug-ins and lets the user switch each one
 * on or off. LoadPlugins must run first: it stores the client key that SwitchKey builds on, then
 * fills the list from the installers' keys in the machine hive, with each item written as
 * "kind/name". Choosing an entry reads its name and version from the installer's key and its
 * switch from the client key. It also records the switch as shown in m_shown, so SaveButtonClick
 * can write the box's state through ShownSettings.
 */
#include "config/MapPluginDetectDlg.h"

#include "common/FileFailure.h"
#include "common/ShownSettings.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"
#include "platform/Prompt.h"
#include "platform/RegistryHive.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString InstalledRoot = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\");

QString Caption(const QString &component, const QString &defaultText)
{
    return Translate(QStringLiteral("Plagin*MapPluginDetectForm*") + component + QStringLiteral("*Caption"), defaultText);
}

// The installer's key of one plug-in: for kind "Map" and name "Route" it is InstalledRoot followed
// by Map\1\Route, the same sub-key that AddPlugins enumerates.
QString InstalledKey(const QString &kind, const QString &name)
{
    return InstalledRoot + kind + QStringLiteral("\\1\\") + name;
}

} // namespace

TMapPluginDetectForm::TMapPluginDetectForm(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(Translate(QStringLiteral("Plagin*MapPluginDetectForm*Caption"),
                             QStringLiteral("Konfiguracja wtyczek map")));
    MapPluginListBox = new QListWidget(this);
    MapPluginListBox->setMinimumWidth(200);
    NameLabel = new QLabel(Caption(QStringLiteral("NameLabel"), QStringLiteral("Nazwa")), this);
    NameEdit = new QLineEdit(this);
    VersionLabel = new QLabel(Caption(QStringLiteral("VersionLabel"), QStringLiteral("Wersja")), this);
    VersionEdit = new QLineEdit(this);
    // Both fields are read-only; giving their base the button colour makes them look like it.
    for (QLineEdit *edit : {NameEdit, VersionEdit}) {
        edit->setMinimumWidth(210);
        edit->setReadOnly(true);
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        edit->setPalette(p);
    }
    EnabledCheckBox = new QCheckBox(Caption(QStringLiteral("EnabledCheckBox"), QStringLiteral("Włączony")), this);
    SaveButton = new QPushButton(Caption(QStringLiteral("SaveButton"), QStringLiteral("Zapisz")), this);
    CloseButton = new QPushButton(Caption(QStringLiteral("CloseButton"), QStringLiteral("Zamknij")), this);
    for (QPushButton *b : {SaveButton, CloseButton})
        b->setMinimumSize(90, 25);

    // The list on the left, the chosen entry's fields and switch beside it;
    // "Zamknij" at the bottom right.
    auto *entry = new QVBoxLayout;
    entry->setSpacing(2);
    entry->addWidget(NameLabel);
    entry->addWidget(NameEdit);
    entry->addSpacing(8);
    entry->addWidget(VersionLabel);
    entry->addWidget(VersionEdit);
    entry->addSpacing(8);
    entry->addWidget(EnabledCheckBox);
    entry->addSpacing(8);
    entry->addWidget(SaveButton, 0, Qt::AlignLeft);
    entry->addStretch(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(MapPluginListBox, 1);
    top->addLayout(entry);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 10, 9);
    layout->setSpacing(12);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    DesignSize::Keep(this, QSize(440, 230));
    // Centred on the settings form it opens from, frame and all.
    ScreenFit::CentreOnOwnerAtEveryShowing(this);

    // The fields follow the current entry however it changes (mouse, arrow
    // keys, Home/End, typing a letter), so Save always writes the switch of
    // the entry that is shown.
    connect(MapPluginListBox, &QListWidget::currentRowChanged, this, [this] { MapPluginListBoxClick(); });
    // currentRowChanged does not fire when the user clicks the entry that is already current, so a
    // click re-reads that entry from the registry as well.
    connect(MapPluginListBox, &QListWidget::itemClicked, this, [this] { MapPluginListBoxClick(); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

void TMapPluginDetectForm::LoadPlugins(const QString &clientKey)
{
    m_clientKey = clientKey;
    MapPluginListBox->clear();
    AddMapPlugins();
    AddAppPlugins();
    if (MapPluginListBox->count() > 0) {
        // The explicit call below fills the fields even where setting row 0 emits no change;
        // running twice only reads the registry again.
        MapPluginListBox->setCurrentRow(0);
        MapPluginListBoxClick();
    }
}

void TMapPluginDetectForm::AddPlugins(const QString &kind)
{
    // The sub-key names under kind\1 become entries in "kind/name" form, for example "App/Route";
    // Selected later splits that text again.
    for (const QString &name : WinRegistry::GetKeyNames(InstalledRoot + kind + QStringLiteral("\\1")))
        MapPluginListBox->addItem(kind + QLatin1Char('/') + name);
}

void TMapPluginDetectForm::AddMapPlugins()
{
    AddPlugins(QStringLiteral("Map"));
}

void TMapPluginDetectForm::AddAppPlugins()
{
    AddPlugins(QStringLiteral("App"));
}

bool TMapPluginDetectForm::Selected(QString &kind, QString &name) const
{
    const int row = MapPluginListBox->currentRow();
    if (row < 0 || row >= MapPluginListBox->count())
        return false;
    const QString entry = MapPluginListBox->item(row)->text();
    // The split assumes a three-letter kind followed by "/": "App/Route" gives kind "App" and name
    // "Route". Only AddPlugins fills the list, and it only uses "Map" and "App".
    kind = entry.left(3);
    name = entry.mid(4);
    return true;
}

void TMapPluginDetectForm::MapPluginListBoxClick()
{
    QString kind, name;
    if (!Selected(kind, name))
        return;
    // "?" is shown where the installer wrote no Name or Version value.
    NameEdit->setText(WinRegistry::ReadString(InstalledKey(kind, name), QStringLiteral("Name"), QStringLiteral("?")));
    VersionEdit->setText(
        WinRegistry::ReadString(InstalledKey(kind, name), QStringLiteral("Version"), QStringLiteral("?")));
    // The box is read from the key a read uses, while the shown value is recorded under the key
    // Save writes to. Clear drops whatever was recorded for the entry shown before.
    EnabledCheckBox->setChecked(WinRegistry::ReadBool(SwitchKey(kind, name, false), QStringLiteral("Enabled"), false));
    m_shown.Clear();
    m_shown.Shown(SwitchKey(kind, name, true), QStringLiteral("Enabled"),
                  RegistryHive::Value::fromDWord(EnabledCheckBox->isChecked() ? 1 : 0));
}

QString TMapPluginDetectForm::SwitchKey(const QString &kind, const QString &name, bool written) const
{
    const QString key = m_clientKey + QStringLiteral("\\Plugin\\") + kind + QStringLiteral("\\1\\") + name;
    // A relative key is read from the machine hive when the user's has no
    // switch, but written to the user's: what Save keeps or writes is the
    // user's switch alone (a machine-wide one changed meanwhile is no
    // reason to leave the user without one).
    if (!written || key.startsWith(QLatin1Char('\\')))
        return key;
    return QStringLiteral("\\HKEY_CURRENT_USER\\") + key;
}

bool TMapPluginDetectForm::SaveButtonClick()
{
    QString kind, name;
    if (!Selected(kind, name))
        return true;
    const QString key = SwitchKey(kind, name, true);
    if (m_shown.Write(key, QStringLiteral("Enabled"), RegistryHive::Value::fromDWord(EnabledCheckBox->isChecked() ? 1 : 0))) {
        // The dialog stays open: it shows the switch as it stands now, also
        // one another program stored that the untouched box left.
        if (!m_shown.LeftForOthers().isEmpty())
            MapPluginListBoxClick();
        return true;
    }
    const RegistryHive::WriteError error = WinRegistry::LastWriteError();
    Prompt::message(Prompt::Icon::Error, Translate(QStringLiteral("Plagin*MapPluginDetectForm*Error"), QStringLiteral("Błąd")),
                    FileFailure::WithReason(Translate(QStringLiteral("Plagin*MapPluginDetectForm*SaveError"),
                                                      QStringLiteral("Nie udało się zapisać ustawienia wtyczki.")),
                                            error.path.isEmpty()
                                                ? QString()
                                                : FileFailure::FailureText(error.path, error.link, error.reason)));
    return false;
}

void TMapPluginDetectForm::CloseButtonClick()
{
    // Close ends the dialog as accepted; any change that was not saved is not written.
    accept();
}
