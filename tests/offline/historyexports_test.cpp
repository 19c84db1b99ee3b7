// The history window's export and report commands end to end: the save
// dialog's name (scripted), the filter dialog's ticks, the file written, and
// the boxes the user sees.
#include "HistoryFixture.h"

#include "offline/CSOfflineDlg.h"
#include "offline/FilterDlg.h"
#include "offline/ItineraryChartHooks.h"
#include "offline/ItineraryCharts.h"
#include "offline/ItineraryData.h"
#include "offline/RecordGridControl.h"

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "platform/PrivateTempFolder.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using HistoryFixture::records;
using HistoryFixture::load;
using HistoryFixture::variantWhere;
using HistoryFixture::readFile;
using HistoryFixture::matchesGolden;

namespace {

class HistoryExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AlarmDatabaseSettings s;
        s.gpsTimeCorrection = 1.0;
        AlarmDatabase::SetSettings(s);
        window = new TCSOfflineForm(nullptr, nullptr);
        module = window->Module();
        module->Variant = variantWhere([](const DeviceVariant &v) {
            return PrvOrvelProperties::HasRecorder(v) && !PrvOrvelProperties::HasDriverId(v);
        });
        load(module->AlarmDb, module->Tracks);
        module->PeriodFrom = HistoryFixture::kDay;
        module->PeriodTo = HistoryFixture::kDay + 1;
        module->LoadData(QStringLiteral("Flota\\Dostawcze:WX 123;A"));
        TCSOfflineForm::SetSaveDialogRunner([this](QFileDialog &dialog) {
            dialogs << dialog.objectName() + QLatin1Char(' ') + dialog.defaultSuffix();
            return chosen;
        });
        TCSOfflineForm::SetFileOpener([this](const QString &file) {
            opened << file;
            return viewerPresent;
        });
        TCSOfflineForm::SetReportViewer([this](const QString &caption, const QString &file) {
            shown << caption;
            report = readFile(file);
            QFile::remove(file);
        });
    }

    void TearDown() override
    {
        delete window;
        AlarmDatabase::SetSettings(AlarmDatabaseSettings());
        // No modal dialog, viewer or browser ever opens in a test.
        TCSOfflineForm::SetSaveDialogRunner([](QFileDialog &) { return QString(); });
        TCSOfflineForm::SetFileOpener([](const QString &) { return true; });
        TCSOfflineForm::SetReportViewer([](const QString &, const QString &) {});
    }

    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
    QTemporaryDir dir;
    TCSOfflineForm *window = nullptr;
    TItineraryModule *module = nullptr;
    QString chosen;
    bool viewerPresent = true;
    QStringList dialogs, opened, shown;
    QByteArray report;
};

} // namespace

TEST_F(HistoryExports, EachCommandWritesItsFile)
{
    struct Case {
        void (TCSOfflineForm::*command)();
        const char *dialog;
        const char *file;
        const char *golden;
    } cases[] = {
        {&TCSOfflineForm::ExelExportMenuClick, "CsvSaveDialog csv", "r.csv", "records_tab_comma.csv"},
        {&TCSOfflineForm::ExportMenuClick, "AscSaveDialog asc", "r.asc", "route.asc"},
        {&TCSOfflineForm::TraceExportMenuClick, "CsvSaveDialog txt", "t.txt", "trips_tab_comma.csv"},
    };
    for (const Case &c : cases) {
        chosen = dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        dialogs.clear();
        (window->*c.command)();
        EXPECT_EQ(dialogs, QStringList{QString::fromLatin1(c.dialog)});
        EXPECT_TRUE(matchesGolden(QString::fromLatin1(c.golden), readFile(chosen))) << c.file;
    }
    EXPECT_TRUE(prompt.requests().isEmpty());

    chosen = dir.path() + QStringLiteral("/g.kml");
    window->GoogleEarth1Click();
    EXPECT_EQ(opened, QStringList{chosen});
    EXPECT_TRUE(readFile(chosen).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml"));
    EXPECT_TRUE(prompt.requests().isEmpty());

    // No viewer takes the file: the user is told, and the file stays.
    viewerPresent = false;
    window->GoogleEarth1Click();
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_TRUE(prompt.last().text.contains(QDir::toNativeSeparators(chosen)));
    EXPECT_TRUE(QFile::exists(chosen));
}

TEST_F(HistoryExports, TheFilterDialogDecidesTheRecords)
{
    module->FilterDialog->EventsCheckBox->setChecked(true);
    module->FilterDialog->Events->setCurrentIndex(1);   // event records
    chosen = dir.path() + QStringLiteral("/e.csv");
    window->ExelExportMenuClick();
    EXPECT_EQ(readFile(chosen).count('\n'), 2) << "the header and the one event record";
}

TEST_F(HistoryExports, CancelAndFailures)
{
    chosen.clear();   // cancelled
    window->ExelExportMenuClick();
    window->SaveVelkorMenuClick();
    EXPECT_TRUE(prompt.requests().isEmpty());

    chosen = dir.path() + QStringLiteral("/no/such/folder/r.csv");
    window->ExelExportMenuClick();
    ASSERT_EQ(prompt.requests().size(), 1);
    // The message, then the file's name and the system's reason.
    EXPECT_TRUE(prompt.requests()[0].text.startsWith(QStringLiteral("Nie można utworzyć pliku !\n") + chosen))
        << prompt.requests()[0].text.toStdString();
    EXPECT_EQ(prompt.requests()[0].caption, QString());

    // The recorder image in a folder below a plain file: the save fails and
    // says so.
    QFile plain(dir.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    chosen = plain.fileName() + QStringLiteral("/x.rec");
    window->SaveVelkorMenuClick();
    ASSERT_EQ(prompt.requests().size(), 2);
    EXPECT_TRUE(prompt.requests()[1].text.startsWith(QStringLiteral("Błąd w trakcie zapisywania danych do pliku!\n")))
        << prompt.requests()[1].text.toStdString();
}

// Each export command of a history larger than a page against a full disk,
// a read-only folder, a private file and a link at its name: the file is
// replaced whole, or a failure is told and the file stays as it was (and
// the globe viewer never gets an old file).
TEST_F(HistoryExports, EveryCommandReplacesItsFileWholeOrTellsAndKeepsIt)
{
    HistoryFixture::loadMany(module->AlarmDb, module->Tracks);
    module->LoadData(QStringLiteral("WX 123"));
    const QStringList failures = {QStringLiteral("Nie można utworzyć pliku !\n"),
                                  QStringLiteral("Błąd w trakcie zapisywania danych do pliku!\n")};
    struct Case {
        void (TCSOfflineForm::*command)();
        const char *file;
    } cases[] = {
        {&TCSOfflineForm::ExelExportMenuClick, "r.csv"}, {&TCSOfflineForm::ExportMenuClick, "r.asc"},
        {&TCSOfflineForm::TraceExportMenuClick, "t.txt"}, {&TCSOfflineForm::GoogleEarth1Click, "g.kml"},
        {&TCSOfflineForm::SaveVelkorMenuClick, "v.rec"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        FileWriteSweep::Sweep(QString::fromLatin1(c.file), [&](const QString &path) {
            chosen = path;
            prompt.clear();
            opened.clear();
            (window->*c.command)();
            bool failed = false;
            for (const Prompt::Request &r : prompt.requests())
                for (const QString &f : failures)
                    failed = failed || r.text.startsWith(f);
            if (c.command == &TCSOfflineForm::GoogleEarth1Click)
                EXPECT_EQ(opened, failed ? QStringList() : QStringList{path}) << "the viewer and the save disagree";
            return !failed;
        });
    }
}

// A name the code page cannot hold, with the separator in it: the records
// CSV is written and the user told once what its texts became; the
// recorder's count comes with the same word on its name field.
TEST_F(HistoryExports, TextsTheFileCannotHoldAreToldOnce)
{
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("CsvSeparator"), QStringLiteral(";"));
    module->LoadData(QStringLiteral("Москва склад;1"));
    chosen = dir.path() + QStringLiteral("/r.csv");
    window->ExelExportMenuClick();
    EXPECT_TRUE(readFile(chosen).contains("\r\n?????? ????? 1;2026-03-02 09:00:00;"));
    ASSERT_EQ(prompt.requests().size(), 1);
    const QString text = prompt.last().text;
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_TRUE(text.contains(QStringLiteral("М о с к в а л д"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("„Москва склад;1” → „?????? ????? 1”"))) << text.toStdString();

    prompt.clear();
    chosen = dir.path() + QStringLiteral("/v.rec");
    window->SaveVelkorMenuClick();
    ASSERT_EQ(prompt.requests().size(), 1);
    EXPECT_TRUE(prompt.last().text.startsWith(QStringLiteral("Zapisano 5 poprawnych rekordow.\n\n")));
    EXPECT_TRUE(prompt.last().text.contains(QStringLiteral("„Москва склад;1” → „?????? ?????;1”")))
        << prompt.last().text.toStdString();
}

TEST_F(HistoryExports, RecorderImageAndSummaryReport)
{
    chosen = dir.path() + QStringLiteral("/v.rec");
    window->SaveVelkorMenuClick();
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("RecorderSaveDialog rec")});
    ASSERT_EQ(prompt.requests().size(), 1);
    // The name field holds 20 characters: the rest of the name is told.
    EXPECT_TRUE(prompt.requests()[0].text.startsWith(QStringLiteral("Zapisano 5 poprawnych rekordow.\n\n")));
    EXPECT_TRUE(prompt.requests()[0].text.contains(
        QStringLiteral("„Flota\\Dostawcze:WX 123;A” → „Flota\\Dostawcze:WX 1”")))
        << prompt.requests()[0].text.toStdString();
    EXPECT_EQ(readFile(chosen).size(), 372 + 5 * 18);

    window->GeneralInfoMenuClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Raport zbiorczy")});
    EXPECT_TRUE(report.startsWith("<?xml version=\"1.0\" encoding =\"utf-8\"?>\r\n<?xml-stylesheet"));
    EXPECT_TRUE(report.contains("<STAT><CAR>Flota\\Dostawcze:WX 123;A</CAR>")) << report.toStdString();
    EXPECT_TRUE(report.contains("<FILLINGS>\r\n<ROW><TIME>2026-03-02 09:30:00</TIME>")) << report.toStdString();
}

// The summary report cannot be made: no room for its file (files of at
// most 64 bytes, as on a full disk), or no file handle left for it. The
// message names the file, or the folder it was to be made in, and gives the
// system's reason; no report is shown.
TEST_F(HistoryExports, ASummaryReportThatCannotBeMadeIsToldWithItsReason)
{
    ASSERT_FALSE(PrivateTempFolder::Path().isEmpty());
    const QString folder = PrivateTempFolder::Path();
    struct Case
    {
        const char *what;
        int resource;
        rlim_t limit;
        QString named; // what the message's second line starts with
        int error;
    };
    // The lowest free handle: the limit leaves none free above it.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    const Case cases[] = {
        {"no room for the file", RLIMIT_FSIZE, 64, folder + QStringLiteral("/stat"), EFBIG},
        {"no file handle", RLIMIT_NOFILE, rlim_t(lowest), folder + QStringLiteral(": "), EMFILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompt.clear();
        shown.clear();
        const sighandler_t previous = ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(c.resource, &saved), 0);
        rlimit tight = saved;
        tight.rlim_cur = c.limit;
        ASSERT_EQ(::setrlimit(c.resource, &tight), 0);
        window->GeneralInfoMenuClick();
        ::setrlimit(c.resource, &saved);
        ::signal(SIGXFSZ, previous);
        EXPECT_EQ(shown, QStringList());
        ASSERT_EQ(prompt.count(), 1);
        const QString text = prompt.last().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można utworzyć pliku !\n") + c.named)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + qt_error_string(c.error))) << text.toStdString();
    }
}

// ------------------------------------------------------------- day grid

namespace {

// The working-time page as SelectDay sees it: one point per day, a time axis.
class DayChart : public ItineraryChartHooks
{
public:
    void CreateCharts() override {}
    void BuildCharts(const std::function<void(int)> &) override {}
    void PlaceCursorLines(double) override {}
    void ResetChartAxes() override {}
    void FollowRecord(double, int) override {}
    void UpdateChartValue() override {}
    void AfterLoad() override {}
    bool SpeedSeriesRange(double &, double &) override { return false; }
    void RunChartCommand(int, ChartCommand) override {}

    int DayPointCount() override { return int(days.size()); }
    double DayPointX(int point) override { return days[size_t(point)]; }
    void HighlightDayPoint(int point) override { red = point; }
    bool WorkingTimeAxisRange(double &minimum, double &maximum) override
    {
        minimum = axisMin;
        maximum = axisMax;
        return true;
    }
    void SetWorkingTimeAxisRange(double minimum, double maximum) override
    {
        axisMin = minimum;
        axisMax = maximum;
    }

    std::vector<double> days;
    int red = -1;
    double axisMin = 0;
    double axisMax = 0;
};

} // namespace

TEST_F(HistoryExports, DayGridClickBringsTheDayIntoView)
{
    auto chart = std::make_unique<DayChart>();
    DayChart *c = chart.get();
    module->Charts = std::move(chart);
    c->days = {HistoryFixture::kDay - 2, HistoryFixture::kDay - 1, HistoryFixture::kDay};
    c->axisMin = HistoryFixture::kDay - 0.5;
    c->axisMax = HistoryFixture::kDay + 1.5;
    QTableWidget *days = window->DayStringGrid;
    days->setRowCount(3);
    RecordGridControl *grid = window->RecordGridCtl();
    ASSERT_TRUE(grid);
    grid->SetCurrentRow(grid->RowCount() - 1);

    // The day of the records, inside the axis: nothing moves.
    days->setCurrentCell(2, 0);
    EXPECT_EQ(c->red, 2);
    EXPECT_EQ(c->axisMin, HistoryFixture::kDay - 0.5);
    EXPECT_EQ(grid->CurrentRow(), grid->RowCount() - 1);

    // Two days before: the axis centres that day at the same width, and the
    // record grid goes to its first record, which is not in that day either.
    days->setCurrentCell(0, 0);
    EXPECT_EQ(c->red, 0);
    EXPECT_DOUBLE_EQ(c->axisMin, HistoryFixture::kDay - 3);
    EXPECT_DOUBLE_EQ(c->axisMax, HistoryFixture::kDay - 1);
    EXPECT_EQ(grid->CurrentRow(), 1);

    // The record grid moved the day grid itself: no move back.
    grid->SetCurrentRow(3);
    module->RecordGridGuard = true;
    days->setCurrentCell(1, 0);
    EXPECT_EQ(grid->CurrentRow(), 3);
    EXPECT_FALSE(module->RecordGridGuard);
    module->Charts.reset();
}

TEST_F(HistoryExports, DayGridWithTheChartPages)
{
    // Three days of records; the window's own chart pages.
    module->AlarmDb.LoadBinary(RecordBlock::blockOf(
        {{.id = 1, .local = HistoryFixture::kDay - 2 + 0.4, .speed = 30, .inputs = 0x60, .lon = 21000000, .lat = 52000000},
         {.id = 2, .local = HistoryFixture::kDay - 1 + 0.4, .speed = 30, .inputs = 0x60, .lon = 21000000, .lat = 52000000},
         {.id = 3, .local = HistoryFixture::kDay + 0.4, .speed = 30, .inputs = 0x60, .lon = 21000000, .lat = 52000000}},
        1.0));
    module->CreateAlarmListActionExecute(nullptr);
    auto *charts = dynamic_cast<ItineraryCharts *>(module->Charts.get());
    ASSERT_TRUE(charts);
    ASSERT_EQ(charts->DayPointCount(), 3);
    EXPECT_EQ(window->DayStringGrid->rowCount(), 3);

    window->DayStringGrid->setCurrentCell(2, 0);
    window->DayStringGrid->setCurrentCell(0, 0);
    const QVector<int> &colours = charts->Set().GetData().workingTime.colour;
    EXPECT_EQ(colours[0], HistoryCharts::ColourRed);
    EXPECT_EQ(colours[1], HistoryCharts::ColourBlue);
    EXPECT_EQ(colours[2], HistoryCharts::ColourBlue);
    double lo = 0, hi = 0;
    ASSERT_TRUE(charts->WorkingTimeAxisRange(lo, hi));
    EXPECT_LE(lo, charts->DayPointX(0));
    EXPECT_GE(hi, charts->DayPointX(0));
}
