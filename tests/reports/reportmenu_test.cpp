// Every item of the main window's "Raporty" menu against the fake monitoring
// server: the parameter dialog is filled as a user does it, the exact
// GET_REPORT goes out, the answer is shown in the browser window through
// its installed stylesheet (the report file lies in TmpDir while it is
// shown and is gone afterwards), and the CSV copy matches its golden file.
//
// Golden files (tests/reports/golden/*.csv) are the copies of the fake
// server's answers for the period below; ORVEL_UPDATE_GOLDEN=1 rewrites
// them. ORVEL_REPORT_SHOTS=<folder> saves a picture of each browser window.
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "common/WinRegistry.h"
#include "common/ui/WwwForm.h"
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "tests/client/SignedInWindow.h"
#include "tests/support/DialogShowings.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/TightFolders.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <iterator>
#include <memory>

namespace {

// The period as the request must carry it; both dialogs set From to 6 November 2026 and To to 8
// November 2026, and the request gives each as midnight of that day.
const QString kPeriod = QStringLiteral("<FROM>2026/11/06 00:00:00</FROM><TO>2026/11/08 00:00:00</TO>");
// The expected object list: the chosen vehicle first, then the two members of the chosen group.
const QString kObjects =
    QStringLiteral("<OBJID_LIST><OBJID>101</OBJID><OBJID>106</OBJID><OBJID>107</OBJID></OBJID_LIST>");

// Builds the body expected from report types that take no extra parameters: the type, the objects,
// the period and TIME_CORRECTION 2. For example, generic("FILLINGS") gives
// <GET_REPORT><REPORT_TYPE>FILLINGS</REPORT_TYPE><PARAMS> followed by kObjects, kPeriod and
// <TIME_CORRECTION>2</TIME_CORRECTION>.
QString generic(const char *type)
{
    return QStringLiteral("<GET_REPORT><REPORT_TYPE>%1</REPORT_TYPE><PARAMS>").arg(QLatin1String(type)) + kObjects
           + kPeriod + QStringLiteral("<TIME_CORRECTION>2</TIME_CORRECTION></PARAMS></GET_REPORT>");
}

// Selects each row whose text equals one of the texts exactly and leaves other rows as they are. A
// text that matches no row is passed over, so a misspelled name leaves nothing selected for it.
void select(QListWidget *list, const QStringList &texts)
{
    for (int row = 0; row < list->count(); ++row)
        if (texts.contains(list->item(row)->text()))
            list->item(row)->setSelected(true);
}

// Gives an empty array when the file cannot be opened, so the checks below treat a missing copy
// and an empty copy alike.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Points into the source tree, not the build folder. For example, goldenPath("speed") gives
// <source>/tests/reports/golden/speed.csv.
QString goldenPath(const QString &name)
{
    return TestEnv::sourceDir() + QStringLiteral("/tests/reports/golden/") + name + QStringLiteral(".csv");
}

} // namespace

// Runs a signed-in main window against the fake server. The registry's InstallDir is set to the
// built client folder and TmpDir to a fresh folder per test.
class ReportMenu : public SignedInWindow
{
protected:
    void SetUp() override
    {
        SignedInWindow::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        // A fatal failure here ends SetUp before the registry is written, and gtest then does not
        // run the test body.
        ASSERT_TRUE(StartServerAndSettings());
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("InstallDir"),
                                 TestEnv::binaryDir() + QStringLiteral("/client"));
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TmpDir"), m_tmp.filePath(QStringLiteral("tmp")));
        // The report folder must exist before any report runs, because the tests list its files
        // while and after a report is shown.
        QDir().mkpath(m_tmp.filePath(QStringLiteral("tmp")));
        // The private-time form is created only when the global is still empty. The fixture then
        // owns it, and a form that is already set is left untouched.
        if (!ReportPrivateTimeForm) {
            m_privateTime = std::make_unique<TReportPrivateTimeForm>();
            ReportPrivateTimeForm = m_privateTime.get();
        }
    }

    void TearDown() override
    {
        // The global is cleared only when this fixture set it. m_privateTime is destroyed with the
        // fixture after TearDown, and the pointer would otherwise dangle.
        if (m_privateTime)
            ReportPrivateTimeForm = nullptr;
        SignedInWindow::TearDown();
    }

    // Fills the objects dialog: one vehicle and one group (its members 106
    // and 107), the test period and the CSV file.
    void fillObjects(TRepChooseObjectsForm *d, const QString &csv)
    {
        select(d->CarListBox, {QStringLiteral("Ciężarówka Łódź 1")});
        select(d->GroupListBox, {QStringLiteral("Maszyny budowlane")});
        d->From->setDate(QDate(2026, 11, 6));
        d->To->setDate(QDate(2026, 11, 8));
        d->CsvFile->setText(csv);
        // Clicked last, after every field has been set.
        d->Button1->click();
    }

    // Removed with its contents when the fixture is destroyed, so neither the CSV copies nor
    // TmpDir outlive the test.
    QTemporaryDir m_tmp;
    std::unique_ptr<TReportPrivateTimeForm> m_privateTime;
};

TEST_F(ReportMenu, EveryItemSendsItsRequestShowsTheReportAndWritesItsCopy)
{
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset(); // it would close every browser window
    GpsTimeCorrection = 2.5; // sent as whole hours: 2

    // The day list expected in the PRIVATE request. It comes from the private-time dialog as it
    // opens, because its handler clicks OK without changing anything.
    const QString privateDays = QStringLiteral("<D>46333</D><D>46334</D>");
    // An empty expected means generic(type). Otherwise it names one of three hand-built bodies
    // below. Both "days" cases share one golden file, so their copies must be byte-identical.
    const struct
    {
        const char *legend;
        QAction *item;
        bool drivers;
        const char *expected; // empty: generic(type)
        const char *type;
        const char *title;    // caption the stylesheet shows
        const char *golden;
    } cases[] = {
        {"general, drains counted", form.GeneralReportMenu, false, "general", "GENERAL", "Raport zbiorczy", "general"},
        {"drivers", form.DriversReport, true, "drivers", "DRIVERS", "Raport kierowców", "drivers"},
        {"days, basic", form.BasicDaysDistanceReport, false, "", "DAYS", "Dzienne przebiegi", "days"},
        {"days, full", form.FullDaysDistanceReport, false, "", "DAYS", "Dzienne przebiegi - raport pełny", "days"},
        {"vehicles", form.VehicleRepClick, false, "", "VEHICLES", "Dane pojazdów", "vehicles"},
        {"speed warnings", form.SpeedWarningsMenu, false, "", "SPEED_WARNINGS", "Przekroczenia prędkości", "speed"},
        {"destination points", form.DestPointsMenu, false, "", "POINT_WARNINGS", "Punkty docelowe - obiekty",
         "points"},
        {"fillings", form.FillingsMenu, false, "", "FILLINGS", "Tankowania", "fillings"},
        {"private driving", form.PrivateTimeRepMenu, false, "private", "PRIVATE", "Raport jazdy po godzinach",
         "private"},
    };
    const QString shots = qEnvironmentVariable("ORVEL_REPORT_SHOTS");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // The copy sits in m_tmp itself, not in its tmp subfolder, so it never counts among the
        // report files checked there.
        const QString csv = m_tmp.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".csv"));
        // Removed first, so a copy left by an earlier case with the same golden name (days appears
        // twice) cannot pass for this case's copy.
        QFile::remove(csv);
        // The general report asks a question before its dialog. Yes is the drains-counted answer
        // named in the legend.
        if (QByteArray(c.type) == "GENERAL")
            m_prompt.enqueue(Prompt::Answer::Yes);

        // Each OnModal flag becomes true once its handler has run. Every handler is registered
        // before trigger(), because the modal dialogs run inside that call.
        std::shared_ptr<bool> dialogShown;
        if (c.drivers) {
            dialogShown = OnModal<TRepChooseDriverForm>([&](TRepChooseDriverForm *d) {
                select(d->DriversListBox, {QStringLiteral("Jan Kowalski"), QStringLiteral("Anna Nowak")});
                d->From->setDate(QDate(2026, 11, 6));
                d->To->setDate(QDate(2026, 11, 8));
                d->CsvFile->setText(csv);
                d->Button1->click();
            });
        } else {
            dialogShown = OnModal<TRepChooseObjectsForm>([&](TRepChooseObjectsForm *d) { fillObjects(d, csv); });
        }
        std::shared_ptr<bool> privateShown;
        // The private-driving report opens a second dialog after the objects dialog.
        if (QByteArray(c.type) == "PRIVATE")
            privateShown = OnModal<TReportPrivateTimeForm>([](TReportPrivateTimeForm *d) { d->OkButton->click(); });
        QString shownText;
        bool shownWithStylesheet = false;
        QStringList filesWhileShown;
        // Everything is read while the window is open, because the report file exists only then.
        auto browserShown = OnModal<TWwwForm>([&](TWwwForm *w) {
            shownWithStylesheet = w->CppWebBrowser->Loaded();
            shownText = w->CppWebBrowser->toPlainText();
            filesWhileShown = QDir(m_tmp.filePath(QStringLiteral("tmp"))).entryList(QDir::Files);
            // Only names starting with "Orv" are counted, and the check below runs only for object
            // reports.
            if (!c.drivers)
                filesWhileShown = filesWhileShown.filter(QRegularExpression(QStringLiteral("^Orv")));
            if (!shots.isEmpty()) {
                w->resize(900, 600);
                // The index comes from the case's place in the table, so the two "days" cases get
                // different names, for example days_2.png and days_3.png.
                w->grab().save(QDir(shots).filePath(QString::fromLatin1(c.golden) + QLatin1Char('_')
                                                     + QString::number(&c - cases) + QStringLiteral(".png")));
            }
            w->CloseButton->click();
        });

        // trigger() returns only after the whole run, with each dialog and the browser answered by
        // the handlers above.
        c.item->trigger();

        EXPECT_TRUE(*dialogShown);
        // On failure this prints the text of the last prompt, for example an error box shown
        // instead of the report.
        EXPECT_TRUE(*browserShown) << (m_prompt.count() ? m_prompt.last().text.toStdString() : std::string());
        if (privateShown) {
            EXPECT_TRUE(*privateShown);
        }
        const QJsonObject request = m_server.waitForRequest(QStringLiteral("GET_REPORT"));
        QString expected = generic(c.type);
        // The general body adds CHARSET before TIME_CORRECTION. The drivers body has no object
        // list and no time correction. The private body adds an RPTD block in which the correction
        // is sent under the tag CORECTION.
        if (QByteArray(c.expected) == "general")
            expected = QStringLiteral("<GET_REPORT><REPORT_TYPE>GENERAL</REPORT_TYPE><PARAMS>") + kObjects + kPeriod
                       + QStringLiteral("<CHARSET>UTF8</CHARSET><TIME_CORRECTION>2</TIME_CORRECTION></PARAMS>"
                                        "</GET_REPORT>");
        else if (QByteArray(c.expected) == "drivers")
            expected = QStringLiteral("<GET_REPORT><REPORT_TYPE>DRIVERS</REPORT_TYPE><PARAMS><DRIVERID_LIST><DRIVERID>2"
                                      "</DRIVERID><DRIVERID>1</DRIVERID></DRIVERID_LIST>")
                       + kPeriod + QStringLiteral("<CHARSET>UTF8</CHARSET></PARAMS></GET_REPORT>");
        else if (QByteArray(c.expected) == "private")
            expected = QStringLiteral("<GET_REPORT><REPORT_TYPE>PRIVATE</REPORT_TYPE><PARAMS>") + kObjects + kPeriod
                       + QStringLiteral("<RPTD><START>6</START><STOP>18</STOP><PDH>0</PDH><CORECTION>2</CORECTION>")
                       + privateDays + QStringLiteral("</RPTD></PARAMS></GET_REPORT>");
        EXPECT_EQ(request.value(QStringLiteral("body")).toString().toStdString(), expected.toStdString());

        // Loaded() must be true, meaning the answer was shown through the stylesheet and not as
        // raw text.
        EXPECT_TRUE(shownWithStylesheet) << shownText.toStdString();
        EXPECT_TRUE(shownText.contains(QString::fromUtf8(c.title))) << shownText.toStdString();
        if (!c.drivers) {
            // Exactly one report file may exist while the report is shown.
            EXPECT_EQ(filesWhileShown.size(), 1);
        }
        // Once the browser is closed, the report folder must be empty again.
        EXPECT_TRUE(QDir(m_tmp.filePath(QStringLiteral("tmp"))).entryList(QDir::Files).isEmpty());

        const QByteArray copy = readFile(csv);
        EXPECT_FALSE(copy.isEmpty());
        // In update mode the golden file is written before the comparison reads it back, so the
        // comparison always passes in that mode.
        if (qEnvironmentVariableIsSet("ORVEL_UPDATE_GOLDEN")) {
            QFile out(goldenPath(QString::fromLatin1(c.golden)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(copy);
        }
        EXPECT_EQ(copy, readFile(goldenPath(QString::fromLatin1(c.golden))));
    }
}

TEST_F(ReportMenu, GeneralReportAnswersChooseTheStylesheetOrNothing)
{
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset(); // it would close every browser window
    // Cancel in the fuel question starts nothing.
    m_prompt.enqueue(Prompt::Answer::Cancel);
    form.GeneralReportMenu->trigger();
    // No modal widget is left, so Cancel opened no dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // No: the same request, shown through the stylesheet without drains.
    m_prompt.enqueue(Prompt::Answer::No);
    // An empty CSV path asks for no copy.
    auto dialogShown = OnModal<TRepChooseObjectsForm>([&](TRepChooseObjectsForm *d) { fillObjects(d, QString()); });
    QString shown;
    QString caption;
    bool closedByEnter = false;
    auto browserShown = OnModal<TWwwForm>([&](TWwwForm *w) {
        shown = w->CppWebBrowser->toPlainText();
        caption = w->windowTitle();
        // Read and done with: Enter closes the viewer, as it does a box.
        QApplication::setActiveWindow(w);
        // Waits up to 1000 ms for the window to become active, so the key reaches the viewer and
        // not some other window.
        TestEnv::waitFor([w] { return w->isActiveWindow(); }, 1000);
        DialogShowings::Key(w, Qt::Key_Return);
        // Checked right after the key. A window still open is closed by its button, so trigger()
        // can return.
        closedByEnter = !w->isVisible();
        if (w->isVisible())
            w->CloseButton->click();
    });
    form.GeneralReportMenu->trigger();
    EXPECT_TRUE(*dialogShown);
    EXPECT_TRUE(*browserShown);
    EXPECT_TRUE(shown.contains(QStringLiteral("Zużycie paliwa bez spustów."))) << shown.toStdString();
    EXPECT_EQ(caption, QStringLiteral("Raport zbiorczy"));
    EXPECT_TRUE(closedByEnter) << "Enter left the report open";
    // Only one request was sent, because the run answered with Cancel sent none.
    EXPECT_EQ(m_server.requests(QStringLiteral("GET_REPORT")).size(), 1);
}

TEST_F(ReportMenu, NothingChosenOrNoAnswerStopsTheRun)
{
    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset(); // it would close every browser window
    // OK is clicked with nothing selected.
    auto dialogShown = OnModal<TRepChooseObjectsForm>([](TRepChooseObjectsForm *d) { d->Button1->click(); });
    form.VehicleRepClick->trigger();
    EXPECT_TRUE(*dialogShown);
    // Asserted first, so last() is never called on an empty queue.
    ASSERT_GE(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Nie wybrano żadnego obiektu !"));

    auto driversShown = OnModal<TRepChooseDriverForm>([](TRepChooseDriverForm *d) { d->Button1->click(); });
    form.DriversReport->trigger();
    EXPECT_TRUE(*driversShown);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Nie wybrano żadnego kierowcy !"));

    // A report type without a CSV writer: shown, then the refusal.
    Connection().Stop();
    auto shown = OnModal<TRepChooseObjectsForm>([&](TRepChooseObjectsForm *d) { fillObjects(d, QString()); });
    form.FillingsMenu->trigger();
    EXPECT_TRUE(*shown);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Błąd komunikacji z serwerem!"));
    EXPECT_TRUE(m_server.requests(QStringLiteral("GET_REPORT")).isEmpty());
}

// A report folder (TmpDir) with no room left, or one that is not there: the
// report cannot be written, and the run tells so with its own message for a
// file that cannot be made, followed by the file (or the folder) and the
// system's reason; no browser window shows what would be an empty
// document, and nothing is left in the folder.
TEST_F(ReportMenu, AFullReportFolderIsToldAndShowsNothing)
{
    // A folder with 16 KiB of room; the test is skipped where one cannot be made.
    TightFolder full = TightFolder::Small(16 * 1024);
    TIGHT_FOLDER_OR_SKIP(full);
    // The folder is filled to the end, and the only entry left is the file named "filler", as the
    // check below expects.
    ASSERT_TRUE(FileWriteSweep::fillUp(full.path()));
    QTemporaryDir elsewhere;
    // A path inside a temporary folder that is never created.
    const QString missing = elsewhere.filePath(QStringLiteral("missing"));

    TCSGroupForm form;
    ASSERT_TRUE(ShowSignedIn(form));
    m_windows.reset(); // it would close every browser window
    const struct
    {
        const char *legend;
        QAction *item;
        const char *message;
    } cases[] = {
        {"vehicles", form.VehicleRepClick, "Nie można utworzyć pliku!"},
        {"general", form.GeneralReportMenu, "Nie można utworzyć pliku !"},
        {"private driving", form.PrivateTimeRepMenu, "Nie można utworzyć pliku !"},
    };
    const struct
    {
        const char *legend;
        QString folder;
        QString named;  // the message's path: the file in the folder, or the folder itself
        QString reason;
    } folders[] = {
        {"a full folder", full.path(), full.path() + QStringLiteral("/"), qt_error_string(ENOSPC)},
        {"a folder that is not there", missing, missing, qt_error_string(ENOENT)},
    };
    QStringList shown;
    int runs = 0;
    for (const auto &f : folders) {
        SCOPED_TRACE(f.legend);
        WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("TmpDir"), f.folder);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.legend);
            ++runs;
            // Answers the general report's question, as in the first test.
            if (c.item == form.GeneralReportMenu)
                m_prompt.enqueue(Prompt::Answer::Yes);
            auto dialogShown = OnModal<TRepChooseObjectsForm>([&](TRepChooseObjectsForm *d) { fillObjects(d, QString()); });
            std::shared_ptr<bool> privateShown;
            if (c.item == form.PrivateTimeRepMenu)
                privateShown = OnModal<TReportPrivateTimeForm>([](TReportPrivateTimeForm *d) { d->OkButton->click(); });
            // A browser window, should one open, is closed and counted.
            QTimer watch;
            // Polls every 10 ms while trigger() runs its dialogs, so a browser window is caught
            // and closed instead of blocking the run.
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto *w = dynamic_cast<TWwwForm *>(QApplication::activeModalWidget())) {
                    shown << QString::fromLatin1(c.legend);
                    w->CloseButton->click();
                }
            });
            watch.start();
            // The count is taken before the run, so only a prompt from this run is read.
            const int prompts = m_prompt.count();
            c.item->trigger();
            watch.stop();
            EXPECT_TRUE(*dialogShown);
            const QString text = m_prompt.count() > prompts ? m_prompt.last().text : QString();
            // The expected message is its own text, a newline, then the path, and it ends with ":
            // " and the system's reason.
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.message) + QLatin1Char('\n') + f.named))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + f.reason)) << text.toStdString();
            // After every run, the full folder still holds only the filler, so no partial report
            // is left behind.
            EXPECT_EQ(QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                      QStringList{QStringLiteral("filler")});
            // The run does not create the missing folder.
            EXPECT_FALSE(QFileInfo::exists(missing));
        }
    }
    EXPECT_EQ(shown, QStringList{}) << shown.size() << " of " << runs << " runs showed an empty report";
    // Every run still sends its request, for example six runs and six GET_REPORTs, so the failure
    // shows up only when the answer is written.
    EXPECT_EQ(m_server.requests(QStringLiteral("GET_REPORT")).size(), qsizetype(runs));
}
