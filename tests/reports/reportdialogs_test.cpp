// The report parameter dialogs and the pieces of a report run that need no
// server: the preset period and the dates as the fields show them, the
// chosen objects and drivers, the private-time days, the report file and its stylesheet reference, every installed
// stylesheet rendering its answer (with decimal points and with decimal commas), the general report's inputs table
// and its averages with and without drains.
#include "reports/RepChooseDriverDlg.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportPrivateTimeDlg.h"
#include "reports/ReportRunner.h"

#include "common/ProgramLanguage.h"
#include "common/TextUtil.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/DocumentRenderer.h"
#include "offline/FilterDlg.h"
#include "platform/PrivateTempFolder.h"
#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

double day(int y, int m, int d)
{
    return TextUtil::ToDateTime(uint16_t(y), uint16_t(m), uint16_t(d), 0, 0, 0, 0);
}

void selectRows(QListWidget *list, std::initializer_list<int> rows)
{
    for (int r : rows)
        list->item(r)->setSelected(true);
}

// The fake server's answer to a report of `type` for the vehicles and groups
// given as Python lists, 6 to 8 November 2026; empty when it gave none.
QByteArray fakeServerReport(const char *type, const char *vehicles, const char *groups)
{
    QProcess python;
    python.setWorkingDirectory(TestEnv::sourceDir() + QStringLiteral("/tools/fake_server"));
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fleet, datetime as d; import sys; sys.stdout.write(fleet.report_xml("
                                 "fleet.make_fleet(), '%1', %2, %3, d.datetime(2026, 11, 6), "
                                 "d.datetime(2026, 11, 8)))")
                      .arg(QLatin1String(type), QLatin1String(vehicles), QLatin1String(groups))});
    if (!python.waitForFinished(20000))
        return {};
    return python.readAllStandardOutput();
}

// A report file for an answer, written as the client writes it (referring to
// the installation's stylesheet in a language), then rendered.
RenderedDocument renderReport(const QString &file, const QString &install, const char *lang, const char *stylesheet,
                              const QByteArray &answer)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        RenderedDocument failed;
        failed.error = QStringLiteral("cannot write ") + file;
        return failed;
    }
    out.write(ReportRunner::ReportFileText(
        ReportRunner::StylesheetReference(install, QLatin1String(lang), QLatin1String(stylesheet)), answer));
    out.close();
    return DocumentRenderer::Render(file);
}

// The tables of a rendered page, each a list of rows, each the texts of
// its cells.
QList<QList<QStringList>> pageTables(const QString &html)
{
    static const QRegularExpression table(QStringLiteral("<table[^>]*>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QList<QList<QStringList>> tables;
    for (const QRegularExpressionMatch &t : table.globalMatch(html)) {
        QList<QStringList> rows;
        for (const QRegularExpressionMatch &r : row.globalMatch(t.captured(1))) {
            QStringList cells;
            for (const QRegularExpressionMatch &c : cell.globalMatch(r.captured(1)))
                cells << QTextDocumentFragment::fromHtml(c.captured(1)).toPlainText().trimmed();
            rows << cells;
        }
        tables << rows;
    }
    return tables;
}

// Rows as lines of cells, readable when they differ.
std::string tableLines(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.join(QStringLiteral(" | "));
    return out.join(u'\n').toStdString();
}

// The answer with every element's decimal number written with a decimal
// comma, as a server of that locale sends it; *count says how many.
QByteArray withDecimalCommas(const QByteArray &answer, int *count)
{
    static const QRegularExpression number(QStringLiteral("<(\\w+)>(-?\\d+)\\.(\\d+)</\\1>"));
    QString text = QString::fromUtf8(answer);
    *count = int(text.count(number));
    text.replace(number, QStringLiteral("<\\1>\\2,\\3</\\1>"));
    return text.toUtf8();
}

} // namespace

TEST(ReportDialogs, PresetPeriodIsThePreviousMonth)
{
    const struct
    {
        QDate today, from, to;
    } cases[] = {
        {QDate(2027, 1, 10), QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {QDate(2028, 3, 15), QDate(2028, 2, 1), QDate(2028, 2, 29)},
        {QDate(2026, 12, 1), QDate(2026, 11, 1), QDate(2026, 11, 30)},
    };
    for (const auto &c : cases) {
        QDate from, to;
        PresetReportPeriod(c.today, from, to);
        EXPECT_EQ(from, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(to, c.to);
    }
}

// Every date field of the report dialogs, and of the other windows that ask
// for a period (the record filter), shows a date as the program writes its
// dates (TextUtil::DateToStr) in each language, the year whole where that
// has two digits of it: never the year-first "2026-11-01".
TEST(ReportDialogs, EveryDateFieldShowsTheProgramsDates)
{
    const struct
    {
        const char *language;
        const char *first; // 2026-11-01
        const char *last;  // 2026-11-30
        bool asDateToStr;  // the program's own short date has the whole year
    } languages[] = {
        {"pl", "1.11.2026", "30.11.2026", true},
        {"en_GB", "01/11/2026", "30/11/2026", true},
        {"en", "11/1/2026", "11/30/2026", false},
        {"de", "01.11.2026", "30.11.2026", false},
    };
    TestEnv::RegistrySandbox registry;
    const QDate first(2026, 11, 1);
    const QDate last(2026, 11, 30);
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        QLocale::setDefault(ProgramLanguage::LocaleOf(QLatin1String(l.language)));
        if (l.asDateToStr) {
            ASSERT_EQ(TextUtil::DateToStr(day(2026, 11, 1)).toStdString(), l.first);
        }
        TRepChooseObjectsForm objects;
        objects.Today = QDate(2026, 12, 14);
        objects.FillLists();
        TRepChooseDriverForm drivers;
        drivers.Today = QDate(2026, 12, 14);
        drivers.FillList();
        TReportPrivateTimeForm privateTime;
        TFilterForm filter;
        const std::pair<const char *, QWidget *> windows[] = {
            {"objects", &objects}, {"drivers", &drivers}, {"private time", &privateTime}, {"record filter", &filter}};
        int fields = 0;
        for (const auto &[name, window] : windows) {
            for (QDateTimeEdit *field : window->findChildren<QDateTimeEdit *>()) {
                // Fields of a date (not the time fields of the record filter).
                if (!(field->displayedSections() & QDateTimeEdit::DateSections_Mask))
                    continue;
                SCOPED_TRACE(std::string(name) + ", " + field->objectName().toStdString());
                ++fields;
                // The preset period as the reports dialogs open with it.
                if (window == &objects || window == &drivers) {
                    const bool from = field->objectName() == QLatin1String("From");
                    EXPECT_EQ(field->text().toStdString(), from ? l.first : l.last);
                }
                field->setDate(first);
                EXPECT_EQ(field->text().toStdString(), l.first);
                field->setDate(last);
                EXPECT_EQ(field->text().toStdString(), l.last);
            }
        }
        EXPECT_EQ(fields, 6);
    }
}

TEST(ReportDialogs, ObjectsAndGroupsGiveEachIdOnceAscending)
{
    // The live-state store and the group dictionary are the process's own.
    const TestEnv::KeptValue<CSObjectData> keptStore(ObjectDataStore);
    const TestEnv::KeptValue<GroupDatabase> keptGroups(GroupDictionary);
    GroupDictionary.LoadXml(QByteArray("<GROUP><ROW><GROUPID>7</GROUPID><GROUPNAME>Ciężarowe</GROUPNAME></ROW>"
                                       "<ROW><GROUPID>3</GROUPID><GROUPNAME>Maszyny</GROUPNAME></ROW></GROUP>"));
    const struct
    {
        int id;
        const char *name;
        int group;
    } objects[] = {{905, "Zetor", 3}, {901, "Actros", 7}, {903, "Koparka", 3}};
    for (const auto &o : objects) {
        ObjectDesc &d = ObjectDataStore.GetOrCreateObject(o.id);
        d.Id = o.id;
        d.Name = QString::fromLatin1(o.name);
        d.GroupId = o.group;
    }
    ObjectDataStore.AddObjectIdsByName({905, 901, 903});

    TRepChooseObjectsForm dialog;
    dialog.Today = QDate(2026, 12, 12);
    dialog.FillLists();
    EXPECT_EQ(dialog.From->date(), QDate(2026, 11, 1));
    EXPECT_EQ(dialog.To->date(), QDate(2026, 11, 30));
    ASSERT_EQ(dialog.GroupListBox->count(), 2);
    EXPECT_EQ(dialog.GroupListBox->item(1)->text(), QStringLiteral("Maszyny"));
    int zetor = -1;
    for (int row = 0; row < dialog.CarListBox->count(); ++row)
        if (dialog.CarListBox->item(row)->text() == QStringLiteral("Zetor"))
            zetor = row;
    ASSERT_GE(zetor, 0);

    QList<int> ids;
    dialog.GetSelectedIds(ids);
    EXPECT_TRUE(ids.isEmpty());
    // The group "Maszyny" (903, 905) and its member Zetor: each id once.
    selectRows(dialog.GroupListBox, {1});
    selectRows(dialog.CarListBox, {zetor});
    dialog.GetSelectedIds(ids);
    EXPECT_EQ(ids, (QList<int>{903, 905}));
}

TEST(ReportDialogs, DriversOfTheSameNameStayTwoDrivers)
{
    DriverDictionary.LoadXml(QByteArray("<DRIVER><ROW><DRIVERID>0</DRIVERID><DRIVERNAME>x</DRIVERNAME></ROW>"
                                        "<ROW><DRIVERID>4</DRIVERID><DRIVERNAME>Jan Nowak</DRIVERNAME></ROW>"
                                        "<ROW><DRIVERID>9</DRIVERID><DRIVERNAME>Jan Nowak</DRIVERNAME></ROW>"
                                        "<ROW><DRIVERID>2</DRIVERID><DRIVERNAME>Anna Zawada</DRIVERNAME></ROW>"
                                        "</DRIVER>"));
    TRepChooseDriverForm dialog;
    dialog.FillList();
    ASSERT_EQ(dialog.DriversListBox->count(), 3);
    EXPECT_EQ(dialog.DriversListBox->item(0)->text(), QStringLiteral("Anna Zawada"));
    EXPECT_EQ(dialog.DriversListBox->item(1)->text(), QStringLiteral("Jan Nowak"));
    EXPECT_EQ(dialog.DriversListBox->item(2)->text(), QStringLiteral("Jan Nowak"));
    QList<int> ids;
    selectRows(dialog.DriversListBox, {2, 0});
    dialog.GetSelectedIds(ids);
    EXPECT_EQ(ids, (QList<int>{2, 9}));
}

TEST(ReportDialogs, PrivateTimeDays)
{
    ScriptedPrompt prompt;
    TReportPrivateTimeForm dialog;
    EXPECT_EQ(dialog.MorningCSpinEdit->Value(), 6);
    EXPECT_EQ(dialog.EveningCSpinEdit->Value(), 18);

    dialog.SetPeriod(day(2026, 11, 7), day(2026, 11, 7));
    EXPECT_TRUE(dialog.PrivateTime.D.isEmpty());
    // From a Saturday at 10:30 to three days later: that Saturday and Sunday.
    dialog.SetPeriod(day(2026, 11, 7) + 0.4375, day(2026, 11, 10));
    EXPECT_EQ(dialog.PrivateTime.D, (QList<int>{46333, 46334}));
    ASSERT_EQ(dialog.DayListBox->count(), 2);
    EXPECT_EQ(dialog.DayListBox->item(0)->text(), QStringLiteral("2026-11-07 - Sobota"));
    EXPECT_EQ(dialog.DayListBox->item(1)->text(), QStringLiteral("2026-11-08 - Niedziela"));

    // Removing asks first; without a selected row nothing changes.
    prompt.enqueue(Prompt::Answer::Yes);
    dialog.AddButtonClick();
    EXPECT_EQ(dialog.PrivateTime.D.size(), 2);
    dialog.DayListBox->setCurrentRow(0);
    prompt.enqueue(Prompt::Answer::No);
    dialog.AddButtonClick();
    EXPECT_EQ(dialog.PrivateTime.D.size(), 2);
    prompt.enqueue(Prompt::Answer::Yes);
    dialog.AddButtonClick();
    EXPECT_EQ(dialog.PrivateTime.D, (QList<int>{46334}));

    dialog.MorningCSpinEdit->SetValue(7);
    dialog.BeforeAfterWeekDaysCheckBox->setChecked(true);
    dialog.OkButtonClick();
    EXPECT_EQ(dialog.PrivateTime.START, 7);
    EXPECT_EQ(dialog.PrivateTime.STOP, 18);
    EXPECT_TRUE(dialog.PrivateTime.PDH);
}

TEST(ReportRunnerPieces, CorrectionReferenceAndFile)
{
    EXPECT_EQ(ReportRunner::CorrectionHours(2.5), 2);
    EXPECT_EQ(ReportRunner::CorrectionHours(-1.5), -1);
    EXPECT_EQ(ReportRunner::CorrectionHours(2), 2);

    EXPECT_EQ(ReportRunner::StylesheetReference(QStringLiteral("/opt/orvel"), QStringLiteral("pl"),
                                                QStringLiteral("report05.xsl")),
              QStringLiteral("/opt/orvel\\Reports\\pl\\\\report05.xsl"));
    EXPECT_TRUE(ReportRunner::StylesheetReference(QString(), QStringLiteral("en"), QStringLiteral("a.xsl"))
                    .startsWith(QDir::currentPath() + QStringLiteral("\\Reports\\en\\")));

    EXPECT_EQ(ReportRunner::ReportFileText(QStringLiteral("x\\y.xsl"), QByteArray("<REPORT/>\0tail", 14)),
              QByteArray("<?xml version=\"1.0\" encoding =\"UTF-8\"?>\r\n"
                         "<?xml-stylesheet type=\"text/xsl\" href=\"x\\y.xsl\"?><REPORT/>\r\n"));
    EXPECT_EQ(ReportRunner::ReportFileText(QString(), "<R/>"),
              QByteArray("<?xml version=\"1.0\" encoding =\"UTF-8\"?>\r\n<R/>\r\n"));

    QTemporaryDir dir;
    const QString file = ReportRunner::CreateReportFile(dir.path(), QStringLiteral("Orv"));
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Orv")));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_NE(ReportRunner::CreateReportFile(dir.path(), QStringLiteral("Orv")), file);
    EXPECT_TRUE(ReportRunner::CreateReportFile(dir.filePath(QStringLiteral("missing")), QStringLiteral("Orv")).isEmpty());
    // Without TmpDir: in the program's private folder, the user's alone.
    const QString own = ReportRunner::CreateReportFile(QString(), QStringLiteral("rep"));
    EXPECT_EQ(QFileInfo(own).absolutePath(), PrivateTempFolder::Path());
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QStringLiteral("rep")));
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile::remove(own);
}

// Every installed stylesheet, in every language folder, renders the fake
// server's answer of its report type; the folder's letter case in the
// reference does not matter.
TEST(ReportStylesheets, EveryStylesheetRendersItsAnswer)
{
    QTemporaryDir dir;
    const QString install = TestEnv::binaryDir() + QStringLiteral("/client");
    const struct
    {
        const char *stylesheet;
        const char *type;
        const char *plTitle;
        const char *enTitle;
    } cases[] = {
        {"report01.xsl", "GENERAL", "Raport zbiorczy", "Summary report"},
        {"report14.xsl", "GENERAL", "Zużycie paliwa bez spustów.", "Fuel usage without drains."},
        {"report02.xsl", "DRIVERS", "Raport kierowców", "Drivers report"},
        {"report05.xsl", "DAYS", "Pozycja początkowa", "Start position"},
        {"report12.xsl", "DAYS", "Dzienne przebiegi", "Daily distances"},
        {"report06.xsl", "FILLINGS", "Tankowania", "Fillings"},
        {"report07.xsl", "VEHICLES", "Dane pojazdów", "Vehicles"},
        {"report09.xsl", "SPEED_WARNINGS", "Przekroczenia prędkości", "Speed warnings"},
        {"report10.xsl", "PRIVATE", "Raport jazdy po godzinach", "Private driving report"},
        {"report11.xsl", "POINT_WARNINGS", "Wjazd/wyjazd", "In/out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stylesheet);
        const QByteArray answer = fakeServerReport(c.type, "[101, 103]", "[1, 2]");
        ASSERT_FALSE(answer.isEmpty());
        for (const char *lang : {"pl", "PL", "en"}) {
            const QString file = dir.filePath(QStringLiteral("%1_%2.xml").arg(QLatin1String(c.type), QLatin1String(lang)));
            const RenderedDocument doc = renderReport(file, install, lang, c.stylesheet, answer);
            ASSERT_TRUE(doc.ok) << lang << ": " << doc.error.toStdString();
            EXPECT_TRUE(doc.isHtml);
            EXPECT_TRUE(doc.html.contains(QString::fromUtf8(QByteArray(lang) == "en" ? c.enTitle : c.plTitle)))
                << lang;
        }
    }
}

// The general report's inputs table in both languages and both stylesheets:
// times at inputs in seconds read as h:mm:ss like the working time, inputs by
// the vehicle's own name when the answer gives one, else by the input's
// default name, else by number; an input with a time but no distance has its
// row too.
TEST(ReportStylesheets, GeneralReportShowsInputTimesAsDurationsAndInputsByName)
{
    QTemporaryDir dir;
    const QString install = TestEnv::binaryDir() + QStringLiteral("/client");
    // The rows of the page's last table, each the texts of its cells.
    const auto lastTable = [](const QString &html) {
        const qsizetype start = html.lastIndexOf(QStringLiteral("<table"));
        const QString table = html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
        static const QRegularExpression row(QStringLiteral("<tr[^>]*>(.*?)</tr>"),
                                            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression cell(QStringLiteral("<t[dh][^>]*>(.*?)</t[dh]>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        QList<QStringList> rows;
        for (const QRegularExpressionMatch &r : row.globalMatch(table)) {
            QStringList cells;
            for (const QRegularExpressionMatch &c : cell.globalMatch(r.captured(1)))
                cells << QTextDocumentFragment::fromHtml(c.captured(1)).toPlainText().trimmed();
            rows << cells;
        }
        return rows;
    };
    // Rows as lines of cells, readable when they differ.
    const auto lines = [](const QList<QStringList> &rows) {
        QStringList out;
        for (const QStringList &r : rows)
            out << r.join(QStringLiteral(" | "));
        return out.join(u'\n').toStdString();
    };
    const auto render = [&](const QByteArray &answer, const char *stylesheet, const char *lang) {
        const QString file = dir.filePath(QStringLiteral("general_%1_%2.xml").arg(QLatin1String(stylesheet), QLatin1String(lang)));
        const RenderedDocument doc = renderReport(file, install, lang, stylesheet, answer);
        EXPECT_TRUE(doc.ok) << doc.error.toStdString();
        return doc.html;
    };

    // The fake server's answer: vehicle 101 has its own name for input 5,
    // none for input 6; both inputs were on for its whole working time.
    const QByteArray server = fakeServerReport("GENERAL", "[101]", "[]");
    ASSERT_FALSE(server.isEmpty());

    // Times of 974400 and 59 seconds, an own name left empty, an input past
    // the default names, a time without a distance, an input with neither
    // (no row) and one with a distance but no time.
    const QByteArray made = QStringLiteral(
        "<REPORT><CAR><CAR_NAME>Wywrotka</CAR_NAME><DISTANCE>5.0</DISTANCE><WORKING_TIME>270:40:00</WORKING_TIME>"
        "<DISTANCE_INPUT2>0.0</DISTANCE_INPUT2><WORKINGTIME_INPUT2>0</WORKINGTIME_INPUT2>"
        "<DISTANCE_INPUT5>1306.7</DISTANCE_INPUT5><WORKINGTIME_INPUT5>974400</WORKINGTIME_INPUT5>"
        "<DISTANCE_INPUT6>12.5</DISTANCE_INPUT6><WORKINGTIME_INPUT6>59</WORKINGTIME_INPUT6>"
        "<DISTANCE_INPUT9>0.0</DISTANCE_INPUT9><WORKINGTIME_INPUT9>3600</WORKINGTIME_INPUT9>"
        "<DISTANCE_INPUT14>2.0</DISTANCE_INPUT14>"
        "<DISTANCE_INPUT20>1.0</DISTANCE_INPUT20><WORKINGTIME_INPUT20>60</WORKINGTIME_INPUT20>"
        "<INPUTS><INPUT5>Pompa &amp; dźwig</INPUT5><INPUT6> </INPUT6></INPUTS></CAR></REPORT>")
                                .toUtf8();
    const QString truck = QStringLiteral("Ciężarówka Łódź 1");
    const struct
    {
        const char *name;
        const QByteArray &answer;
        const char *lang;
        QList<QStringList> rows;
    } cases[] = {
        {"server, pl", server, "pl",
         {{"Pojazd", "Wejście", "Przebieg przy wejściu", "Czas przy wejściu"},
          {truck, "Stacyjka ciągnika", "1306.7", "18:40:00"},
          {truck, "Silnik", "1306.7", "18:40:00"}}},
        {"server, en", server, "en",
         {{"Vehicle", "Input", "Distance with input", "Time with input"},
          {truck, "Stacyjka ciągnika", "1306.7", "18:40:00"},
          {truck, "Engine", "1306.7", "18:40:00"}}},
        {"made, pl", made, "pl",
         {{"Pojazd", "Wejście", "Przebieg przy wejściu", "Czas przy wejściu"},
          {"Wywrotka", "Pompa & dźwig", "1306.7", "270:40:00"},
          {"Wywrotka", "Silnik", "12.5", "0:00:59"},
          {"Wywrotka", "Ładunek", "0.0", "1:00:00"},
          {"Wywrotka", "Kanał 1", "2.0", QStringLiteral("–")},
          {"Wywrotka", "20", "1.0", "0:01:00"}}},
    };
    for (const auto &c : cases) {
        for (const char *stylesheet : {"report01.xsl", "report14.xsl"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + stylesheet);
            const QString html = render(c.answer, stylesheet, c.lang);
            EXPECT_EQ(lines(lastTable(html)), lines(c.rows));
        }
    }
    // The vehicles table's working time stays as the server wrote it.
    const QString html = render(server, "report01.xsl", "pl");
    const qsizetype first = html.indexOf(QStringLiteral("<table"), html.indexOf(QStringLiteral("<table")) + 1);
    EXPECT_TRUE(html.mid(first, html.indexOf(QStringLiteral("</table>"), first) - first).contains(QStringLiteral("18:40:00")));
}

// An answer's numbers with a decimal comma (the CSV exports read them so)
// show on every report page as those with a decimal point do: the same page
// for both, in every language; never a dash for a total or an average, nor
// an input left out of the inputs table.
TEST(ReportStylesheets, NumbersWithADecimalCommaShowAsWithAPoint)
{
    QTemporaryDir dir;
    const QString install = TestEnv::binaryDir() + QStringLiteral("/client");
    const struct
    {
        const char *stylesheet;
        const char *type;
    } cases[] = {
        {"report01.xsl", "GENERAL"}, {"report14.xsl", "GENERAL"}, {"report02.xsl", "DRIVERS"},
        {"report05.xsl", "DAYS"},    {"report12.xsl", "DAYS"},    {"report06.xsl", "FILLINGS"},
        {"report07.xsl", "VEHICLES"}, {"report09.xsl", "SPEED_WARNINGS"}, {"report10.xsl", "PRIVATE"},
        {"report11.xsl", "POINT_WARNINGS"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stylesheet);
        const QByteArray points = fakeServerReport(c.type, "[101, 103]", "[1, 2]");
        ASSERT_FALSE(points.isEmpty());
        int numbers = 0;
        const QByteArray commas = withDecimalCommas(points, &numbers);
        for (const char *lang : {"pl", "en"}) {
            SCOPED_TRACE(lang);
            const auto render = [&](const QByteArray &answer, const char *notation) {
                const QString file = dir.filePath(
                    QStringLiteral("%1_%2_%3.xml").arg(QLatin1String(c.type), QLatin1String(lang), QLatin1String(notation)));
                const RenderedDocument doc = renderReport(file, install, lang, c.stylesheet, answer);
                EXPECT_TRUE(doc.ok) << doc.error.toStdString();
                return doc.html;
            };
            const QString withPoints = render(points, "points");
            const QString withCommas = render(commas, "commas");
            const QList<QList<QStringList>> pointTables = pageTables(withPoints);
            const QList<QList<QStringList>> commaTables = pageTables(withCommas);
            ASSERT_EQ(commaTables.size(), pointTables.size());
            for (qsizetype t = 0; t < pointTables.size(); ++t)
                EXPECT_EQ(tableLines(commaTables[t]), tableLines(pointTables[t])) << "table " << t;
            EXPECT_EQ(withCommas, withPoints);
        }
    }

    // The summary pages' own figures on a made answer: the totals and the
    // inputs table.
    const QByteArray made = QStringLiteral(
        "<REPORT><CAR><CAR_NAME>Wywrotka</CAR_NAME><DISTANCE>955.2</DISTANCE><WORKING_TIME>270:40:00</WORKING_TIME>"
        "<FILLINGS>134.4</FILLINGS><EMPTINGS>19.9</EMPTINGS><START_FUEL>80.0</START_FUEL><STOP_FUEL>20.1</STOP_FUEL>"
        "<FUEL_USAGE>194.3</FUEL_USAGE><FUEL_AVG_USAGE>20.34</FUEL_AVG_USAGE>"
        "<DISTANCE_INPUT6>306.7</DISTANCE_INPUT6><WORKINGTIME_INPUT6>974400</WORKINGTIME_INPUT6>"
        "<DISTANCE_INPUT9>0.0</DISTANCE_INPUT9><WORKINGTIME_INPUT9>3600.0</WORKINGTIME_INPUT9></CAR>"
        "<CAR><CAR_NAME>Koparka</CAR_NAME><DISTANCE>0.0</DISTANCE><WORKING_TIME>5:00:00</WORKING_TIME>"
        "<FILLINGS>0.0</FILLINGS><EMPTINGS>0.0</EMPTINGS><START_FUEL>50.5</START_FUEL><STOP_FUEL>38.0</STOP_FUEL>"
        "<FUEL_USAGE>12.5</FUEL_USAGE><FUEL_AVG_USAGE>0.00</FUEL_AVG_USAGE></CAR></REPORT>")
                                .toUtf8();
    int numbers = 0;
    const QByteArray madeWithCommas = withDecimalCommas(made, &numbers);
    ASSERT_EQ(numbers, 17);
    const QList<QStringList> totals = {
        {"Razem", "955.2", "", "134.4", "19.9", "", "", "", ""}};
    const QList<QStringList> inputs = {
        {"Pojazd", "Wejście", "Przebieg przy wejściu", "Czas przy wejściu"},
        {"Wywrotka", "Silnik", "306.7", "270:40:00"},
        {"Wywrotka", "Ładunek", "0.0", "1:00:00"}};
    for (const char *stylesheet : {"report01.xsl", "report14.xsl"}) {
        for (const auto &[notation, answer] : {std::pair{"points", made}, std::pair{"commas", madeWithCommas}}) {
            SCOPED_TRACE(std::string(stylesheet) + ", " + notation);
            const QString file = dir.filePath(QStringLiteral("made_%1_%2.xml").arg(QLatin1String(stylesheet), QLatin1String(notation)));
            const RenderedDocument doc = renderReport(file, install, "pl", stylesheet, answer);
            ASSERT_TRUE(doc.ok) << doc.error.toStdString();
            // The title bar, the vehicles, the inputs.
            const QList<QList<QStringList>> tables = pageTables(doc.html);
            ASSERT_EQ(tables.size(), 3);
            ASSERT_EQ(tables[1].size(), 4);
            EXPECT_EQ(tableLines(tables[1].mid(3)), tableLines(totals));
            EXPECT_EQ(tableLines(tables[2]), tableLines(inputs));
        }
    }
}

// The page without drains ("report14.xsl", the answer No to the question
// whether drains count in the usage) shows the usage less the drains and,
// beside it, the average of that usage over the distance, as the server's
// average is of its usage: never the usage without drains beside an average
// with them. The page with drains shows the server's own figures.
TEST(ReportStylesheets, TheAverageIsOfTheUsageShownBesideIt)
{
    QTemporaryDir dir;
    const QString install = TestEnv::binaryDir() + QStringLiteral("/client");
    const auto car = [](const char *name, const char *distance, const char *emptings, const char *usage,
                        const char *average) {
        return QStringLiteral("<CAR><CAR_NAME>%1</CAR_NAME><DISTANCE>%2</DISTANCE><WORKING_TIME>20:00:00</WORKING_TIME>"
                              "<FILLINGS>200.0</FILLINGS><EMPTINGS>%3</EMPTINGS><START_FUEL>50.0</START_FUEL>"
                              "<STOP_FUEL>55.7</STOP_FUEL><FUEL_USAGE>%4</FUEL_USAGE>"
                              "<FUEL_AVG_USAGE>%5</FUEL_AVG_USAGE></CAR>")
            .arg(QString::fromUtf8(name), QLatin1String(distance), QLatin1String(emptings), QLatin1String(usage),
                 QLatin1String(average));
    };
    const QByteArray answer = (QStringLiteral("<REPORT>") + car("Actros", "955.2", "19.9", "194.3", "20.34")
                               + car("Zetor", "120,0", "0,0", "36,0", "30,00")
                               + car("Koparka", "0.0", "2.0", "12.5", "0.00")
                               // Commas in a text that is no number: no figure.
                               + car("Dźwig", "1,2,3", "0,0", "7,5", "b/d")
                               // Drains left empty: none drained.
                               + car("Unimog", "200.0", "", "40.0", "20.00")
                               + car("Scania", "300,0", " ", "60,0", "20,00") + QStringLiteral("</REPORT>"))
                                  .toUtf8();
    // A drain given as a text that is no number: no usage less the drains,
    // no total of the drains.
    const QByteArray textDrains =
        (QStringLiteral("<REPORT>") + car("Actros", "955.2", "b/d", "194.3", "20.34") + QStringLiteral("</REPORT>"))
            .toUtf8();
    const struct
    {
        const char *stylesheet;
        QByteArray answer;
        QList<QStringList> rows; // the name, the distance, the usage and the average of each vehicle
        QStringList totals;      // the totals of the distance, the fillings and the drains
    } cases[] = {
        {"report01.xsl", answer,
         {{"Actros", "955.2", "194.3", "20.34"}, {"Zetor", "120.0", "36.0", "30.00"},
          {"Koparka", "0.0", "12.5", "0.00"}, {QStringLiteral("Dźwig"), "1,2,3", "7.5", "b/d"},
          {"Unimog", "200.0", "40.0", "20.00"}, {"Scania", "300.0", "60.0", "20.00"}},
         {QStringLiteral("–"), "1200.0", "21.9"}},
        {"report14.xsl", answer,
         {{"Actros", "955.2", "174.4", "18.26"}, {"Zetor", "120.0", "36.0", "30.00"},
          {"Koparka", "0.0", "10.5", QStringLiteral("–")},
          {QStringLiteral("Dźwig"), "1,2,3", "7.5", QStringLiteral("–")},
          {"Unimog", "200.0", "40.0", "20.00"}, {"Scania", "300.0", "60.0", "20.00"}},
         {QStringLiteral("–"), "1200.0", "21.9"}},
        {"report01.xsl", textDrains, {{"Actros", "955.2", "194.3", "20.34"}}, {"955.2", "200.0", QStringLiteral("–")}},
        {"report14.xsl", textDrains, {{"Actros", "955.2", QStringLiteral("–"), QStringLiteral("–")}},
         {"955.2", "200.0", QStringLiteral("–")}},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stylesheet) + ", " + std::to_string(c.rows.size()) + " vehicles");
        const RenderedDocument doc = renderReport(dir.filePath(QStringLiteral("%1-%2.xml").arg(++made)), install, "pl",
                                                  c.stylesheet, c.answer);
        ASSERT_TRUE(doc.ok) << doc.error.toStdString();
        // The title bar, then the vehicles and their totals.
        const QList<QList<QStringList>> tables = pageTables(doc.html);
        ASSERT_GE(tables.size(), 2);
        ASSERT_EQ(tables[1].size(), c.rows.size() + 2);
        QList<QStringList> rows;
        for (const QStringList &r : tables[1].mid(1, c.rows.size()))
            rows << QStringList{r.value(0), r.value(1), r.value(7), r.value(8)};
        EXPECT_EQ(tableLines(rows), tableLines(c.rows));
        const QStringList &total = tables[1].last();
        EXPECT_EQ((QStringList{total.value(1), total.value(3), total.value(4)}), c.totals);
    }
}
