// Settings access over the hive files: root selection, typed reads with
// defaults, writes that land in the right hive, key listing, and the hive
// files themselves (corrupt, read-only, atomic replacement).
#include "common/WinRegistry.h"
#include "platform/RegistryHive.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TightFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>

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

// A hive with lines that cannot be read: every line around them that can
// is read, and reading leaves the file as it is. The next write keeps what
// was read, adds its value, and keeps the file as it was beside it.
TEST_F(RegistryTest, UnreadableLinesArePassedOverAndKeptBesideTheNextWrite)
{
    const QString x = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\X");
    const struct
    {
        const char *legend;
        QByteArray bytes;
        const char *version; // what "Version" of SOFTWARE\X reads
        const char *after;   // what "After" of SOFTWARE\X reads
    } cases[] = {
        {"a line of no form", "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\nthis line is garbage\n\"After\"=\"a\"\n",
         "5.09.061", "a"},
        {"a value before any key", "\"Orphan\"=\"v\"\n[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\n", "5.09.061", "d"},
        {"a 32-bit value that is no number", "[SOFTWARE\\X]\n\"Bad\"=dword:xyz\n\"Version\"=\"5.09.061\"\n",
         "5.09.061", "d"},
        {"a text without its closing quote", "[SOFTWARE\\X]\n\"Bad\"=\"unterminated\n\"After\"=\"a\"\n", "d", "a"},
        {"a raw byte of one digit", "[SOFTWARE\\X]\n\"Bad\"=hex:0\n\"After\"=\"a\"\n", "d", "a"},
        {"a line that is not UTF-8", "[SOFTWARE\\X]\n\"Name\"=\"\xC3\x28\"\n\"Version\"=\"5.09.061\"\n", "5.09.061",
         "d"},
        // The values after a key's line that cannot be read may be that
        // key's: they are not read as the key's before it.
        {"a key's line without its bracket",
         "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\n[SOFTWARE\\X\\Sub\n\"After\"=\"sub's\"\n", "5.09.061", "d"},
        {"a key's line not UTF-8", "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\n[\xFF]\n\"After\"=\"?\"\n", "5.09.061",
         "d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QFile::remove(hiveFile("machine.reg.corrupt"));
        ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), c.bytes));
        EXPECT_EQ(WinRegistry::ReadString(x, "Version", "d"), QLatin1String(c.version));
        EXPECT_EQ(WinRegistry::ReadString(x, "After", "d"), QLatin1String(c.after));
        EXPECT_EQ(readFile(hiveFile("machine.reg")), c.bytes) << "reading leaves the file alone";

        ASSERT_TRUE(WinRegistry::WriteString(x, "New", "v"));
        EXPECT_EQ(WinRegistry::ReadString(x, "New", "d"), "v");
        EXPECT_EQ(WinRegistry::ReadString(x, "Version", "d"), QLatin1String(c.version));
        EXPECT_EQ(WinRegistry::ReadString(x, "After", "d"), QLatin1String(c.after));
        EXPECT_EQ(readFile(hiveFile("machine.reg.corrupt")), c.bytes) << "the file as it was is kept";
        // The hive written holds no line to pass over: the next write adds
        // no copy.
        ASSERT_TRUE(WinRegistry::WriteString(x, "Newer", "w"));
        EXPECT_EQ(QDir(m_sandbox.path()).entryList({"machine.reg.corrupt*"}, QDir::Files).size(), 1);
    }

    // A copy kept before, of other contents, stays: the new one goes beside it.
    ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), cases[0].bytes));
    ASSERT_TRUE(WinRegistry::WriteString(x, "New", "again"));
    EXPECT_EQ(readFile(hiveFile("machine.reg.corrupt")), cases[std::size(cases) - 1].bytes);
    EXPECT_EQ(readFile(hiveFile("machine.reg.corrupt.2")), cases[0].bytes);
}

namespace {

// A hive of two keys as the layer writes it, and where each value's line
// and each key's line lie in its bytes.
struct WrittenHive
{
    struct Entry
    {
        QString key;
        QString name;
        Value value;
        qsizetype line = -1;    // the value's line, counted from 0
        qsizetype keyLine = -1; // its key's line
    };
    QList<Entry> entries;
    QByteArray bytes;
    // Offsets of every line's first byte, in order.
    QList<qsizetype> lineStarts;

    qsizetype lineOf(qsizetype offset) const
    {
        return std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin() - 1;
    }
};

WrittenHive WriteSampleHive(Root root)
{
    WrittenHive hive;
    const QString a = QStringLiteral("SOFTWARE\\A"), b = QStringLiteral("SOFTWARE\\A\\B");
    hive.entries = {
        {a, QStringLiteral("Name"), Value::fromString(QStringLiteral("hello \"world\" \\ ]"))},
        {a, QStringLiteral("Port"), Value::fromDWord(0x1234abcd)},
        {a, QStringLiteral("Ratio"), Value::fromDouble(1.5)},
        {a, QStringLiteral("Small"), Value::fromDWord(0x2a)},
        {a, QString(), Value::fromString(QStringLiteral("unnamed"))},
        {b, QStringLiteral("Zażółć"), Value::fromString(QStringLiteral("gęślą\njaźń"))},
        {b, QStringLiteral("Bytes"), Value::fromBytes(QByteArray::fromHex("00ff10"))},
        {b, QStringLiteral("Last"), Value::fromDWord(7)},
    };
    for (const auto &e : hive.entries)
        EXPECT_TRUE(RegistryHive::setValue(root, e.key, e.name, e.value));
    QFile f(RegistryHive::filePath(root));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    hive.bytes = f.readAll();
    hive.lineStarts << 0;
    for (qsizetype i = 0; i < hive.bytes.size(); ++i)
        if (hive.bytes[i] == '\n' && i + 1 < hive.bytes.size())
            hive.lineStarts << i + 1;
    const QList<QByteArray> lines = hive.bytes.split('\n');
    for (auto &e : hive.entries) {
        const QByteArray keyLine = '[' + e.key.toUtf8() + ']';
        const QByteArray start = e.name.isEmpty() ? QByteArray("@=") : '"' + e.name.toUtf8() + "\"=";
        const qsizetype k = lines.indexOf(keyLine);
        for (qsizetype n = k + 1; n < lines.size() && e.line < 0; ++n)
            if (lines[n].startsWith(start))
                e.line = n;
        e.keyLine = k;
        EXPECT_GE(e.line, 0) << e.name.toStdString();
    }
    return hive;
}

} // namespace

// A hive damaged anywhere, then written: every value whose line and key's
// line are whole is read, before and after the write; none is read other
// than it was written (a last line cut inside its value is not read
// shortened); and what could not be read is kept on disk, beside the hive.
TEST_F(RegistryTest, ADamagedHiveLosesNoWholeValueAtTheNextWrite)
{
    const WrittenHive hive = WriteSampleHive(Root::LocalMachine);
    const QString path = hiveFile("machine.reg");
    struct Damage
    {
        QByteArray bytes;
        // The lines that lost something, and those of which something is
        // still there.
        std::function<bool(qsizetype line)> damaged;
        std::function<bool(qsizetype line)> present;
    };
    const struct
    {
        const char *legend;
        std::function<Damage(qsizetype at)> at;
    } kinds[] = {
        // Whole lines are those whose line end is in (a last line without
        // its own may be whole too: a text or a key ends in its quote or
        // bracket, but it is not counted on here).
        {"cut short",
         [&](qsizetype at) {
             const qsizetype cut = hive.lineOf(at);
             const bool begun = at > hive.lineStarts[cut];
             return Damage{hive.bytes.left(at), [=](qsizetype line) { return line >= cut; },
                           [=](qsizetype line) { return line < cut || (line == cut && begun); }};
         }},
        {"a byte that is no UTF-8",
         [&](qsizetype at) {
             QByteArray bytes = hive.bytes;
             bytes[at] = char(0xff);
             const qsizetype hit = hive.lineOf(at);
             const bool lineEnd = hive.bytes[at] == '\n';
             return Damage{bytes, [=](qsizetype line) { return line == hit || (lineEnd && line == hit + 1); },
                           [](qsizetype) { return true; }};
         }},
    };
    QStringList misread, lost, lostAtWrite, notKept;
    for (const auto &kind : kinds) {
        for (qsizetype at = 0; at < hive.bytes.size(); ++at) {
            const Damage damage = kind.at(at);
            const QString where = QStringLiteral("%1 at %2").arg(QLatin1String(kind.legend)).arg(at);
            for (const QString &old : QDir(m_sandbox.path()).entryList({"machine.reg.corrupt*"}, QDir::Files))
                QFile::remove(hiveFile(old.toLatin1().constData()));
            ASSERT_NO_FATAL_FAILURE(writeFile(path, damage.bytes));
            QList<bool> readBefore;
            for (const auto &e : hive.entries) {
                const auto got = RegistryHive::value(Root::LocalMachine, e.key, e.name);
                const bool whole = !damage.damaged(e.line) && !damage.damaged(e.keyLine);
                if (got && !(*got == e.value))
                    misread << where + QLatin1Char(' ') + e.name;
                if (whole && !got)
                    lost << where + QLatin1Char(' ') + e.name;
                readBefore << bool(got);
            }
            ASSERT_TRUE(RegistryHive::setValue(Root::LocalMachine, QStringLiteral("SOFTWARE\\A"),
                                               QStringLiteral("Added"), Value::fromDWord(1)))
                << where.toStdString();
            for (qsizetype i = 0; i < hive.entries.size(); ++i) {
                const auto &e = hive.entries[i];
                const auto got = RegistryHive::value(Root::LocalMachine, e.key, e.name);
                if (readBefore[i] && !(got && *got == e.value))
                    lostAtWrite << where + QLatin1Char(' ') + e.name;
            }
            // Whatever was there and not read is on disk still: the file as
            // it was, beside the hive.
            bool unread = false;
            for (qsizetype i = 0; i < hive.entries.size(); ++i)
                unread = unread || (!readBefore[i] && damage.present(hive.entries[i].line));
            if (unread && readFile(hiveFile("machine.reg.corrupt")) != damage.bytes)
                notKept << where;
        }
    }
    EXPECT_EQ(misread, QStringList{}) << misread.size() << " values read other than written";
    EXPECT_EQ(lost, QStringList{}) << lost.size() << " whole values not read";
    EXPECT_EQ(lostAtWrite, QStringList{}) << lostAtWrite.size() << " values read and then lost by a write";
    EXPECT_EQ(notKept, QStringList{}) << notKept.size() << " damaged files not kept at the write";

    // A hand-written hive whose last line has no line end: a text and a
    // 32-bit value of eight digits are whole; a shorter one and a raw value
    // may have been cut, and are not read, yet the next write keeps them on
    // disk.
    ASSERT_NO_FATAL_FAILURE(writeFile(path, "[K]\r\n\"A\"=dword:0000002a\r\n\"B\"=\"text\"\r\n\"C\"=dword:0000002a"));
    EXPECT_EQ(WinRegistry::ReadInteger("\\HKEY_LOCAL_MACHINE\\K", "A", 0), 42);
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\K", "B", "d"), "text");
    EXPECT_EQ(WinRegistry::ReadInteger("\\HKEY_LOCAL_MACHINE\\K", "C", 0), 42);
    const QByteArray rawLast = "[K]\n\"B\"=\"text\"\n\"R\"=hex:00,00,00,00,00,00,f8,3f";
    QFile::remove(hiveFile("machine.reg.corrupt"));
    ASSERT_NO_FATAL_FAILURE(writeFile(path, rawLast));
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\K", "B", "d"), "text");
    EXPECT_FALSE(RegistryHive::value(Root::LocalMachine, "K", "R").has_value());
    ASSERT_TRUE(WinRegistry::WriteString("\\HKEY_LOCAL_MACHINE\\K", "New", "v"));
    EXPECT_EQ(WinRegistry::ReadString("\\HKEY_LOCAL_MACHINE\\K", "B", "d"), "text");
    EXPECT_EQ(readFile(hiveFile("machine.reg.corrupt")), rawLast);
}

// Value names, texts and key names as a user may enter them come back as
// written, all of them in one hive; a key name with a line end is refused.
// (Names longer than the 16,383 characters the registry of the original
// platform takes come back too.)
TEST_F(RegistryTest, NamesAndTextsAsEnteredComeBack)
{
    const QVector<EnteredTexts::Text> rows = EnteredTexts::Texts(16383);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(WinRegistry::WriteString(kClient, rows[i].text, QStringLiteral("name %1").arg(i))) << rows[i].what;
        ASSERT_TRUE(WinRegistry::WriteString(kClient + "\\Texts", QStringLiteral("text %1").arg(i), rows[i].text))
            << rows[i].what;
    }
    QStringList keys;
    for (const auto &row : rows) {
        const bool lineEnd = row.text.contains(QLatin1Char('\n')) || row.text.contains(QLatin1Char('\r'));
        // A backslash parts a key path, and an empty name is no key.
        if (row.text.contains(QLatin1Char('\\')) || row.text.isEmpty())
            continue;
        EXPECT_EQ(WinRegistry::WriteInteger(kClient + "\\Keys\\" + row.text, "N", 1), !lineEnd) << row.what;
        if (!lineEnd)
            keys << row.text;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // An empty name is the key's unnamed value.
        EXPECT_EQ(WinRegistry::ReadString(kClient, rows[i].text, "d"), QStringLiteral("name %1").arg(i)) << rows[i].what;
        EXPECT_EQ(WinRegistry::ReadString(kClient + "\\Texts", QStringLiteral("text %1").arg(i), "d"), rows[i].text)
            << rows[i].what;
    }
    EXPECT_EQ(WinRegistry::GetKeyNames(kClient + "\\Keys"), keys);
    // Nothing was passed over on the way: the hive reads whole.
    EXPECT_FALSE(QFile::exists(hiveFile("user.reg.corrupt")));
}

// The copy of a damaged hive goes into the hive's own folder as a file of
// its own: a symbolic link where the copy would go (to a file elsewhere, or
// to none yet) is neither written through nor taken for the copy, and stays
// as it was.
TEST_F(RegistryTest, TheDamagedHivesCopyFollowsNoLink)
{
    const QByteArray damaged = "[SOFTWARE\\X]\n\"Version\"=\"5.09.061\"\nthis line is garbage\n";
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("outside"));
    const struct
    {
        const char *legend;
        const char *outsideHolds; // nullptr: no file there
    } cases[] = {
        {"a link to no file yet", nullptr},
        {"a link to a file of other contents", "someone's own file\n"},
        {"a link to a file of the same contents", damaged.constData()},
    };
    const QString link = hiveFile("machine.reg.corrupt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        for (const QString &old : QDir(m_sandbox.path()).entryList({"machine.reg*"}, QDir::Files | QDir::System))
            QFile::remove(QDir(m_sandbox.path()).filePath(old));
        QFile::remove(outside);
        if (c.outsideHolds)
            ASSERT_NO_FATAL_FAILURE(writeFile(outside, c.outsideHolds));
        ASSERT_TRUE(QFile::link(outside, link));
        ASSERT_NO_FATAL_FAILURE(writeFile(hiveFile("machine.reg"), damaged));

        ASSERT_TRUE(WinRegistry::WriteString(kMachine + "SOFTWARE\\X", "New", "v"));
        EXPECT_EQ(WinRegistry::ReadString(kMachine + "SOFTWARE\\X", "Version", "d"), "5.09.061");
        EXPECT_EQ(QFile::exists(outside), c.outsideHolds != nullptr) << "written through the link";
        if (c.outsideHolds)
            EXPECT_EQ(readFile(outside), QByteArray(c.outsideHolds));
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), outside) << "the link is as it was";
        // The damaged file kept in the folder, as a file.
        QStringList kept;
        for (const QFileInfo &f : QDir(m_sandbox.path()).entryInfoList({"machine.reg.corrupt*"}, QDir::Files))
            if (!f.isSymLink() && readFile(f.filePath()) == damaged)
                kept << f.fileName();
        EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    }
    QFile::remove(link);
}

// The demonstration's settings script rewrites the per-user hive the
// programs wrote (scripts/demo-settings.py): every value comes back as the
// programs wrote it, line separators of other kinds than the line end
// included, and what the script writes reads as it meant it, also a folder
// name with a quote, a tab or a line end. Nothing is passed over at the
// programs' next write.
TEST_F(RegistryTest, TheDemoSettingsScriptKeepsEveryValue)
{
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's runtime fails in the clone() that QProcess uses";
#endif
#endif
    QVector<EnteredTexts::Text> rows = EnteredTexts::Texts();
    rows.append({"a line separator", QStringLiteral("wiersz 1") + QChar(0x2028) + QStringLiteral("wiersz 2")});
    rows.append({"a paragraph separator", QStringLiteral("akapit 1") + QChar(0x2029) + QStringLiteral("akapit 2")});
    rows.append({"a next-line character", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b")});
    rows.append({"a form feed and a file separator", QStringLiteral("a") + QChar(0x0c) + QChar(0x1c) + QStringLiteral("b")});
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(WinRegistry::WriteString(kClient, QStringLiteral("Text %1").arg(i), rows[i].text)) << rows[i].what;
    ASSERT_TRUE(WinRegistry::WriteString(kClient + "\\Sub", QStringLiteral("After"), QStringLiteral("kept")));

    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    const QString install = QDir(build.path()).filePath(QStringLiteral("klient \"demo\"\tx\ny\\z"));
    ASSERT_TRUE(QDir().mkpath(install));
    QProcess script;
    script.start(QStringLiteral("python3"),
                 {TestEnv::sourceDir() + QStringLiteral("/scripts/demo-settings.py"), m_sandbox.path(),
                  QStringLiteral("--server-port"), QStringLiteral("9100"), QStringLiteral("--nav-port"),
                  QStringLiteral("9498"), QStringLiteral("--translation-port"), QStringLiteral("9480"),
                  QStringLiteral("--install-dir"), install});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    QStringList changed;
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (WinRegistry::ReadString(kClient, QStringLiteral("Text %1").arg(i), QStringLiteral("<missing>")) != rows[i].text)
            changed << QLatin1String(rows[i].what);
    EXPECT_EQ(changed.join(QStringLiteral(", ")).toStdString(), "") << "values the script changed";
    EXPECT_EQ(WinRegistry::ReadString(kClient + "\\Sub", "After", "d"), "kept");
    EXPECT_EQ(WinRegistry::ReadString(kClient, "InstallDir", "d"), install);
    EXPECT_EQ(WinRegistry::ReadInteger(kClient, "OrvelServerPort", 0), 9100);
    EXPECT_EQ(WinRegistry::ReadString(kClient, "TranslationServer", "d"), "127.0.0.1:9480");
    // The demo's push-pins are saved beside its hive, not in the user's own
    // data folder.
    const QFileInfo pushpins(WinRegistry::ReadString(kClient, "PushpinFile", QString()));
    EXPECT_TRUE(pushpins.isAbsolute()) << pushpins.filePath().toStdString();
    EXPECT_EQ(QFileInfo(pushpins.path()).canonicalFilePath(), QFileInfo(m_sandbox.path()).canonicalFilePath());

    // Run again: the hive stays as the first run left it.
    const QByteArray once = readFile(hiveFile("user.reg"));
    script.start(script.program(), script.arguments());
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(readFile(hiveFile("user.reg")), once);

    ASSERT_TRUE(WinRegistry::WriteString(kClient, "Next", "v"));
    EXPECT_FALSE(QFile::exists(hiveFile("user.reg.corrupt"))) << "the programs passed over lines the script wrote";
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

// A hive is replaced whole or not at all: the per-user hive becomes its
// owner's alone, another keeps its permissions, and so does the copy of a
// damaged one; a link at the hive's name is not written through; a full
// disk leaves the hive as it was and nothing beside it.
TEST_F(RegistryTest, AHiveIsReplacedWholeWithItsPermissionsOrNotAtAll)
{
    const auto modeOf = [](const QString &path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    const QString user = hiveFile("user.reg");
    const QString machine = hiveFile("machine.reg");
    ASSERT_TRUE(WinRegistry::WriteString(kClient, "A", "1"));
    ASSERT_EQ(::chmod(QFile::encodeName(user).constData(), 0644), 0);
    ASSERT_TRUE(WinRegistry::WriteString(kClient, "B", "2"));
    EXPECT_EQ(modeOf(user), mode_t(0600));

    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "A", "1"));
    ASSERT_EQ(::chmod(QFile::encodeName(machine).constData(), 0640), 0);
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "B", "2"));
    EXPECT_EQ(modeOf(machine), mode_t(0640));
    ASSERT_NO_FATAL_FAILURE(writeFile(machine, readFile(machine) + "this line is garbage\n"));
    ASSERT_TRUE(WinRegistry::WriteString(kMachine + kClient, "C", "3"));
    EXPECT_EQ(modeOf(machine), mode_t(0640));
    EXPECT_EQ(modeOf(machine + ".corrupt"), mode_t(0640));
    EXPECT_EQ(WinRegistry::ReadString(kMachine + kClient, "B", "d"), "2");

    // A link at the hive's name.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("hive.reg"));
    ASSERT_NO_FATAL_FAILURE(writeFile(outside, "[SOFTWARE\\X]\n\"Kept\"=\"outside\"\n"));
    const QByteArray outsideBefore = readFile(outside);
    ASSERT_TRUE(QFile::remove(hiveFile("users.reg")) || !QFile::exists(hiveFile("users.reg")));
    ASSERT_TRUE(QFile::link(outside, hiveFile("users.reg")));
    EXPECT_FALSE(RegistryHive::setValue(Root::Users, QStringLiteral("SOFTWARE\\X"), QStringLiteral("New"),
                                        Value::fromString(QStringLiteral("v"))));
    EXPECT_EQ(readFile(outside), outsideBefore);
    EXPECT_TRUE(QFileInfo(hiveFile("users.reg")).isSymLink());
    QFile::remove(hiveFile("users.reg"));

    // A full disk.
    TightFolder full = TightFolder::Small(12 * 1024);
    TIGHT_FOLDER_OR_SKIP(full);
    const QByteArray hive = "; Orvel registry hive\n\n[SOFTWARE\\Dalvostrem\\OrvelClient]\n\"A\"=\"1\"\n\n";
    ASSERT_NO_FATAL_FAILURE(writeFile(full.filePath(QStringLiteral("user.reg")), hive));
    qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(full.path()));
    const bool written = WinRegistry::WriteString(kClient, "Long", QString(64 * 1024, QLatin1Char('x')));
    const QByteArray after = readFile(full.filePath(QStringLiteral("user.reg")));
    const QStringList left = QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QString read = WinRegistry::ReadString(kClient, "A", "d");
    qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(m_sandbox.path()));
    EXPECT_FALSE(written);
    EXPECT_EQ(after, hive);
    EXPECT_EQ(left, QStringList{QStringLiteral("user.reg")});
    EXPECT_EQ(read, "1");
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

// A hive that cannot be written: the write fails, and tells the file and
// the reason to its thread (LastWriteError) and to the program's handler of
// failed writes, once per write; a read gives the default, at once. A link at the hive's name is refused
// before anything is read through it: no copy of what it leads to (a
// damaged hive elsewhere) is made, beside the link or beside its target.
TEST_F(RegistryTest, AFailedWriteTellsTheFileAndWhy)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString user = hiveFile("user.reg");
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("hive.reg"));
    const QByteArray damaged = "[SOFTWARE\\X]\n\"Kept\"=\"outside\"\nthis line is garbage\n";
    const QString folder = QDir(m_sandbox.path()).filePath(QStringLiteral("locked"));
    const struct
    {
        const char *legend;
        std::function<void()> arrange, undo;
        QString path;
        bool link;
        int error;
    } cases[] = {
        {"a link to a damaged hive", [&] { ASSERT_TRUE(QFile::link(outside, user)); }, [&] { QFile::remove(user); },
         user, true, ELOOP},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(outside + "-none", user)); }, [&] { QFile::remove(user); },
         user, true, ELOOP},
        {"a read-only hive",
         [&] {
             writeFile(user, "[SOFTWARE\\X]\n");
             ::chmod(QFile::encodeName(user).constData(), 0444);
         },
         [&] { QFile::remove(user); }, user, false, EACCES},
        {"a read-only folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(folder));
             ::chmod(QFile::encodeName(folder).constData(), 0555);
             qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(folder));
         },
         [&] {
             qputenv("ORVEL_REGISTRY_DIR", QFile::encodeName(m_sandbox.path()));
             ::chmod(QFile::encodeName(folder).constData(), 0755);
             QDir(folder).removeRecursively();
         },
         folder, false, EACCES},
        {"a folder at the hive's name", [&] { ASSERT_TRUE(QDir().mkpath(user)); }, [&] { QDir(user).removeRecursively(); },
         user, false, EISDIR},
        // Nobody writes into the pipe: a read of it would wait for ever.
        {"a pipe at the hive's name", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(user).constData(), 0600), 0); },
         [&] { QFile::remove(user); }, user, false, EINVAL},
    };
    QList<RegistryHive::WriteError> handled;
    const auto previous = WinRegistry::SetWriteFailureHandler(
        [&](const RegistryHive::WriteError &error) { handled << error; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        handled.clear();
        ASSERT_NO_FATAL_FAILURE(writeFile(outside, damaged));
        const QStringList before = QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        c.arrange();
        const QStringList arranged =
            QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        EXPECT_EQ(WinRegistry::ReadString(kClient, "New", "default"), "default");
        EXPECT_FALSE(WinRegistry::WriteString(kClient, "New", "v"));
        const RegistryHive::WriteError error = WinRegistry::LastWriteError();
        const QStringList after = QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        c.undo();
        EXPECT_EQ(error.path, c.path);
        EXPECT_EQ(error.link, c.link);
        EXPECT_EQ(error.reason, qt_error_string(c.error));
        ASSERT_EQ(handled.size(), 1);
        EXPECT_EQ(handled.front().path, error.path);
        EXPECT_EQ(handled.front().reason, error.reason);
        EXPECT_EQ(after, arranged) << "a file was made beside the hive";
        EXPECT_EQ(readFile(outside), damaged);
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("hive.reg")})
            << "a file was made beside the link's target";
        EXPECT_EQ(QDir(m_sandbox.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
    // A write that goes through tells nothing.
    handled.clear();
    EXPECT_TRUE(WinRegistry::WriteString(kClient, "New", "v"));
    EXPECT_TRUE(handled.isEmpty());
    WinRegistry::SetWriteFailureHandler(previous);
}

} // namespace
