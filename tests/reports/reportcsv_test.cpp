// CSV copies of report answers: the line shapes of each report type, the
// user's separator and decimal point, the rules that skip items, and what
// an unreadable answer leaves.
#include "reports/ReportCsv.h"

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "common/Exception.h"
#include "platform/CodePage.h"
#include "records/ServerXml.h"
#include "tests/support/CsvReadBack.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDomDocument>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

using ReportCsv::Kind;

namespace {

// Lowers the largest file size this process may write, for as long as it
// lives; a write beyond it fails (its signal is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

QString build(Kind kind, const QByteArray &answer, const QString &sep = QStringLiteral(";"),
              const QString &point = QStringLiteral(","), QString *error = nullptr)
{
    ReportCsv::Format f;
    f.separator = sep;
    f.decimalPoint = point;
    QString e;
    const QByteArray bytes = ReportCsv::Build(kind, answer, f, e);
    if (error)
        *error = e;
    return CodePage::fromCp1250(bytes);
}

} // namespace

TEST(ReportCsv, ItemLinesOfEachReportType)
{
    const struct
    {
        const char *legend;
        Kind kind;
        QByteArray answer;
        const char *expected;
    } cases[] = {
        {"days: D longer than two characters, CAR_NAME and short D skipped, missing FILLINGS empty", Kind::Days,
         "<REPORT><FROM>2026/11/01</FROM><TO>2026/11/02</TO><ROW><CAR_NAME>Bus</CAR_NAME>"
         "<DAY><D>2026/11/01</D><START>06:00</START><STOP>18:00</STOP><DISTANCE>12.5</DISTANCE>"
         "<WORKINGTIME>1:00:00</WORKINGTIME><PR_DISTANCE>0.5</PR_DISTANCE><OUT_DISTANCE>0</OUT_DISTANCE>"
         "<EMPTINGS>1,5</EMPTINGS><STARTPOS>a</STARTPOS><STOPPOS>b</STOPPOS></DAY>"
         "<DAY><D>ab</D></DAY><DAY><D></D></DAY></ROW></REPORT>",
         "Daily report;\r\nPeriod;2026/11/01;2026/11/02;\r\n\r\n"
         "Object;Date;Start time;Stop time;Total distance;Working time;Private distance;Out of trace distance;"
         "Fillings;Emptings;Start position;Stop position;\r\n"
         "Bus;2026/11/01;06:00;18:00;12,5;1:00:00;0,5;0;;1,5;a;b;\r\n"},
        {"fillings", Kind::Fillings,
         "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>Ciężarówka Łódź</CAR_NAME><FILLING><START>s</START>"
         "<PLACE>Łódź</PLACE><FILLING>40.2</FILLING><EMPTING>0.0</EMPTING></FILLING></ROW></REPORT>",
         "Filling report;\r\nPeriod;f;t;\r\n\r\nObject;Time;Place;Filling [l];Empting [l];\r\n"
         "Ciężarówka Łódź;s;Łódź;40,2;0,0;\r\n"},
        {"point warnings: direction from the distance's sign", Kind::PointWarnings,
         "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>A</CAR_NAME>"
         "<E><EVENTTIME>t01</EVENTTIME><EVENTNAME>Baza</EVENTNAME><EVENTDIST>-0.35</EVENTDIST></E>"
         "<E><EVENTTIME>t02</EVENTTIME><EVENTNAME>Baza</EVENTNAME><EVENTDIST>0.35</EVENTDIST></E>"
         "<E><EVENTTIME>t03</EVENTTIME><EVENTNAME>Baza</EVENTNAME><EVENTDIST>-</EVENTDIST></E>"
         "<E><EVENTTIME>tt</EVENTTIME></E></ROW></REPORT>",
         "Destination points report;\r\nPeriod;f;t;\r\n\r\nObject;Time;Place;In/out;\r\n"
         "A;t01;Baza;IN;\r\nA;t02;Baza;OUT;\r\nA;t03;Baza;OUT;\r\n"},
        {"speed warnings", Kind::SpeedWarnings,
         "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>A</CAR_NAME><E><EVENTTIME>t01</EVENTTIME>"
         "<EVENTSPEED>95.5</EVENTSPEED></E></ROW></REPORT>",
         "Speed warnings report;\r\nPeriod;f;t;\r\n\r\nObject;Time;Speed;\r\nA;t01;95,5;\r\n"},
        {"private driving: settings block, PDH 0 is no, each holiday on its own line", Kind::Private,
         "<REPORT><FROM>f</FROM><TO>t</TO><STOP_TIME>6</STOP_TIME><START_TIME>18</START_TIME>"
         "<TIME_CORRECTION>2</TIME_CORRECTION><PDH>0</PDH><PRIVATE_DAYS><DAY>2026-11-07</DAY><DAY>2026-11-08</DAY>"
         "</PRIVATE_DAYS><ROW><CAR_NAME>A</CAR_NAME><DISTANCE>10.5</DISTANCE><WORKING_TIME>1:00:00</WORKING_TIME>"
         "<P_DISTANCE>2.5</P_DISTANCE><P_WORKING_TIME>0:15:00</P_WORKING_TIME></ROW></REPORT>",
         "Report - private driving;\r\nPeriod;f;t;\r\nMorning hour;6\r\nEvening hour;18\r\nTime correction;2\r\n"
         "Only holidays;no\r\nList of holidays\r\n;2026-11-07\r\n;2026-11-08\r\n\r\n"
         "Object;Total distance [km];Total working time;Private distance [km];Private working time;\r\n"
         "A;10,5;1:00:00;2,5;0:15:00;\r\n"},
        {"private driving: missing PDH is yes", Kind::Private, "<REPORT></REPORT>",
         "Report - private driving;\r\nPeriod;;;\r\nMorning hour;\r\nEvening hour;\r\nTime correction;\r\n"
         "Only holidays;yes\r\nList of holidays\r\n\r\n"
         "Object;Total distance [km];Total working time;Private distance [km];Private working time;\r\n"},
        {"vehicles: empty line after the title, no period", Kind::Vehicles,
         "<REPORT><ROW><OBJNAME>A</OBJNAME><OBJHARDWARE>1200200</OBJHARDWARE><OBJSERIAL>S1</OBJSERIAL>"
         "<OBJVERSION>short</OBJVERSION></ROW></REPORT>",
         "Vehicles report;\r\n\r\nObject;Hardware;Serial;Version;\r\nA;1200200;S1;?;\r\n"},
        {"drivers: car lines, total line, fixed separator line", Kind::Drivers,
         "<REPORT><ROW><DRIVER_NAME>Jan</DRIVER_NAME><DISTANCE>30.0</DISTANCE><WORKING_TIME>2:00:00</WORKING_TIME>"
         "<CAR><CAR_NAME>A</CAR_NAME><DISTANCE>10.0</DISTANCE><WORKING_TIME>1:00:00</WORKING_TIME>"
         "<FUEL_AVG_USAGE>30.0</FUEL_AVG_USAGE><FUEL_USAGE>3.0</FUEL_USAGE></CAR>"
         "<CAR><CAR_NAME>B</CAR_NAME></CAR></ROW><ROW><DRIVER_NAME>Anna</DRIVER_NAME></ROW></REPORT>",
         "Driver;Car;Distance;Working Time;Avg. Fuel Usage;Fuel Usage\r\n"
         "Jan;A;10,0;1:00:00;30,0;3,0\r\nJan;B;;;;\r\nJan;Total;30,0;2:00:00;;\r\n;;;;\r\n"
         "Anna;Total;;;;\r\n;;;;\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QString error;
        EXPECT_EQ(build(c.kind, c.answer, QStringLiteral(";"), QStringLiteral(","), &error).toStdString(),
                  QString::fromUtf8(c.expected).toStdString());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(ReportCsv, GeneralCopyReadsTheAnswerAsUtf8)
{
    // The answer is UTF-8 like every other: Polish letters survive into the
    // code-page file instead of turning into two characters each.
    QString error;
    const QString csv = build(Kind::General,
                              "<REPORT><CAR><CAR_NAME>Ciężarówka Łódź</CAR_NAME><DISTANCE>1.5</DISTANCE>"
                              "<DISTANCE_INPUT5>1.5</DISTANCE_INPUT5></CAR></REPORT>",
                              QStringLiteral("\t"), QStringLiteral(","), &error);
    EXPECT_TRUE(error.isEmpty());
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Name\tDistance\tWorking Time\tFillings\t")));
    EXPECT_FALSE(lines[0].endsWith(QLatin1Char('\t')));
    EXPECT_EQ(lines[0].count(QLatin1Char('\t')), 8 + 32);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ciężarówka Łódź\t1,5\t\t")));
    EXPECT_EQ(lines[1].count(QLatin1Char('\t')), 9 + 32);
    // DISTANCE_INPUT5 is cell 9 + 2 * 5.
    EXPECT_EQ(lines[1].split(QLatin1Char('\t'))[19], QStringLiteral("1,5"));
}

TEST(ReportCsv, SeparatorAndDecimalPoint)
{
    const QByteArray answer = "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>A</CAR_NAME><E><EVENTTIME>t01</EVENTTIME>"
                              "<EVENTSPEED>12,5</EVENTSPEED></E></ROW></REPORT>";
    EXPECT_TRUE(build(Kind::SpeedWarnings, answer, QStringLiteral("\t"), QStringLiteral("."))
                    .endsWith(QStringLiteral("A\tt01\t12.5\t\r\n")));
    EXPECT_TRUE(build(Kind::SpeedWarnings, answer, QStringLiteral("||"), QString())
                    .endsWith(QStringLiteral("A||t01||12,5||\r\n")));
}

TEST(ReportCsv, UnreadableAnswerLeavesTheHeaderOnly)
{
    const struct
    {
        Kind kind;
        bool header;
    } cases[] = {{Kind::General, true}, {Kind::Drivers, true}, {Kind::Days, false}, {Kind::Vehicles, false}};
    for (const auto &c : cases) {
        for (const QByteArray &answer : {QByteArray("not xml"), QByteArray("<OTHER/>")}) {
            QString error;
            const QString csv = build(c.kind, answer, QStringLiteral(";"), QStringLiteral(","), &error);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(csv.count(QStringLiteral("\r\n")), c.header ? 1 : 0) << csv.toStdString();
        }
    }
}

TEST(ReportCsv, SaveUsesTheRegistryFormatAndReportsAFileThatCannotBeCreated)
{
    TestEnv::RegistrySandbox sandbox;
    QTemporaryDir dir;
    const QByteArray answer = "<REPORT><ROW><OBJNAME>A</OBJNAME></ROW></REPORT>";
    QString error;
    const QString file = dir.filePath(QStringLiteral("v.csv"));
    EXPECT_EQ(ReportCsv::Save(Kind::Vehicles, answer, file, ReportCsv::Format::Read(), error),
              ReportCsv::Outcome::Written);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Vehicles report\t\r\n\r\nObject\tHardware\tSerial\tVersion\t\r\nA\t\t\t?\t\r\n"));
    WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("CsvSeparator"), QStringLiteral(";"));
    EXPECT_EQ(ReportCsv::Format::Read().separator, QStringLiteral(";"));
    EXPECT_EQ(ReportCsv::Save(Kind::Vehicles, answer, dir.filePath(QStringLiteral("no/such/dir.csv")),
                              ReportCsv::Format::Read(), error),
              ReportCsv::Outcome::CannotCreate);
}

// A copy that cannot be written whole (here: the process may write files of
// at most 16 bytes) is reported and leaves the earlier file as it was.
TEST(ReportCsv, FailedWriteIsReportedAndLeavesNoPartialFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("v.csv"));
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    const QByteArray answer = "<REPORT><ROW><OBJNAME>A long enough name</OBJNAME></ROW></REPORT>";
    QString error;
    ReportCsv::Outcome outcome;
    {
        FileSizeLimit limit(16);
        outcome = ReportCsv::Save(Kind::Vehicles, answer, file, ReportCsv::Format(), error);
    }
    EXPECT_EQ(outcome, ReportCsv::Outcome::WriteError);
    EXPECT_FALSE(error.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("v.csv")}) << "no temporary file left";
}

// A copy of more than a page against a full disk, a read-only folder, a
// private file and a link at its name, as the report runner saves it: the
// file is replaced whole, or the failure is told with the file's name and
// the file stays as it was.
TEST(ReportCsv, EveryCopyReplacesItsFileWholeOrTellsAndKeepsIt)
{
    TestEnv::RegistrySandbox sandbox;
    QByteArray answer = "<REPORT>";
    for (int i = 0; i < 200; ++i)
        answer += "<ROW><OBJNAME>Pojazd " + QByteArray::number(i) + "</OBJNAME><OBJSERIAL>S" + QByteArray::number(i)
                  + "</OBJSERIAL></ROW>";
    answer += "</REPORT>";
    ScriptedPrompt prompt;
    FileWriteSweep::Sweep(QStringLiteral("v.csv"), [&](const QString &path) {
        prompt.clear();
        ReportCsv::SaveAndReport(Kind::Vehicles, answer, path);
        if (prompt.requests().isEmpty())
            return true;
        EXPECT_EQ(prompt.requests().size(), 1);
        const QString text = prompt.last().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Nie można utworzyć pliku !\n") + path)
                    || text.startsWith(QStringLiteral("Nie można zapisać pliku !\n") + path))
            << text.toStdString();
        return false;
    });
}

namespace reportcsv_test {

// Where an answer's text lands in the copy of each report type: the answer
// with %1 for the text, and the line and cells the text fills.
struct Placed
{
    Kind kind;
    const char *answer;
    int line;
    std::vector<int> cells;
};

const Placed kPlaced[] = {
    {Kind::General, "<REPORT><CAR><CAR_NAME>%1</CAR_NAME></CAR></REPORT>", 1, {0}},
    {Kind::Drivers, "<REPORT><ROW><DRIVER_NAME>%1</DRIVER_NAME><CAR><CAR_NAME>%1</CAR_NAME></CAR></ROW></REPORT>", 1,
     {0, 1}},
    {Kind::Days,
     "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>%1</CAR_NAME><DAY><D>2026/11/01</D><STARTPOS>%1</STARTPOS>"
     "</DAY></ROW></REPORT>",
     4, {0, 10}},
    {Kind::Fillings,
     "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>%1</CAR_NAME><FILLING><START>s</START><PLACE>%1</PLACE>"
     "</FILLING></ROW></REPORT>",
     4, {0, 2}},
    {Kind::PointWarnings,
     "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>%1</CAR_NAME><E><EVENTTIME>t01</EVENTTIME>"
     "<EVENTNAME>%1</EVENTNAME></E></ROW></REPORT>",
     4, {0, 2}},
    {Kind::SpeedWarnings,
     "<REPORT><FROM>f</FROM><TO>t</TO><ROW><CAR_NAME>%1</CAR_NAME><E><EVENTTIME>t01</EVENTTIME></E></ROW></REPORT>", 4,
     {0}},
    {Kind::Private, "<REPORT><STOP_TIME>%1</STOP_TIME><ROW><CAR_NAME>%1</CAR_NAME></ROW></REPORT>", 9, {0}},
    {Kind::Vehicles, "<REPORT><ROW><OBJNAME>%1</OBJNAME></ROW></REPORT>", 3, {0}},
};

// The text the copy's writer was given: the text of the element that holds
// the first %1 of the template, as the answer's reader reads it; nothing
// when the reader refuses the answer.
std::optional<QString> given(const char *templ, const QByteArray &answer)
{
    const QByteArray t(templ);
    const qsizetype at = t.indexOf("%1");
    const qsizetype open = t.lastIndexOf('<', at);
    const QString tag = QString::fromLatin1(t.mid(open + 1, at - open - 2));
    try {
        const QDomDocument doc = ServerXml::Load(answer);
        return doc.elementsByTagName(tag).item(0).toElement().text();
    } catch (const Exception &) {
        return std::nullopt;
    }
}

} // namespace reportcsv_test

// Every kind of entered text in the name and place cells of the eight
// copies, with a separator of one character and of three: read back from
// the bytes by the C library's converter, each cell is the text the answer
// gave or its loss is told with what the file holds.
TEST(ReportCsv, EnteredTextsAreKeptOrTheirLossTold)
{
    using namespace reportcsv_test;
    int told = 0;
    for (const Placed &p : kPlaced) {
        for (const QString &separator : {QStringLiteral("\t"), QStringLiteral(";"), QStringLiteral(" | ")}) {
            ReportCsv::Format format;
            format.separator = separator;
            QString error;
            const int cellCount = int(
                CsvReadBack::cells(ReportCsv::Build(p.kind, QByteArray(p.answer).replace("%1", "A"), format, error),
                                   separator)
                    .value(p.line)
                    .size());
            for (const EnteredTexts::Text &t : textsWithSeparators()) {
                SCOPED_TRACE(std::string(t.what) + " / " + separator.toStdString() + " / " + p.answer);
                const QByteArray answer = QByteArray(p.answer).replace("%1", t.text.toHtmlEscaped().toUtf8());
                const std::optional<QString> text = given(p.answer, answer);
                if (!text)
                    continue;
                ExportText::TextLosses losses;
                const QByteArray csv = ReportCsv::Build(p.kind, answer, format, error, &losses);
                ASSERT_TRUE(error.isEmpty()) << error.toStdString();
                const QStringList row = CsvReadBack::cells(csv, separator).value(p.line);
                EXPECT_EQ(row.size(), cellCount) << "cells split";
                for (const int cell : p.cells) {
                    const QString readBack = row.value(cell);
                    const ExportText::TextLosses::Change *change = nullptr;
                    for (const ExportText::TextLosses::Change &c : losses.Changes())
                        if (c.text == *text)
                            change = &c;
                    if (readBack == *text) {
                        EXPECT_FALSE(change) << "a loss told of a text kept whole";
                        continue;
                    }
                    if (!change) {
                        ADD_FAILURE() << "lost untold: " << readBack.toStdString();
                        continue;
                    }
                    EXPECT_EQ(change->written, readBack);
                    EXPECT_FALSE(losses.Message().isEmpty());
                    ++told;
                }
            }
        }
    }
    EXPECT_GT(told, 0);
}

// The copy with a name the code page cannot hold is written and the user
// told once what it became.
TEST(ReportCsv, SavedCopyTellsWhatItsTextsBecame)
{
    TestEnv::RegistrySandbox sandbox;
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    const QString file = dir.filePath(QStringLiteral("v.csv"));
    ReportCsv::SaveAndReport(Kind::Vehicles,
                             "<REPORT><ROW><OBJNAME>Muñoz</OBJNAME></ROW><ROW><OBJNAME>Muñoz</OBJNAME></ROW>"
                             "<ROW><OBJNAME>Київ\tАвто</OBJNAME></ROW><ROW><OBJNAME>Jan\u2003Nowak</OBJNAME></ROW>"
                             "</REPORT>",
                             file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith(
        "Mu?oz\t\t\t?\t\r\nMu?oz\t\t\t?\t\r\n???? ????\t\t\t?\t\r\nJan?Nowak\t\t\t?\t\r\n"));
    ASSERT_EQ(prompt.requests().size(), 1);
    const QString text = prompt.last().text;
    EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
    EXPECT_EQ(text.count(QStringLiteral("„Muñoz” → „Mu?oz”")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("„Київ\\tАвто” → „???? ????”"))) << text.toStdString();
    // A blank the code page lacks is named by its code, as it cannot be seen.
    EXPECT_TRUE(text.contains(QStringLiteral("ñ К и ї в А т о U+2003"))) << text.toStdString();
}

// The copies' own cells (titles, headings, the private report's labels)
// and the answer's numbers and times, with separators that stand in them:
// read back cell by cell beside the same copy with a TAB, each cell is
// whole or its change told, and each change told is one the copy holds.
// Without a separator the cells run together, and that is told.
TEST(ReportCsv, EveryCellReadsWholeWithAnySeparatorOrItsChangeIsTold)
{
    using namespace reportcsv_test;
    for (const Placed &p : kPlaced) {
        const QByteArray answer = QByteArray(p.answer)
                                      .replace("%1", "Pojazd 1")
                                      .replace("</REPORT>", "<DISTANCE>12.5</DISTANCE><EVENTSPEED>90,5</EVENTSPEED>"
                                                            "<WORKING_TIME>1:02:03</WORKING_TIME></REPORT>");
        ReportCsv::Format format;
        QString error;
        const QByteArray tabFile = ReportCsv::Build(p.kind, answer, format, error);
        for (const char *separator : {"o", "r", "y", "1", " ", ":", ".", "]", "==", "\""}) {
            SCOPED_TRACE(testing::Message() << int(p.kind) << " [" << separator << "]");
            format.separator = QString::fromLatin1(separator);
            ExportText::TextLosses losses;
            const QByteArray csv = ReportCsv::Build(p.kind, answer, format, error, &losses);
            EXPECT_EQ(CsvReadBack::untoldChanges(csv, format.separator, tabFile, losses.Changes()), QStringList());
            QStringList read;
            for (const QStringList &line : CsvReadBack::cells(csv, format.separator))
                read += line;
            for (const ExportText::TextLosses::Change &c : losses.Changes())
                EXPECT_TRUE(read.contains(c.written)) << "told, not in the file: " << c.written.toStdString();
        }
        format.separator.clear();
        ExportText::TextLosses losses;
        ReportCsv::Build(p.kind, answer, format, error, &losses);
        EXPECT_TRUE(losses.Message().contains(QStringLiteral("Separator pól jest pusty"))) << int(p.kind);
    }
}
