// Branding file: good and broken config.bin files in a sandboxed install
// directory, and the shipped default file.
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "common/ui/CustomData.h"
#include "platform/Prompt.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes a 16x16 image filled with one colour as an in-memory ICO and returns its bytes as hex
// text, which is the form config.bin uses for icons. Because the image has a single colour, a test
// can decode the icon and check any pixel, such as the middle one at (8, 8). EXPECT_TRUE only
// records a failed write, so the caller still gets the hex of whatever the buffer holds.
QString icoHex(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return TextUtil::BinToHex(bytes);
}

// Five about-box labels with only names and positions and no captions. The good-file test expects
// the loader to fill in their texts in this order, index 0 to 4. Renaming VersionConstLabel makes
// the file fail to load, as the table's case for a missing version label expects.
const QString kLabels = QStringLiteral(
    "<LABEL><NAME>Authors1Label</NAME><LEFT>10</LEFT><WIDTH>200</WIDTH></LABEL>"
    "<LABEL><NAME>DateConstLabel</NAME><TOP>20</TOP><WIDTH>60</WIDTH></LABEL>"
    "<LABEL><NAME>DateLabel</NAME><LEFT>70</LEFT><TOP>20</TOP><WIDTH>100</WIDTH></LABEL>"
    "<LABEL><NAME>VersionConstLabel</NAME><TOP>40</TOP><WIDTH>60</WIDTH></LABEL>"
    "<LABEL><NAME>VersionLabel</NAME><LEFT>70</LEFT><TOP>40</TOP><WIDTH>100</WIDTH></LABEL>");

// The well-formed file every other case starts from: %1 is a blue client icon, %2 a red config
// icon and %3 the labels above. The unknown Junk element under ITEMS must be tolerated, since this
// file is expected to load. The broken cases are regex edits of this exact text, so changing its
// spelling can leave a pattern matching nothing, and that case would then test a good file.
QString goodConfig()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CUSTOM_CONFIG>"
                          "<ORVELCLIENT_ICON>%1</ORVELCLIENT_ICON><ORVELCONFIG_ICON>%2</ORVELCONFIG_ICON>"
                          "<SPLASH_WINDOW><FORM><BUTTONS>0</BUTTONS><BORDERSTYLE>bsNone</BORDERSTYLE>"
                          "<LABEL><NAME>Hello</NAME><CAPTION>Start</CAPTION></LABEL></FORM><ITEMS/></SPLASH_WINDOW>"
                          "<ABOUT_DIALOG_BOX><FORM><BUTTONS>1</BUTTONS>%3</FORM><ITEMS><Junk>j</Junk></ITEMS>"
                          "</ABOUT_DIALOG_BOX>"
                          "<ORVELCLIENT_NAME>Klient</ORVELCLIENT_NAME><ORVELCONFIG_NAME>Konfigurator</ORVELCONFIG_NAME>"
                          "</CUSTOM_CONFIG>")
        .arg(icoHex(Qt::blue), icoHex(Qt::red), kLabels);
}

// Gives each test its own install directory. The registry sandbox member is built before the
// constructor body runs, so the InstallDir value written there stays inside the sandbox, and
// CustomData then reads config.bin from the temporary directory. Members are destroyed in reverse
// order, so the directory is removed before the sandbox is undone.
class Install
{
public:
    Install()
    {
        WinRegistry::WriteString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"), QStringLiteral("InstallDir"),
                                 m_dir.path());
    }
    // Opening with WriteOnly truncates, so a second call replaces the file; the lifecycle test
    // relies on this. ASSERT_TRUE can only return from this void function, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop the whole test.
    void write(const QByteArray &bytes)
    {
        QFile f(m_dir.filePath("config.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path() const { return m_dir.path(); }

private:
    TestEnv::RegistrySandbox m_registry;
    QTemporaryDir m_dir;
};

// Reads the "text" property of the control at the given position in the window's control list,
// whatever widget type that control is.
QString labelText(const TSmartWindow *w, int index)
{
    return w->Controls().at(index).widget->property("text").toString();
}

} // namespace

TEST(CustomData, BuildsEverythingFromAGoodFile)
{
    Install install;
    ASSERT_NO_FATAL_FAILURE(install.write(goodConfig().toUtf8()));
    CustomData data;
    EXPECT_EQ(data.GetClientName(), "Klient");
    EXPECT_EQ(data.GetConfigName(), "Konfigurator");
    ASSERT_FALSE(data.GetClientIcon().isNull());
    // Each icon is checked by decoding it back to pixels: blue for the client icon and red for the
    // config icon, matching goodConfig's %1 and %2.
    EXPECT_EQ(data.GetClientIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(data.GetConfigIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));

    EXPECT_EQ(data.GetSplashWindow()->Names(), QStringList{"Hello"});
    // BORDERSTYLE bsNone in the file gives a splash window without a dialog frame.
    EXPECT_FALSE(data.GetSplashWindow()->HasDialogFrame());

    const TSmartWindow *about = data.GetAboutBox();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("O programie"));
    // The file gives these labels only names and positions, so their texts come from the loader.
    EXPECT_EQ(labelText(about, 0), QStringLiteral("Autorzy: Zespół programistów Dalvostrem"));
    EXPECT_EQ(labelText(about, 1), QStringLiteral("Data:"));
    EXPECT_EQ(labelText(about, 2), QStringLiteral("2008-11-25"));
    EXPECT_EQ(labelText(about, 3), QStringLiteral("Wersja:"));
    EXPECT_EQ(labelText(about, 4), QStringLiteral("5.09.061"));
    // BUTTONS 1 in the about box's form yields an OK button and no Cancel button.
    EXPECT_NE(about->OkButton(), nullptr);
    EXPECT_EQ(about->CancelButton(), nullptr);
}

// One table row. PrintTo shows the legend in failure messages in place of the raw struct, and ok
// tells whether the edited file must load.
struct ConfigCase
{
    const char *legend;
    // The from text is a regular expression, so a pattern like ".*" between two tags removes a
    // whole element.
    const char *from; // replaced in the good file; empty: whole file replaced by to
    const char *to;
    bool ok;
};
void PrintTo(const ConfigCase &c, std::ostream *os) { *os << c.legend; }

class CustomDataFiles : public ::testing::TestWithParam<ConfigCase>
{};

// Both outcomes are checked. A file that should fail but loads trips "loaded", and every rejection
// must be an Exception carrying the one fixed message; any other exception type escapes the try
// and fails the test.
TEST_P(CustomDataFiles, LoadOrConfigurationError)
{
    const ConfigCase &c = GetParam();
    QString text = goodConfig();
    // An empty from selects whole-file replacement. Otherwise every match is replaced; for
    // "malformed XML", for example, the closing root tag is deleted.
    if (*c.from)
        text.replace(QRegularExpression(QString::fromUtf8(c.from)), QString::fromUtf8(c.to));
    else
        text = QString::fromUtf8(c.to);
    Install install;
    ASSERT_NO_FATAL_FAILURE(install.write(text.toUtf8()));
    try {
        CustomData data;
        EXPECT_TRUE(c.ok) << "loaded";
    } catch (const Exception &e) {
        EXPECT_FALSE(c.ok) << e.what();
        EXPECT_EQ(e.Message(), QStringLiteral("Exception: Configuration error, the application will be closed."));
    }
}

// Tests are named by row index because the legends contain spaces, which gtest does not accept in
// parameter names. The last three rows must load: labels nested in group boxes are still found,
// and a missing config name or splash window is tolerated. In "icon cut short by its last byte",
// the pattern deletes the two hex digits before the closing tag, which is one byte.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomDataFiles,
    ::testing::Values(
        ConfigCase{"empty file", "", "", false},
        ConfigCase{"not XML", "", "ORVELCLIENT_NAME=x", false},
        ConfigCase{"malformed XML", "</CUSTOM_CONFIG>", "", false},
        ConfigCase{"another root", "CUSTOM_CONFIG>", "BRANDING>", false},
        ConfigCase{"icon of odd length", "</ORVELCLIENT_ICON>", "0</ORVELCLIENT_ICON>", false},
        ConfigCase{"icon with a bad digit", "<ORVELCONFIG_ICON>..", "<ORVELCONFIG_ICON>G0", false},
        ConfigCase{"icon bytes that are no icon", "<ORVELCLIENT_ICON>[0-9A-F]*<", "<ORVELCLIENT_ICON>0011223344556677<", false},
        ConfigCase{"icon missing", "<ORVELCONFIG_ICON>[0-9A-F]*</ORVELCONFIG_ICON>", "", false},
        ConfigCase{"icon whose directory lists one image more than it holds", "<ORVELCLIENT_ICON>000001000100",
                   "<ORVELCLIENT_ICON>000001000200", false},
        ConfigCase{"icon cut short by its last byte", "[0-9A-F]{2}</ORVELCONFIG_ICON>", "</ORVELCONFIG_ICON>", false},
        ConfigCase{"version label description missing", "<LABEL><NAME>VersionConstLabel</NAME>", "<LABEL><NAME>Other</NAME>", false},
        ConfigCase{"bad number of the splash window", "<BUTTONS>0</BUTTONS>", "<BUTTONS>none</BUTTONS>", false},
        ConfigCase{"about box missing", "<ABOUT_DIALOG_BOX>.*</ABOUT_DIALOG_BOX>", "", false},
        ConfigCase{"labels in nested group boxes", "<LABEL><NAME>Authors1Label</NAME>",
                   "<GROUPBOX><GROUPBOX><LABEL><NAME>Authors1Label</NAME><LEFT>1</LEFT></LABEL></GROUPBOX></GROUPBOX>"
                   "<LABEL><NAME>Spare</NAME>", true},
        ConfigCase{"config name missing", "<ORVELCONFIG_NAME>Konfigurator</ORVELCONFIG_NAME>", "", true},
        ConfigCase{"splash window missing", "<SPLASH_WINDOW>.*</SPLASH_WINDOW>", "", true}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(CustomData, LowerCaseIconDigitsAndEightBitNames)
{
    Install install;
    QString text = goodConfig();
    const QRegularExpression icon("<ORVELCLIENT_ICON>([0-9A-F]*)<");
    const QString hex = icon.match(text).captured(1);
    // Replaces every occurrence of the client icon's digits, so the loader must accept lower-case
    // hex.
    text.replace(hex, hex.toLower());
    text.replace("encoding=\"UTF-8\"", "encoding=\"windows-1250\"");
    // toLatin1 loses nothing here because goodConfig holds only ASCII; the file's bytes must then
    // be read through the declared code page.
    QByteArray bytes = text.toLatin1();
    bytes.replace("Klient", "Klient \xB9\xE6"); // ą ć in code page 1250
    ASSERT_NO_FATAL_FAILURE(install.write(bytes));
    CustomData data;
    EXPECT_FALSE(data.GetClientIcon().isNull());
    EXPECT_EQ(data.GetClientName(), QStringLiteral("Klient ąć"));
}

// With a sandbox that holds no InstallDir value, FilePath falls back to config.bin in the working
// directory.
TEST(CustomData, WithoutInstallDirReadsTheWorkingDirectory)
{
    TestEnv::RegistrySandbox registry;
    QTemporaryDir dir;
    QFile f(dir.filePath("config.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(goodConfig().toUtf8());
    // Closing flushes the bytes before CustomData reads the file.
    f.close();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // canonicalFilePath resolves links on both sides, so the same file compares equal even if the
    // temporary path runs through a link.
    EXPECT_EQ(QFileInfo(CustomData::FilePath()).canonicalFilePath(), QFileInfo(f).canonicalFilePath());
    EXPECT_NO_THROW(CustomData());
    // The working directory is process-wide, so it is restored for later tests; failed EXPECTs do
    // not return early, so this line is reached.
    QDir::setCurrent(previous);
}

// The global pointer stays null after a failed creation and is null again after DeleteCustomData.
// The same Install is reused, and its file is overwritten with a good one in between.
TEST(CustomData, GlobalObjectLifecycle)
{
    Install install;
    ASSERT_NO_FATAL_FAILURE(install.write("broken"));
    EXPECT_THROW(CreateCustomData(), Exception);
    EXPECT_EQ(GetCustomData(), nullptr);

    ASSERT_NO_FATAL_FAILURE(install.write(goodConfig().toUtf8()));
    CustomData *created = CreateCustomData();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetCustomData(), created);
    DeleteCustomData();
    EXPECT_EQ(GetCustomData(), nullptr);
}

// Reads the real default file under the source tree's dist directory.
TEST(CustomData, ShippedDefaultFile)
{
    TestEnv::RegistrySandbox registry;
    WinRegistry::WriteString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"), QStringLiteral("InstallDir"),
                             TestEnv::sourceDir() + QStringLiteral("/dist"));
    std::vector<Prompt::Request> boxes;
    // Records every message box instead of showing it and returns its default answer, so an error
    // box neither blocks the test nor goes unnoticed. The earlier handler is put back right after
    // construction.
    const Prompt::Handler previous = Prompt::setHandler([&](const Prompt::Request &r) {
        boxes.push_back(r);
        return r.defaultAnswer;
    });
    CustomData data;
    Prompt::setHandler(previous);
    EXPECT_TRUE(boxes.empty()) << "the shipped windows build without errors";
    EXPECT_EQ(data.GetClientName(), "OrvelClient");
    EXPECT_EQ(data.GetConfigName(), "OrvelConfig");
    EXPECT_FALSE(data.GetClientIcon().isNull());
    EXPECT_FALSE(data.GetConfigIcon().isNull());
    // Collects every QLabel's text, so the checks below do not depend on label order.
    const QStringList shown = [&] {
        QStringList t;
        for (QLabel *l : data.GetAboutBox()->findChildren<QLabel *>())
            t << l->text();
        return t;
    }();
    EXPECT_TRUE(shown.contains("OrvelClient"));
    EXPECT_TRUE(shown.contains("5.09.061"));
    EXPECT_TRUE(shown.contains("2008-11-25"));
    EXPECT_FALSE(data.GetSplashWindow()->Controls().isEmpty());
}
