#pragma once
// The configuration program's one window: the client's settings on pages,
// saved to the client key on Save. Nothing reaches the registry before Save,
// except the SSH values (written on every change, their page is hidden) and
// the plug-in switches of the plug-in list dialog.
//
// Save writes a value whose box the user changed, and one that is not
// stored, neither when the form opened nor at the Save (a first Save stores
// every value). A value whose box is left as it was shown stays as it came,
// also one the form cannot show as it is (a server-selector address of its
// own, a correction past the box's range, a language whose file is gone, a
// value of another type), and one another program stored while the form
// was open. The language's two values count as one.

#include "platform/RegistryHive.h"

#include "common/CsvCells.h"
#include "common/ShownSettings.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class CSpinEdit;
class TConnProgressForm;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

class TAlarmConfigForm : public QDialog
{
public:
    explicit TAlarmConfigForm(QWidget *owner = nullptr);
    ~TAlarmConfigForm() override;

    void FillLanguageList();

    // Handlers.
    void SaveButtonClick();
    void CancelButtonClick();
    void ServerSelectorCheckBoxClick();
    void AutoTimeCorreciontCheckBoxClick();
    void MapPluginCheckBoxClick();
    void PluginPropertiesButtonClick();
    void RaiseAlarmSoundButtonClick();
    void RemindAlarmSoundButtonClick();
    void SoundEnabledCheckBoxClick();
    void DownloadTranslationsButtonClick();
    void OrvelSshChange();

    // The language codes listed after "--".
    QStringList LanguageCodes() const;

    // The file chooser behind the two "..." buttons: start folder in, chosen
    // path out (empty when cancelled). Tests replace it.
    std::function<QString(const QString &startFolder)> ChooseSoundFile;
    // Shows the plug-in list dialog modally; tests replace it.
    std::function<void()> ShowPluginList;

    // Controls, named as the window's description names them.
    QTabWidget *ConfigurationPageControl;
    QWidget *ServerTabSheet, *TimeTabSheet, *PyxoMapTabSheet, *TabSheet1, *SshTabSheet, *MapPluginTabSheet,
        *SoudsTabSheet, *TranslationTabSheet, *TabSheet2;
    QLabel *ServerAddressLabel, *ServerPort;
    QLineEdit *ServerAddressEdit, *PortEdit;
    QCheckBox *ServerSelectorCheckBox;
    QCheckBox *AutoTimeCorreciontCheckBox;
    QLabel *GpsCorrecttionL;
    CSpinEdit *ManualTimeCorrectionCSpinEdit;
    QLabel *MapDisableLabel, *MapAutoLabel, *PyxoMapFileLabel;
    QRadioButton *NoPyxoMapRadioButton, *AutoPyxoMapRadioButton;
    QLineEdit *PyxoMapFileEdit;
    QLabel *Label1, *Label2;
    QLineEdit *ReportSepEdit, *DigitalPointEdit;
    QLabel *Label3, *Label4, *Label5;
    QComboBox *SshClientComboBox;
    QLineEdit *SshClientUserEdit, *SshClientPasswordEdit;
    QGroupBox *MapPluginGroupBox;
    QCheckBox *MapPluginCheckBox;
    QPushButton *PluginPropertiesButton;
    QLabel *RaiseAlarmSoundLabel, *RemindAlarmSoundLabel;
    QLineEdit *RaiseAlarmSoundEdit, *RemindAlarmSoundEdit;
    QPushButton *RaiseAlarmSoundButton, *RemindAlarmSoundButton;
    QCheckBox *SoundEnabledCheckBox;
    QLabel *SelectedTranslationLabel;
    QComboBox *LanguageComboBox;
    QPushButton *DownloadTranslationsButton;
    QCheckBox *ServerGeodecoderCheckBox;
    QPushButton *SaveButton, *CancelButton;

    // The sample map path shown when PyxoMapFile is not set.
    static QString SamplePyxoMapFile();
    // The number a port text saves: leading blanks, an optional sign, digits;
    // anything else ends the number; no digits give 0.
    static int PortNumber(const QString &text);
    // The ports Save writes: those the client's link can connect to. The
    // port box takes digits up to MaxPort; Save refuses a port outside
    // these (an empty box, 0, or one stored so by another writer) with a
    // message, and writes nothing.
    static constexpr int MinPort = 1;
    static constexpr int MaxPort = 65535;
    // The message for a CSV separator (as stored) and decimal sign that
    // would leave the exports' own cells unreadable (CsvCells::Check). Save
    // refuses such a pair with it and writes nothing.
    static QString CsvFaultText(CsvCells::Fault fault, const QString &separator, const QString &decimalPoint);
    // The folder a sound chooser opens in for the edit's path.
    static QString SoundStartFolder(const QString &editPath, const QString &installDir);

private:
    void BuildControls();
    void TranslateCaptions();
    void LoadValues();
    void ChooseSound(QLineEdit *edit);
    bool WriteValues();
    // One value Save writes, as the form holds it now.
    struct Setting
    {
        QString name;
        RegistryHive::Value value;
    };
    QList<Setting> Settings() const;
    // A hidden page is out of the page control altogether, not only its
    // tab: the control's keys (Ctrl+Tab, Ctrl+PageDown, the arrows and
    // mnemonics of its tabs) would still open it, and the focus would still
    // reach its controls. A page shown again takes its place in the order.
    void ShowPage(QWidget *page, bool shown);

    // Every page in its order, and its caption (a hidden page's too).
    QList<QWidget *> m_pages;
    QHash<QWidget *, QString> m_pageCaptions;
    // Full paths of the language files behind LanguageComboBox entries 1...
    QStringList m_languageFiles;
    QString m_lastSoundFolder;
    // What the form held after loading for each value, and whether it was
    // stored then.
    ShownSettings m_shown;
    bool m_loading = false;
    // The window the translation download waits in, made with the form and
    // living as long as it, as the client's progress window lives as long as
    // its main window: a close of this form asked during a download is kept
    // by it and carried out once the handler has returned. A window of its
    // own: as a child of this form it would be disabled with it.
    std::unique_ptr<TConnProgressForm> m_progress;
};
