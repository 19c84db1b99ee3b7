// Settings access over the hive files: root selection, typed reads with
// defaults, writes that land in the right hive, key listing, and the hive
// files themselves (corrupt, read-only, atomic replacement).
#include "common/WinRegistry.h"
#include "platform/RegistryHive.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using RegistryHive::Root;
using RegistryHive::Value;

const QString kClient = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
const QString kMachine = QStringLiteral("\\HKEY_LOCAL_MACHINE\\");
const QString kUser = QStringLiteral("\\HKEY_CURRENT_USER\\");

class RegistryTest : public ::testing::Test
{
protected:
    QString hiveFile(const char *name) const { return QDir(m_sandbox.path()).filePath(QString::fromLatin1(name)); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestEnv::RegistrySandbox m_sandbox;
};

TEST_F(RegistryTest, HiveFilesFollowTheSandboxVariable)
{
    EXPECT_EQ(RegistryHive::filePath(Root::CurrentUser), hiveFile("user.reg"));
    EXPECT_EQ(RegistryHive::filePath(Root::LocalMachine), hiveFile("machine.reg"));
    EXPECT_EQ(RegistryHive::filePath(Root::Users), hiveFile("users.reg"));
    {
        TestEnv::RegistrySandbox inner;
        EXPECT_EQ(RegistryHive::filePath(Root::CurrentUser), QDir(inner.path()).filePath("user.reg"));
    }
    EXPECT_EQ(RegistryHive::filePath(Root::CurrentUser), hiveFile("user.reg"));
}

TEST_F(RegistryTest, RelativeReadsPreferUserHiveThenMachine)
{
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "Both", "machine"));
    ASSERT_TRUE(WinRegistry::WriteString(kUser + kClient, "Both", "user"));
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "MachineOnly", "machine"));
    ASSERT_TRUE(WinRegistry::WriteInteger(kMachine + kClient, "Port", 9100));
    // The user key exists but holds no such value: the machine hive answers.
    ASSERT_TRUE(WinRegistry::WriteString(kUser + kClient, "Other", "x"));

    struct Case { const char *name; const char *expected; };
    const Case cases[] = {
        {"Both", "user"},
        {"MachineOnly", "machine"},
        {"Neither", "default"},
        {"both", "user"}, // value names ignore letter case
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinRegistry::ReadString(kClient, c.name, "default"), QString::fromLatin1(c.expected)) << c.name;
    EXPECT_EQ(WinRegistry::ReadInteger(kClient, "Port", 1), 9100);
    EXPECT_EQ(WinRegistry::ReadString("software\\dalvostrem\\orvelclient", "MachineOnly", "d"), "machine")
        << "key names ignore letter case";
}

TEST_F(RegistryTest, WrongTypeInUserHiveGivesDefaultWithoutAskingMachine)
{
    ASSERT_TRUE(WinRegistry::WriteInteger(kUser + kClient, "LanguageFile", 7));
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "LanguageFile", "pl.trs"));
    ASSERT_TRUE(WinRegistry::WriteString(kUser + kClient, "Count", "12"));
    ASSERT_TRUE(WinRegistry::WriteInteger(kMachine + kClient, "Count", 12));
    EXPECT_EQ(WinRegistry::ReadString(kClient, "LanguageFile", "none"), "none");
    EXPECT_EQ(WinRegistry::ReadInteger(kClient, "Count", -1), -1);
    EXPECT_EQ(WinRegistry::ReadBool(kClient, "Count", false), false);
}

TEST_F(RegistryTest, RelativeWritesLandInUserHive)
{
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "InstallDir", "/opt/machine"));
    EXPECT_EQ(WinRegistry::ReadString(kClient, "InstallDir", "."), "/opt/machine");
    ASSERT_TRUE(WinRegistry::WriteString(kClient, "InstallDir", "/home/me/orvel"));
    EXPECT_EQ(WinRegistry::ReadString(kClient, "InstallDir", "."), "/home/me/orvel");
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "InstallDir", "."), "/opt/machine");
    EXPECT_EQ(WinRegistry::ReadString(kUser + kClient, "InstallDir", "."), "/home/me/orvel");
    EXPECT_TRUE(QFile::exists(hiveFile("user.reg")));
}

TEST_F(RegistryTest, TypedValuesSurviveTheFile)
{
    const QString key = kClient + "\\COLUMNS";
    ASSERT_TRUE(WinRegistry::WriteString(key, "Text", QString::fromUtf8("Zażółć \"gęślą\" \\ jaźń\nline\ttab\x01")));
    ASSERT_TRUE(WinRegistry::WriteString(key, "Empty", ""));
    ASSERT_TRUE(WinRegistry::WriteInteger(key, "Negative", -42));
    ASSERT_TRUE(WinRegistry::WriteBool(key, "On", true));
    ASSERT_TRUE(WinRegistry::WriteBool(key, "Off", false));
    ASSERT_TRUE(WinRegistry::WriteFloat(key, "Hours", 1.5));
    ASSERT_TRUE(WinRegistry::WriteInteger(key, "Five", 5));

    EXPECT_EQ(WinRegistry::ReadString(key, "Text", "d"), QString::fromUtf8("Zażółć \"gęślą\" \\ jaźń\nline\ttab\x01"));
    EXPECT_EQ(WinRegistry::ReadString(key, "Empty", "d"), "");
    EXPECT_EQ(WinRegistry::ReadInteger(key, "Negative", 0), -42);
    EXPECT_TRUE(WinRegistry::ReadBool(key, "On", false));
    EXPECT_FALSE(WinRegistry::ReadBool(key, "Off", true));
    EXPECT_TRUE(WinRegistry::ReadBool(key, "Five", false)) << "any non-zero double word is true";
    const auto hours = RegistryHive::value(Root::CurrentUser, key, "Hours");
    ASSERT_TRUE(hours.has_value());
    EXPECT_EQ(*hours, Value::fromDouble(1.5));
    EXPECT_EQ(hours->bytes, QByteArray::fromHex("000000000000f83f")) << "little-endian IEEE double";

    // Reads of another type give the default.
    for (const char *name : {"Text", "Hours"}) {
        EXPECT_EQ(WinRegistry::ReadInteger(key, name, 77), 77) << name;
        EXPECT_EQ(WinRegistry::ReadBool(key, name, true), true) << name;
    }
    EXPECT_EQ(WinRegistry::ReadString(key, "Negative", "d"), "d");
    EXPECT_EQ(WinRegistry::ReadString(key, "Hours", "d"), "d");

    // Overwriting changes the type.
    ASSERT_TRUE(WinRegistry::WriteString(key, "Five", "five"));
    EXPECT_EQ(WinRegistry::ReadInteger(key, "Five", -1), -1);
    EXPECT_EQ(WinRegistry::ReadString(key, "Five", "d"), "five");
}

TEST_F(RegistryTest, BadPathsGiveDefaultsFalseAndEmptyLists)
{
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "Version", "5.09.061"));
    const char *bad[] = {
        "",
        "\\hkey_local_machine\\SOFTWARE\\Dalvostrem\\OrvelClient", // root name in lower case
        "\\HKEY_LOCAL_MACHINE",                                  // no backslash after the root
        "\\HKEY_LOCAL_MACHINE\\",                                // nothing after the root
        "\\HKEY_NOWHERE\\SOFTWARE",                              // unknown root
        "\\",
    };
    for (const char *path : bad) {
        const QString p = QString::fromLatin1(path);
        EXPECT_EQ(WinRegistry::ReadString(p, "Version", "d"), "d") << path;
        EXPECT_EQ(WinRegistry::ReadInteger(p, "Version", 3), 3) << path;
        EXPECT_EQ(WinRegistry::ReadBool(p, "Version", true), true) << path;
        EXPECT_FALSE(WinRegistry::WriteString(p, "Version", "x")) << path;
        EXPECT_FALSE(WinRegistry::WriteInteger(p, "Version", 1)) << path;
        EXPECT_FALSE(WinRegistry::WriteBool(p, "Version", true)) << path;
        EXPECT_FALSE(WinRegistry::WriteFloat(p, "Version", 1.0)) << path;
        EXPECT_TRUE(WinRegistry::GetKeyNames(p).isEmpty()) << path;
    }
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "Version", "d"), "5.09.061");
    EXPECT_FALSE(QFile::exists(hiveFile("user.reg"))) << "no failed write touched the user hive";
}

TEST_F(RegistryTest, EveryRootHasItsOwnHive)
{
    const char *roots[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE",
                           "HKEY_USERS", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
    for (const char *r : roots) {
        const QString key = QStringLiteral("\\%1\\Test").arg(QLatin1String(r));
        ASSERT_TRUE(WinRegistry::WriteString(key, "Root", QLatin1String(r))) << r;
    }
    for (const char *r : roots)
        EXPECT_EQ(WinRegistry::ReadString(QStringLiteral("\\%1\\Test").arg(QLatin1String(r)), "Root", "d"),
                  QLatin1String(r));
    EXPECT_EQ(QDir(m_sandbox.path()).entryList({"*.reg"}, QDir::Files).size(), 6);
}

TEST_F(RegistryTest, KeyNamesInCreationOrderWithCaseKept)
{
    const QString plugins = kMachine + "SOFTWARE\\Dalvostrem\\Plugin\\Map\\";
    for (const char *name : {"Zulu", "alpha", "Mike"})
        ASSERT_TRUE(WinRegistry::WriteString(plugins + name, "ExeName", "x"));
    ASSERT_TRUE(WinRegistry::WriteString(plugins + "ALPHA", "Enabled", "1")) << "same key, other case";
    ASSERT_TRUE(WinRegistry::WriteString(plugins + "Mike\\Sub", "V", "1"));
    EXPECT_EQ(WinRegistry::GetKeyNames(plugins), QStringList({"Zulu", "alpha", "Mike"}));
    EXPECT_EQ(WinRegistry::GetKeyNames(kMachine + "software\\dalvostrem\\plugin\\map"),
              QStringList({"Zulu", "alpha", "Mike"}));
    EXPECT_EQ(WinRegistry::ReadString(plugins + "alpha", "Enabled", "0"), "1");

    // Relative paths list the per-user hive only.
    EXPECT_TRUE(WinRegistry::GetKeyNames("SOFTWARE\\Dalvostrem\\Plugin\\Map").isEmpty());
    ASSERT_TRUE(WinRegistry::WriteBool("SOFTWARE\\Dalvostrem\\Plugin\\Map\\Mike", "On", true));
    EXPECT_EQ(WinRegistry::GetKeyNames("SOFTWARE\\Dalvostrem\\Plugin\\Map"), QStringList({"Mike"}));
    EXPECT_TRUE(WinRegistry::GetKeyNames(kMachine + "SOFTWARE\\Missing").isEmpty());
}

TEST_F(RegistryTest, HandWrittenHiveIsRead)
{
    ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"),
                                      "; comment\r\n"
                                      "[SOFTWARE\\Dalvostrem\\OrvelClient]\r\n"
                                      "\"Version\"=\"5.09.061\"\r\n"
                                      "\"Port\"=dword:2a\r\n"
                                      "@=\"unnamed\"\r\n"
                                      "\r\n"
                                      "[SOFTWARE\\Dalvostrem\\OrvelClient\\COLUMNS\\B]\r\n"
                                      "[SOFTWARE\\Dalvostrem\\OrvelClient\\COLUMNS\\A]\r\n"));
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "Version", "d"), "5.09.061");
    EXPECT_EQ(WinRegistry::ReadInteger(kMachine + kClient, "Port", 0), 42);
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "", "d"), "unnamed");
    EXPECT_EQ(WinRegistry::GetKeyNames(kMachine + kClient + "\\COLUMNS"), QStringList({"B", "A"}));
}

TEST_F(RegistryTest, CorruptHiveReadsEmptyAndIsKeptUntilAWriteReplacesIt)
{
    const QByteArray corrupt[] = {
        "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\nthis line is garbage\n",
        "\"Orphan\"=\"value before any key\"\n",
        "[K]\n\"Bad\"=dword:xyz\n",
        "[K]\n\"Bad\"=\"unterminated\n",
        "[K]\n\"Bad\"=hex:0\n",
        "[K]\n\"Name\"=\"\xC3\x28\"\n", // not UTF-8
    };
    for (const QByteArray &bytes : corrupt) {
        ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), bytes));
        EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Version", "d"), "d");
        EXPECT_TRUE(WinRegistry::GetKeyNames("\\HKEY_LOCAL_MACHINE\\K").isEmpty());
        EXPECT_EQ(readFile(hiveFile("machine.reg")), bytes) << "reading leaves the file alone";
    }
    // Reads in the same second as the rewrite still see the new contents.
    ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\n"));
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Version", "d"), "5.09.061");

    ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), corrupt[0]));
    ASSERT_TRUE(WinRegistry::WriteString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "New", "v"));
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "New", "d"), "v");
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X", "Version", "d"), "d");
    EXPECT_EQ(readFile(hiveFile("machine.reg.corrupt")), corrupt[0]) << "the unreadable bytes are kept";
}

// A hive cut short anywhere never gives a value other than the one written:
// each value reads as written or not at all (a cut in the last line's 32-bit
// or raw value, which would read shortened, drops that line). A whole last
// line without its line end, as a hand-written hive may have, is read.
TEST_F(RegistryTest, AHiveCutShortNeverReadsAShortenedValue)
{
    const QString key = QStringLiteral("SOFTWARE\\A");
    const struct
    {
        const char *name;
        Value value;
    } values[] = {
        {"Name", Value::fromString(QStringLiteral("hello world"))},
        {"Port", Value::fromDWord(0x1234abcd)},
        {"Ratio", Value::fromDouble(1.5)},
        {"Small", Value::fromDWord(0x2a)},
    };
    for (const auto &v : values)
        ASSERT_TRUE(RegistryHive::setValue(Root::LocalMachine, key, QString::fromLatin1(v.name), v.value));
    const QString path = hiveFile("machine.reg");
    const QByteArray whole = readFile(path);
    QList<qsizetype> shortened;
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        ASSERT_NO_FATAL_FAILURE(writeFile(path, whole.left(cut)));
        for (const auto &v : values) {
            const auto got = RegistryHive::value(Root::LocalMachine, key, QString::fromLatin1(v.name));
            if (got && !(*got == v.value))
                shortened << cut;
        }
    }
    EXPECT_EQ(shortened, QList<qsizetype>{}) << shortened.size() << " of " << whole.size() << " cuts misread";

    ASSERT_NO_FATAL_FAILURE(writeFile(path, "[K]\r\n\"A\"=dword:0000002a\r\n\"B\"=\"text\"\r\n\"C\"=dword:0000002a"));
    EXPECT_EQ(WinRegistry::ReadInteger("\\HKEY_LOCAL_MACHINE\\K", "A", 0), 42);
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\K", "B", "d"), "text");
    EXPECT_EQ(WinRegistry::ReadInteger("\\HKEY_LOCAL_MACHINE\\K", "C", 0), 42);
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "[K]\n\"B\"=\"text\""));
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\K", "B", "d"), "text");
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesWrites)
{
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "Version", "5.09.061"));
    const QString machine = hiveFile("machine.reg");
    const QByteArray before = readFile(machine);
    ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0444), 0);
    EXPECT_FALSE(WinRegistry::WriteString(kMachine + kClient, "Version", "9.99.999"));
    EXPECT_EQ(readFile(machine), before);
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "Version", "d"), "5.09.061") << "still readable";
    EXPECT_TRUE(WinRegistry::WriteString(kClient, "Other", "fine")) << "the user hive is another file";

    // A read-only folder refuses a hive that does not exist yet.
    const QString folder = QDir(m_sandbox.path()).filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(folder));
        EXPECT_FALSE(WinRegistry::WriteString(kClient, "X", "y"));
        qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(m_sandbox.path()));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(machine).constData(), 0644);
}

TEST_F(RegistryTest, MissingFoldersAreCreatedOnWrite)
{
    const QString nested = QDir(m_sandbox.path()).filePath("a/b/c");
    qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(nested));
    EXPECT_TRUE(WinRegistry::WriteInteger(kClient, "N", 1));
    EXPECT_EQ(WinRegistry::ReadInteger(kClient, "N", 0), 1);
    EXPECT_TRUE(QFile::exists(nested + "/user.reg"));
    qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(m_sandbox.path()));
}

TEST_F(RegistryTest, WritesReplaceTheFileAtomically)
{
    // A reader holding the old file keeps seeing complete old contents: the
    // new hive arrives as a new file (new inode) renamed over the old name.
    ASSERT_TRUE(WinRegistry::WriteString(kClient, "A", "1"));
    const QString user = hiveFile("user.reg");
    QFile held(user);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(user).constData(), &before), 0);

    ASSERT_TRUE(WinRegistry::WriteString(kClient, "B", "2"));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(user).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    const QByteArray old = held.readAll();
    EXPECT_TRUE(old.contains("\"A\"=\"1\"") && !old.contains("\"B\""));
    EXPECT_EQ(WinRegistry::ReadString(kClient, "A", "d"), "1");
    EXPECT_EQ(WinRegistry::ReadString(kClient, "B", "d"), "2");

    const QStringList leftovers = QDir(m_sandbox.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList({"user.reg"})) << "no temporary or lock file stays behind";
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
    // Two threads writing different values of one hive: every write survives
    // the other's read-modify-write.
    const int perThread = 40;
    auto writer = [&](const QString &prefix) {
        for (int i = 0; i < perThread; ++i)
            WinRegistry::WriteInteger(kClient, prefix + QString::number(i), i);
    };
    QThread *a = QThread::create(writer, QStringLiteral("a"));
    QThread *b = QThread::create(writer, QStringLiteral("b"));
    a->start();
    b->start();
    a->wait();
    b->wait();
    delete a;
    delete b;
    for (int i = 0; i < perThread; ++i) {
        EXPECT_EQ(WinRegistry::ReadInteger(kClient, "a" + QString::number(i), -1), i);
        EXPECT_EQ(WinRegistry::ReadInteger(kClient, "b" + QString::number(i), -1), i);
    }
}

} // namespace
