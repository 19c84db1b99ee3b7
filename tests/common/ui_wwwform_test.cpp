// Browser window: local XML shown through its stylesheet, HTML as it is,
// errors inside the view, printing to a PDF file.
#include "common/ui/DocumentRenderer.h"
#include "common/ui/WwwForm.h"
#include "platform/CodePage.h"
#include "platform/PrivateTempFolder.h"
#include "tests/support/FileWriteSweep.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Stylesheet template whose %1 is filled by stylesheet() with the output encoding. It turns REPORT
// into a page headed with the title and gives one table row per ROW, with the second cell doubling
// KM, so KM 21 is shown as 42.
const char kStylesheet[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
    "<xsl:output method=\"html\" encoding=\"%1\"/>\n"
    "<xsl:template match=\"/REPORT\"><html><body><h1>Raport: <xsl:value-of select=\"@title\"/></h1>"
    "<table><xsl:for-each select=\"ROW\"><tr><td><xsl:value-of select=\"NAME\"/></td>"
    "<td><xsl:value-of select=\"KM * 2\"/></td></tr></xsl:for-each></table></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

// Report template whose %1 is the stylesheet reference. The first name holds a Polish letter, so
// every encoding case checks that it survives the transform.
const char kReport[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<?xml-stylesheet type=\"text/xsl\" href=\"%1\"?>\n"
                       "<REPORT title=\"Flota\"><ROW><NAME>Żuk 1</NAME><KM>21</KM></ROW>"
                       "<ROW><NAME>Star</NAME><KM>5</KM></ROW></REPORT>\n";

// Each Files owns its own QTemporaryDir, which goes with the object, so each test or loop pass
// starts from an empty folder.
class Files
{
public:
    // Creates any missing parent folders first, then writes the bytes and returns the full path. A
    // failed open is recorded as a test failure, but the path is still returned.
    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Only forms the path and creates nothing; used for files meant to be missing and for output
    // files.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

// The href is put in through QString so the UTF-8 name in the template stays intact, and the
// result goes back to UTF-8 bytes.
QByteArray report(const QString &href) { return QString::fromUtf8(kReport).arg(href).toUtf8(); }
// The encoding name lands only in xsl:output; the stylesheet's own bytes stay UTF-8, as its prolog
// declares.
QByteArray stylesheet(const char *encoding = "UTF-8") { return QString::fromLatin1(kStylesheet).arg(encoding).toUtf8(); }

} // namespace

// One row of the parameterised rendering test: where the report sits, the href it carries, where
// the stylesheet really lies and the page's output encoding.
struct RenderCase
{
    const char *legend;
    const char *reportPath;
    const char *href;
    const char *stylesheetPath; // nullptr: no stylesheet written
    const char *encoding;
};
// gtest uses PrintTo to show a parameter in failure messages, so a failing row is named by its
// legend.
void PrintTo(const RenderCase &c, std::ostream *os) { *os << c.legend; }

class BrowserRendering : public ::testing::TestWithParam<RenderCase>
{};

TEST_P(BrowserRendering, XmlShownThroughItsStylesheet)
{
    const RenderCase &c = GetParam();
    Files files;
    // The href is written as the case gives it, while the stylesheet goes where the case says it
    // is; the two can differ in separators and letter case.
    const QString xml = files.write(c.reportPath, report(QString::fromUtf8(c.href)));
    files.write(c.stylesheetPath, stylesheet(c.encoding));
    TWwwForm form;
    form.CppWebBrowser->Navigate(xml);
    // On failure the view's text is printed, as it holds the error shown inside the view.
    ASSERT_TRUE(form.CppWebBrowser->Loaded()) << form.CppWebBrowser->toPlainText().toStdString();
    const QString text = form.CppWebBrowser->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Raport: Flota"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Żuk 1")));
    // 42 is KM 21 doubled, which only the stylesheet produces, so the raw XML was not shown
    // instead.
    EXPECT_TRUE(text.contains(QStringLiteral("42")));
    // The stylesheet instruction must not leak into the view as text.
    EXPECT_FALSE(text.contains(QStringLiteral("xml-stylesheet")));
}

// From out/r.xml, "..\\lang\\pl\\report.xsl" resolves to lang/pl/report.xsl only once backslashes
// act as separators, and "Lang\\REPORT.XSL" must find lang/report.xsl despite the letter case.
// Instances are named by their index.
INSTANTIATE_TEST_SUITE_P(
    Table, BrowserRendering,
    ::testing::Values(RenderCase{"same folder", "r.xml", "report.xsl", "report.xsl", "UTF-8"},
                      RenderCase{"backslashes up and down", "out/r.xml", "..\\lang\\pl\\report.xsl", "lang/pl/report.xsl",
                                 "UTF-8"},
                      RenderCase{"letter case of the installed file", "r.xml", "Lang\\REPORT.XSL", "lang/report.xsl",
                                 "UTF-8"},
                      RenderCase{"page in code page 1250", "r.xml", "report.xsl", "report.xsl", "windows-1250"},
                      RenderCase{"page in ISO 8859-2", "r.xml", "report.xsl", "report.xsl", "ISO-8859-2"}),
    [](const auto &info) { return std::to_string(info.index); });

// The renderer is used directly, without a window, for both an absolute path and a file URL to the
// same stylesheet.
TEST(BrowserRendering, AbsoluteAndFileUrlReferences)
{
    Files files;
    const QString xsl = files.write("x/report.xsl", stylesheet());
    for (const QString &href : {xsl, QUrl::fromLocalFile(xsl).toString()}) {
        // Both passes write r.xml into the same folder, so the second pass replaces the first.
        const RenderedDocument doc = DocumentRenderer::Render(files.write("r.xml", report(href)));
        EXPECT_TRUE(doc.ok) << href.toStdString() << doc.error.toStdString();
        EXPECT_TRUE(doc.html.contains(QStringLiteral("Żuk 1")));
    }
}

TEST(BrowserRendering, ProblemsAreShownInsideTheView)
{
    // A case with no file name renders a path that is never written.
    struct Case
    {
        const char *legend;
        const char *file;
        QByteArray content;
        bool writeStylesheet;
    } cases[] = {
        {"missing file", nullptr, {}, false},
        {"missing stylesheet", "r.xml", report("nothere.xsl"), false},
        {"broken XML", "r.xml", report("report.xsl").replace("</REPORT>", ""), true},
        {"broken stylesheet", "r.xml", report("bad.xsl"), false},
    };
    for (const Case &c : cases) {
        Files files;
        // A truncated stylesheet is written in every case, but only the "broken stylesheet" case
        // refers to it.
        files.write("bad.xsl", "<xsl:stylesheet");
        if (c.writeStylesheet)
            files.write("report.xsl", stylesheet());
        const QString path = c.file ? files.write(c.file, c.content) : files.path("none.xml");
        WwwBrowser view;
        view.Navigate(path);
        EXPECT_FALSE(view.Loaded()) << c.legend;
        // Every failure must put the Polish error heading inside the view, with Loaded false.
        EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("Nie można wyświetlić dokumentu"))) << c.legend;
    }
}

TEST(BrowserRendering, HtmlAndPlainXml)
{
    Files files;
    // The meta tag declares windows-1250 and the name is encoded in that code page, so Świdnica
    // comes out right only if the view honours the declaration.
    QByteArray html = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"
                      "</head><body><p>Alarm: ";
    html += CodePage::toCp1250(u"Świdnica");
    html += "</p></body></html>";
    WwwBrowser view;
    view.Navigate(files.write("page.htm", html));
    EXPECT_TRUE(view.Loaded());
    EXPECT_EQ(view.toPlainText().trimmed(), QStringLiteral("Alarm: Świdnica"));

    // XML with no stylesheet reference is shown as its source, so the markup itself appears in the
    // plain text.
    view.Navigate(files.write("data.xml", "<?xml version=\"1.0\"?><A><B>text</B></A>"));
    EXPECT_TRUE(view.Loaded());
    EXPECT_TRUE(view.toPlainText().contains("<B>text</B>"));
}

TEST(WwwForm, PrintsToPdf)
{
    Files files;
    files.write("report.xsl", stylesheet());
    TWwwForm form;
    form.CppWebBrowser->Navigate(files.write("r.xml", report("report.xsl")));
    QPrinter printer(QPrinter::HighResolution);
    // PDF output writes the page into out.pdf rather than to a device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(files.path("out.pdf"));
    form.Print(printer);
    QFile pdf(files.path("out.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The "%PDF" header and more than 500 bytes show that a real document was written, not an
    // empty file.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 500);
}

// Printed to a file (the print dialog's "Print to File (PDF)"), the page
// replaces the file whole, as every file the programs write: a full disk or
// a read-only folder leave the old file as it was and are told, a private
// file stays private, nothing is written through a link at the name.
TEST(WwwForm, PrintingToAFileReplacesItWholeOrTellsWhy)
{
    Files files;
    files.write("report.xsl", stylesheet());
    TWwwForm form;
    form.CppWebBrowser->Navigate(files.write("r.xml", report("report.xsl")));
    // The lambda answers whether this print saved the file: false when a prompt was shown, true
    // once the saved file is checked.
    FileWriteSweep::Sweep(QStringLiteral("wydruk.pdf"), [&](const QString &path) {
        // Created inside each pass, so the count read below starts anew for each print.
        ScriptedPrompt prompts;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        form.Print(printer);
        // Saved unless told; a file that was saved holds the page.
        if (prompts.count() != 0) {
            // The message must name the file with the platform's native separators.
            EXPECT_TRUE(prompts.last().text.contains(QDir::toNativeSeparators(path)))
                << prompts.last().text.toStdString();
            return false;
        }
        EXPECT_TRUE(FileWriteSweep::readAll(path).startsWith("%PDF"));
        return true;
    });
}

TEST(WwwForm, ButtonsAndClosing)
{
    TestEnv::RegistrySandbox sandbox; // the window keeps its placement there
    TWwwForm form;
    // The labels are the Polish ones, and the printer settings button must be wider than Close.
    EXPECT_EQ(form.CloseButton->text(), QStringLiteral("Zamknij"));
    EXPECT_EQ(form.PrintButton->text(), QStringLiteral("Drukuj"));
    EXPECT_EQ(form.PrinterSettingsButton->text(), QStringLiteral("Ustawienia drukowania"));
    EXPECT_GT(form.PrinterSettingsButton->minimumWidth(), form.CloseButton->minimumWidth());
    form.show();
    // The window is shown before each way of closing, so the Close button and close() are both
    // checked from a visible window.
    form.CloseButton->click();
    EXPECT_FALSE(form.isVisible());
    form.show();
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST(WwwForm, EnterClosesTheWindowWhereverTheFocusIs)
{
    TestEnv::RegistrySandbox sandbox; // the window keeps its placement there
    Files files;
    files.write("report.xsl", stylesheet());
    const QString document = files.write("r.xml", report("report.xsl"));
    TWwwForm form;
    // The widgets given focus in turn; Return on any of them must close the window.
    const struct
    {
        const char *legend;
        QWidget *focus;
    } cases[] = {{"the document", form.CppWebBrowser}, {"Drukuj", form.PrintButton},
                 {"Ustawienia drukowania", form.PrinterSettingsButton}};
    for (const auto &c : cases) {
        form.CppWebBrowser->Navigate(document);
        form.show();
        // The window is activated so that setFocus takes effect and the key press reaches the
        // focused widget.
        QApplication::setActiveWindow(&form);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Return);
        EXPECT_FALSE(form.isVisible()) << c.legend;
        // Hidden explicitly so the next pass starts hidden even if Return did not close it.
        form.hide();
    }
}

TEST(BrowserAddressTest, WebAddressesUseSlashesBeforeTheQuery)
{
    // Backslashes before the query become slashes, while one inside the query stays and is encoded
    // as %5C. An address that is already correct passes unchanged, and an empty one gives
    // about:blank.
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"http://fleet.example:8080\\s2\\Fleet\\FleetLogin.aspx?company=A\\B&objid=4",
         "http://fleet.example:8080/s2/Fleet/FleetLogin.aspx?company=A%5CB&objid=4"},
        {"https://x.example/s2/Fleet/FleetLogin.aspx?company=c&user=u", "https://x.example/s2/Fleet/FleetLogin.aspx?company=c&user=u"},
        {"", "about:blank"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrowserAddress(QString::fromLatin1(c.in)).toString(QUrl::FullyEncoded), QString::fromLatin1(c.out)) << c.in;
}

// The page handed to the browser: the user's only, and it forwards to the
// address (as the refresh, the script and the link) without letting the
// address's characters end the attribute or the script.
TEST(BrowserWindow, HandOverPageForwardsToTheAddress)
{
    // The query ends with an encoded quote, less-than sign and ampersand, so the page's escaping
    // is exercised.
    const QString address =
        QStringLiteral("https://fleet.example/s2/Fleet/FleetLogin.aspx?company=demo&user=jan&passwd=tajne%22%3C%26x");
    const QString page = WriteBrowserHandOverPage(QUrl(address));
    ASSERT_FALSE(page.isEmpty());
    const QFileInfo info(page);
    // Only the permission bits are compared: 0600 for the page and 0700 for its folder.
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(page).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << "nobody else may even look in";
    // The program's private folder, which goes with the program at _Exit too.
    EXPECT_EQ(info.absolutePath(), PrivateTempFolder::Path());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    // Every form expected below starts from the fully encoded address.
    const QString encoded = QString::fromLatin1(QUrl(address).toEncoded());
    // In the refresh tag and in the link, the address is HTML-escaped, so each & appears as &amp;.
    EXPECT_TRUE(html.contains(QStringLiteral("content=\"0;url=") + encoded.toHtmlEscaped() + QLatin1Char('"')))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("location.replace(\"")
                              + QString(encoded).replace(QLatin1String("&"), QLatin1String("\\u0026"))
                              + QStringLiteral("\");")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"") + encoded.toHtmlEscaped() + QLatin1Char('"')));
    // Quotes, angle brackets and backslashes of another address.
    const QString odd = WriteBrowserHandOverPage(QUrl::fromEncoded("https://h.example/a?x=\"</script>\\'"));
    QFile g(odd);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QString oddHtml = QString::fromUtf8(g.readAll());
    EXPECT_FALSE(oddHtml.contains(QStringLiteral("</script>\\"))) << oddHtml.toStdString();
    EXPECT_EQ(oddHtml.count(QStringLiteral("</script>")), 1);
    // Only the two pages are removed; the private folder stays.
    QFile::remove(page);
    QFile::remove(odd);
}
