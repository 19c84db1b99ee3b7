// What a settings window writes at its OK: a box the user changed writes
// its value; a box left as shown writes nothing where a value is stored, so
// a value it could not show as it is stays exactly as stored, and so does
// one another program stored while the window was open (told as left for
// it). Another program's writes run in a process of their own.
#include "common/ShownSettings.h"
#include "common/WinRegistry.h"
#include "platform/RegistryHive.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shownsettings_test {

using RegistryHive::Root;
using RegistryHive::Value;

const QString kKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");
const QString kName = QStringLiteral("Setting");

QString described(const std::optional<Value> &v)
{
    if (!v)
        return QStringLiteral("<missing>");
    return v->type == Value::Type::DWord ? QStringLiteral("dword %1").arg(v->dword)
                                          : QLatin1Char('"') + v->text + QLatin1Char('"');
}

QByteArray hiveBytes(Root root = Root::CurrentUser)
{
    QFile file(RegistryHive::filePath(root));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Stores the value from a process of its own, as another program would.
void storeElsewhere(const QString &name, const Value &value, Root root = Root::CurrentUser)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(RegistryHive::setValue(root, kKey, name, value) ? 0 : 1);
    int status = 0;
    ASSERT_TRUE(pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::optional<Value> text(const char *t)
{
    return Value::fromString(QString::fromUtf8(t));
}

std::optional<Value> dword(quint32 d)
{
    return Value::fromDWord(d);
}

// One value of a window: stored when the window takes its values (in the
// user's hive, or only in the machine's), what its box shows then and at
// the OK, and what another program stores in between.
TEST(ShownSettings, AValueIsWrittenOnlyWhereItsBoxChangedOrNothingIsStored)
{
    const struct
    {
        const char *what;
        std::optional<Value> stored;
        bool machine; // stored in the machine hive only
        Value shown;
        Value atOk;
        std::optional<Value> meanwhile;
        std::optional<Value> expected;
        bool left; // told as left for another program
        bool inPlace = false; // shown in place of what is stored
    } cases[] = {
        {"nothing stored, untouched: the first OK stores what was shown", {}, false, *dword(4), *dword(4), {}, dword(4), false},
        {"stored as shown, untouched", dword(4), false, *dword(4), *dword(4), {}, dword(4), false},
        {"a text where the box shows a number", text("87"), false, *dword(87), *dword(87), {}, text("87"), false},
        {"a text the box cannot read", text("abc"), false, *dword(0), *dword(0), {}, text("abc"), false},
        {"a number past the box's range", dword(150), false, *dword(100), *dword(100), {}, dword(150), false},
        {"a choice the box does not list", text("COM9"), false, *text("COM1"), *text("COM1"), {}, text("COM9"), false},
        {"a number where the box shows a text", dword(5), false, *text("COM1"), *text("COM1"), {}, dword(5), false},
        {"stored in the machine hive only, untouched", dword(3), true, *dword(3), *dword(3), {}, {}, false},
        {"changed", dword(4), false, *dword(4), *dword(6), {}, dword(6), false},
        {"a text the box could not show, changed", text("87"), false, *dword(87), *dword(88), {}, dword(88), false},
        {"changed and back", dword(4), false, *dword(4), *dword(4), {}, dword(4), false},
        {"untouched, another program stores meanwhile", dword(4), false, *dword(4), *dword(4), dword(9), dword(9), true},
        {"untouched, nothing stored, another program stores meanwhile", {}, false, *dword(4), *dword(4), dword(9),
         dword(9), true},
        {"changed, another program stores meanwhile", dword(4), false, *dword(4), *dword(6), dword(9), dword(6), false},
        {"untouched, another program stores the same meanwhile", dword(4), false, *dword(4), *dword(4), dword(4),
         dword(4), false},
        // A number the window reads as the choice it shows.
        {"shown in place of a number, untouched", dword(7), false, *dword(3), *dword(3), {}, dword(3), false, true},
        {"shown in place of a number, another program stores meanwhile", dword(7), false, *dword(3), *dword(3),
         dword(8), dword(8), true, true},
        {"shown in place of a number, changed", dword(7), false, *dword(3), *dword(1), {}, dword(1), false, true},
        {"shown in place of nothing, untouched", {}, false, *dword(3), *dword(3), {}, dword(3), false, true},
    };
    int wrong = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        if (c.stored)
            ASSERT_TRUE(RegistryHive::setValue(c.machine ? Root::LocalMachine : Root::CurrentUser, kKey, kName, *c.stored));
        ShownSettings shown;
        if (c.inPlace)
            shown.ShownInPlaceOf(kKey, kName, c.shown, ShownSettings::Stored(kKey, kName));
        else
            shown.Shown(kKey, kName, c.shown);
        if (c.meanwhile)
            ASSERT_NO_FATAL_FAILURE(storeElsewhere(kName, *c.meanwhile));
        const QByteArray before = hiveBytes();
        EXPECT_TRUE(shown.Write(kKey, kName, c.atOk));
        const std::optional<Value> after = RegistryHive::value(Root::CurrentUser, kKey, kName);
        if (described(after) != described(c.expected))
            ++wrong;
        EXPECT_EQ(described(after).toStdString(), described(c.expected).toStdString());
        if (c.atOk == c.shown && c.stored && !c.inPlace)
            EXPECT_EQ(hiveBytes(), before) << "an untouched box rewrote the hive";
        // What the write took in: what a read finds now.
        EXPECT_EQ(described(shown.Taken(kKey, kName)).toStdString(), described(ShownSettings::Stored(kKey, kName)).toStdString());
        EXPECT_EQ(shown.LeftForOthers().contains(kName), c.left);
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << std::size(cases) << " values written wrong";
}

// What the window read to fill its box is what it took as stored, not a
// reading of its own: the hive as it stands when the window calls Shown
// (another program stored after the window's reading) differs from it, and
// the untouched OK goes by the window's reading.
TEST(ShownSettings, TheReadingTheWindowFilledItsBoxFromIsWhatItTookAsStored)
{
    const struct
    {
        const char *what;
        bool inPlace;
        std::optional<Value> read;       // what the window read
        std::optional<Value> atShown;    // stored by another program after that
        std::optional<Value> meanwhile;  // and after Shown
        std::optional<Value> expected;
        bool left; // told as left for another program
    } cases[] = {
        {"in place of a number; a text stored after the reading", true, dword(7), text("7"), {}, text("7"), true},
        {"in place of a number; another number stored after the reading", true, dword(7), dword(0), {}, dword(0), true},
        {"in place of a number; the same stored again", true, dword(7), dword(7), {}, dword(3), false},
        {"nothing read; a number stored after the reading", false, {}, dword(5), {}, dword(5), true},
        {"nothing read, nothing stored", false, {}, {}, {}, dword(3), false},
        {"in place of the machine's number; the user's stored at the OK", true, dword(7), {}, dword(2), dword(2), true},
    };
    int wrong = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        if (c.atShown)
            ASSERT_NO_FATAL_FAILURE(storeElsewhere(kName, *c.atShown));
        ShownSettings shown;
        if (c.inPlace)
            shown.ShownInPlaceOf(kKey, kName, *dword(3), c.read);
        else
            shown.Shown(kKey, kName, *dword(3), c.read);
        if (c.meanwhile)
            ASSERT_NO_FATAL_FAILURE(storeElsewhere(kName, *c.meanwhile));
        EXPECT_TRUE(shown.Write(kKey, kName, *dword(3)));
        const std::optional<Value> after = RegistryHive::value(Root::CurrentUser, kKey, kName);
        if (described(after) != described(c.expected))
            ++wrong;
        EXPECT_EQ(described(after).toStdString(), described(c.expected).toStdString());
        EXPECT_EQ(shown.LeftForOthers().contains(kName), c.left);
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << std::size(cases) << " values written wrong";
}

// Values that hold one choice together (a language's name and its file)
// go all or none; a text of one-character settings takes what the user
// changed into the text stored at the OK.
TEST(ShownSettings, ValuesHeldTogetherAndCharactersOfOneText)
{
    const QString name = QStringLiteral("LanguageName");
    const QString file = QStringLiteral("LanguageFile");
    {
        SCOPED_TRACE("one of two changed: both written");
        TestEnv::RegistrySandbox sandbox;
        ASSERT_TRUE(WinRegistry::WriteString(kKey, name, QStringLiteral("PL")));
        ASSERT_TRUE(WinRegistry::WriteString(kKey, file, QStringLiteral("/i/lang/orvelclient_pl.trs")));
        ShownSettings shown;
        shown.Shown(kKey, name, Value::fromString(QStringLiteral("PL")));
        shown.Shown(kKey, file, Value::fromString(QStringLiteral("/i/lang/orvelclient_pl.trs")));
        ASSERT_NO_FATAL_FAILURE(storeElsewhere(file, Value::fromString(QStringLiteral("/other/orvelclient_pl.trs"))));
        EXPECT_TRUE(shown.WriteTogether({{kKey, name, Value::fromString(QStringLiteral("EN"))},
                                         {kKey, file, Value::fromString(QStringLiteral("/i/lang/orvelclient_en.trs"))}}));
        EXPECT_EQ(WinRegistry::ReadString(kKey, name, QString()), QStringLiteral("EN"));
        EXPECT_EQ(WinRegistry::ReadString(kKey, file, QString()), QStringLiteral("/i/lang/orvelclient_en.trs"));
    }
    {
        SCOPED_TRACE("both untouched, one stored meanwhile: neither written");
        TestEnv::RegistrySandbox sandbox;
        ShownSettings shown;
        shown.Shown(kKey, name, Value::fromString(QString()));
        shown.Shown(kKey, file, Value::fromString(QString()));
        ASSERT_NO_FATAL_FAILURE(storeElsewhere(name, Value::fromString(QStringLiteral("DE"))));
        EXPECT_TRUE(shown.WriteTogether({{kKey, name, Value::fromString(QString())}, {kKey, file, Value::fromString(QString())}}));
        EXPECT_EQ(WinRegistry::ReadString(kKey, name, QStringLiteral("<missing>")), QStringLiteral("DE"));
        EXPECT_EQ(WinRegistry::ReadString(kKey, file, QStringLiteral("<missing>")), QStringLiteral("<missing>"));
        EXPECT_EQ(shown.LeftForOthers(), QStringList{name});
    }
    const QString conf = QStringLiteral("MapConf");
    const struct
    {
        const char *what;
        std::optional<Value> stored;
        QString shown, atOk;
        std::optional<Value> meanwhile;
        QString expected;
    } characters[] = {
        {"the user's character over another program's", text("111111"), QStringLiteral("111111"), QStringLiteral("121111"),
         text("111211"), QStringLiteral("121211")},
        {"the same character changed by both: the user's", text("111111"), QStringLiteral("111111"),
         QStringLiteral("121111"), text("131111"), QStringLiteral("121111")},
        {"untouched: another program's text stays", text("111111"), QStringLiteral("111111"), QStringLiteral("111111"),
         text("222222"), QStringLiteral("222222")},
        {"a stored text of another length: the whole text", text("1111"), QStringLiteral("111111"),
         QStringLiteral("121111"), {}, QStringLiteral("121111")},
        {"a number stored: the whole text", dword(7), QStringLiteral("111111"), QStringLiteral("121111"), {},
         QStringLiteral("121111")},
        {"nothing stored: the whole text", {}, QStringLiteral("111111"), QStringLiteral("121111"), {},
         QStringLiteral("121111")},
    };
    for (const auto &c : characters) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        if (c.stored)
            ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, kKey, conf, *c.stored));
        ShownSettings shown;
        shown.Shown(kKey, conf, Value::fromString(c.shown));
        if (c.meanwhile)
            ASSERT_NO_FATAL_FAILURE(storeElsewhere(conf, *c.meanwhile));
        EXPECT_TRUE(shown.WriteCharacters(kKey, conf, c.atOk));
        EXPECT_EQ(WinRegistry::ReadString(kKey, conf, QStringLiteral("<missing>")), c.expected);
        EXPECT_EQ(described(shown.Taken(kKey, conf)), described(Value::fromString(c.expected)));
    }
}

// A hive that cannot be written: a changed box's write fails and is told;
// an untouched box over a stored value writes nothing and fails nothing.
TEST(ShownSettings, AFailedWriteIsToldAndAnUntouchedBoxNeedsNoWrite)
{
    TestEnv::RegistrySandbox sandbox;
    ASSERT_TRUE(WinRegistry::WriteInteger(kKey, kName, 4));
    const QByteArray hive = QFile::encodeName(RegistryHive::filePath(Root::CurrentUser));
    ASSERT_EQ(::chmod(hive.constData(), 0400), 0);
    ShownSettings shown;
    shown.Shown(kKey, kName, Value::fromDWord(4));
    EXPECT_TRUE(shown.Write(kKey, kName, Value::fromDWord(4)));
    EXPECT_FALSE(shown.Write(kKey, kName, Value::fromDWord(5)));
    EXPECT_EQ(WinRegistry::LastWriteError().path, RegistryHive::filePath(Root::CurrentUser));
    ::chmod(hive.constData(), 0600);
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, kName, -1), 4);
}

// A value is told by its key and name as the hive tells them: the same
// value under its key spelled otherwise (other letters, a backslash at its
// end) is the one shown; a value whose key and name only join to the same
// text is another.
TEST(ShownSettings, AValueIsToldByItsKeyAndNameAsTheHiveTellsThem)
{
    const struct
    {
        const char *what;
        QString shownKey, shownName, writtenKey, writtenName;
        bool written; // at an untouched OK over a stored value: taken for another value
    } cases[] = {
        {"the key in other letters", kKey, kName, kKey.toUpper(), kName.toLower(), false},
        {"a backslash at the key's end", kKey + QStringLiteral("\\"), kName, kKey, kName, false},
        {"a step of the key as a part of the name", kKey + QStringLiteral("\\Map"), kName, kKey,
         QStringLiteral("Map\\") + kName, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestEnv::RegistrySandbox sandbox;
        ASSERT_TRUE(RegistryHive::setValue(Root::CurrentUser, c.writtenKey, c.writtenName, Value::fromString(QStringLiteral("stored"))));
        ShownSettings shown;
        shown.Shown(c.shownKey, c.shownName, Value::fromString(QStringLiteral("shown")));
        EXPECT_TRUE(shown.Write(c.writtenKey, c.writtenName, Value::fromString(QStringLiteral("shown"))));
        const std::optional<Value> after = RegistryHive::value(Root::CurrentUser, c.writtenKey, c.writtenName);
        EXPECT_EQ(described(after), c.written ? QStringLiteral("\"shown\"") : QStringLiteral("\"stored\""));
    }
}

// Two programs, each with a window of the same three values open, save at
// once in a loop on a slow disk: each changes its own value and leaves the
// others as shown. Nothing either saved is lost, the value neither changed
// is never written, and each save tells what it took in: its own value,
// and for the other's the value as stored at the save (one the other
// program wrote, told as left for it where it is not the one shown).
TEST(ShownSettings, TwoProgramsSavingAtOnceLoseNothingAndAreToldWhatTheyTookIn)
{
    TestEnv::RegistrySandbox sandbox;
    constexpr int kRounds = 200;
    ASSERT_TRUE(WinRegistry::WriteInteger(kKey, QStringLiteral("Untouched"), 77));
    // Exit code: 0, or 1 + what went wrong (lost, refused, told wrong).
    const auto program = [](const QString &own, const QString &other) {
        FileCallFaults::SlowFlush(2);
        int lost = 0, refused = 0, toldWrong = 0;
        quint32 last = 0;
        for (quint32 round = 1; round <= quint32(kRounds); ++round) {
            const auto read = [](const QString &name) {
                const std::optional<Value> v = ShownSettings::Stored(kKey, name);
                return v && v->type == Value::Type::DWord ? v->dword : 0;
            };
            if (read(own) != last)
                ++lost;
            ShownSettings window;
            const quint32 otherShown = read(other);
            window.Shown(kKey, own, Value::fromDWord(last));
            window.Shown(kKey, other, Value::fromDWord(otherShown));
            // The other program may save between this look and the
            // window's own look at what is stored (a window reads its boxes
            // and then tells them): the telling is checked only where both
            // looks saw one value (the rounds only grow, so equal looks
            // mean nothing was saved between).
            const bool oneLook = read(other) == otherShown;
            window.Shown(kKey, QStringLiteral("Untouched"), Value::fromDWord(read(QStringLiteral("Untouched"))));
            refused += !window.Write(kKey, own, Value::fromDWord(round));
            refused += !window.Write(kKey, other, Value::fromDWord(otherShown));
            refused += !window.Write(kKey, QStringLiteral("Untouched"), Value::fromDWord(77));
            last = round;
            const std::optional<Value> ownTaken = window.Taken(kKey, own);
            const std::optional<Value> otherTaken = window.Taken(kKey, other);
            if (!ownTaken || ownTaken->dword != round || !otherTaken || otherTaken->dword < otherShown
                || (oneLook && (otherTaken->dword != otherShown) != window.LeftForOthers().contains(other)))
                ++toldWrong;
        }
        if (lost || refused || toldWrong)
            std::fprintf(stderr, "%s: lost %d, refused %d, told wrong %d\n", qPrintable(own), lost, refused, toldWrong);
        ::_exit(lost || refused || toldWrong ? 1 : 0);
    };
    const QString names[2] = {QStringLiteral("A"), QStringLiteral("B")};
    pid_t children[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        if (children[k] == 0)
            program(names[k], names[1 - k]);
        ASSERT_GT(children[k], 0);
    }
    int failing = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        failing += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failing, 0) << "programs that lost a value, were refused or were told wrong (above)";
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("A"), -1), kRounds);
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("B"), -1), kRounds);
    EXPECT_EQ(WinRegistry::ReadInteger(kKey, QStringLiteral("Untouched"), -1), 77);
}

} // namespace shownsettings_test
