// The program's language beyond its own texts: LanguageName chooses Qt's
// translations of the standard buttons and dialogs, the key names in
// shortcuts and the default locale of dates and day and month names, while
// numbers keep their point.
#include "common/ProgramLanguage.h"
#include "common/TextUtil.h"
#include "common/WinRegistry.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

#include <ostream>

// gtest finds this PrintTo for QString, so a failed comparison shows the text in quotes.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient");

// Puts the C locale back for the next test.
class ProgramLanguageTest : public ::testing::Test
{
protected:
    // The C locale is set as the default again, so a language applied in one test does not change
    // the dates or names of the next.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    // Each test has its own registry sandbox, so the LanguageName values it writes are gone by the
    // next test.
    TestEnv::RegistrySandbox m_registry;
};

TEST_F(ProgramLanguageTest, CodeComesFromLanguageNamePolishWithoutOne)
{
    // With no stored value the code is "pl", and an empty value gives "pl" too. A stored name is
    // trimmed and lower-cased (" En " becomes "en"), and "de" passes through as it is.
    EXPECT_EQ(ProgramLanguage::Code(kKey), "pl"); // no value
    struct Case { const char *stored; const char *code; };
    const Case cases[] = {{"", "pl"}, {"PL", "pl"}, {" En ", "en"}, {"de", "de"}};
    for (const Case &c : cases) {
        WinRegistry::WriteString(kKey, QStringLiteral("LanguageName"), QString::fromLatin1(c.stored));
        EXPECT_EQ(ProgramLanguage::Code(kKey), QLatin1String(c.code)) << c.stored;
    }
    EXPECT_EQ(ProgramLanguage::LocaleOf(QStringLiteral("pl")).language(), QLocale::Polish);
    // A code with no matching locale gives the C locale.
    EXPECT_EQ(ProgramLanguage::LocaleOf(QStringLiteral("xx")), QLocale::c());
}

TEST_F(ProgramLanguageTest, PolishButtonsDatesAndNamesButAPointInNumbers)
{
    WinRegistry::WriteString(kKey, QStringLiteral("LanguageName"), QStringLiteral("PL"));
    // Apply returns false when Qt's Polish translations cannot be loaded. The message names the
    // file and the package that hold them.
    ASSERT_TRUE(ProgramLanguage::Apply(ProgramLanguage::Code(kKey))) << "qtbase_pl.qm not found (qt6-translations-l10n)";

    QMessageBox box(QMessageBox::Question, QStringLiteral("Uwaga"), QStringLiteral("Czy ma być włączone alarmowanie?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The '&' that marks a mnemonic is removed before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), "Tak");
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(u'&'), "Nie");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), "Anuluj");

    // Saturday, 12 December 2026, 08:05:09.
    const double day = TextUtil::ToDateTime(2026, 12, 12, 8, 5, 9, 0);
    // Under Polish the date reads day.month.year with dots. The long pattern takes its weekday and
    // month names from the Polish locale.
    EXPECT_EQ(TextUtil::DateToStr(day), "12.12.2026");
    EXPECT_EQ(TextUtil::DateTimeToStr(day), "12.12.2026 08:05:09");
    EXPECT_EQ(TextUtil::FormatDateTimePattern(QStringLiteral("dddd, d mmmm yyyy"), day), "sobota, 12 grudnia 2026");
    // The formats the settings fix keep their shape.
    EXPECT_EQ(TextUtil::FormatDateTimePattern(QStringLiteral("yyyy-mm-dd hh:nn:ss"), day), "2026-12-12 08:05:09");

    // The file dialog speaks Polish too (Qt's own dialog, as under X11).
    QFileDialog files(nullptr, QString(), QString());
    // Qt's own dialog is forced, so its labels come from the translations just loaded. They are
    // collected from the dialog's child labels.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList labels;
    for (const QLabel *label : files.findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Szukaj w:"))) << labels.join(u'|').toStdString();

    // Numbers keep the point the programs convert with.
    EXPECT_EQ(QString::number(1.5), "1.5");
    EXPECT_EQ(QStringLiteral("%1").arg(2.25), "2.25");
    EXPECT_DOUBLE_EQ(QStringLiteral("3.75").toDouble(), 3.75);
}

TEST_F(ProgramLanguageTest, KeyNamesInShortcutsAsOnTheKeysOrInPolish)
{
    // The code is applied directly, without going through the registry.
    ASSERT_TRUE(ProgramLanguage::Apply(QStringLiteral("pl")));
    struct Case
    {
        QKeyCombination key;
        const char *shown;
    } cases[] = {
        {Qt::Key_Home, "Home"},
        {Qt::Key_End, "End"},
        {Qt::Key_Up, "Strzałka w górę"},
        {Qt::Key_Down, "Strzałka w dół"},
        {Qt::Key_Left, "Strzałka w lewo"},
        {Qt::Key_Right, "Strzałka w prawo"},
        {Qt::Key_PageUp, "PgUp"},
        {Qt::Key_PageDown, "PgDn"},
        {Qt::Key_Insert, "Ins"},
        {Qt::Key_Delete, "Del"},
        {Qt::Key_Escape, "Esc"},
        {Qt::Key_Return, "Enter"},
        {Qt::Key_Print, "Print Screen"},
        {Qt::Key_Space, "Spacja"},
        {Qt::Key_F5, "F5"},
        {Qt::ALT | Qt::Key_Left, "Alt+Strzałka w lewo"},
        {Qt::SHIFT | Qt::Key_Delete, "Shift+Del"},
        {Qt::CTRL | Qt::Key_Home, "Ctrl+Home"},
        {Qt::CTRL | Qt::Key_R, "Ctrl+R"},
        {Qt::CTRL | Qt::Key_Plus, "Ctrl++"},
    };
    // Shown as NativeText, Home, End, F5 and the modifier names stay as on the keys. The arrows
    // and Space become Polish words, and some keys take short forms (PgUp, Ins, Del). The plus key
    // follows "Ctrl+" as a second '+'.
    for (const Case &c : cases)
        EXPECT_EQ(QKeySequence(c.key).toString(QKeySequence::NativeText).toStdString(), c.shown);
    // Other Qt texts keep Qt's Polish.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes);
    // The key names do not replace the rest of Qt's Polish: the standard button still reads "Tak".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(u'&'), "Tak");
}

TEST_F(ProgramLanguageTest, OtherLanguagesKeepQtsKeyNames)
{
    // The result of Apply is not checked here. Under English the key names are Qt's own, such as
    // "Up".
    ProgramLanguage::Apply(QStringLiteral("en"));
    EXPECT_EQ(QKeySequence(Qt::Key_Up).toString(QKeySequence::NativeText), "Up");
    EXPECT_EQ(QKeySequence(Qt::Key_Home).toString(QKeySequence::NativeText), "Home");
}

} // namespace
