// The history window's two reports on a default installation: no InstallDir
// and no LanguageName in the registry, the client started in its own folder
// (the build's client folder, which holds Reports/pl and Reports/en as an
// installation does), and no TMP. "Informacja zbiorcza" and "Raport tras"
// are rendered through the installed stylesheets by the browser window's
// renderer, and their pages carry the figures of the report bodies. The
// window's temporary files go to the system's temporary folder.
#include "HistoryFixture.h"

#include "common/ui/DocumentRenderer.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "offline/RecordTrackDatabase.h"
#include "platform/PrivateTempFolder.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using HistoryFixture::records;
using HistoryFixture::load;
using HistoryFixture::variantWhere;
using HistoryFixture::readFile;

namespace {

class HistoryReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(TestEnv::binaryDir() + QStringLiteral("/client/Reports/pl/report03.xsl")).isFile());
        m_cwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(TestEnv::binaryDir() + QStringLiteral("/client")));
        m_tmp = qgetenv("TMP");
        m_tmpDir = qgetenv("TMPDIR");
        qunsetenv("TMP");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));

        AlarmDatabaseSettings s;
        s.gpsTimeCorrection = 1.0;
        AlarmDatabase::SetSettings(s);
        window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        TItineraryModule *module = window->Module();
        module->Variant = variantWhere([](const DeviceVariant &v) { return PrvOrvelProperties::HasRecorder(v); });
        load(module->AlarmDb, module->Tracks);
        module->PeriodFrom = HistoryFixture::kDay;
        module->PeriodTo = HistoryFixture::kDay + 1;
        module->LoadData(QStringLiteral("WX 123"));
        TCSOfflineForm::SetReportViewer([this](const QString &caption, const QString &file) {
            captions << caption;
            files << file;
        });
    }

    void TearDown() override
    {
        window.reset();
        TCSOfflineForm::SetReportViewer([](const QString &, const QString &) {});
        AlarmDatabase::SetSettings(AlarmDatabaseSettings());
        QDir::setCurrent(m_cwd);
        if (m_tmp.isNull())
            qunsetenv("TMP");
        else
            qputenv("TMP", m_tmp);
        if (m_tmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpDir);
    }

    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    QTemporaryDir temp;
    std::unique_ptr<TCSOfflineForm> window;
    QStringList captions, files;

private:
    QString m_cwd;
    QByteArray m_tmp, m_tmpDir;
};

} // namespace

TEST_F(HistoryReports, BothReportsOpenOnADefaultInstallation)
{
    const struct
    {
        void (TCSOfflineForm::*command)();
        std::vector<const char *> figures;
    } cases[] = {
        // The summary: the object, its period and the filling at Marki.
        {&TCSOfflineForm::GeneralInfoMenuClick, {"WX 123", "Początek okresu:", "Marki &lt;&amp;&gt; Stacja", "20.0"}},
        // The trips: the drivers, places, distances, the filling and drain,
        // the totals, under the report's own headings.
        {&TCSOfflineForm::TraceReportMenuClick,
         {"Raport tras", "Do miejsce:", "Łukasz Żółw", "Warszawa, Złota 44", "Marki &lt;&amp;&gt; Stacja",
          "15.956 km", "20.0", "1.5", "Łącznie", "Łącznie czas postoju"}},
    };
    for (const auto &c : cases) {
        files.clear();
        (window.get()->*c.command)();
        ASSERT_EQ(files.size(), 1);
        const QString file = files.front();
        SCOPED_TRACE(file.toStdString());
        // In the program's private temporary folder, never in the program's
        // own, and readable by the user alone.
        EXPECT_EQ(QFileInfo(file).absolutePath(), PrivateTempFolder::Path());
        EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QByteArray bytes = readFile(file);
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "line ends";
        const RenderedDocument page = DocumentRenderer::Render(file);
        ASSERT_TRUE(page.ok) << page.error.toStdString();
        EXPECT_TRUE(page.isHtml);
        for (const char *figure : c.figures)
            EXPECT_TRUE(page.html.contains(QString::fromUtf8(figure))) << figure << "\n" << page.html.toStdString();
    }
    EXPECT_EQ(captions, QStringList(2, QStringLiteral("Raport zbiorczy")));
    EXPECT_TRUE(prompt.requests().isEmpty());

    // The trip rows' arrow: named without a folder in the page, and found
    // beside the report, copied from the language folder "pl" that the
    // default language name "PL" names in capitals.
    const QString trips = files.front();
    const RenderedDocument page = DocumentRenderer::Render(trips);
    EXPECT_TRUE(page.html.contains(QStringLiteral("src=\"arrow.gif\"")));
    EXPECT_TRUE(QFileInfo(QFileInfo(trips).dir().filePath(QStringLiteral("arrow.gif"))).isFile());
}
