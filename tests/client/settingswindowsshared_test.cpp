// The client's settings windows and the per-user hive they share with other
// programs (a second client, the settings program): a value another program
// stores while a window is open stays at the window's OK unless its user
// changed that value's box here; what the user changed is written.
#include "client/CSGroupColumnsDlg.h"
#include "client/CSGroupDlg.h"
#include "client/GlobalSettings.h"
#include "client/InputMapVisualizerDlg.h"
#include "common/WinRegistry.h"
#include "common/ui/ComPortConfigForm.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/TraceOptionsDlg.h"
#include "platform/RegistryHive.h"
#include "records/GeoCoord.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace settingswindowsshared_test {

using RegistryHive::Root;
using RegistryHive::Value;

const QString kMapKey = ClientRegistryKey + QStringLiteral("\\Map");

// A value in the per-user hive, as a text to compare and show.
QString stored(const QString &key, const QString &name)
{
    const std::optional<Value> v = RegistryHive::value(Root::CurrentUser, key, name);
    if (!v)
        return QStringLiteral("<missing>");
    return v->type == Value::Type::DWord ? QStringLiteral("dword %1").arg(v->dword) : QLatin1Char('"') + v->text + QLatin1Char('"');
}

QString shown(const Value &v)
{
    return v.type == Value::Type::DWord ? QStringLiteral("dword %1").arg(v.dword) : QLatin1Char('"') + v.text + QLatin1Char('"');
}

// Stores the value from a process of its own, as another program would.
bool storeInAnotherProcess(const QString &key, const QString &name, const Value &value)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(RegistryHive::setValue(Root::CurrentUser, key, name, value) ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray hiveBytes()
{
    QFile file(RegistryHive::filePath(Root::CurrentUser));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action on the modal dialog the next exec opens.
void OnNextDialog(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, qApp, [action = std::move(action)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

struct Stored
{
    QString key;
    QString name;
    Value value;
};

// A settings window: Use opens it (the window takes its values), runs
// meanwhile while it is open, then change (a box of the user's, or
// nothing) and its OK.
struct Window
{
    const char *what;
    Stored other; // what another program stores meanwhile, a value the window shows
    Stored mine;  // what the user's change writes
    std::function<void(const std::function<void()> &meanwhile, bool change)> use;
};

void UseTraceOptions(const std::function<void()> &meanwhile, bool change)
{
    int delay = 50;
    TTraceOptionsForm form(nullptr, &delay);
    meanwhile();
    if (change)
        form.AutoScale->setChecked(!form.AutoScale->isChecked());
    form.Button1->click();
}

void UseInputVisualiser(const std::function<void()> &meanwhile, bool change)
{
    const TestEnv::KeptValue<int> input1{::MapVisualizeInput1};
    const TestEnv::KeptValue<int> input2{::MapVisualizeInput2};
    const TestEnv::KeptValue<int> icons{::MapIconType};
    // The client's values in use: the dialog shows them.
    ::MapVisualizeInput1 = -1;
    ::MapIconType = 0;
    TInputMapVisualizerForm form;
    form.show();
    meanwhile();
    if (change)
        form.CheckBoxIconsType->click();
    form.OKButton->click();
}

void UseColumnChooser(const std::function<void()> &meanwhile, bool change)
{
    TCSGroupForm form;
    OnNextDialog([&](QWidget *w) {
        auto *d = static_cast<TCSGroupColumnsForm *>(w);
        meanwhile();
        if (change)
            d->CheckBox9->setChecked(!d->CheckBox9->isChecked()); // the driver's column
        d->OkButton->click();
    });
    form.SelectColumnsSBClick(form.SelectColumnsSB);
}

void UseGpsPort(const std::function<void()> &meanwhile, bool change)
{
    // The dialog has one box: only the untouched OK applies.
    ASSERT_FALSE(change);
    TCSGroupForm form;
    OnNextDialog([&](QWidget *w) {
        auto *d = dynamic_cast<TComPortConfigForm *>(w);
        ASSERT_NE(d, nullptr);
        meanwhile();
        d->OkButton->click();
    });
    form.ConfigureGsmEmulationMenuClick(&form);
}

// The map panel's settings dialog; the user's change is the grey scale
// (MapB&WColor) or a part of MapConf (the signed coordinates).
void UseMapSettings(const std::function<void()> &meanwhile, bool change, bool confPart)
{
    const TestEnv::KeptValue<int> style{CoordinateFormat::Global().style};
    const TestEnv::KeptValue<bool> signedForm{CoordinateFormat::Global().signedForm};
    TMapFramePanel panel;
    panel.RegistryKey = MapText(kMapKey.toLatin1().constData());
    panel.SetDisplaySettings("111111");
    TVclMapDisplaySettingsForm *form = panel.findChildren<TVclMapDisplaySettingsForm *>().value(0);
    ASSERT_NE(form, nullptr);
    QTimer::singleShot(0, form, [&] {
        meanwhile();
        if (change && confPart)
            form->DisplayPlusCheck->setChecked(!form->DisplayPlusCheck->isChecked());
        else if (change)
            form->ColorsTrackBar->setValue(37);
        form->Button1->click();
    });
    EXPECT_EQ(panel.DisplaySettings(), 1);
}

std::vector<Window> Windows()
{
    const QString &client = ClientRegistryKey;
    const QString columns = client + QStringLiteral("\\COLUMNS");
    const auto dword = [](quint32 d) { return Value::fromDWord(d); };
    const auto text = [](const QString &t) { return Value::fromString(t); };
    return {
        {"trace options", {client, QStringLiteral("TraceCaption"), dword(2)},
         {client, QStringLiteral("TraceAutoZoom"), dword(1)}, UseTraceOptions},
        {"input visualiser", {client, QStringLiteral("MapVisualizeInput1"), dword(2)},
         {client, QStringLiteral("MapIconType"), dword(1)}, UseInputVisualiser},
        {"column chooser", {client, QStringLiteral("DateFormatString"), text(QStringLiteral("dd.mm.yyyy"))},
         {columns, QStringLiteral("ObjColVisible") + QString::number(CSGroupColControl::Driver), dword(1)},
         UseColumnChooser},
        {"GPS emulation port", {client, QStringLiteral("EmulateGpsPort"), text(QStringLiteral("ttyUSB7"))}, {},
         UseGpsPort},
        {"map settings, a colour", {kMapKey, QStringLiteral("MapTraceColor"), dword(0x112233)},
         {kMapKey, QStringLiteral("MapB&WColor"), dword(37)},
         [](const auto &meanwhile, bool change) { UseMapSettings(meanwhile, change, false); }},
        // The six map settings are one value: the centre cross stored by
        // another map window, the signed coordinates by this one.
        {"map settings, a part of MapConf", {kMapKey, QStringLiteral("MapConf"), text(QStringLiteral("121111"))},
         {kMapKey, QStringLiteral("MapConf"), text(QStringLiteral("121211"))},
         [](const auto &meanwhile, bool change) { UseMapSettings(meanwhile, change, true); }},
    };
}

class SharedClientSettings : public ::testing::Test
{
protected:
    TestEnv::RegistrySandbox registry;
    ScriptedPrompt prompt;
};

// A fresh installation: the window open, another program stores a value it
// shows, its user changes another box and confirms.
TEST_F(SharedClientSettings, AValueStoredMeanwhileStaysAndTheUsersChangeIsWritten)
{
    QStringList faults;
    for (const Window &w : Windows()) {
        if (w.mine.name.isEmpty())
            continue;
        SCOPED_TRACE(w.what);
        TestEnv::RegistrySandbox sandbox;
        bool otherStored = false;
        w.use([&] { otherStored = storeInAnotherProcess(w.other.key, w.other.name, w.other.value); }, true);
        ASSERT_TRUE(otherStored);
        const QString what = QLatin1String(w.what) + QStringLiteral(": ");
        // The map's MapConf: the other's part is in the value the user's
        // change writes.
        if (w.other.name != w.mine.name && stored(w.other.key, w.other.name) != shown(w.other.value))
            faults << what + w.other.name + QStringLiteral(" is ") + stored(w.other.key, w.other.name)
                          + QStringLiteral(", the other program stored ") + shown(w.other.value);
        if (stored(w.mine.key, w.mine.name) != shown(w.mine.value))
            faults << what + w.mine.name + QStringLiteral(" is ") + stored(w.mine.key, w.mine.name)
                          + QStringLiteral(", the user's change was ") + shown(w.mine.value);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " values wrong:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

// Every value of the window stored by an earlier OK; the window open,
// another program stores one, the user confirms without a change: the
// window writes none of its values over it, nothing in the hive changes.
TEST_F(SharedClientSettings, AnUntouchedOkWritesNothingOverAValueStoredMeanwhile)
{
    QStringList faults;
    for (const Window &w : Windows()) {
        SCOPED_TRACE(w.what);
        TestEnv::RegistrySandbox sandbox;
        // A first OK stores what the window shows.
        w.use([] {}, false);
        ASSERT_NE(stored(w.other.key, w.other.name), QStringLiteral("<missing>")) << "the first OK stored nothing";
        ASSERT_NE(stored(w.other.key, w.other.name), shown(w.other.value));
        QByteArray afterOther;
        w.use(
            [&] {
                ASSERT_TRUE(storeInAnotherProcess(w.other.key, w.other.name, w.other.value));
                afterOther = hiveBytes();
            },
            false);
        if (stored(w.other.key, w.other.name) != shown(w.other.value))
            faults << QLatin1String(w.what) + QStringLiteral(": ") + w.other.name + QStringLiteral(" is ")
                          + stored(w.other.key, w.other.name) + QStringLiteral(", the other program stored ")
                          + shown(w.other.value);
        else if (hiveBytes() != afterOther)
            faults << QLatin1String(w.what) + QStringLiteral(": the untouched OK changed the hive");
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " windows wrote over another program's value:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace settingswindowsshared_test
