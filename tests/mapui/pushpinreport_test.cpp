// The user-objects report: the push-pin file shown through the stylesheet
// installed with the program, whatever folder the file lies in.
#include "mapui/VclMapFramePanel.h"

#include "common/ReportStylesheets.h"
#include "common/ui/DocumentRenderer.h"
#include "libwin/MapPushpinDatabase.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PushpinReport, TheFileShowsThroughTheInstalledStylesheet)
{
    QTemporaryDir dir;
    MapPushpinDatabase pins;
    MapPushpinRecord r;
    r.lon = 21012345;
    r.lat = 52229876;
    r.category = pins.GetCategoryIndex(MapText("Stacje"));
    r.text = MapText("Baza Wola");
    r.comment = MapText("brama od ulicy");
    ASSERT_TRUE(pins.Add(r));
    const QString file = dir.filePath(QStringLiteral("pins.xml"));
    ASSERT_TRUE(pins.Save(MapText(file.toLocal8Bit().constData())));

    const QString reference = ReportStylesheets::Reference(
        ReportStylesheets::AbsoluteInstallDir(TestEnv::binaryDir() + QStringLiteral("/client")), QStringLiteral("pl"),
        QStringLiteral("pushpins.xsl"));
    const QByteArray text = TMapFramePanel::PushpinReportText(ReadAll(file), reference);
    EXPECT_EQ(text.count("<?xml-stylesheet"), 1);
    EXPECT_TRUE(text.contains("<pushpin>"));
    const QString report = dir.filePath(QStringLiteral("report.xml"));
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();

    const RenderedDocument page = DocumentRenderer::Render(report);
    ASSERT_TRUE(page.ok) << page.error.toStdString();
    for (const char *expected : {"Obiekty użytkownika", "Baza Wola", "brama od ulicy", "Stacje", "Kategoria"})
        EXPECT_TRUE(page.html.contains(QString::fromUtf8(expected))) << expected << "\n" << page.html.toStdString();
}

TEST(PushpinReport, AFileWithoutAStylesheetLineGetsOne)
{
    const QByteArray text = TMapFramePanel::PushpinReportText(
        "<?xml version=\"1.0\"?>\r\n<pushpins>\r\n</pushpins>\r\n", QStringLiteral("C:\\R\\\\pushpins.xsl"));
    EXPECT_EQ(text, QByteArray("<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" "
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
    pins.GetRecord(0).comment = MapText("brama od ulicy");
    ASSERT_TRUE(pins.Save(name));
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
