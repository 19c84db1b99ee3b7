// The history window's chart pages that are hidden (taken out for an object
// that cannot have them, or the fuel and temperature pages without such
// sensors in the records) are reached by no key. From every page shown,
// with the focus on the tabs and on the page itself: the page control's own
// keys, the arrows on its tabs, Tab and Shift+Tab through the window's focus
// chain, and Alt with every letter (the language file gives every chart tab
// a mnemonic, as a translation may) never show a hidden page nor put the
// focus into one.
#include "offline/CSOfflineDlg.h"
#include "offline/HistorySettings.h"
#include "offline/ItineraryData.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using RecordBlock::Rec;

struct PageKey
{
    const char *legend;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Pressed this many times in a row (0: once per chart page and one more).
    int times;
};

// Every chart tab with a mnemonic of its own letter.
const char kMnemonics[] = "OrvelClient*CSOfflineForm*SpeedTabSheet*Caption:=&Prędkość\n"
                          "OrvelClient*CSOfflineForm*DistanceTabSheet*Caption:=&Odległość\n"
                          "OrvelClient*CSOfflineForm*FuelTabSheet*Caption:=Pa&liwo\n"
                          "OrvelClient*CSOfflineForm*TemperatureTabSheet*Caption:=&Temperatura\n"
                          "OrvelClient*CSOfflineForm*IgnitionTabSheet*Caption:=&Silnik\n"
                          "OrvelClient*CSOfflineForm*WorkingTimeTabSheet*Caption:=&Czas pracy\n"
                          "OrvelClient*CSOfflineForm*DigitalTabSheet*Caption:=&Wejścia cyfrowe\n"
                          "OrvelClient*CSOfflineForm*DriverTabSheet*Caption:=&Kierowcy\n"
                          "OrvelClient*CSOfflineForm*RotaTabSheet*Caption:=O&broty\n"
                          "OrvelClient*CSOfflineForm*OdometerTabSheet*Caption:=P&rzebieg\n";

std::vector<Rec> someRecords()
{
    std::vector<Rec> recs;
    for (int i = 0; i < 6; ++i) {
        Rec r{.id = 100 + i, .local = RecordBlock::kStart + i * RecordBlock::kStep, .speed = 30,
              .lon = 19000000 + i * 1000, .lat = 52000000 + i * 500};
        r.inputs = 0x20;
        recs.push_back(r);
    }
    return recs;
}

// Ends what a key may have opened: a menu, a dialog.
void CloseWhatOpened()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

} // namespace

TEST(HistoryWindowHiddenPages, NoKeyReachesAHiddenChartPage)
{
    LanguageFile language(QString::fromUtf8(kMnemonics));
    ASSERT_TRUE(language.loaded());
    HistorySettings::Get().animationDelay = 1;
    const struct
    {
        const char *legend;
        uint8_t privilege;
    } loads[] = {
        // Most pages taken out: no recorder, no fuel privilege.
        {"an object without a recorder", 0x00},
        // The fuel page hidden for want of fuel sensors in the records.
        {"an object with the fuel privilege", 0x80},
    };
    const PageKey keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 0},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 0},
        {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, 0},
        {"Right", Qt::Key_Right, Qt::NoModifier, 0},
        {"Left", Qt::Key_Left, Qt::NoModifier, 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, -1},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, -1},
    };
    for (const auto &load : loads) {
        SCOPED_TRACE(load.legend);
        TestEnv::RegistrySandbox registry;
        auto window = std::make_unique<TCSOfflineForm>(nullptr, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        TItineraryModule *module = window->Module();
        module->Privileges[0] = load.privilege;
        module->AlarmDb.SetTankSize(100);
        module->AlarmDb.LoadBinary(RecordBlock::blockOf(someRecords()));
        window->show();
        module->LoadData(QStringLiteral("Bus Gdańsk"));
        window->SetPanelsVisible(true, true, true, true, true);
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

        QTabWidget *tabs = window->GraphPageControl;
        QList<QWidget *> shown, hidden;
        for (int i = 0; i < TItineraryModule::ChartCount; ++i)
            (window->IsChartPageShown(i) ? shown : hidden) << window->ChartPage(i);
        ASSERT_FALSE(hidden.isEmpty());
        ASSERT_GE(shown.size(), 2);
        const int focusStops = int(window->findChildren<QWidget *>().size());

        QList<PageKey> tried(std::begin(keys), std::end(keys));
        for (char c = 'A'; c <= 'Z'; ++c)
            tried.append({"Alt+letter", Qt::Key(c), Qt::AltModifier, 2});

        QStringList reached;
        for (QWidget *start : shown) {
            for (const PageKey &key : tried) {
                const int times = key.times == 0 ? TItineraryModule::ChartCount + 1
                                  : key.times < 0 ? focusStops
                                                  : key.times;
                for (const bool onTabs : {true, false}) {
                    tabs->setCurrentWidget(start);
                    (onTabs ? static_cast<QWidget *>(tabs->tabBar()) : start)->setFocus(Qt::OtherFocusReason);
                    for (int n = 1; n <= times; ++n) {
                        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
                        QTest::keyClick(target, key.key, key.modifiers);
                        CloseWhatOpened();
                        QWidget *focus = QApplication::focusWidget();
                        for (QWidget *page : hidden) {
                            const bool opened = page->isVisible() || tabs->currentWidget() == page;
                            if (opened || (focus && page->isAncestorOf(focus)))
                                reached << QStringLiteral("%1 (%2) from %3 (%4): %5")
                                               .arg(QLatin1String(key.legend))
                                               .arg(key.key == Qt::Key_Tab || key.key == Qt::Key_Backtab
                                                            || key.modifiers != Qt::AltModifier
                                                        ? QString()
                                                        : QString(QChar(key.key)))
                                               .arg(start->objectName(),
                                                    onTabs ? QStringLiteral("tabs") : QStringLiteral("the page"),
                                                    page->objectName());
                        }
                    }
                    ASSERT_TRUE(window->isVisible()) << key.legend << " closed the window";
                }
            }
        }
        reached.removeDuplicates();
        EXPECT_TRUE(reached.isEmpty()) << reached.size() << " keys reached a hidden page:\n"
                                       << reached.join(QLatin1Char('\n')).toStdString();
        // The pages shown stay shown and reachable.
        for (QWidget *page : shown) {
            tabs->setCurrentWidget(page);
            EXPECT_EQ(tabs->currentWidget(), page) << page->objectName().toStdString();
        }
        window->close();
    }
}
