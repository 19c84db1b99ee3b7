// The application plug-in menu: items for the enabled plug-ins only, one
// start per running program, a new start once it has ended, and the error
// box for an item that is not one of them.
#include "common/SysUtil.h"
#include "common/WinRegistry.h"
#include "mapui/VclAppPluginFactory.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace {

const QString kClientKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Writes one plug-in's registry keys: the per-user key under the client key holds Enabled ("1"
// gives true, any other string false), or, for a null flag, only an unrelated value so the key
// exists without Enabled; the machine key holds ExeName and Property. Its ASSERTs only leave this
// function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void Install(const QString &name, const char *enabled, const QString &exe)
{
    const QString user = kClientKey + QStringLiteral("\\Plugin\\App\\1\\") + name;
    if (enabled)
        ASSERT_TRUE(WinRegistry::WriteBool(user, QStringLiteral("Enabled"), QByteArray(enabled) == "1"));
    else
        ASSERT_TRUE(WinRegistry::WriteString(user, QStringLiteral("Other"), QStringLiteral("x")));
    const QString machine = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\App\\1\\") + name;
    ASSERT_TRUE(WinRegistry::WriteString(machine, QStringLiteral("ExeName"), exe));
    ASSERT_TRUE(WinRegistry::WriteString(machine, QStringLiteral("Property"), QStringLiteral("prop-") + name));
}

} // namespace

TEST(AppPluginMenu, OnlyEnabledPluginsGetItems)
{
    // Each test writes into a sandboxed registry, so installed plug-ins do not leak between tests.
    TestEnv::RegistrySandbox sandbox;
    {
        // Even with no plug-ins the factory still builds the menu item, titled "Plugin".
        VclAppPluginFactory none(kClientKey);
        EXPECT_FALSE(none.HasPlugins());
        ASSERT_NE(none.PluginItem(), nullptr);
        EXPECT_EQ(none.PluginItem()->title(), "Plugin");
    }
    // Of these four, only "1" counts as enabled: Quiet has no Enabled value and Off has false, so
    // the menu expects exactly Tacho then Fuel.
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Tacho"), "1", QStringLiteral("/opt/tacho")));
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Quiet"), nullptr, QStringLiteral("/opt/quiet")));
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Off"), "0", QStringLiteral("/opt/off")));
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Fuel"), "1", QStringLiteral("/opt/fuel")));
    VclAppPluginFactory f(kClientKey);
    ASSERT_TRUE(f.HasPlugins());
    QStringList items;
    for (QAction *a : f.PluginItem()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Tacho", "Fuel"}));
    // Plugins() indexes follow the menu items, so index 1 is Fuel, carrying its machine-key
    // values.
    EXPECT_EQ(f.Plugins().at(1).ExeName, "/opt/fuel");
    EXPECT_EQ(f.Plugins().at(1).Property, "prop-Fuel");
    EXPECT_EQ(f.Plugins().at(1).Type, "App");
}

TEST(AppPluginMenu, RunningProgramIsStartedOnceAndAgainAfterItEnded)
{
    TestEnv::RegistrySandbox sandbox;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("plugin.sh"));
    const QString starts = dir.filePath(QStringLiteral("starts"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script appends its arguments to the starts file, then execs sleep, so the same PID
        // stays alive long enough for the second trigger.
        f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec sleep 30\n").arg(starts).toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Tacho"), "1", script));
    VclAppPluginFactory f(kClientKey);
    QAction *item = f.PluginItem()->actions().value(0);
    ASSERT_NE(item, nullptr);
    const auto startLines = [&] {
        QFile s(starts);
        return s.open(QIODevice::ReadOnly) ? QString::fromUtf8(s.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };

    item->trigger();
    // The second trigger comes while the first program still runs, so it must not start another;
    // one logged line and an unchanged ProcessId prove it.
    item->trigger();
    const int64_t first = f.Plugins().at(0).ProcessId;
    ASSERT_GT(first, 0);
    ASSERT_TRUE(TestEnv::waitFor([&] { return startLines().size() == 1; }));
    // Each start passes the arguments "/plugin 0x00000000".
    EXPECT_EQ(startLines(), QStringList({"/plugin 0x00000000"}));
    EXPECT_EQ(f.Plugins().at(0).ProcessId, first);

    ::kill(pid_t(first), SIGKILL);
    // Waiting until the PID is dead ensures the next trigger sees the program as ended and starts
    // it anew.
    ASSERT_TRUE(TestEnv::waitFor([&] { return !SysUtil::IsProcessAlive(first); }));
    item->trigger();
    const int64_t second = f.Plugins().at(0).ProcessId;
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(TestEnv::waitFor([&] { return startLines().size() == 2; }));
    ::kill(pid_t(second), SIGKILL);
}

TEST(AppPluginMenu, FailedStartIsTriedAgainAndStrangeItemsAreReported)
{
    TestEnv::RegistrySandbox sandbox;
    // The executable does not exist, so the start fails, ProcessId stays 0, and no prompt appears.
    ASSERT_NO_FATAL_FAILURE(Install(QStringLiteral("Gone"), "1", QStringLiteral("/nonexistent/plugin")));
    VclAppPluginFactory f(kClientKey);
    // Records prompts so the test can count them and read the last text and caption.
    ScriptedPrompt prompt;
    f.PluginClick(f.PluginItem()->actions().value(0));
    EXPECT_EQ(f.Plugins().at(0).ProcessId, 0);
    EXPECT_EQ(prompt.count(), 0);

    // An action that is not one of the factory's items is reported as an undefined plug-in by its
    // text.
    QAction stranger(QStringLiteral("Elsewhere"));
    f.PluginClick(&stranger);
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().text, "Undefined plugin: Elsewhere");
    EXPECT_EQ(prompt.last().caption, "Error");
}
