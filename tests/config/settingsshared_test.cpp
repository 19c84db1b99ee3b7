// The settings form and the per-user hive it shares with the client and
// with other settings windows: Save keeps what another program stored while
// the form was open, and every entry of the hive the form does not show.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "platform/RegistryHive.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace settingsshared_test {

using RegistryHive::Root;
using RegistryHive::Value;

const QString &kKey = ConfigKeys::ClientKey;

std::optional<Value> stored(const QString &name)
{
    return RegistryHive::value(Root::CurrentUser, kKey, name);
}

bool store(const QString &name, const Value &value)
{
    return RegistryHive::setValue(Root::CurrentUser, kKey, name, value);
}

std::string shown(const std::optional<Value> &v)
{
    if (!v)
        return "<missing>";
    switch (v->type) {
    case Value::Type::String: return '"' + v->text.toStdString() + '"';
    case Value::Type::DWord: return "dword " + std::to_string(v->dword);
    case Value::Type::Binary: return "hex " + v->bytes.toHex().toStdString();
    }
    return "?";
}

// What a first Save of an untouched form writes on a fresh installation
// (no InstallDir: the language list holds "--" only).
std::vector<std::pair<QString, Value>> FirstSaveValues()
{
    const auto text = [](const QString &t) { return Value::fromString(t); };
    return {
        {QStringLiteral("OrvelServerAddress"), text(QStringLiteral("127.0.0.1"))},
        {QStringLiteral("OrvelServerPort"), Value::fromDWord(9100)},
        {QStringLiteral("OrvelServerSelector"), text(QString())},
        {QStringLiteral("ManualGpsTimeCorection"), text(QStringLiteral("0"))},
        {QStringLiteral("AutoGpsTimeCorection"), Value::fromDWord(1)},
        {QStringLiteral("CsvSeparator"), text(QStringLiteral("\t"))},
        {QStringLiteral("CsvDigitalPoint"), text(QStringLiteral(","))},
        {QStringLiteral("PyxoMapEnabled"), Value::fromDWord(0)},
        {QStringLiteral("PyxoMapFile"), text(TAlarmConfigForm::SamplePyxoMapFile())},
        {QStringLiteral("MapPluginEnabled"), Value::fromDWord(0)},
        {QStringLiteral("RaiseAlarmSound"), text(QString())},
        {QStringLiteral("RemindAlarmSound"), text(QString())},
        {QStringLiteral("AlarmSoundEnabled"), Value::fromDWord(1)},
        {QStringLiteral("LanguageName"), text(QString())},
        {QStringLiteral("LanguageFile"), text(QString())},
        {QStringLiteral("ServerGeocoder"), Value::fromDWord(0)},
    };
}

class SharedSettings : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
};

// Runs the writes in a process of their own, as the client or another
// program would make them; true when all went through.
bool inAnotherProcess(const std::function<bool()> &writes)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(writes() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Two settings windows on a fresh installation: B saves a value; A, open
// since before, changes another box and saves. B's value stays.
TEST_F(SharedSettings, AValueAnotherWindowSavedMeanwhileStays)
{
    const struct
    {
        const char *name;
        std::function<void(TAlarmConfigForm &)> enter; // in B
        Value expected;
    } cases[] = {
        {"OrvelServerAddress", [](TAlarmConfigForm &b) { b.ServerAddressEdit->setText(QStringLiteral("gps.firma.pl")); },
         Value::fromString(QStringLiteral("gps.firma.pl"))},
        {"CsvSeparator", [](TAlarmConfigForm &b) { b.ReportSepEdit->setText(QStringLiteral(";")); },
         Value::fromString(QStringLiteral(";"))},
        {"RaiseAlarmSound",
         [](TAlarmConfigForm &b) {
             b.ChooseSoundFile = [](const QString &) { return QStringLiteral("/snd/alarm.wav"); };
             b.RaiseAlarmSoundButton->click();
         },
         Value::fromString(QStringLiteral("/snd/alarm.wav"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv::RegistrySandbox sandbox;
        TAlarmConfigForm a;
        a.show();
        {
            TAlarmConfigForm b;
            b.show();
            c.enter(b);
            b.SaveButtonClick();
            ASSERT_FALSE(b.isVisible());
        }
        a.ServerGeodecoderCheckBox->click();
        a.SaveButtonClick();
        ASSERT_FALSE(a.isVisible());
        EXPECT_EQ(shown(stored(QLatin1String(c.name))), shown(c.expected)) << "A wrote its default over B's value";
        EXPECT_EQ(shown(stored(QStringLiteral("ServerGeocoder"))), shown(Value::fromDWord(1)));
    }
    EXPECT_EQ(prompt.count(), 0);
}

// Every value of the form, stored by another program while the form was
// open on a fresh installation: kept unless the user changed its box; the
// values nobody stored get the form's first-Save values, the language's two
// values counting as one.
TEST_F(SharedSettings, EveryValueStoredMeanwhileIsKeptUnlessItsBoxChanged)
{
    const auto text = [](const char *t) { return Value::fromString(QString::fromUtf8(t)); };
    const struct
    {
        const char *legend;
        std::vector<std::pair<QString, Value>> other; // what the other program stores
        std::function<void(TAlarmConfigForm &)> change; // what the user changes (none: the geocoding box)
        std::vector<std::pair<QString, std::optional<Value>>> expected; // beside the first-Save values
    } cases[] = {
        {"server address", {{"OrvelServerAddress", text("gps.firma.pl")}}, {}, {}},
        {"server port", {{"OrvelServerPort", Value::fromDWord(9200)}}, {}, {}},
        {"server selector", {{"OrvelServerSelector", text("http://wybor.firma.pl/s2/serverselector/")}}, {}, {}},
        {"time correction", {{"ManualGpsTimeCorection", text("2")}}, {}, {}},
        {"automatic correction", {{"AutoGpsTimeCorection", Value::fromDWord(0)}}, {}, {}},
        {"CSV separator", {{"CsvSeparator", text(";")}}, {}, {}},
        {"decimal sign", {{"CsvDigitalPoint", text(".")}}, {}, {}},
        {"map control", {{"PyxoMapEnabled", Value::fromDWord(1)}}, {}, {}},
        {"map file", {{"PyxoMapFile", text("/mapy/polska.pmf")}}, {}, {}},
        {"map plug-in", {{"MapPluginEnabled", Value::fromDWord(1)}}, {}, {}},
        {"alarm sound", {{"RaiseAlarmSound", text("/snd/alarm.wav")}}, {}, {}},
        {"reminder sound", {{"RemindAlarmSound", text("/snd/remind.wav")}}, {}, {}},
        {"sounds on", {{"AlarmSoundEnabled", Value::fromDWord(0)}}, {}, {}},
        {"language", {{"LanguageName", text("EN")}, {"LanguageFile", text("/opt/orvel/lang/orvelclient_en.trs")}},
         {}, {}},
        {"the language's name alone", {{"LanguageName", text("DE")}}, {},
         // Its file is not written: the two are one choice.
         {{"LanguageFile", std::nullopt}}},
        {"geocoding (the user changes the address)", {{"ServerGeocoder", Value::fromDWord(1)}},
         [](TAlarmConfigForm &f) { f.ServerAddressEdit->setText(QStringLiteral("moj.firma.pl")); },
         {{"OrvelServerAddress", text("moj.firma.pl")}}},
        {"a value of another type", {{"OrvelServerPort", text("9200")}}, {}, {}},
        {"the user changed the same box", {{"OrvelServerAddress", text("gps.firma.pl")}},
         [](TAlarmConfigForm &f) { f.ServerAddressEdit->setText(QStringLiteral("moj.firma.pl")); },
         {{"OrvelServerAddress", text("moj.firma.pl")}}},
    };
    int overwritten = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        TAlarmConfigForm form;
        form.show();
        for (const auto &[name, value] : c.other)
            ASSERT_TRUE(store(name, value));
        if (c.change)
            c.change(form);
        else
            form.ServerGeodecoderCheckBox->click();
        form.SaveButtonClick();
        ASSERT_FALSE(form.isVisible()) << (prompt.count() ? prompt.last().text.toStdString() : std::string());

        QMap<QString, std::optional<Value>> expected;
        for (const auto &[name, value] : FirstSaveValues())
            expected[name] = value;
        if (!c.change)
            expected[QStringLiteral("ServerGeocoder")] = Value::fromDWord(1);
        for (const auto &[name, value] : c.other)
            expected[name] = value;
        for (const auto &[name, value] : c.expected)
            expected[name] = value;
        bool lost = false;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const std::string now = shown(stored(it.key()));
            EXPECT_EQ(now, shown(it.value())) << it.key().toStdString();
            lost = lost || now != shown(it.value());
        }
        overwritten += lost ? 1 : 0;
    }
    EXPECT_EQ(overwritten, 0) << overwritten << " of " << std::size(cases) << " rows lost what was stored meanwhile";
}

// The language chosen by the user while another program stored another:
// the user's choice, both values of it.
TEST_F(SharedSettings, ALanguageChosenMeanwhileByTheUserIsWritten)
{
    QTemporaryDir install;
    ASSERT_TRUE(QDir().mkpath(install.filePath(QStringLiteral("lang"))));
    for (const char *code : {"en", "de"}) {
        QFile f(install.filePath(QStringLiteral("lang/orvelclient_%1.trs").arg(QLatin1String(code))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path()));
    TAlarmConfigForm form;
    form.show();
    ASSERT_TRUE(store(QStringLiteral("LanguageName"), Value::fromString(QStringLiteral("DE"))));
    ASSERT_TRUE(store(QStringLiteral("LanguageFile"), Value::fromString(install.filePath(QStringLiteral("lang/orvelclient_de.trs")))));
    form.LanguageComboBox->setCurrentText(QStringLiteral("EN"));
    form.SaveButtonClick();
    ASSERT_FALSE(form.isVisible());
    EXPECT_EQ(shown(stored(QStringLiteral("LanguageName"))), "\"EN\"");
    EXPECT_EQ(QFileInfo(stored(QStringLiteral("LanguageFile")).value_or(Value()).text).fileName(),
              QStringLiteral("orvelclient_en.trs"));
}

// Two language files that give one code ("orvelclient_pl.trs" and
// "OrvelClient_PL.trs"): the form shows the entry of the stored file, the
// stored code in any letters; a stored file the list lacks, or one of
// another code, shows the code's first entry. An untouched Save leaves
// both values as stored.
TEST_F(SharedSettings, TheLanguageShownIsTheStoredFilesEntry)
{
    QTemporaryDir install;
    ASSERT_TRUE(QDir().mkpath(install.filePath(QStringLiteral("lang"))));
    for (const char *name : {"OrvelClient_PL.trs", "orvelclient_pl.trs", "orvelclient_en.trs"}) {
        QFile f(install.filePath(QStringLiteral("lang/") + QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The entries as the form lists them.
    const QFileInfoList listed = QDir(install.filePath(QStringLiteral("lang")))
                                     .entryInfoList({QStringLiteral("orvelclient_??.trs")}, QDir::Files | QDir::NoDotAndDotDot);
    ASSERT_EQ(listed.size(), 3);
    const auto entryOf = [&](const QString &file) {
        for (qsizetype i = 0; i < listed.size(); ++i)
            if (listed.at(i).fileName() == file)
                return int(i) + 1;
        return -1;
    };
    const int firstPl = std::min(entryOf(QStringLiteral("OrvelClient_PL.trs")), entryOf(QStringLiteral("orvelclient_pl.trs")));
    const struct
    {
        const char *legend;
        const char *name;
        const char *file; // in lang/
        int entry;
    } cases[] = {
        {"the one file", "PL", "orvelclient_pl.trs", entryOf(QStringLiteral("orvelclient_pl.trs"))},
        {"the other file of the code", "PL", "OrvelClient_PL.trs", entryOf(QStringLiteral("OrvelClient_PL.trs"))},
        {"the code in small letters", "pl", "OrvelClient_PL.trs", entryOf(QStringLiteral("OrvelClient_PL.trs"))},
        {"a file the list lacks", "PL", "orvelclient_pl.trs.old", firstPl},
        {"a file of another code", "EN", "OrvelClient_PL.trs", entryOf(QStringLiteral("orvelclient_en.trs"))},
    };
    int wrong = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        TestEnv::RegistrySandbox sandbox;
        ASSERT_TRUE(WinRegistry::WriteString(kKey, QStringLiteral("InstallDir"), install.path()));
        const Value file = Value::fromString(install.filePath(QStringLiteral("lang/") + QLatin1String(c.file)));
        ASSERT_TRUE(store(QStringLiteral("LanguageName"), Value::fromString(QLatin1String(c.name))));
        ASSERT_TRUE(store(QStringLiteral("LanguageFile"), file));
        TAlarmConfigForm form;
        form.show();
        if (form.LanguageComboBox->currentIndex() != c.entry)
            ++wrong;
        EXPECT_EQ(form.LanguageComboBox->currentIndex(), c.entry);
        form.SaveButtonClick();
        ASSERT_FALSE(form.isVisible());
        EXPECT_EQ(shown(stored(QStringLiteral("LanguageName"))), '"' + std::string(c.name) + '"');
        EXPECT_EQ(shown(stored(QStringLiteral("LanguageFile"))), shown(file));
    }
    EXPECT_EQ(wrong, 0) << wrong << " of " << std::size(cases) << " forms showed another entry";
}

// The hive file as its keys and their value lines, by key path and value
// name (in lower case: names are one whatever their case).
using HiveLines = QMap<QString, QMap<QString, QString>>;

HiveLines ReadHiveLines()
{
    QFile file(RegistryHive::filePath(Root::CurrentUser));
    HiveLines hive;
    if (!file.open(QIODevice::ReadOnly))
        return hive;
    QString key;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            key = line.mid(1, line.size() - 2).toLower();
            hive[key];
            continue;
        }
        // The name runs to its closing quote (a backslash escapes one).
        qsizetype end = 0;
        if (line.startsWith(QLatin1Char('"')))
            for (end = 1; end < line.size() && line.at(end) != QLatin1Char('"'); ++end)
                if (line.at(end) == QLatin1Char('\\'))
                    ++end;
        hive[key][line.left(end + 1).toLower()] = line;
    }
    return hive;
}

// The entries of after that differ from before: changed, added or gone.
QStringList Differences(const HiveLines &before, const HiveLines &after)
{
    QStringList out;
    for (auto key = before.cbegin(); key != before.cend(); ++key) {
        if (!after.contains(key.key())) {
            out << QStringLiteral("key gone: ") + key.key();
            continue;
        }
        for (auto v = key->cbegin(); v != key->cend(); ++v) {
            const QString now = after[key.key()].value(v.key(), QStringLiteral("<gone>"));
            if (now != v.value())
                out << key.key() + QStringLiteral(": ") + v.value() + QStringLiteral(" -> ") + now;
        }
    }
    for (auto key = after.cbegin(); key != after.cend(); ++key)
        for (auto v = key->cbegin(); v != key->cend(); ++v)
            if (!before.value(key.key()).contains(v.key()))
                out << key.key() + QStringLiteral(": added ") + v.value();
    return out;
}

// A hive holding what the form cannot show (other keys, values of other
// types under the names it reads, names it does not know, the unnamed
// value, escaped texts, raw values): Save of the untouched form adds only
// the form's values that were missing and leaves every entry as it was;
// Save after one change changes that entry alone.
TEST_F(SharedSettings, EveryEntryTheFormDoesNotShowStaysAsItWas)
{
    const QByteArray fixture = "; Orvel registry hive\n\n"
                               "[SOFTWARE]\n\n"
                               "[SOFTWARE\\Dalvostrem]\n\"Other\"=\"kept\"\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient]\n"
                               "\"orvelServerAddress\"=dword:00000005\n"
                               "\"OrvelServerPort\"=\"9100 jako tekst\"\n"
                               "\"CsvSeparator\"=hex:3b,00\n"
                               "\"AlarmSoundEnabled\"=\"tak\"\n"
                               "\"LanguageName\"=dword:00000001\n"
                               "\"ObjPanelWidth\"=dword:00000166\n"
                               "\"Nieznana\"=\"warto\xc5\x9b\xc4\x87 \xc4\x85\xc4\x99\"\n"
                               "@=\"bez nazwy\"\n"
                               "\"Tekst \\\"z cudzys\xc5\x82owem\\\" \\\\ i =\"=\"a\\tb\\nc\\x01\"\n"
                               "\"Ratio\"=hex:00,00,00,00,00,00,f8,3f\n"
                               "\"Pusty\"=hex:\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient\\COLUMNS]\n\"ObjColWidth0\"=dword:00000050\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin]\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\Map]\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\Map\\1]\n\n"
                               "[SOFTWARE\\Dalvostrem\\OrvelClient\\Plugin\\Map\\1\\Demo]\n\"Enabled\"=dword:00000001\n\n"
                               "[SOFTWARE\\Inny]\n\"X\"=\"y\"\n\n"
                               "[SOFTWARE\\Pusty]\n\n";
    {
        QFile file(RegistryHive::filePath(Root::CurrentUser));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fixture);
    }
    const HiveLines before = ReadHiveLines();
    ASSERT_EQ(before.value(kKey.toLower()).size(), 11);

    TAlarmConfigForm untouched;
    untouched.show();
    untouched.SaveButtonClick();
    ASSERT_FALSE(untouched.isVisible());
    const HiveLines first = ReadHiveLines();
    QStringList added;
    for (const QString &difference : Differences(before, first))
        if (difference.startsWith(kKey.toLower() + QStringLiteral("\\windows: added ")))
            continue; // the window's own placement, kept as it closes
        else if (difference.startsWith(kKey.toLower() + QStringLiteral(": added \"")))
            added << difference.section(QLatin1Char('"'), 1, 1);
        else
            ADD_FAILURE() << difference.toStdString();
    added.sort();
    EXPECT_EQ(added.join(' ').toStdString(),
              "AutoGpsTimeCorection CsvDigitalPoint ManualGpsTimeCorection MapPluginEnabled OrvelServerSelector "
              "PyxoMapEnabled PyxoMapFile RaiseAlarmSound RemindAlarmSound ServerGeocoder")
        << "only the form's values that were missing";
    EXPECT_FALSE(QFile::exists(RegistryHive::filePath(Root::CurrentUser) + QStringLiteral(".corrupt")))
        << "a line of the hive was passed over";

    TAlarmConfigForm changed;
    changed.show();
    changed.ServerAddressEdit->setText(QStringLiteral("gps.firma.pl"));
    changed.SaveButtonClick();
    ASSERT_FALSE(changed.isVisible());
    QStringList changes = Differences(first, ReadHiveLines());
    changes.removeIf([](const QString &change) { return change.startsWith(kKey.toLower() + QStringLiteral("\\windows: ")); });
    EXPECT_EQ(changes.join('\n').toStdString(),
              (kKey.toLower() + QStringLiteral(": \"orvelServerAddress\"=dword:00000005 -> "
                                               "\"orvelServerAddress\"=\"gps.firma.pl\""))
                  .toStdString());
}

// The hive shared with other programs (here: the client's writes, made by
// other processes) that save between the form's opening and its Save,
// twice: each Save keeps everything the other programs saved, the form's
// own values among them, and writes what its user changed.
TEST_F(SharedSettings, WhatOtherProgramsSavedBetweenIsKept)
{
    const auto text = [](const char *t) { return Value::fromString(QString::fromUtf8(t)); };
    const std::vector<std::pair<QString, Value>> first = {
        {"OrvelCompany", text("firma")},
        {"OrvelUser", text("dyspozytor")},
        {"ObjPanelWidth", Value::fromDWord(400)},
        {"CsvSeparator", text(";")},
        {"RaiseAlarmSound", text("/snd/alarm.wav")},
    };
    const std::vector<std::pair<QString, Value>> second = {
        {"OrvelLastServerSelector", text("firma/dyspozytor")},
        {"OrvelServerPort", Value::fromDWord(9300)},
        {"CsvDigitalPoint", text(".")},
        {"MapConf", text("1;2;3")},
    };
    const auto storeAll = [](const std::vector<std::pair<QString, Value>> &values) {
        return inAnotherProcess([&values] {
            bool ok = true;
            for (const auto &[name, value] : values)
                ok = ok && store(name, value);
            return ok && RegistryHive::setValue(Root::CurrentUser, kKey + QStringLiteral("\\COLUMNS"),
                                                QStringLiteral("ObjColWidth0"), Value::fromDWord(80));
        });
    };

    TAlarmConfigForm a;
    a.show();
    ASSERT_TRUE(storeAll(first));
    a.ServerAddressEdit->setText(QStringLiteral("gps.firma.pl"));
    a.SaveButtonClick();
    ASSERT_FALSE(a.isVisible());

    TAlarmConfigForm b;
    b.show();
    ASSERT_TRUE(storeAll(second));
    b.ChooseSoundFile = [](const QString &) { return QStringLiteral("/snd/remind.wav"); };
    b.RemindAlarmSoundButton->click();
    b.SaveButtonClick();
    ASSERT_FALSE(b.isVisible());

    for (const auto *values : {&first, &second})
        for (const auto &[name, value] : *values)
            EXPECT_EQ(shown(stored(name)), shown(value)) << name.toStdString() << ": lost";
    EXPECT_EQ(shown(RegistryHive::value(Root::CurrentUser, kKey + QStringLiteral("\\COLUMNS"),
                                        QStringLiteral("ObjColWidth0"))),
              shown(Value::fromDWord(80)));
    EXPECT_EQ(shown(stored(QStringLiteral("OrvelServerAddress"))), "\"gps.firma.pl\"");
    EXPECT_EQ(shown(stored(QStringLiteral("RemindAlarmSound"))), "\"/snd/remind.wav\"");
}

// The two programs of the next test: each opens the settings form again and
// again, changes its own box to the round's value (A the server's address,
// B the alarm sound's file), leaves the others as shown and saves; before
// each opening it looks whether what it saved last is still stored. Its
// disk flushes slowly. Ends after its rounds, or at the round where the
// file ORVEL_TEST_SETTINGS_STOP names exists. Prints "lost <n> refused <n>
// prompts <n> rounds <n>" at its end.
TEST(SharedSettingsChild, Saves)
{
    const QByteArray who = qgetenv("ORVEL_TEST_SETTINGS_PROGRAM");
    if (who.isEmpty())
        GTEST_SKIP() << "started by the test of two programs saving at once only";
    const bool first = who == "A";
    const int rounds = qEnvironmentVariableIntValue("ORVEL_TEST_SETTINGS_ROUNDS");
    TestEnv::RegistrySandbox own;
    qputenv("ORVEL_REGISTRY_DIR", qgetenv("ORVEL_TEST_SHARED_HIVE"));
    FileCallFaults::SlowFlush(3);
    ScriptedPrompt prompt;
    int refused = 0;
    const auto handler = WinRegistry::SetWriteFailureHandler([&](const RegistryHive::WriteError &) { ++refused; });
    const QString name = first ? QStringLiteral("OrvelServerAddress") : QStringLiteral("RaiseAlarmSound");
    std::optional<Value> last;
    const QString stop = qEnvironmentVariable("ORVEL_TEST_SETTINGS_STOP");
    int lost = 0;
    int round = 1;
    for (; round <= rounds && (stop.isEmpty() || !QFileInfo::exists(stop)); ++round) {
        if (last && shown(stored(name)) != shown(last))
            ++lost;
        TAlarmConfigForm form;
        form.show();
        const QString value = first ? QStringLiteral("a%1.firma.pl").arg(round) : QStringLiteral("/snd/b%1.wav").arg(round);
        if (first) {
            form.ServerAddressEdit->setText(value);
        } else {
            form.ChooseSoundFile = [value](const QString &) { return value; };
            form.RaiseAlarmSoundButton->click();
        }
        form.SaveButtonClick();
        refused += form.isVisible();
        last = Value::fromString(value);
    }
    WinRegistry::SetWriteFailureHandler(handler);
    // The last round's save, looked at as the next round would.
    if (last && shown(stored(name)) != shown(last))
        ++lost;
    std::printf("lost %d refused %d prompts %d rounds %d\n", lost, refused, int(prompt.count()), round - 1);
    std::fflush(stdout);
}

// Two settings programs save at once, each hundreds of times, on a slow
// disk, each changing its own box: nothing either saved is lost, no save is
// refused, and no box is shown.
TEST_F(SharedSettings, TwoProgramsSavingAtOnceInALoopLoseNothing)
{
    TestEnv::RegistrySandbox shared;
    constexpr int kRounds = 150;
    QProcess programs[2];
    const char *names[2] = {"A", "B"};
    for (int k = 0; k < 2; ++k) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEL_TEST_SETTINGS_PROGRAM"), QLatin1String(names[k]));
        env.insert(QStringLiteral("ORVEL_TEST_SETTINGS_ROUNDS"), QString::number(kRounds));
        env.insert(QStringLiteral("ORVEL_TEST_SHARED_HIVE"), shared.path());
        programs[k].setProcessEnvironment(env);
        programs[k].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        programs[k].start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SharedSettingsChild.Saves")});
    }
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(programs[k].waitForFinished(240000)) << names[k];
        EXPECT_EQ(programs[k].exitCode(), 0) << names[k];
        const QString out = QString::fromLocal8Bit(programs[k].readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("lost (\\d+) refused (\\d+) prompts (\\d+)")).match(out);
        ASSERT_TRUE(m.hasMatch()) << names[k] << ": " << out.toStdString();
        std::printf("%s: %s\n", names[k], qPrintable(m.captured(0)));
        EXPECT_EQ(m.captured(1).toInt(), 0) << names[k] << " found its own saves lost";
        EXPECT_EQ(m.captured(2).toInt(), 0) << names[k] << " had saves refused";
        EXPECT_EQ(m.captured(3).toInt(), 0) << names[k] << " was shown a box";
    }
    EXPECT_EQ(shown(stored(QStringLiteral("OrvelServerAddress"))), QStringLiteral("\"a%1.firma.pl\"").arg(kRounds).toStdString());
    EXPECT_EQ(shown(stored(QStringLiteral("RaiseAlarmSound"))), QStringLiteral("\"/snd/b%1.wav\"").arg(kRounds).toStdString());
}

} // namespace settingsshared_test
