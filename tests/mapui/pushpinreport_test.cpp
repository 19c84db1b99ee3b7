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
