/*
 * Builds a tabbed settings dialog that reads the client's values from one registry key, shows them
 * on its pages and writes them back when Save is pressed. The constructor loads a language file if
 * one is stored, builds the pages with PageLayout, translates the captions and creates the
 * download's progress window. It then calls LoadValues, which fills the boxes and records in
 * m_shown what each setting looked like when shown. SaveButtonClick checks the port and the report
 * characters before WriteValues passes the Settings() list through m_shown. The SSH fields skip
 * Save: they are written on each user change, except while m_loading is set.
 */
#include "config/OrvelConfigDlg.h"

#include "common/CsvCells.h"
#include "common/CsvDefaults.h"
#include "common/FileFailure.h"
#include "common/PasswordStore.h"
#include "common/SettingText.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/CustomData.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/WindowPlacement.h"
#include "config/ConfigKeys.h"
#include "config/MapPluginDetectDlg.h"
#include "config/SeparatorText.h"
#include "config/TranslationDownload.h"
#include "connection/ui/ConnProgressForm.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>

#include <limits>
#include <utility>

namespace ConfigKeys {

QString SelectorAddress()
{
    const QString host = WinRegistry::ReadString(ClientKey, QStringLiteral("ServerSelectorHost"), DefaultSelectorHost);
    return QStringLiteral("http://") + host + QStringLiteral("/s2/serverselector/");
}

} // namespace ConfigKeys

namespace {

// Every registry read and write in this dialog goes to this one key.
const QString &Key()
{
    return ConfigKeys::ClientKey;
}

// Forms the translation key from the component name and passes defaultText along as its default.
// For example, "SaveButton" gives "OrvelConfig*AlarmConfigForm*SaveButton*Caption".
QString Caption(const QString &component, const QString &defaultText)
{
    return Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*") + component + QStringLiteral("*Caption"),
                     defaultText);
}

// The window's least size by design; its layout's, where larger, counts
// too (DesignSize::KeepLeast).
constexpr QSize kDesignLeast(600, 300);

// Settings and WriteValues both use these names, so WriteValues can pick out the language pair by
// comparing names.
const QString kLanguageName = QStringLiteral("LanguageName");
const QString kLanguageFile = QStringLiteral("LanguageFile");

// Empty when InstallDir is not stored. FillLanguageList then offers only "--", and
// SoundStartFolder has no sound folder to fall back on.
QString InstallDirOrEmpty()
{
    return WinRegistry::ReadString(Key(), QStringLiteral("InstallDir"), QString());
}

// The pages stack their controls from the top, each label over its field,
// as the design places them; long fields follow the window's width, short
// ones keep their design width.
class PageLayout
{
public:
    // The layout is installed on the page and owned by it. PageLayout is only a handle to it, so
    // the copy returned from BuildControls' page lambda still adds to the same layout.
    explicit PageLayout(QWidget *page) : m_layout(new QVBoxLayout(page))
    {
        m_layout->setContentsMargins(16, 16, 16, 16);
        m_layout->setSpacing(4);
    }
    template <typename W>
    W *Add(W *w, int designWidth = 0, int gapBefore = 0)
    {
        if (gapBefore)
            m_layout->addSpacing(gapBefore);
        if (designWidth) {
            w->setMinimumWidth(designWidth);
            w->setMaximumWidth(designWidth);
        }
        m_layout->addWidget(w);
        return w;
    }
    // A field that follows the window's width from its design width on.
    template <typename W>
    W *Wide(W *w, int designWidth, int gapBefore = 0)
    {
        // Passes no design width to Add, so no greatest width is set and the field can grow past
        // designWidth.
        Add(w, 0, gapBefore);
        w->setMinimumWidth(designWidth);
        return w;
    }
    void AddRow(QLayout *row, int gapBefore = 0)
    {
        if (gapBefore)
            m_layout->addSpacing(gapBefore);
        m_layout->addLayout(row);
    }
    // The stretch takes all spare height and keeps the controls packed at the top. Call it last on
    // each page: anything added after it would sit below the stretch.
    void End() { m_layout->addStretch(1); }

private:
    QVBoxLayout *m_layout;
};

// A port the client's link can connect to: digits only, up to 65535. An
// empty text, or one of zeros only, is taken while typing; Save asks for a
// port then.
class PortValidator : public QValidator
{
public:
    explicit PortValidator(QObject *parent) : QValidator(parent) {}
    // For example, "70000" is five digits but above MaxPort, so it is Invalid and cannot be typed.
    // "0" and "" are below MinPort, so they are Intermediate: allowed while typing and rejected
    // later by SaveButtonClick.
    State validate(QString &input, int &) const override
    {
        // Longer texts are rejected before toInt, so the conversion cannot overflow an int.
        if (input.size() > 5)
            return Invalid;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        const int port = input.isEmpty() ? 0 : input.toInt();
        if (port > TAlarmConfigForm::MaxPort)
            return Invalid;
        return port >= TAlarmConfigForm::MinPort ? Acceptable : Intermediate;
    }
};

// Button-face grey for a disabled edit, the window colour for an enabled one.
void SetEditEnabled(QLineEdit *edit, bool enabled)
{
    edit->setEnabled(enabled);
    // Starts from the application palette, not the edit's current one. This way, enabling the edit
    // again brings back the normal Base colour instead of keeping the grey.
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
    // An empty value loads no file. The language file is loaded here, before TranslateCaptions
    // runs.
    if (!languageFile.isEmpty())
        LoadLanguageFile(languageFile);

    BuildControls();
    // Placement is tracked under the name "AlarmConfigForm". The server page is then made current,
    // so that page opens first.
    WindowPlacement::Track(this, QStringLiteral("AlarmConfigForm"));
    ConfigurationPageControl->setCurrentWidget(ServerTabSheet);
    TranslateCaptions();
    // Only when GetCustomData returns an object: its config name replaces the window title.
    if (CustomData *branding = GetCustomData())
        setWindowTitle(branding->GetConfigName());

    // A non-empty start folder replaces m_lastSoundFolder. With an empty one, the last non-empty
    // start folder is used again. A cancelled dialog returns an empty string, and ChooseSound
    // leaves the edit unchanged.
    ChooseSoundFile = [this](const QString &startFolder) {
        if (!startFolder.isEmpty())
            m_lastSoundFolder = startFolder;
        return QFileDialog::getOpenFileName(this, QString(), m_lastSoundFolder,
                                            QStringLiteral("Sound files (*.wav)"));
    };
    // Opens a modal plugin dialog filled from ClientKey. PluginPropertiesButtonClick only calls it
    // when it is set.
    ShowPluginList = [this] {
        TMapPluginDetectForm dialog(this);
        dialog.LoadPlugins(ConfigKeys::ClientKey);
        dialog.exec();
    };

    // The download's progress window. Given to the download only: the
    // program has no connection whose waits it would show.
    CSConnection::ProgressSink *const connectionSink = CSConnection::GetProgressSink();
    // The sink read before construction is set back afterwards. So the global connection sink
    // stays what it was, whatever TConnProgressForm's constructor sets.
    m_progress = std::make_unique<TConnProgressForm>();
    CSConnection::SetProgressSink(connectionSink);
    m_progress->SetMainWindow(this);

    // Runs only after every control exists, because it calls the click handlers that enable and
    // disable them.
    LoadValues();
    // Measured in the style's fonts, as shown; the title's width too.
    ensurePolished();
    DesignSize::KeepLeast(this, kDesignLeast);
    // At the size the user left it, centred on the screen, its frame in the
    // work area, at every opening, wherever it was saved (on another
    // screen).
    ScreenFit::CentreAtEveryShowing(this);
}

TAlarmConfigForm::~TAlarmConfigForm() = default;

// Each page is created through the page lambda, which appends it to m_pages in tab order. ShowPage
// relies on that order to put a hidden page back in its place. Tab texts stay empty here;
// TranslateCaptions sets them.
void TAlarmConfigForm::BuildControls()
{
    resize(kDesignLeast);
    setMinimumSize(kDesignLeast);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint);

    ConfigurationPageControl = new QTabWidget(this);
    auto page = [this](QWidget *&sheet) {
        sheet = new QWidget;
        ConfigurationPageControl->addTab(sheet, QString());
        m_pages << sheet;
        return PageLayout(sheet);
    };

    PageLayout server = page(ServerTabSheet);
    ServerAddressLabel = server.Add(new QLabel(QStringLiteral("Adres serwera"), ServerTabSheet));
    ServerAddressEdit = server.Wide(new QLineEdit(ServerTabSheet), 250);
    ServerPort = server.Add(new QLabel(QStringLiteral("Port serwera"), ServerTabSheet), 0, 10);
    PortEdit = server.Add(new QLineEdit(ServerTabSheet), 100);
    // The validator is parented to PortEdit, so it is deleted with the edit.
    PortEdit->setValidator(new PortValidator(PortEdit));
    ServerSelectorCheckBox = server.Add(new QCheckBox(QStringLiteral("Domyślne ustawienia"), ServerTabSheet), 0, 14);
    server.End();

    PageLayout time = page(TimeTabSheet);
    AutoTimeCorreciontCheckBox = time.Add(new QCheckBox(QStringLiteral("Automatyczna korekcja czasu"), TimeTabSheet));
    // These defaults agree with each other (automatic correction on, spin box off) until
    // LoadValues sets the stored values.
    AutoTimeCorreciontCheckBox->setChecked(true);
    GpsCorrecttionL = time.Add(new QLabel(QStringLiteral("Korekcja czasu GPS [h]"), TimeTabSheet), 0, 16);
    ManualTimeCorrectionCSpinEdit = time.Add(new CSpinEdit(TimeTabSheet), 80);
    // The manual GPS correction is limited to whole hours from -24 to 24.
    ManualTimeCorrectionCSpinEdit->SetLimits(-24, 24);
    ManualTimeCorrectionCSpinEdit->setEnabled(false);
    time.End();

    PageLayout pyxo = page(PyxoMapTabSheet);
    auto *choice = new QGridLayout;
    choice->setHorizontalSpacing(24);
    MapDisableLabel = new QLabel(QStringLiteral("Brak"), PyxoMapTabSheet);
    NoPyxoMapRadioButton = new QRadioButton(PyxoMapTabSheet);
    MapAutoLabel = new QLabel(QStringLiteral("Auto"), PyxoMapTabSheet);
    AutoPyxoMapRadioButton = new QRadioButton(PyxoMapTabSheet);
    choice->addWidget(MapDisableLabel, 0, 0);
    choice->addWidget(NoPyxoMapRadioButton, 1, 0);
    choice->addWidget(MapAutoLabel, 0, 1);
    choice->addWidget(AutoPyxoMapRadioButton, 1, 1);
    // The stretch in the unused third column keeps the two radio columns at the left.
    choice->setColumnStretch(2, 1);
    pyxo.AddRow(choice);
    // Both radio buttons have the same parent, so Qt's auto-exclusive buttons make them one
    // choice.
    NoPyxoMapRadioButton->setChecked(true);
    PyxoMapFileLabel = pyxo.Add(new QLabel(QStringLiteral("Plik mapy"), PyxoMapTabSheet), 0, 16);
    // The sample path is the initial text. LoadValues uses this text as its default when
    // PyxoMapFile is not stored.
    PyxoMapFileEdit = pyxo.Wide(new QLineEdit(SamplePyxoMapFile(), PyxoMapTabSheet), 360);
    pyxo.End();

    PageLayout reports = page(TabSheet1);
    Label1 = reports.Add(new QLabel(QStringLiteral("Separator pól raportu"), TabSheet1));
    ReportSepEdit = reports.Add(new QLineEdit(TabSheet1), 80);
    Label2 = reports.Add(new QLabel(QStringLiteral("Znak dziesiętny"), TabSheet1), 0, 10);
    DigitalPointEdit = reports.Add(new QLineEdit(TabSheet1), 80);
    reports.End();

    PageLayout ssh = page(SshTabSheet);
    Label3 = ssh.Add(new QLabel(QStringLiteral("Klient"), SshTabSheet));
    SshClientComboBox = ssh.Add(new QComboBox(SshTabSheet), 160);
    // The items are added before the connection to currentIndexChanged is made, so filling the
    // list does not call OrvelSshChange.
    SshClientComboBox->addItems({QStringLiteral("None"), QStringLiteral("PuTTY")});
    Label4 = ssh.Add(new QLabel(QStringLiteral("Użytkownik"), SshTabSheet), 0, 10);
    SshClientUserEdit = ssh.Wide(new QLineEdit(SshTabSheet), 200);
    Label5 = ssh.Add(new QLabel(QStringLiteral("Hasło"), SshTabSheet), 0, 10);
    SshClientPasswordEdit = ssh.Wide(new QLineEdit(SshTabSheet), 200);
    SshClientPasswordEdit->setEchoMode(QLineEdit::Password);
    ssh.End();

    PageLayout plugins = page(MapPluginTabSheet);
    MapPluginGroupBox = plugins.Wide(new QGroupBox(QStringLiteral("Mapy"), MapPluginTabSheet), 360);
    auto *pluginRow = new QHBoxLayout(MapPluginGroupBox);
    MapPluginCheckBox = new QCheckBox(QStringLiteral("Włączone"), MapPluginGroupBox);
    PluginPropertiesButton = new QPushButton(QStringLiteral("Właściwości"), MapPluginGroupBox);
    PluginPropertiesButton->setMinimumWidth(100);
    pluginRow->addWidget(MapPluginCheckBox);
    pluginRow->addStretch(1);
    pluginRow->addWidget(PluginPropertiesButton);
    plugins.End();

    PageLayout sounds = page(SoudsTabSheet);
    // Sound edits are read-only, so their paths only come from the file dialog (or the registry).
    // Stretch 1 gives the edit all spare width beside the fixed 30-pixel button.
    auto soundRow = [&sounds](QLineEdit *edit, QPushButton *button, int gapBefore) {
        auto *row = new QHBoxLayout;
        edit->setMinimumWidth(320);
        edit->setReadOnly(true);
        button->setFixedWidth(30);
        row->addWidget(edit, 1);
        row->addWidget(button);
        sounds.AddRow(row, gapBefore);
    };
    RaiseAlarmSoundLabel = sounds.Add(new QLabel(QStringLiteral("Zgłoszenie alarmu"), SoudsTabSheet));
    RaiseAlarmSoundEdit = new QLineEdit(SoudsTabSheet);
    RaiseAlarmSoundButton = new QPushButton(QStringLiteral("..."), SoudsTabSheet);
    soundRow(RaiseAlarmSoundEdit, RaiseAlarmSoundButton, 0);
    RemindAlarmSoundLabel = sounds.Add(new QLabel(QStringLiteral("Przypomnienie alarmu"), SoudsTabSheet), 0, 10);
    RemindAlarmSoundEdit = new QLineEdit(SoudsTabSheet);
    RemindAlarmSoundButton = new QPushButton(QStringLiteral("..."), SoudsTabSheet);
    soundRow(RemindAlarmSoundEdit, RemindAlarmSoundButton, 0);
    SoundEnabledCheckBox = sounds.Add(new QCheckBox(QStringLiteral("Włączone"), SoudsTabSheet), 0, 14);
    sounds.End();

    PageLayout translations = page(TranslationTabSheet);
    SelectedTranslationLabel =
        translations.Add(new QLabel(QStringLiteral("Wybrany plik tłumaczeń"), TranslationTabSheet));
    LanguageComboBox = translations.Add(new QComboBox(TranslationTabSheet), 120);
    DownloadTranslationsButton =
        new QPushButton(QStringLiteral("Pobierz pliki tłumaczeń"), TranslationTabSheet);
    DownloadTranslationsButton->setMinimumWidth(200);
    auto *downloadRow = new QHBoxLayout;
    downloadRow->addWidget(DownloadTranslationsButton);
    downloadRow->addStretch(1);
    translations.AddRow(downloadRow, 18);
    translations.End();

    PageLayout geocoding = page(TabSheet2);
    ServerGeodecoderCheckBox =
        geocoding.Add(new QCheckBox(QStringLiteral("Używaj GEO-dekodowania z serwera"), TabSheet2));
    geocoding.End();

    SaveButton = new QPushButton(QStringLiteral("Zapisz"), this);
    CancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    SaveButton->setMinimumWidth(80);
    CancelButton->setMinimumWidth(80);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(ConfigurationPageControl, 1);
    layout->addLayout(buttons);

    // The check boxes are connected to clicked, which only user clicks emit, not setChecked. That
    // is why LoadValues calls each click handler itself after setting a box.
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
    // currentIndexChanged also fires for changes made in code, so OrvelSshChange checks m_loading
    // first. The edits use textEdited, which only user typing emits.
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
    for (const auto &p : pages) {
        // Every page's caption is stored in m_pageCaptions, even for a page not in the tab widget
        // now. ShowPage can then put the page back with its translated caption.
        m_pageCaptions[p.page] = Caption(QLatin1String(p.name), QString::fromUtf8(p.text));
        const int index = ConfigurationPageControl->indexOf(p.page);
        // A page that is hidden now gets no tab text. Its caption is used when ShowPage inserts it
        // again.
        if (index >= 0)
            ConfigurationPageControl->setTabText(index, m_pageCaptions[p.page]);
    }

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
    // A group box has a title rather than text, so the generic lambda does not apply to it.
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
    // While this is set, OrvelSshChange writes nothing. It is set back to false only after m_shown
    // is recorded, at the end.
    m_loading = true;
    ServerAddressEdit->setText(
        WinRegistry::ReadString(Key(), QStringLiteral("OrvelServerAddress"), QStringLiteral("127.0.0.1")));
    PortEdit->setText(QString::number(WinRegistry::ReadInteger(Key(), QStringLiteral("OrvelServerPort"), 9100)));
    // Any non-empty stored text turns the selector on. Settings stores either the selector URL or
    // an empty string.
    ServerSelectorCheckBox->setChecked(
        !WinRegistry::ReadString(Key(), QStringLiteral("OrvelServerSelector"), QString()).isEmpty());
    ServerSelectorCheckBoxClick();

    // The hours as the client takes them from the stored text.
    ManualTimeCorrectionCSpinEdit->SetValue(SettingText::LeadingInt(
        WinRegistry::ReadString(Key(), QStringLiteral("ManualGpsTimeCorection"), QStringLiteral("0"))));
    AutoTimeCorreciontCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("AutoGpsTimeCorection"), true));
    AutoTimeCorreciontCheckBoxClick();

    const bool pyxo = WinRegistry::ReadBool(Key(), QStringLiteral("PyxoMapEnabled"), false);
    AutoPyxoMapRadioButton->setChecked(pyxo);
    NoPyxoMapRadioButton->setChecked(!pyxo);
    // The default is the edit's current text, which is the sample path from BuildControls.
    PyxoMapFileEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("PyxoMapFile"), PyxoMapFileEdit->text()));

    ReportSepEdit->setText(
        SeparatorText::Shown(WinRegistry::ReadString(Key(), QStringLiteral("CsvSeparator"), CsvDefaults::Separator)));
    DigitalPointEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("CsvDigitalPoint"), CsvDefaults::DecimalPoint));

    MapPluginCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("MapPluginEnabled"), false));
    MapPluginCheckBoxClick();

    RaiseAlarmSoundEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("RaiseAlarmSound"), QString()));
    RemindAlarmSoundEdit->setText(WinRegistry::ReadString(Key(), QStringLiteral("RemindAlarmSound"), QString()));
    SoundEnabledCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("AlarmSoundEnabled"), true));
    SoundEnabledCheckBoxClick();

    FillLanguageList();
    // The entry of the stored code and file: two files may give one code
    // ("orvelclient_pl.trs" and "OrvelClient_PL.trs"). Where none of the
    // code has the stored file, the first entry of the code.
    const QString language = WinRegistry::ReadString(Key(), QStringLiteral("LanguageName"), QString()).toUpper();
    const QString languageFile = WinRegistry::ReadString(Key(), QStringLiteral("LanguageFile"), QString());
    // For example, with entries "--", "PL", "EN", "PL" and a stored "pl" whose file matches the
    // second PL: i=1 matches the code, so selected=1, but the file differs; i=3 matches both, so
    // selected=3. If no entry has the stored code, selected stays 0, "--".
    int selected = 0;
    for (int i = 1; i < LanguageComboBox->count(); ++i) {
        if (LanguageComboBox->itemText(i).compare(language, Qt::CaseInsensitive) != 0)
            continue;
        if (selected == 0)
            selected = i;
        // Item i corresponds to m_languageFiles[i - 1], because entry 0 is "--".
        if (i - 1 < m_languageFiles.size() && m_languageFiles.at(i - 1) == languageFile) {
            selected = i;
            break;
        }
    }
    LanguageComboBox->setCurrentIndex(selected);

    ServerGeodecoderCheckBox->setChecked(WinRegistry::ReadBool(Key(), QStringLiteral("ServerGeocoder"), false));

    // All three optional pages are hidden first, then Pyxo is shown only if AllowPyxo is non-zero
    // and the plugin page always. The SSH page stays hidden, but its controls still feed Settings.
    ShowPage(SshTabSheet, false);
    ShowPage(PyxoMapTabSheet, false);
    ShowPage(MapPluginTabSheet, false);
    ShowPage(PyxoMapTabSheet, WinRegistry::ReadInteger(Key(), QStringLiteral("AllowPyxo"), 0) != 0);
    ShowPage(MapPluginTabSheet, true);

    // Records the shown value of every setting, built from the filled boxes. It must come after
    // all boxes are set, or WriteValues would count values loaded above as user changes.
    m_shown.Clear();
    for (const Setting &setting : Settings())
        m_shown.Shown(Key(), setting.name, setting.value);
    m_loading = false;
}

void TAlarmConfigForm::ShowPage(QWidget *page, bool shown)
{
    // An index of 0 or more means the page is a tab now. A request for the state the page is
    // already in does nothing.
    const int index = ConfigurationPageControl->indexOf(page);
    if (shown == (index >= 0))
        return;
    if (!shown) {
        ConfigurationPageControl->removeTab(index);
        // Kept by the form, hidden for good: its controls hold their values
        // for Save, but no key reaches them.
        page->setParent(this);
        page->hide();
        return;
    }
    // Back at its place among the pages shown.
    int at = 0;
    // Counts the shown pages that come before this one in m_pages. For example, putting Plugins
    // back while Pyxo and SSH are hidden counts Server, Time and Reports, so it is inserted at 3.
    // A page not in m_pages goes after all shown pages.
    for (QWidget *before : std::as_const(m_pages)) {
        if (before == page)
            break;
        if (ConfigurationPageControl->indexOf(before) >= 0)
            ++at;
    }
    ConfigurationPageControl->insertTab(at, page, m_pageCaptions.value(page));
}

void TAlarmConfigForm::FillLanguageList()
{
    // Both lists are cleared together. This keeps the rule that item i goes with m_languageFiles[i
    // - 1].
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
            // The code is the two characters before ".trs". For example, "orvelclient_pl.trs" has
            // 18 characters, so mid(12, 2) is "pl", shown as "PL".
            LanguageComboBox->addItem(name.mid(name.size() - 6, 2).toUpper());
            // The entry shows the code in capitals; the file keeps its own name.
            m_languageFiles << file.filePath();
        }
    }
    // No entry is chosen, so Settings leaves out both language values until LoadValues picks one.
    LanguageComboBox->setCurrentIndex(-1);
}

// Returns the codes in list order, without the "--" entry and with any duplicates kept.
QStringList TAlarmConfigForm::LanguageCodes() const
{
    QStringList codes;
    for (int i = 1; i < LanguageComboBox->count(); ++i)
        codes << LanguageComboBox->itemText(i);
    return codes;
}

// Builds the full list of name and value pairs from the boxes, including boxes on hidden pages.
// LoadValues records it as shown and WriteValues writes it. Flags are DWORD values, 1 or 0. An
// unchecked selector box gives an empty string, which LoadValues reads as off.
QList<TAlarmConfigForm::Setting> TAlarmConfigForm::Settings() const
{
    using RegistryHive::Value;
    const auto text = [](const QString &t) { return Value::fromString(t); };
    const auto flag = [](bool on) { return Value::fromDWord(on ? 1 : 0); };
    QList<Setting> settings = {
        {QStringLiteral("OrvelServerAddress"), text(ServerAddressEdit->text())},
        {QStringLiteral("OrvelServerPort"), Value::fromDWord(quint32(PortNumber(PortEdit->text())))},
        {QStringLiteral("OrvelServerSelector"),
         text(ServerSelectorCheckBox->isChecked() ? ConfigKeys::SelectorAddress() : QString())},
        {QStringLiteral("ManualGpsTimeCorection"), text(QString::number(ManualTimeCorrectionCSpinEdit->Value()))},
        {QStringLiteral("AutoGpsTimeCorection"), flag(AutoTimeCorreciontCheckBox->isChecked())},
        {QStringLiteral("CsvSeparator"), text(SeparatorText::Stored(ReportSepEdit->text()))},
        {QStringLiteral("CsvDigitalPoint"), text(DigitalPointEdit->text())},
        {QStringLiteral("PyxoMapEnabled"), flag(AutoPyxoMapRadioButton->isChecked())},
        {QStringLiteral("PyxoMapFile"), text(PyxoMapFileEdit->text())},
        {QStringLiteral("MapPluginEnabled"), flag(MapPluginCheckBox->isChecked())},
        {QStringLiteral("RaiseAlarmSound"), text(RaiseAlarmSoundEdit->text())},
        {QStringLiteral("RemindAlarmSound"), text(RemindAlarmSoundEdit->text())},
        {QStringLiteral("AlarmSoundEnabled"), flag(SoundEnabledCheckBox->isChecked())},
    };
    // No entry chosen (the list was refilled by a download): neither value.
    const int language = LanguageComboBox->currentIndex();
    // Entry 0, "--", stores both language values as empty strings. With index -1 neither is
    // appended, so WriteValues leaves the stored language as it is.
    if (language == 0) {
        settings.append({kLanguageName, text(QString())});
        settings.append({kLanguageFile, text(QString())});
    } else if (language > 0 && language - 1 < m_languageFiles.size()) {
        settings.append({kLanguageName, text(LanguageComboBox->itemText(language))});
        settings.append({kLanguageFile, text(m_languageFiles.at(language - 1))});
    }
    settings.append({QStringLiteral("ServerGeocoder"), flag(ServerGeodecoderCheckBox->isChecked())});
    return settings;
}

bool TAlarmConfigForm::WriteValues()
{
    // A box the user changed is written. One left as it was shown is
    // written only where nothing is stored, at the opening nor now: a first
    // Save stores what the form showed, and a value another program stored
    // while the form was open stays.
    bool ok = true;
    QList<ShownSettings::Setting> language;
    // The &= lets every other setting still be written after one fails, while the result turns
    // false.
    for (const Setting &setting : Settings()) {
        if (setting.name == kLanguageName || setting.name == kLanguageFile)
            language.append({Key(), setting.name, setting.value});
        else
            ok &= m_shown.Write(Key(), setting.name, setting.value);
    }
    // The language is one choice: its two values go together, changed when
    // either is, stored when either is.
    if (!language.isEmpty())
        ok &= m_shown.WriteTogether(language);
    return ok;
}

void TAlarmConfigForm::SaveButtonClick()
{
    // What the boxes hold as the client will take it, before anything is
    // written: a text a spin box has not taken yet goes back to its value.
    ManualTimeCorrectionCSpinEdit->interpretText();
    const int port = PortNumber(PortEdit->text());
    // For example, an empty or "0" text gives 0, and a text too large for an int also gives 0, so
    // both fail here. The dialog stays open on the server page with nothing written.
    if (port < MinPort || port > MaxPort) {
        ConfigurationPageControl->setCurrentWidget(ServerTabSheet);
        Prompt::message(Prompt::Icon::Error,
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*Error"), QStringLiteral("Błąd")),
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*BadPort"),
                                  QStringLiteral("Port serwera musi być liczbą od 1 do 65535.")));
        // With the selector checked the port edit is disabled, so focus goes to it only when
        // enabled.
        if (PortEdit->isEnabled())
            PortEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString separator = SeparatorText::Stored(ReportSepEdit->text());
    const CsvCells::Fault csvFault = CsvCells::Check(separator, DigitalPointEdit->text());
    if (csvFault != CsvCells::Fault::None) {
        ConfigurationPageControl->setCurrentWidget(TabSheet1);
        Prompt::message(Prompt::Icon::Error,
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*Error"), QStringLiteral("Błąd")),
                        CsvFaultText(csvFault, separator, DigitalPointEdit->text()));
        // The decimal-point edit gets focus for a decimal-point fault, or for a code-page fault
        // when the separator holds only Windows-1250 characters, which puts the fault in the
        // decimal point. Every other fault focuses the separator.
        const bool point = csvFault == CsvCells::Fault::DecimalPointInNumbers
                           || (csvFault == CsvCells::Fault::OutsideCodePage
                               && CodePage::Cp1250Unheld(separator).isEmpty());
        (point ? DigitalPointEdit : ReportSepEdit)->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!WriteValues()) {
        // Closing now would lose what the user entered without a word.
        const RegistryHive::WriteError error = WinRegistry::LastWriteError();
        Prompt::message(Prompt::Icon::Error,
                        Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*Error"), QStringLiteral("Błąd")),
                        FileFailure::WithReason(
                            Translate(QStringLiteral("OrvelConfig*AlarmConfigForm*RegistryWriteError"),
                                      QStringLiteral("Nie udało się zapisać ustawień.")),
                            error.path.isEmpty() ? QString()
                                                 : FileFailure::FailureText(error.path, error.link, error.reason)));
        return;
    }
    // The dialog closes only after every setting was written.
    close();
}

void TAlarmConfigForm::CancelButtonClick()
{
    close();
}

void TAlarmConfigForm::ServerSelectorCheckBoxClick()
{
    // The address and port can be edited only while the default selector is off.
    const bool manual = !ServerSelectorCheckBox->isChecked();
    SetEditEnabled(ServerAddressEdit, manual);
    SetEditEnabled(PortEdit, manual);
}

void TAlarmConfigForm::AutoTimeCorreciontCheckBoxClick()
{
    // The manual correction can be edited only while automatic correction is off.
    ManualTimeCorrectionCSpinEdit->setEnabled(!AutoTimeCorreciontCheckBox->isChecked());
}

void TAlarmConfigForm::MapPluginCheckBoxClick()
{
    // The plugin properties button works only while the map plugin is enabled.
    PluginPropertiesButton->setEnabled(MapPluginCheckBox->isChecked());
}

void TAlarmConfigForm::PluginPropertiesButtonClick()
{
    if (ShowPluginList)
        ShowPluginList();
}

QString TAlarmConfigForm::CsvFaultText(CsvCells::Fault fault, const QString &separator, const QString &decimalPoint)
{
    const QString prefix = QStringLiteral("OrvelConfig*AlarmConfigForm*");
    switch (fault) {
    // None falls through to the empty string at the end.
    case CsvCells::Fault::None:
        break;
    case CsvCells::Fault::EmptySeparator:
        return Translate(prefix + QStringLiteral("SeparatorIsEmpty"),
                         QStringLiteral("Separator pól raportu nie może być pusty: pola w wierszach plików nie "
                                        "byłyby rozdzielone."));
    case CsvCells::Fault::OutsideCodePage:
        return Translate(prefix + QStringLiteral("CsvOutsideCodePage"),
                         QStringLiteral("Separator pól raportu i znak dziesiętny mogą zawierać tylko znaki strony "
                                        "kodowej Windows-1250, w której zapisywane są pliki. Poza nią: %1"))
            .arg(TextUtil::NamedCharacters(CodePage::Cp1250Unheld(separator + decimalPoint.left(1))));
    case CsvCells::Fault::SeparatorInTexts:
        return Translate(prefix + QStringLiteral("SeparatorInTexts"),
                         QStringLiteral("Separator pól raportu nie może zawierać liter, cyfr ani końca wiersza ani "
                                        "występować w dacie i godzinie (2026-03-02 09:00:00): rozdzieliłby "
                                        "pola plików."));
    case CsvCells::Fault::DecimalPointInNumbers:
        return Translate(prefix + QStringLiteral("DecimalPointInNumbers"),
                         QStringLiteral("Znak dziesiętny nie może być literą, cyfrą, znakiem \"+\" lub \"-\" ani "
                                        "końcem wiersza: liczby w plikach przestałyby być czytelne."));
    case CsvCells::Fault::SeparatorInNumbers:
        return Translate(prefix + QStringLiteral("SeparatorIsDecimalPoint"),
                         QStringLiteral("Separator pól raportu nie może być taki sam jak znak dziesiętny: każda "
                                        "liczba z częścią ułamkową zostałaby rozdzielona na dwa pola."));
    }
    return QString();
}

// For example, "C:/snd/a.wav" gives "C:/snd". A bare "a.wav" has the folder ".", so the result
// falls back to installDir + "/sound". With both empty the result is empty, and ChooseSoundFile
// keeps its last folder.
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

// Does nothing when ChooseSoundFile is unset. A cancelled dialog leaves the edit's text as it was.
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
    // The two paths and their buttons follow the sound check box together.
    const bool on = SoundEnabledCheckBox->isChecked();
    RaiseAlarmSoundEdit->setEnabled(on);
    RemindAlarmSoundEdit->setEnabled(on);
    RaiseAlarmSoundButton->setEnabled(on);
    RemindAlarmSoundButton->setEnabled(on);
}

void TAlarmConfigForm::DownloadTranslationsButtonClick()
{
    const TranslationDownload::Settings settings = TranslationDownload::Settings::FromRegistry();
    // The download waits in the progress window, whose Stop ends it; this
    // form takes no input meanwhile.
    const TranslationDownload::Outcome outcome = TranslationDownload::Run(
        settings, TranslationDownload::HttpFetch(settings.user, settings.password), m_progress.get());
    // If the list could not be fetched, the language list is left as it is.
    if (!outcome.listFetched)
        return;
    if (outcome.terminate)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // The refill leaves no entry chosen, so a later Save keeps the stored language unless the user
    // picks one.
    FillLanguageList();
}

void TAlarmConfigForm::OrvelSshChange()
{
    // Suppresses writes caused by the control changes LoadValues makes.
    if (m_loading)
        return;
    // These values are written at once, not on Save, so Cancel does not undo them.
    WinRegistry::WriteString(Key(), QStringLiteral("OrvelSshClient"), SshClientComboBox->currentText());
    WinRegistry::WriteString(Key(), QStringLiteral("OrvelSshUser"), SshClientUserEdit->text());
    // Kept like the login password: in the secret store, never as plain text.
    PasswordStore(Key(), QStringLiteral("OrvelSshPassword")).Write(SshClientPasswordEdit->text());
}

// Used as the map file edit's initial text before LoadValues runs.
QString TAlarmConfigForm::SamplePyxoMapFile()
{
    return QStringLiteral("maps/sample.pmf");
}

// Parses leading spaces, one optional sign, then ASCII digits, and stops at the first other
// character. For example, " 80x" gives 80, "-5" gives -5 and "" gives 0. Any value above the int
// range gives 0, which SaveButtonClick rejects as below MinPort.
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
    // The unicode() < 128 test keeps out digits of other scripts, which isDigit accepts.
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // The check runs after each digit, so value never exceeds the int range before the next
        // multiplication and qint64 cannot overflow.
        if (value > std::numeric_limits<int>::max())
            return 0;
        ++i;
    }
    return int(negative ? -value : value);
}
