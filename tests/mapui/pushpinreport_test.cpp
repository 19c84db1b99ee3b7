// The user-objects report: the push-pin file shown through the stylesheet
// installed with the program, whatever folder the file lies in.
#include "mapui/VclMapFramePanel.h"

#include "common/ReportStylesheets.h"
#include "common/ui/DocumentRenderer.h"
#include "libwin/MapPushpinDatabase.h"
#include "platform/CodePage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file shows up
// as a failed content check rather than an error here.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The round trip a user takes: a record saved through the database, the saved bytes turned into
// report text pointing at the installed stylesheet, and that text rendered as the browser window
// would render it.
TEST(PushpinReport, TheFileShowsThroughTheInstalledStylesheet)
{
    QTemporaryDir dir;
    MapPushpinDatabase pins;
    MapPushpinRecord r;
    r.lon = 21012345;
    r.lat = 52229876;
    // The category is looked up by name in the same database, so the rendered page must show
    // "Stacje" beside the stylesheet's own "Kategoria" heading.
    r.category = pins.GetCategoryIndex(MapText("Stacje"));
    r.text = MapText("Baza Wola");
    r.comment = MapText("brama od ulicy");
    ASSERT_TRUE(pins.Add(r));
    const QString file = dir.filePath(QStringLiteral("pins.xml"));
    ASSERT_TRUE(pins.Save(MapText(file.toLocal8Bit().constData())));

    // The reference is built from the install folder under the build's client directory, for the
    // "pl" language and the push-pin sheet; every test here builds it the same way.
    const QString reference = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    const QByteArray text = TMapFramePanel::PushpinReportText(ReadAll(file), reference);
    // Exactly one stylesheet instruction, whatever the saved file carried, so the report cannot
    // point at two sheets.
    EXPECT_EQ(text.count("<?xml-stylesheet"), 1);
    EXPECT_TRUE(text.contains("<pushpin>"));
    const QString report = dir.filePath(QStringLiteral("report.xml"));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();

    // Rendering applies the stylesheet, so the heading "Obiekty użytkownika" and "Kategoria" can
    // only come from the installed sheet, while the other three strings come from the record.
    const RenderedDocument page = DocumentRenderer::Render(report);
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    for (const char *expected : {"Obiekty użytkownika", "Baza Wola", "brama od ulicy", "Stacje", "Kategoria"})
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(expected))) << expected << "\n" << page.html.toStdString();
}

TEST(PushpinReport, AFileWithoutAStylesheetLineGetsOne)
{
    // Input with neither an encoding nor a stylesheet line; the expected output gains
    // encoding="UTF-8" in the declaration and a stylesheet line right after it, ending in CRLF
    // like the rest, with the href copied byte for byte, doubled backslash included.
    const QByteArray text = TMapFramePanel::PushpinReportText(
        "<?xml version=\"1.0\"?>\r\n<pushpins>\r\n</pushpins>\r\n", QStringLiteral("C:\\R\\\\pushpins.xsl"));
    EXPECT_EQ(text, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
                               "href=\"C:\\R\\\\pushpins.xsl\"?>\r\n<pushpins>\r\n</pushpins>\r\n"));
}

// The report reads the file as a save leaves it, also when the file holds
// what this program keeps without showing it (another program's elements,
// attributes, comments, written back with the records): it shows the
// records as they are now.
TEST(PushpinReport, AFileHoldingAnotherProgramsPartsShowsItsRecords)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pins.xml"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file another program could have written: an iso8859-2 declaration with a space before
        // '=', its own stylesheet line, comments, an owner attribute, a meta element, a lang
        // attribute and an unknown extra element inside the record.
        f.write("<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n<!-- eksport -->\r\n"
                "<pushpins owner=\"baza\">\r\n<meta><author>Jan</author></meta>\r\n"
                "<pushpin>\r\n <lat_num>52229876</lat_num>\r\n <lon_num>21012345</lon_num>\r\n"
                " <text lang=\"pl\">Baza Wola</text>\r\n <!-- sprawdzona -->\r\n <comment>brama</comment>\r\n"
                " <category>Stacje</category>\r\n <extra id=\"7\"><dock>3</dock></extra>\r\n</pushpin>\r\n"
                "</pushpins>\r\n");
    }
    const MapText name(file.toUtf8().constData());
    MapPushpinDatabase pins;
    pins.Load(name, true);
    ASSERT_EQ(pins.GetRecordCount(), 1);
    // The comment is changed before saving, so the report must show the saved "brama od ulicy" and
    // not the "brama" first written.
    pins.GetRecord(0).comment = MapText("brama od ulicy");
    ASSERT_TRUE(pins.Save(name));
    // The foreign element survives the save, so the report below is made from a file that still
    // holds it.
    ASSERT_TRUE(ReadAll(file).contains("<extra id=\"7\"><dock>3</dock></extra>"));

    const QString reference = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    const QString report = dir.filePath(QStringLiteral("report.xml"));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(TMapFramePanel::PushpinReportText(ReadAll(file), reference));
    out.close();
    const RenderedDocument page = DocumentRenderer::Render(report);
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    for (const char *expected : {"Baza Wola", "brama od ulicy", "Stacje"})
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(expected))) << expected << "\n" << page.html.toStdString();
}

// The report shows every text as the push-pins read it, whichever program
// wrote the file: the older client's code page 1250 bytes and this
// program's own under the ISO 8859-2 declaration, and this program's
// earlier ISO 8859-2 files.
TEST(PushpinReport, TextsShowAsWrittenWhicheverProgramWroteTheFile)
{
    // The second text holds characters that code page 1250 has but ISO 8859-2 lacks, which is why
    // the earlier-version writer spells them as numeric references.
    const QStringList texts = {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("Świętokrzyska – „Ś” 5 €"),
                               QStringLiteral("ĄĘŁŃÓŚŹŻ ąęłńóśźż")};
    // Wraps already-encoded text bytes in one push-pin element with fixed coordinates, an empty
    // comment and the "Stacje" category.
    const auto record = [](const QByteArray &text) {
        return "<pushpin>\r\n <lat_num>52229876</lat_num>\r\n <lon_num>21012345</lon_num>\r\n <text>" + text
             + "</text>\r\n <comment></comment>\r\n <category>Stacje</category>\r\n</pushpin>\r\n";
    };
    // The head always declares iso8859-2, even where the older client's writer fills the records
    // with code page 1250 bytes.
    const QByteArray head = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n"
                            "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>\r\n<pushpins>\r\n";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pins.xml"));
    // Each writer pairs a legend for the trace with a function that produces the file's bytes.
    struct Writer
    {
        const char *legend;
        std::function<QByteArray()> file;
    };
    const Writer writers[] = {
        {"the older client",
         [&] {
             QByteArray out = head;
             for (const QString &t : texts)
                 out += record(CodePage::toCp1250(t));
             return out + "</pushpins>\r\n";
         }},
        {"this program",
         [&] {
             // Each record gets its own longitude, so the three records differ in position as well
             // as in text.
             MapPushpinDatabase pins;
             for (qsizetype i = 0; i < texts.size(); ++i) {
                 MapPushpinRecord r;
                 r.lat = 52229876;
                 r.lon = 21012345 + int(i);
                 r.text = MapText(texts[i].toUtf8().constData());
                 pins.Add(r);
             }
             // EXPECT and not ASSERT, because ASSERT_TRUE returns from a function with a void
             // result and this lambda returns the file's bytes.
             EXPECT_TRUE(pins.Save(MapText(file.toUtf8().constData())));
             return ReadAll(file);
         }},
        {"this program's earlier versions (ISO 8859-2, references)",
         [&] {
             QByteArray out = head;
             out += record(CodePage::toLatin2(texts[0]));
             // The characters missing from ISO 8859-2 are written as numeric character references,
             // and the rest of the string as ISO 8859-2 bytes.
             out += record(CodePage::toLatin2(QStringLiteral("Świętokrzyska ")) + "&#8211; &#8222;"
                           + CodePage::toLatin2(QStringLiteral("Ś")) + "&#8221; 5 &#8364;");
             out += record(CodePage::toLatin2(texts[2]));
             return out + "</pushpins>\r\n";
         }},
    };
    const QString reference = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.legend);
        const QString report = dir.filePath(QStringLiteral("report.xml"));
        QFile out(report);
        // Truncate makes each writer's report replace the previous one in the same file.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(TMapFramePanel::PushpinReportText(w.file(), reference));
        out.close();
        const RenderedDocument page = DocumentRenderer::Render(report);
        ASSERT_TRUE(page.ok) << page.error.toStdString();
        // Collecting every missing text lets one failure message name all of them at once.
        QStringList missing;
        for (const QString &t : texts)
            if (!page.html.contains(t))
                missing << t;
        EXPECT_EQ(missing, QStringList()) << page.html.toStdString();
    }
}

// The file's stylesheet line is the instruction in its head, read markup by
// markup as the browser window reads it: a line commented out (before or
// after the real one, or in a comment holding "?>" and "<?") is the
// comment's and stays; the report names the installed stylesheet.
TEST(PushpinReport, AStylesheetLineInACommentIsNotTheFilesLine)
{
    // The file's real stylesheet line, with a relative href that must never reach the report.
    static const QByteArray own = "<?xml-stylesheet type=\"text/xsl\" href=\"pushpins.xsl\"?>";
    // A stylesheet instruction inside a comment, pointing at another sheet; it is comment text and
    // must stay untouched.
    static const QByteArray commented = "<!-- <?xml-stylesheet type=\"text/xsl\" href=\"stary.xsl\"?> -->";
    // Each case places its head between the declaration and the root element; kept is the piece
    // that must appear unchanged in the report.
    const struct
    {
        const char *legend;
        QByteArray head;
        QByteArray kept; // what stays in the report's head as it was
    } cases[] = {
        {"commented out before the real line", commented + "\r\n" + own + "\r\n", commented},
        {"commented out after the real line", own + "\r\n" + commented + "\r\n", commented},
        {"a comment holding ?> and <? before the real line",
         "<!-- stary: ?> <? <?xml-stylesheet href=\"a.xsl\"?> -->\r\n" + own + "\r\n",
         "<!-- stary: ?> <? <?xml-stylesheet href=\"a.xsl\"?> -->"},
        {"only a commented line", commented + "\r\n", commented},
        {"an instruction of another name", "<?xml-stylesheet-old href=\"b.xsl\"?>\r\n",
         "<?xml-stylesheet-old href=\"b.xsl\"?>"},
        {"a document type whose subset holds a '>' before the real line",
         "<!DOCTYPE pushpins [<!ENTITY strzalka \"->\">]>\r\n" + own + "\r\n",
         "<!DOCTYPE pushpins [<!ENTITY strzalka \"->\">]>"},
    };
    QTemporaryDir dir;
    const QString installed = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QByteArray file = "<?xml version=\"1.0\" encoding =\"iso8859-2\"?>\r\n" + c.head
                              + "<pushpins>\r\n<pushpin>\r\n <lat_num>52229876</lat_num>\r\n <lon_num>21012345</lon_num>"
                                "\r\n <text>Baza Wola</text>\r\n <comment></comment>\r\n <category>Stacje</category>\r\n"
                                "</pushpin>\r\n</pushpins>\r\n";
        const QByteArray text = TMapFramePanel::PushpinReportText(file, installed);
        EXPECT_TRUE(text.contains(c.kept)) << text.toStdString();
        // The real line is gone in every case, even where the file's only stylesheet text sits
        // inside a comment.
        EXPECT_FALSE(text.contains(own)) << text.toStdString();
        // The instruction a renderer would follow has to be the installed one, so neither a
        // commented nor an other-named instruction is taken for the file's line.
        EXPECT_EQ(DocumentRenderer::StylesheetReference(text), installed) << text.toStdString();
        const QString report = dir.filePath(QStringLiteral("report.xml"));
        QFile out(report);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        out.close();
        const RenderedDocument page = DocumentRenderer::Render(report);
        ASSERT_TRUE(page.ok) << page.error.toStdString();
        // Rendering succeeds and shows the record, so a kept comment or document type does not
        // break the report.
        EXPECT_TRUE(page.html.contains(QStringLiteral("Baza Wola"))) << page.html.toStdString();
    }
}
