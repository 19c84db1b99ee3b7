#include "config/OrvelConfigDlg.h"

#include "common/PasswordStore.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/CustomData.h"
#include "config/ConfigKeys.h"
#include "config/MapPluginDetectDlg.h"
#include "config/TranslationDownload.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <limits>

namespace ConfigKeys {

QString SelectorAddress()
{
    const QString host = WinRegistry::ReadString(ClientKey, QStringLiteral("ServerSelectorHost"), DefaultSelectorHost);
    return QStringLiteral("http://") + host + QStringLiteral("/s2/serverselector/");
}

} // namespace ConfigKeys

namespace {

const QString &Key()
{
    return ConfigKeys::ClientKey;
}

QString Caption(const QString &component, const QString &defaultText)
{
    return Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*") + component + QStringLiteral("*Caption"),
                     defaultText);
}

QString InstallDirOrEmpty()
{
    return WinRegistry::ReadString(Key(), QStringLiteral("InstallDir"), QString());
}

template <typename W>
W *Place(W *w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

// Button-face grey for a disabled edit, the window colour for an enabled one.
void SetEditEnabled(QLineEdit *edit, bool enabled)
{
    edit->setEnabled(enabled);
    QPalette p = QApplication::palette(edit);
    if (!enabled)
        p.setColor(QPalette::Base, p.color(QPalette::Button));
    edit->setPalette(p);
}

} // namespace

TAlarmConfigForm::TAlarmConfigForm(QWidget *owner)
    : QDialog(owner)
{
    // The only place where this program loads a language file.
    const QString languageFile = WinRegistry::ReadString(Key(), QStringLiteral("LanguageFile"), QString());
    if (!languageFile.isEmpty())
        LoadLanguageFile(languageFile);

    BuildControls();
    ConfigurationPageControl->setCurrentWidget(ServerTabSheet);
    TranslateCaptions();
    if (CustomData *branding = GetCustomData())
        setWindowTitle(branding->GetConfigName());

    ChooseSoundFile = [this](const QString &startFolder) {
        if (!startFolder.isEmpty())
            m_lastSoundFolder = startFolder;
        return QFileDialog::getOpenFileName(this, QString(), m_lastSoundFolder,
                                            QStringLiteral("Sound files (*.wav)"));
    };
    ShowPluginList = [] {
        TMapPluginDetectForm dialog;
        dialog.LoadPlugins(ConfigKeys::ClientKey);
        dialog.exec();
    };

    LoadValues();
}

void TAlarmConfigForm::BuildControls()
{
    setFixedSize(600, 300);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint);

    ConfigurationPageControl = Place(new QTabWidget(this), 8, 8, 584, 246);
    auto page = [this](QWidget *&sheet) {
        sheet = new QWidget;
        ConfigurationPageControl->addTab(sheet, QString());
        return sheet;
    };

    page(ServerTabSheet);
    ServerAddressLabel = Place(new QLabel(QStringLiteral("Adres serwera"), ServerTabSheet), 16, 16, 200, 16);
    ServerAddressEdit = Place(new QLineEdit(ServerTabSheet), 16, 36, 250, 22);
    ServerPort = Place(new QLabel(QStringLiteral("Port serwera"), ServerTabSheet), 16, 68, 200, 16);
    PortEdit = Place(new QLineEdit(ServerTabSheet), 16, 88, 100, 22);
    ServerSelectorCheckBox = Place(new QCheckBox(QStringLiteral("Domyślne ustawienia"), ServerTabSheet), 16, 124, 300, 20);

    page(TimeTabSheet);
    AutoTimeCorreciontCheckBox =
        Place(new QCheckBox(QStringLiteral("Automatyczna korekcja czasu"), TimeTabSheet), 16, 16, 300, 20);
    AutoTimeCorreciontCheckBox->setChecked(true);
    GpsCorrecttionL = Place(new QLabel(QStringLiteral("Korekcja czasu GPS [h]"), TimeTabSheet), 16, 52, 200, 16);
    ManualTimeCorrectionCSpinEdit = Place(new CSpinEdit(TimeTabSheet), 16, 72, 80, 22);
    ManualTimeCorrectionCSpinEdit->SetLimits(-24, 24);
    ManualTimeCorrectionCSpinEdit->setEnabled(false);

    page(PyxoMapTabSheet);
    MapDisableLabel = Place(new QLabel(QStringLiteral("Brak"), PyxoMapTabSheet), 16, 16, 80, 16);
    NoPyxoMapRadioButton = Place(new QRadioButton(PyxoMapTabSheet), 16, 36, 30, 20);
    MapAutoLabel = Place(new QLabel(QStringLiteral("Auto"), PyxoMapTabSheet), 110, 16, 80, 16);
    AutoPyxoMapRadioButton = Place(new QRadioButton(PyxoMapTabSheet), 110, 36, 30, 20);
    NoPyxoMapRadioButton->setChecked(true);
    PyxoMapFileLabel = Place(new QLabel(QStringLiteral("Plik mapy"), PyxoMapTabSheet), 16, 72, 200, 16);
    PyxoMapFileEdit = Place(new QLineEdit(SamplePyxoMapFile(), PyxoMapTabSheet), 16, 92, 360, 22);

    page(TabSheet1);
    Label1 = Place(new QLabel(QStringLiteral("Separator pól raportu"), TabSheet1), 16, 16, 200, 16);
    ReportSepEdit = Place(new QLineEdit(TabSheet1), 16, 36, 80, 22);
    Label2 = Place(new QLabel(QStringLiteral("Znak dziesiętny"), TabSheet1), 16, 68, 200, 16);
    DigitalPointEdit = Place(new QLineEdit(TabSheet1), 16, 88, 80, 22);

    page(SshTabSheet);
    Label3 = Place(new QLabel(QStringLiteral("Klient"), SshTabSheet), 16, 16, 200, 16);
    SshClientComboBox = Place(new QComboBox(SshTabSheet), 16, 36, 160, 22);
    SshClientComboBox->addItems({QStringLiteral("None"), QStringLiteral("PuTTY")});
    Label4 = Place(new QLabel(QStringLiteral("Użytkownik"), SshTabSheet), 16, 68, 200, 16);
    SshClientUserEdit = Place(new QLineEdit(SshTabSheet), 16, 88, 200, 22);
    Label5 = Place(new QLabel(QStringLiteral("Hasło"), SshTabSheet), 16, 120, 200, 16);
    SshClientPasswordEdit = Place(new QLineEdit(SshTabSheet), 16, 140, 200, 22);
    SshClientPasswordEdit->setEchoMode(QLineEdit::Password);

    page(MapPluginTabSheet);
    MapPluginGroupBox = Place(new QGroupBox(QStringLiteral("Mapy"), MapPluginTabSheet), 16, 16, 360, 70);
    MapPluginCheckBox = Place(new QCheckBox(QStringLiteral("Włączone"), MapPluginGroupBox), 16, 30, 150, 20);
    PluginPropertiesButton = Place(new QPushButton(QStringLiteral("Właściwości"), MapPluginGroupBox), 240, 26, 100, 25);

    page(SoudsTabSheet);
    RaiseAlarmSoundLabel = Place(new QLabel(QStringLiteral("Zgłoszenie alarmu"), SoudsTabSheet), 16, 16, 200, 16);
    RaiseAlarmSoundEdit = Place(new QLineEdit(SoudsTabSheet), 16, 36, 320, 22);
    RaiseAlarmSoundEdit->setReadOnly(true);
    RaiseAlarmSoundButton = Place(new QPushButton(QStringLiteral("..."), SoudsTabSheet), 344, 35, 30, 24);
    RemindAlarmSoundLabel = Place(new QLabel(QStringLiteral("Przypomnienie alarmu"), SoudsTabSheet), 16, 68, 200, 16);
    RemindAlarmSoundEdit = Place(new QLineEdit(SoudsTabSheet), 16, 88, 320, 22);
    RemindAlarmSoundEdit->setReadOnly(true);
    RemindAlarmSoundButton = Place(new QPushButton(QStringLiteral("..."), SoudsTabSheet), 344, 87, 30, 24);
    SoundEnabledCheckBox = Place(new QCheckBox(QStringLiteral("Włączone"), SoudsTabSheet), 16, 124, 200, 20);

    page(TranslationTabSheet);
    SelectedTranslationLabel =
        Place(new QLabel(QStringLiteral("Wybrany plik tłumaczeń"), TranslationTabSheet), 16, 16, 250, 16);
    LanguageComboBox = Place(new QComboBox(TranslationTabSheet), 16, 36, 120, 22);
    DownloadTranslationsButton =
        Place(new QPushButton(QStringLiteral("Pobierz pliki tłumaczeń"), TranslationTabSheet), 16, 76, 200, 25);

    page(TabSheet2);
    ServerGeodecoderCheckBox =
        Place(new QCheckBox(QStringLiteral("Używaj GEO-dekodowania z serwera"), TabSheet2), 16, 16, 360, 20);

    SaveButton = Place(new QPushButton(QStringLiteral("Zapisz"), this), 420, 264, 80, 25);
    CancelButton = Place(new QPushButton(QStringLiteral("Anuluj"), this), 510, 264, 80, 25);

    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(ServerSelectorCheckBox, &QCheckBox::clicked, this, [this] { ServerSelectorCheckBoxClick(); });
    connect(AutoTimeCorreciontCheckBox, &QCheckBox::clicked, this, [this] { AutoTimeCorreciontCheckBoxClick(); });
    connect(MapPluginCheckBox, &QCheckBox::clicked, this, [this] { MapPluginCheckBoxClick(); });
    connect(PluginPropertiesButton, &QPushButton::clicked, this, [this] { PluginPropertiesButtonClick(); });
    connect(RaiseAlarmSoundButton, &QPushButton::clicked, this, [this] { RaiseAlarmSoundButtonClick(); });
    connect(RemindAlarmSoundButton, &QPushButton::clicked, this, [this] { RemindAlarmSoundButtonClick(); });
    connect(SoundEnabledCheckBox, &QCheckBox::clicked, this, [this] { SoundEnabledCheckBoxClick(); });
    connect(DownloadTranslationsButton, &QPushButton::clicked, this, [this] { DownloadTranslationsButtonClick(); });
    connect(SshClientComboBox, &QComboBox::currentIndexChanged, this, [this] { OrvelSshChange(); });
    connect(SshClientUserEdit, &QLineEdit::textEdited, this, [this] { OrvelSshChange(); });
    connect(SshClientPasswordEdit, &QLineEdit::textEdited, this, [this] { OrvelSshChange(); });
}

void TAlarmConfigForm::TranslateCaptions()
{
    const struct
    {
        QWidget *page;
        const char *name;
        const char *text;
    } pages[] = {
        {ServerTabSheet, "ServerTabSheet", "Serwer"},
        {TimeTabSheet, "TimeTabSheet", "Czas"},
        {PyxoMapTabSheet, "PyxoMapTabSheet", "Pyxo"},
        {TabSheet1, "TabSheet1", "Raporty"},
        {SshTabSheet, "SshTabSheet", "SSH"},
        {MapPluginTabSheet, "MapPluginTabSheet", "Wtyczki"},
        {SoudsTabSheet, "SoudsTabSheet", "Dźwięki"},
        {TranslationTabSheet, "TranslationTabSheet", "Tłumaczenia"},
        {TabSheet2, "TabSheet2", "GEO-dekodowanie"},
    };
    for (const auto &p : pages)
        ConfigurationPageControl->setTabText(ConfigurationPageControl->indexOf(p.page),
                                             Caption(QLatin1String(p.name), QString::fromUtf8(p.text)));

    // Labels, check boxes, buttons and the group: their current caption is the default.
    const auto text = [](auto *w, const char *name) { w->setText(Caption(QLatin1String(name), w->text())); };
    text(ServerAddressLabel, "ServerAddressLabel");
    text(ServerPort, "ServerPort");
    text(ServerSelectorCheckBox, "ServerSelectorCheckBox");
    text(AutoTimeCorreciontCheckBox, "AutoTimeCorreciontCheckBox");
    text(GpsCorrecttionL, "GpsCorrecttionL");
    text(MapDisableLabel, "MapDisableLabel");
    text(MapAutoLabel, "MapAutoLabel");
    text(PyxoMapFileLabel, "PyxoMapFileLabel");
    text(Label1, "Label1");
    text(Label2, "Label2");
    text(Label3, "Label3");
    text(Label4, "Label4");
    text(Label5, "Label5");
    MapPluginGroupBox->setTitle(Caption(QStringLiteral("MapPluginGroupBox"), MapPluginGroupBox->title()));
    text(MapPluginCheckBox, "MapPluginCheckBox");
    text(PluginPropertiesButton, "PluginPropertiesButton");
    text(RaiseAlarmSoundLabel, "RaiseAlarmSoundLabel");
    text(RaiseAlarmSoundButton, "RaiseAlarmSoundButton");
    text(RemindAlarmSoundLabel, "RemindAlarmSoundLabel");
    text(RemindAlarmSoundButton, "RemindAlarmSoundButton");
    text(SoundEnabledCheckBox, "SoundEnabledCheckBox");
    text(SelectedTranslationLabel, "SelectedTranslationLabel");
    text(DownloadTranslationsButton, "DownloadTranslationsButton");
    text(ServerGeodecoderCheckBox, "ServerGeodecoderCheckBox");
    text(SaveButton, "SaveButton");
    text(CancelButton, "CancelButton");
}

void TAlarmConfigForm::LoadValues()
{
    m_loading = true;
    ServerAddressEdit->setText(
        WinRegistry::ReadString(Key(), QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1")));
    PortEdit->setText(QString::number(WinRegistry::ReadInteger(Key(), QStringLiteral("OrvelServerPort"), 9100)));
    ServerSelectorCheckBox->setChecked(
        !WinRegistry::ReadString(Key(), QStringLiteral("OrvelServerSelector"), QString()).isEmpty());
    ServerSelectorCheckBoxClick();

    bool ok = false;
    const int correction =
        WinRegistry::ReadString(Key(), QStringLiteral("ManualGpsTimeCorection"), QStringLiteral("0")).trimmed().toInt(&ok);
    ManualTimeCorrectionCSpinEdit->SetValue(ok ? correction : 0);
    AutoTimeCorreciontCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("AutoGpsTimeCorection"), true));
    AutoTimeCorreciontCheckBoxClick();

    const bool pyxo = WinRegistry::ReadBool(Key(), QStringLiteral("PyxoMapEnabled"), false);
    AutoPyxoMapRadioButton->setChecked(pyxo);
    NoPyxoMapRadioButton->setChecked(!pyxo);
    PyxoMapFileEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("PyxoMapFile"), PyxoMapFileEdit->text()));

    ReportSepEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("CsvSeparator"), QStringLiteral(";")));
    DigitalPointEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("CsvDigitalPoint"), QStringLiteral(".")));

    MapPluginCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("MapPluginEnabled"), false));
    MapPluginCheckBoxClick();

    RaiseAlarmSoundEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("RaiseAlarmSound"), QString()));
    RemindAlarmSoundEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("RemindAlarmSound"), QString()));
    SoundEnabledCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("AlarmSoundEnabled"), true));
    SoundEnabledCheckBoxClick();

    FillLanguageList();
    const QString language = WinRegistry::ReadString(Key(), QStringLiteral("LanguageName"), QString()).toUpper();
    int selected = 0;
    for (int i = 1; i < LanguageComboBox->count(); ++i) {
        if (LanguageComboBox->itemText(i).compare(language, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    LanguageComboBox->setCurrentIndex(selected);

    ServerGeodecoderCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("ServerGeocoder"), false));

    ConfigurationPageControl->setTabVisible(ConfigurationPageControl->indexOf(SshTabSheet), false);
    ConfigurationPageControl->setTabVisible(ConfigurationPageControl->indexOf(PyxoMapTabSheet),
                                            WinRegistry::ReadInteger(Key(), QStringLiteral("AllowPyxo"), 0) != 0);
    ConfigurationPageControl->setTabVisible(ConfigurationPageControl->indexOf(MapPluginTabSheet), true);
    m_loading = false;
}

void TAlarmConfigForm::FillLanguageList()
{
    LanguageComboBox->clear();
    m_languageFiles.clear();
    LanguageComboBox->addItem(QStringLiteral("--"));
    const QString installDir = InstallDirOrEmpty();
    if (!installDir.isEmpty()) {
        const QDir lang(installDir + QStringLiteral("/lang"));
        const QFileInfoList files =
            lang.entryInfoList({QStringLiteral("orvelclient_??.trs")}, QDir::Files | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            const QString name = file.fileName();
            LanguageComboBox->addItem(name.mid(name.size() - 6, 2).toUpper());
            // The entry shows the code in capitals; the file keeps its own name.
            m_languageFiles << file.filePath();
        }
    }
    LanguageComboBox->setCurrentIndex(-1);
}

QStringList TAlarmConfigForm::LanguageCodes() const
{
    QStringList codes;
    for (int i = 1; i < LanguageComboBox->count(); ++i)
        codes << LanguageComboBox->itemText(i);
    return codes;
}

bool TAlarmConfigForm::WriteValues()
{
    bool ok = true;
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("OrvelServerAddress"), ServerAddressEdit->text());
    ok &= WinRegistry::WriteInteger(Key(), QStringLiteral("OrvelServerPort"), PortNumber(PortEdit->text()));
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("OrvelServerSelector"),
                                   ServerSelectorCheckBox->isChecked() ? ConfigKeys::SelectorAddress() : QString());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("ManualGpsTimeCorection"),
                                   QString::number(ManualTimeCorrectionCSpinEdit->Value()));
    ok &= WinRegistry::WriteBool(Key(), QStringLiteral("AutoGpsTimeCorection"), AutoTimeCorreciontCheckBox->isChecked());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("CsvSeparator"), ReportSepEdit->text());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("CsvDigitalPoint"), DigitalPointEdit->text());
    ok &= WinRegistry::WriteBool(Key(), QStringLiteral("PyxoMapEnabled"), AutoPyxoMapRadioButton->isChecked());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("PyxoMapFile"), PyxoMapFileEdit->text());
    ok &= WinRegistry::WriteBool(Key(), QStringLiteral("MapPluginEnabled"), MapPluginCheckBox->isChecked());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("RaiseAlarmSound"), RaiseAlarmSoundEdit->text());
    ok &= WinRegistry::WriteString(Key(), QStringLiteral("RemindAlarmSound"), RemindAlarmSoundEdit->text());
    ok &= WinRegistry::WriteBool(Key(), QStringLiteral("AlarmSoundEnabled"), SoundEnabledCheckBox->isChecked());

    const int language = LanguageComboBox->currentIndex();
    if (language == 0) {
        ok &= WinRegistry::WriteString(Key(), QStringLiteral("LanguageName"), QString());
        ok &= WinRegistry::WriteString(Key(), QStringLiteral("LanguageFile"), QString());
    } else if (language > 0 && language - 1 < m_languageFiles.size()) {
        ok &= WinRegistry::WriteString(Key(), QStringLiteral("LanguageName"), LanguageComboBox->itemText(language));
        ok &= WinRegistry::WriteString(Key(), QStringLiteral("LanguageFile"), m_languageFiles.at(language - 1));
    }
    ok &= WinRegistry::WriteBool(Key(), QStringLiteral("ServerGeocoder"), ServerGeodecoderCheckBox->isChecked());
    return ok;
}

void TAlarmConfigForm::SaveButtonClick()
{
    if (!WriteValues()) {
        // Closing now would lose what the user entered without a word.
        Prompt::message(Prompt::Icon::Error,
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*Error"), QStringLiteral("Błąd")),
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*RegistryWriteError"),
                                  QStringLiteral("Nie udało się zapisać ustawień.")));
        return;
    }
    close();
}

void TAlarmConfigForm::CancelButtonClick()
{
    close();
}

void TAlarmConfigForm::ServerSelectorCheckBoxClick()
{
    const bool manual = !ServerSelectorCheckBox->isChecked();
    SetEditEnabled(ServerAddressEdit, manual);
    SetEditEnabled(PortEdit, manual);
}

void TAlarmConfigForm::AutoTimeCorreciontCheckBoxClick()
{
    ManualTimeCorrectionCSpinEdit->setEnabled(!AutoTimeCorreciontCheckBox->isChecked());
}

void TAlarmConfigForm::MapPluginCheckBoxClick()
{
    PluginPropertiesButton->setEnabled(MapPluginCheckBox->isChecked());
}

void TAlarmConfigForm::PluginPropertiesButtonClick()
{
    if (ShowPluginList)
        ShowPluginList();
}

QString TAlarmConfigForm::SoundStartFolder(const QString &editPath, const QString &installDir)
{
    if (!editPath.isEmpty()) {
        const QString folder = QFileInfo(editPath).path();
        if (!folder.isEmpty() && folder != QLatin1String("."))
            return folder;
    }
    if (installDir.isEmpty())
        return QString();
    return installDir + QStringLiteral("/sound");
}

void TAlarmConfigForm::ChooseSound(QLineEdit *edit)
{
    if (!ChooseSoundFile)
        return;
    const QString chosen = ChooseSoundFile(SoundStartFolder(edit->text(), InstallDirOrEmpty()));
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void TAlarmConfigForm::RaiseAlarmSoundButtonClick()
{
    ChooseSound(RaiseAlarmSoundEdit);
}

void TAlarmConfigForm::RemindAlarmSoundButtonClick()
{
    ChooseSound(RemindAlarmSoundEdit);
}

void TAlarmConfigForm::SoundEnabledCheckBoxClick()
{
    const bool on = SoundEnabledCheckBox->isChecked();
    RaiseAlarmSoundEdit->setEnabled(on);
    RemindAlarmSoundEdit->setEnabled(on);
    RaiseAlarmSoundButton->setEnabled(on);
    RemindAlarmSoundButton->setEnabled(on);
}

void TAlarmConfigForm::DownloadTranslationsButtonClick()
{
    const TranslationDownload::Settings settings = TranslationDownload::Settings::FromRegistry();
    const TranslationDownload::Outcome outcome =
        TranslationDownload::Run(settings, TranslationDownload::HttpFetch(settings.user, settings.password));
    if (!outcome.listFetched)
        return;
    if (outcome.terminate)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    FillLanguageList();
}

void TAlarmConfigForm::OrvelSshChange()
{
    if (m_loading)
        return;
    WinRegistry::WriteString(Key(), QStringLiteral("OrvelSshClient"), SshClientComboBox->currentText());
    WinRegistry::WriteString(Key(), QStringLiteral("OrvelSshUser"), SshClientUserEdit->text());
    // Kept like the login password: in the secret store, never as plain text.
    PasswordStore(Key(), QStringLiteral("OrvelSshPassword")).Write(SshClientPasswordEdit->text());
}

QString TAlarmConfigForm::SamplePyxoMapFile()
{
    return QStringLiteral("maps/sample.pmf");
}

int TAlarmConfigForm::PortNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > std::numeric_limits<int>::max())
            return 0;
        ++i;
    }
    return int(negative ? -value : value);
}
