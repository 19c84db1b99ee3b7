// Inputs the map-file and layer-style fuzz targets once failed on (kept in
// tests/fuzz/regression/), and their seed corpora, replayed through the same
// walk as the fuzz targets: each must be read or refused, never crash.
#include "libwin/MapXMLLayerControl.h"
#include "tests/fuzz/MapFileWalk.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList FilesIn(const QString &relative)
{
    QStringList out;
    const QDir dir(TestEnv::sourceDir() + "/" + relative);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

TEST(MapFuzzRegression, MapFilesAreReadOrRefused)
{
    ScriptedPrompt prompt;
    QTemporaryDir tmp;
    const QStringList inputs = FilesIn("tests/fuzz/regression/mapfile") + FilesIn("tests/fuzz/corpus/mapfile");
    ASSERT_FALSE(inputs.isEmpty());
    int read = 0;
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        // Copied under a name of its own so no LYR file is picked up.
        const QString copy = tmp.path() + "/input.map";
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(input, copy));
        read += MapFileWalk(MapText(copy.toUtf8().constData())) ? 1 : 0;
    }
    EXPECT_GE(read, 2) << "the seed maps read whole";
}

TEST(MapFuzzRegression, StyleFilesLoadIntoTheTables)
{
    QTemporaryDir tmp;
    const QStringList inputs = FilesIn("tests/fuzz/regression/maplyr") + FilesIn("tests/fuzz/corpus/maplyr");
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const QString copy = tmp.path() + "/input.LYR";
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(input, copy));
        auto control = std::make_unique<MapXMLLayerControl>();
        control->Load(MapText((tmp.path() + "/input.map").toUtf8().constData()));
    }
}

} // namespace
