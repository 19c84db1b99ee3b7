// The pages the settings form hides (the SSH page always, the Pyxo page
// without AllowPyxo) are reached by no key. From every page shown, with the
// focus on the tabs and on the page's first control: the page control's own
// keys, the arrows on its tabs, Tab and Shift+Tab through the whole focus
// chain, and Alt with every letter (the language file gives every tab, check
// box and group a mnemonic, as a translation may) never show a hidden page
// nor put the focus into one. After every key a choice is made where the
// focus is (Down), as a user would; the registry holds the same values at
// the end.
#include "common/WinRegistry.h"
#include "config/ConfigKeys.h"
#include "config/OrvelConfigDlg.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct PageKey
{
    QString legend;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Pressed this many times in a row from each start.
    int times;
};

QList<PageKey> KeysToTry(int pages, int focusStops)
{
    QList<PageKey> keys = {
        {QStringLiteral("Ctrl+Tab"), Qt::Key_Tab, Qt::ControlModifier, pages + 1},
        {QStringLiteral("Ctrl+Shift+Tab"), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, pages + 1},
        {QStringLiteral("Ctrl+PageDown"), Qt::Key_PageDown, Qt::ControlModifier, pages + 1},
        {QStringLiteral("Ctrl+PageUp"), Qt::Key_PageUp, Qt::ControlModifier, pages + 1},
        {QStringLiteral("Right"), Qt::Key_Right, Qt::NoModifier, pages + 1},
        {QStringLiteral("Left"), Qt::Key_Left, Qt::NoModifier, pages + 1},
        {QStringLiteral("Home"), Qt::Key_Home, Qt::NoModifier, 1},
        {QStringLiteral("End"), Qt::Key_End, Qt::NoModifier, 1},
        {QStringLiteral("Tab"), Qt::Key_Tab, Qt::NoModifier, focusStops},
        {QStringLiteral("Shift+Tab"), Qt::Key_Backtab, Qt::ShiftModifier, focusStops},
    };
    for (char c = 'A'; c <= 'Z'; ++c)
        keys.append({QStringLiteral("Alt+") + QLatin1Char(c), Qt::Key(c), Qt::AltModifier, 2});
    return keys;
}

// Every tab, check box and group with a mnemonic, the hidden pages' tabs on
// letters of their own; the buttons (Save, Cancel, the download) keep none,
// so that no key ends the sweep.
const char kMnemonics[] = "OrvelConfig*AlarmConfigForm*ServerTabSheet*Caption:=&Serwer\n"
                          "OrvelConfig*AlarmConfigForm*TimeTabSheet*Caption:=&Czas\n"
                          "OrvelConfig*AlarmConfigForm*PyxoMapTabSheet*Caption:=P&yxo\n"
                          "OrvelConfig*AlarmConfigForm*TabSheet1*Caption:=&Raporty\n"
                          "OrvelConfig*AlarmConfigForm*SshTabSheet*Caption:=SS&H\n"
                          "OrvelConfig*AlarmConfigForm*MapPluginTabSheet*Caption:=&Wtyczki\n"
                          "OrvelConfig*AlarmConfigForm*SoudsTabSheet*Caption:=&Dźwięki\n"
                          "OrvelConfig*AlarmConfigForm*TranslationTabSheet*Caption:=&Tłumaczenia\n"
                          "OrvelConfig*AlarmConfigForm*TabSheet2*Caption:=&GEO-dekodowanie\n"
                          "OrvelConfig*AlarmConfigForm*ServerSelectorCheckBox*Caption:=Domyślne &ustawienia\n"
                          "OrvelConfig*AlarmConfigForm*AutoTimeCorreciontCheckBox*Caption:=&Automatyczna korekcja\n"
                          "OrvelConfig*AlarmConfigForm*MapPluginGroupBox*Caption:=&Mapy\n"
                          "OrvelConfig*AlarmConfigForm*MapPluginCheckBox*Caption:=Włącz&one\n"
                          "OrvelConfig*AlarmConfigForm*SoundEnabledCheckBox*Caption:=Włączo&ne\n"
                          "OrvelConfig*AlarmConfigForm*ServerGeodecoderCheckBox*Caption:=Używaj GEO-&dekodowania\n"
                          "OrvelConfig*AlarmConfigForm*Label3*Caption:=&Klient\n"
                          "OrvelConfig*AlarmConfigForm*Label4*Caption:=U&żytkownik\n"
                          "OrvelConfig*AlarmConfigForm*Label5*Caption:=Ha&sło\n"
                          "OrvelConfig*AlarmConfigForm*MapAutoLabel*Caption:=Aut&o\n";

QByteArray HiveBytes(const TestEnv::RegistrySandbox &registry)
{
    QFile hive(QDir(registry.path()).filePath(QStringLiteral("user.reg")));
    return hive.open(QIODevice::ReadOnly) ? hive.readAll() : QByteArray("<none>");
}

QWidget *FirstControlOf(QWidget *page)
{
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

} // namespace

TEST(SettingsFormHiddenPages, NoKeyReachesAHiddenPageAndNothingIsWritten)
{
    // The SSH values go to the hive, as without a secret store.
    const QByteArray keychain = qgetenv("ORVEL_NO_KEYCHAIN");
    qputenv("ORVEL_NO_KEYCHAIN", "1");
    LanguageFile language(QString::fromUtf8(kMnemonics));
    ASSERT_TRUE(language.loaded());
    for (const bool allowPyxo : {false, true}) {
        SCOPED_TRACE(allowPyxo ? "AllowPyxo 1" : "AllowPyxo 0");
        TestEnv::RegistrySandbox registry;
        ScriptedPrompt prompt;
        ASSERT_TRUE(WinRegistry::WriteInteger(ConfigKeys::ClientKey, QStringLiteral("AllowPyxo"), allowPyxo ? 1 : 0));
        const QByteArray before = HiveBytes(registry);

        TAlarmConfigForm form;
        form.ChooseSoundFile = [](const QString &) { return QString(); };
        form.ShowPluginList = [] {};
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTabWidget *tabs = form.ConfigurationPageControl;
        QList<QWidget *> hidden{form.SshTabSheet};
        if (!allowPyxo)
            hidden << form.PyxoMapTabSheet;
        const QList<QWidget *> all{form.ServerTabSheet, form.TimeTabSheet, form.PyxoMapTabSheet, form.TabSheet1,
                                   form.SshTabSheet, form.MapPluginTabSheet, form.SoudsTabSheet,
                                   form.TranslationTabSheet, form.TabSheet2};
        QList<QWidget *> shown;
        for (QWidget *page : all)
            if (!hidden.contains(page))
                shown << page;
        const int focusStops = int(form.findChildren<QWidget *>().size());

        QStringList reached;
        const auto look = [&](const QString &what) {
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *page : hidden) {
                if (page->isVisible() || tabs->currentWidget() == page)
                    reached << what + QStringLiteral(": the page is shown");
                else if (focus && page->isAncestorOf(focus))
                    reached << what + QStringLiteral(": the focus is in it");
            }
        };
        for (QWidget *start : shown) {
            const QString startName = tabs->tabText(tabs->indexOf(start));
            for (const PageKey &key : KeysToTry(int(all.size()), focusStops)) {
                for (const bool onTabs : {true, false}) {
                    tabs->setCurrentWidget(start);
                    QWidget *first = onTabs ? tabs->tabBar() : FirstControlOf(start);
                    if (!first)
                        continue;
                    first->setFocus(Qt::OtherFocusReason);
                    for (int n = 1; n <= key.times && form.isVisible(); ++n) {
                        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
                        QTest::keyClick(target, key.key, key.modifiers);
                        const QString what = QStringLiteral("%1 x%2 from %3 (%4)")
                                                 .arg(key.legend)
                                                 .arg(n)
                                                 .arg(startName, onTabs ? QStringLiteral("tabs")
                                                                        : QStringLiteral("its first control"));
                        look(what);
                        // A choice where the focus is: a list's next entry.
                        QWidget *focus = QApplication::focusWidget();
                        if (qobject_cast<QComboBox *>(focus))
                            QTest::keyClick(focus, Qt::Key_Down);
                        look(what + QStringLiteral(", then Down"));
                    }
                    ASSERT_TRUE(form.isVisible()) << key.legend.toStdString() << " closed the form";
                }
            }
        }
        reached.removeDuplicates();
        EXPECT_EQ(reached, QStringList{}) << reached.size() << " keys reached a hidden page";
        // (Closing keeps the window's placement, which is no setting.)
        EXPECT_EQ(HiveBytes(registry), before) << "the registry changed";
        form.close();
        EXPECT_EQ(prompt.count(), 0);
    }
    if (keychain.isNull())
        qunsetenv("ORVEL_NO_KEYCHAIN");
    else
        qputenv("ORVEL_NO_KEYCHAIN", keychain);
}
