#pragma once
// A generated town plan (3 x 2 km around the demo centre) as the map of the
// history windows, in a registry sandbox, and the real own-engine map panel
// for every panel created while it lives. The recording double comes back
// when it ends, also when a test stops early on a failed assertion.

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "mapui/VclMapFramePanel.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tools/mapgen/MapGen.h"

#include <QString>
#include <QTemporaryDir>

struct HistoryTownMap
{
    TestEnv::RegistrySandbox sandbox;
    ScriptedPrompt prompts;   // a missing map file is reported, not shown
    QTemporaryDir dir;
    MapGen::SceneOptions town;
    const TMapFramePanel::Creator recording = TMapFramePanel::SetCreator(nullptr);

    explicit HistoryTownMap(const QString &mapFile = QStringLiteral("miasto.map"))
    {
        town.widthMetres = 3000;
        town.heightMetres = 2000;
        MapGen::WriteDemoTown(dir.filePath(QStringLiteral("miasto.map")).toStdString(), town);
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapDir"), dir.path());
        SetMapFile(mapFile);
    }
    ~HistoryTownMap() { TMapFramePanel::SetCreator(recording); }
    HistoryTownMap(const HistoryTownMap &) = delete;
    HistoryTownMap &operator=(const HistoryTownMap &) = delete;

    // The map file the next history window opens, in the plan's folder.
    void SetMapFile(const QString &file) const
    {
        WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("MapFile"), file);
    }
};
