// Shared small dialogs: translated captions, results, the date chooser's
// fields, and windows as wide as their titles.
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/ComPortConfigForm.h"
#include "common/ui/EnterStringForm.h"
#include "common/ui/LibDialog.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "common/ui/VclPrinterSelectForm.h"
#include "common/ui/VclSmsMonitorObjectForm.h"
#include "platform/CodePage.h"
#include "tests/support/CutTexts.h"
#include "tests/support/WithinScreen.h"
#include "tests/support/TestEnv.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One language file for the whole program: a few keys translated, the
// others left to their Polish defaults.
class Language : public ::testing::Environment
{
public:
    // Runs once before any test: writes the language file in code page 1250 and loads it for the
    // whole program. Keys name the library, the form and the component, separated by asterisks.
    // Form texts without a key keep their Polish defaults, which the caption table relies on.
    void SetUp() override
    {
        QFile f(m_dir.filePath("en.trs"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CodePage::toCp1250(u"# test texts\n"
                                   u"Libdlg*ChooseDateForm*Caption := Choose a date\n"
                                   u"Libdlg*ChooseDateForm*Button3*Caption := Reset\n"
                                   u"Libdlg*March := March\n"
                                   u"Libdlg*ComPortConfigForm*Label1*Caption := Port name:\n"
                                   u"Libdlg*EnterStringForm*DescriptionLabel*Caption := Enter the command\n"
                                   u"Libdlg*VclPrinterSelectForm*Caption := Printer\n"
                                   u"Libdlg*VclSmsMonitorObjectForm*Label1*Caption := *30 [s]\n"));
        // Closing flushes the bytes before LoadLanguageFile opens the file by name.
        f.close();
        ASSERT_TRUE(LoadLanguageFile(f.fileName()));
    }

private:
    // Kept for the environment's lifetime; gtest owns the environment and deletes it only after
    // all tests.
    QTemporaryDir m_dir;
};
// The variable exists only so the registration runs during static initialisation, before the tests
// start; gtest takes ownership of the new environment.
const auto *const kLanguage = ::testing::AddGlobalTestEnvironment(new Language);

// Returns the visible caption by widget kind: a button's text, a label's text, a group box's
// title, and for anything else, such as the dialog itself, its window title.
QString textOf(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return w->windowTitle();
}

// One caption row. The test owns the dialog that create makes. The expected text is either a
// translation from the language file or the form's own default.
struct CaptionCase
{
    const char *legend;
    std::function<QWidget *(QDialog *)> component; // nullptr: the form's title
    std::function<QDialog *()> create;
    QString expected;
};
void PrintTo(const CaptionCase &c, std::ostream *os) { *os << c.legend; }

// Each factory makes a fresh form on every call, so no row sees another row's changes.
auto dateForm = [] { return new TChooseDateForm; };
auto portForm = [] { return new TComPortConfigForm; };
auto stringForm = [] { return new TEnterStringForm; };
auto printerForm = [] { return new TVclPrinterSelectForm; };
auto smsForm = [] { return new TVclSmsMonitorObjectForm; };
// Turns a pointer to a form's member widget into a getter on a QDialog. The cast is static and
// unchecked, so each row must pair part(&F::x) with the factory that makes an F.
template <typename Form, typename Member>
std::function<QWidget *(QDialog *)> part(Member Form::*member)
{
    return [member](QDialog *d) -> QWidget * { return static_cast<Form *>(d)->*member; };
}

} // namespace

class DialogCaptions : public ::testing::TestWithParam<CaptionCase>
{};

TEST_P(DialogCaptions, TranslatedInTheConstructor)
{
    const CaptionCase &c = GetParam();
    std::unique_ptr<QDialog> dialog(c.create());
    // An empty component means the caption under test is the dialog's own title.
    QWidget *w = c.component ? c.component(dialog.get()) : dialog.get();
    EXPECT_EQ(textOf(w), c.expected);
}

// "date third button" reads "Reset" because Button3 has a key, while "date cancel" has none and
// keeps "Anuluj". "sms unit" expects the value "*30 [s]" with its leading asterisk kept as text.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogCaptions,
    ::testing::Values(
        CaptionCase{"date title", nullptr, dateForm, "Choose a date"},
        CaptionCase{"date group", part(&TChooseDateForm::GroupBox1), dateForm, QStringLiteral("Wybór daty")},
        CaptionCase{"date month label", part(&TChooseDateForm::Label2), dateForm, QStringLiteral("Miesiąc")},
        CaptionCase{"date cancel", part(&TChooseDateForm::Button2), dateForm, "Anuluj"},
        CaptionCase{"date third button", part(&TChooseDateForm::Button3), dateForm, "Reset"},
        CaptionCase{"port title", nullptr, portForm, QStringLiteral("Wybór portu")},
        CaptionCase{"port group", part(&TComPortConfigForm::GroupBox1), portForm, QStringLiteral("Połączenie")},
        CaptionCase{"port label", part(&TComPortConfigForm::Label1), portForm, "Port name:"},
        CaptionCase{"entry has no title", nullptr, stringForm, ""},
        CaptionCase{"entry description", part(&TEnterStringForm::DescriptionLabel), stringForm, "Enter the command"},
        CaptionCase{"entry ok", part(&TEnterStringForm::OkButton), stringForm, "OK"},
        CaptionCase{"printer title", nullptr, printerForm, "Printer"},
        CaptionCase{"printer label", part(&TVclPrinterSelectForm::Label1), printerForm, QStringLiteral("Wybierz drukarkę")},
        CaptionCase{"sms title", nullptr, smsForm, "Monitoruj obiekt"},
        CaptionCase{"sms count label", part(&TVclSmsMonitorObjectForm::SmsNumLabel), smsForm,
                    QStringLiteral("Liczba wiadomości")},
        CaptionCase{"sms unit", part(&TVclSmsMonitorObjectForm::Label1), smsForm, "*30 [s]"},
        CaptionCase{"sms cancel", part(&TVclSmsMonitorObjectForm::CancelButton), smsForm, "Anuluj"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(DialogResults, ButtonsAndCloseBox)
{
    TestEnv::RegistrySandbox sandbox; // the dialogs keep their placements there
    struct Case
    {
        const char *legend;
        std::function<QDialog *()> create;
        std::function<void(QDialog *)> act;
        int result;
    } cases[] = {
        {"date OK", dateForm, [](QDialog *d) { static_cast<TChooseDateForm *>(d)->Button1->click(); }, 1},
        {"date cancel", dateForm, [](QDialog *d) { static_cast<TChooseDateForm *>(d)->Button2->click(); }, 2},
        {"date third button", dateForm, [](QDialog *d) { static_cast<TChooseDateForm *>(d)->Button3->click(); }, 3},
        {"date close box", dateForm, [](QDialog *d) { d->close(); }, 2},
        {"port OK", portForm, [](QDialog *d) { static_cast<TComPortConfigForm *>(d)->OkButton->click(); }, 1},
        {"port close box", portForm, [](QDialog *d) { d->close(); }, 2},
        {"entry cancel", stringForm, [](QDialog *d) { static_cast<TEnterStringForm *>(d)->CancelButton->click(); }, 2},
        {"printer OK", printerForm, [](QDialog *d) { static_cast<TVclPrinterSelectForm *>(d)->OkButton->click(); }, 1},
        {"sms OK", smsForm, [](QDialog *d) { static_cast<TVclSmsMonitorObjectForm *>(d)->OkButton->click(); }, 1},
        {"sms escape", smsForm, [](QDialog *d) { d->reject(); }, 2},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QDialog> d(c.create());
        // Shown first so that closing really hides the window; each dialog must be hidden
        // afterwards.
        d->show();
        c.act(d.get());
        EXPECT_EQ(d->result(), c.result) << c.legend;
        EXPECT_FALSE(d->isVisible()) << c.legend;
    }
}

TEST(ChooseDate, OpensOnToday)
{
    // The year field and month list open on today's date. The list holds 12 months at index month
    // - 1, with March translated by the language file and December left in Polish. GetDate returns
    // midnight of the selected day.
    TChooseDateForm form;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(form.CSpinEdit1->value(), today.year());
    EXPECT_EQ(form.ComboBox1->currentIndex(), today.month() - 1);
    EXPECT_EQ(form.ComboBox1->count(), 12);
    EXPECT_EQ(form.ComboBox1->itemText(2), "March");
    EXPECT_EQ(form.ComboBox1->itemText(11), QStringLiteral("Grudzień"));
    EXPECT_EQ(form.GetDate(), TextUtil::ToDateTime(today.year(), today.month(), today.day(), 0, 0, 0, 0));
}

// Years are clamped to 1999 through 2100, day and month are kept, and the time of day is dropped.
// For example, 1990-05-17 15:30 comes back as 1999-05-17 00:00 and 2150-01-31 as 2100-01-31; 1999,
// the lower bound itself, is kept.
TEST(ChooseDate, SetDateAndYearLimits)
{
    struct Case
    {
        QDate shown;
        QDate returned;
    } cases[] = {
        {{2008, 11, 25}, {2008, 11, 25}},
        {{1990, 5, 17}, {1999, 5, 17}},
        {{2150, 1, 31}, {2100, 1, 31}},
        {{1999, 12, 31}, {1999, 12, 31}},
    };
    for (const Case &c : cases) {
        TChooseDateForm form;
        form.SetDate(TextUtil::ToDateTime(c.shown.year(), c.shown.month(), c.shown.day(), 15, 30, 0, 0));
        EXPECT_EQ(form.GetDate(), TextUtil::ToDateTime(c.returned.year(), c.returned.month(), c.returned.day(), 0, 0, 0, 0))
            << c.shown.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(form.CSpinEdit1->value(), c.returned.year());
        EXPECT_EQ(form.ComboBox1->currentIndex(), c.returned.month() - 1);
    }
    // Twice out of range: the field holds the bound already, the calendar
    // still follows it.
    TChooseDateForm form;
    form.SetDate(TextUtil::ToDateTime(1990, 1, 1, 0, 0, 0, 0));
    form.SetDate(TextUtil::ToDateTime(1980, 2, 2, 0, 0, 0, 0));
    // After 1990-01-01 the field already holds 1999, so setting 1980 leaves it unchanged, yet the
    // date returned is 1999-02-02: the new month and day with the clamped year.
    EXPECT_EQ(form.GetDate(), TextUtil::ToDateTime(1999, 2, 2, 0, 0, 0, 0));
}

// Changing a field moves the calendar and clamps the day. 31 January 2008 becomes 29 February in
// the leap year 2008, then 28 February when the year turns 2009. Selecting a calendar day moves
// neither field, yet GetDate follows the calendar.
TEST(ChooseDate, FieldsSteerTheCalendarOnly)
{
    TChooseDateForm form;
    form.SetDate(TextUtil::ToDateTime(2008, 1, 31, 0, 0, 0, 0));
    form.ComboBox1->setCurrentIndex(1); // February: the day is kept within the month
    EXPECT_EQ(form.CCalendar1->selectedDate(), QDate(2008, 2, 29));
    form.CSpinEdit1->setValue(2009);
    EXPECT_EQ(form.CCalendar1->selectedDate(), QDate(2009, 2, 28));
    form.CCalendar1->setSelectedDate(QDate(2011, 7, 4)); // picking a day moves no field
    EXPECT_EQ(form.CSpinEdit1->value(), 2009);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 1);
    EXPECT_EQ(form.GetDate(), TextUtil::ToDateTime(2011, 7, 4, 0, 0, 0, 0));
}

// The list must equal the serial ports the system reports, in the same order, so its contents
// depend on the machine. The combo is editable and keeps whatever was typed last after OK, here a
// name that is not listed.
TEST(ComPortConfig, ListsTheMachinesPortsAndKeepsTypedNames)
{
    TComPortConfigForm form;
    QStringList expected;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        expected << p.portName();
    QStringList listed;
    for (int i = 0; i < form.PortComboBox->count(); ++i)
        listed << form.PortComboBox->itemText(i);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(form.PortComboBox->isEditable());
    form.PortComboBox->setEditText("COM1");
    form.PortComboBox->lineEdit()->setText("/dev/ttyFAKE9");
    form.OkButton->click();
    EXPECT_EQ(form.PortComboBox->currentText(), "/dev/ttyFAKE9");
}

// OK with nothing typed still gives result 1, and the text stays empty.
TEST(EnterString, EmptyTextIsReturned)
{
    TEnterStringForm form;
    form.OkButton->click();
    EXPECT_EQ(form.result(), 1);
    EXPECT_EQ(form.StringEdit->text(), QString());
}

TEST(PrinterSelect, ListsTheSystemPrinters)
{
    // Depends on the machine's printers. The list cannot be typed into and opens on the current
    // printer.
    TVclPrinterSelectForm form;
    QStringList listed;
    for (int i = 0; i < form.PrinterComboBox->count(); ++i)
        listed << form.PrinterComboBox->itemText(i);
    EXPECT_EQ(listed, QPrinterInfo::availablePrinterNames());
    EXPECT_FALSE(form.PrinterComboBox->isEditable());
    EXPECT_EQ(form.PrinterComboBox->currentText(), TVclPrinterSelectForm::CurrentPrinterName());
    // With any printers, the last one is selected and SelectPrinter makes it current; with none,
    // the current printer stays the system default.
    if (form.PrinterComboBox->count() > 0) {
        form.PrinterComboBox->setCurrentIndex(form.PrinterComboBox->count() - 1);
        form.SelectPrinter();
        EXPECT_EQ(TVclPrinterSelectForm::CurrentPrinterName(), form.PrinterComboBox->currentText());
    } else {
        form.SelectPrinter(); // nothing to choose: the current printer stays
        EXPECT_EQ(TVclPrinterSelectForm::CurrentPrinterName(), QPrinterInfo::defaultPrinterName());
    }
}

TEST(SmsMonitor, DefaultsAndLimits)
{
    // Both getters start at 1, and OK is the default button.
    TVclSmsMonitorObjectForm form;
    EXPECT_EQ(form.GetMessageCount(), 1);
    EXPECT_EQ(form.GetFrequency(), 1);
    EXPECT_TRUE(form.OkButton->isDefault());

    struct Case
    {
        const char *legend;
        CSpinEdit *field;
        const char *typed;
        int read;
    } cases[] = {
        {"count accepts 0", form.CSpinEdit1, "0", 0},
        {"count above its maximum", form.CSpinEdit1, "5000", 999},
        {"frequency not below 1", form.CSpinEdit2, "0", 1},
        {"frequency text no integer", form.CSpinEdit2, "", 1},
        {"frequency within range", form.CSpinEdit2, "40", 40},
    };
    for (const Case &c : cases) {
        c.field->findChild<QLineEdit *>()->setText(QString::fromLatin1(c.typed));
        // The getter is chosen by which field was typed into.
        EXPECT_EQ(c.field == form.CSpinEdit1 ? form.GetMessageCount() : form.GetFrequency(), c.read) << c.legend;
    }
}

// A dialog centred on the main window keeps its frame within the screen's
// work area wherever the main window stands, partly off the screen too; one
// centred on the screen stays centred.
TEST(DialogPlacement, CentredOnTheMainWindowWithinTheScreen)
{
    // The dialog is made with no parent and is still expected to find the main window.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(300, 200);
    const struct
    {
        const char *legend;
        QRect mainWindow;
        LibDialog::Placement placement;
        QPoint centre; // where the dialog's middle is to be; (-1, -1): anywhere inside
    } cases[] = {
        {"the main window in the middle", QRect(area.center() - QPoint(200, 150), QSize(400, 300)),
         LibDialog::Placement::MainWindowCenter, area.center()},
        {"the main window past the bottom right corner", QRect(area.bottomRight() - QPoint(150, 100), QSize(800, 600)),
         LibDialog::Placement::MainWindowCenter, QPoint(-1, -1)},
        {"the main window past the top left corner", QRect(area.topLeft() - QPoint(700, 500), QSize(800, 600)),
         LibDialog::Placement::MainWindowCenter, QPoint(-1, -1)},
        {"centred on the screen", QRect(area.bottomRight() - QPoint(150, 100), QSize(800, 600)),
         LibDialog::Placement::ScreenCenter, area.center()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QMainWindow main;
        main.setGeometry(c.mainWindow);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        LibDialog dialog(nullptr, size, QString(), c.placement);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // An empty result means the whole frame, title bar included, lies within the work area.
        // The centre check below allows 2 pixels of rounding.
        EXPECT_EQ(WithinScreen::FrameOutside(dialog), QString());
        EXPECT_EQ(dialog.size(), size);
        if (c.centre.x() >= 0) {
            EXPECT_LE((WithinScreen::Frame(dialog).center() - c.centre).manhattanLength(), 2);
        }
    }
}

// The shared dialogs are small: the frame's title bar (the title, " — " and
// the program's name, the icon and the buttons) must still show the title
// whole, also when the caller sets the title.
TEST(DialogTitles, SharedDialogsAreAsWideAsTheirTitles)
{
    TestEnv::RegistrySandbox sandbox; // the dialogs keep their placements there
    TChooseDateForm date;
    TComPortConfigForm port;
    TEnterStringForm command;
    // A long title set by the caller before showing, the case of a title set after the dialog was
    // built.
    command.setWindowTitle(QString::fromUtf8("Polecenie dla wybranego obiektu"));
    TVclPrinterSelectForm printer;
    TVclSmsMonitorObjectForm sms;
    const struct
    {
        const char *shot;
        QDialog *window;
    } windows[] = {
        {"date", &date}, {"com-port", &port}, {"enter-string", &command}, {"printer", &printer}, {"sms-monitor", &sms},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.shot);
        w.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
        // The whole title must show. A screenshot of each dialog is saved under its name, and each
        // is hidden before the next is shown.
        EXPECT_EQ(CutTexts::CutTitle(*w.window).toStdString(), "");
        CutTexts::SaveShot(*w.window, QLatin1String(w.shot));
        w.window->hide();
    }
}

// A kept window follows its title: a longer one widens it, a shorter one
// gives it back its own smallest width (set by its code, or by its layout),
// and a window of fixed width (by its code or by a layout of fixed size) is
// widened all the same.
TEST(DialogTitles, WidthFollowsTheTitleAndKeepsTheWindowsOwn)
{
    const QString longTitle = QString::fromUtf8("Alarmy i dopuszczalny obszar pracy: Przedsiębiorstwo Komunikacyjne");
    const QString shortTitle = QStringLiteral("Alarmy");
    const struct
    {
        const char *legend;
        std::function<void(QDialog &)> build;
        int ownMin; // the window's smallest width under the short title
    } cases[] = {
        {"smallest width of its own", [](QDialog &d) { d.setMinimumWidth(300); }, 300},
        {"fixed width", [](QDialog &d) { d.setFixedWidth(250); }, 250},
        {"layout of fixed size",
         [](QDialog &d) {
             auto *layout = new QVBoxLayout(&d);
             auto *button = new QPushButton(QStringLiteral("Zamknij"), &d);
             button->setFixedWidth(220);
             layout->addWidget(button);
             layout->setSizeConstraint(QLayout::SetFixedSize);
         },
         -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDialog dialog;
        c.build(dialog);
        dialog.setWindowTitle(shortTitle);
        TitleWidth::Keep(&dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const int shortMin = dialog.minimumWidth();
        if (c.ownMin > 0) {
            EXPECT_EQ(shortMin, std::max(c.ownMin, TitleWidth::Needed(dialog)));
        }
        EXPECT_EQ(CutTexts::CutTitle(dialog).toStdString(), "");

        dialog.setWindowTitle(longTitle);
        // Lets the window handle the title change in the event loop before the widths are read.
        QTest::qWait(20);
        EXPECT_GT(dialog.minimumWidth(), shortMin);
        EXPECT_GE(dialog.width(), dialog.minimumWidth());
        EXPECT_EQ(CutTexts::CutTitle(dialog).toStdString(), "");

        // The short title again must drop the extra width rather than keep the long title's
        // minimum.
        dialog.setWindowTitle(shortTitle);
        QTest::qWait(20);
        EXPECT_EQ(dialog.minimumWidth(), shortMin) << "the window's own smallest width back";
    }
}

// The height stays the layout's to set while the title widens the window:
// rows shown later raise the window's smallest height (and grow it), rows
// hidden lower it again; kept within the screen or not.
TEST(DialogTitles, HeightStaysTheLayoutsWhileTheTitleWidens)
{
    // Runs once without fitting to the screen and once with it, which is the second argument of
    // Keep.
    for (const bool fitScreen : {false, true}) {
        SCOPED_TRACE(fitScreen ? "kept within the screen" : "title only");
        QDialog dialog;
        dialog.setWindowTitle(QString::fromUtf8("Alarmy i dopuszczalny obszar pracy: Przedsiębiorstwo"));
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Port:"), &dialog));
        std::vector<QLabel *> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back(new QLabel(QStringLiteral("Wiersz %1").arg(i), &dialog));
            // Each hidden row asks for 40 pixels, so showing all five must raise the smallest
            // height by at least 200; the check below writes this as more than shortHeight + 199.
            rows.back()->setMinimumHeight(40);
            rows.back()->hide();
            layout->addWidget(rows.back());
        }
        TitleWidth::Keep(&dialog, fitScreen);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Asserted so that the rest of the test really runs with a window widened by its title.
        ASSERT_GT(dialog.minimumWidth(), layout->totalMinimumSize().width()) << "the title widens it";
        const int shortHeight = dialog.minimumHeight();
        // Hidden rows add nothing, so the height is the layout's alone.
        EXPECT_EQ(shortHeight, layout->totalMinimumSize().height());

        for (QLabel *row : rows)
            row->show();
        QTest::qWait(20);
        EXPECT_EQ(dialog.minimumHeight(), layout->totalMinimumSize().height()) << "rows shown";
        EXPECT_GT(dialog.minimumHeight(), shortHeight + 5 * 40 - 1);
        EXPECT_GE(dialog.height(), dialog.minimumHeight());

        for (QLabel *row : rows)
            row->hide();
        QTest::qWait(20);
        EXPECT_EQ(dialog.minimumHeight(), shortHeight) << "rows hidden again";
    }
}

// A dialog laid out by hand keeps its design in the middle of the width its
// title adds, and goes back when the title shortens.
TEST(DialogTitles, DialogLaidOutByHandKeepsItsDesignInTheMiddle)
{
    QDialog dialog;
    // Fixed at 200 by 100, with a button placed by hand at (60, 60) and no layout.
    dialog.setFixedSize(200, 100);
    auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
    button->setGeometry(60, 60, 80, 25);
    dialog.setWindowTitle(QStringLiteral("Opcje"));
    TitleWidth::Keep(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const struct
    {
        const char *title;
    } titles[] = {{"Opcje śladu wybranego pojazdu na mapie"}, {"Opcje"}};
    for (const auto &t : titles) {
        SCOPED_TRACE(t.title);
        dialog.setWindowTitle(QString::fromUtf8(t.title));
        QTest::qWait(20);
        // The width is the design width or what the title needs, whichever is larger, so the short
        // title brings it back to 200.
        EXPECT_EQ(dialog.width(), std::max(200, TitleWidth::Needed(dialog)));
        // Moved right by half of what the title added.
        EXPECT_EQ(button->x(), 60 + (dialog.width() - 200) / 2);
        // If the width grows to 300, 100 pixels are added and the button moves from x 60 to 110;
        // integer division drops half a pixel when the added width is odd. The height is
        // unchanged, so y stays 60.
        EXPECT_EQ(button->y(), 60);
    }
}

// A dialog of fixed size laid out with layouts opens at its design size;
// longer texts (at once or set later) grow it to what its layout needs, and
// its title still widens it.
TEST(DesignSize, DesignSizeGrownToTheLayoutAndTheTitle)
{
    const QString longText = QString::fromUtf8(
        "Liczba wiadomości tekstowych wysyłanych przez wybrany pojazd co pół minuty do centrum monitorowania");
    const QString longTitle = QString::fromUtf8("Wybór portu szeregowego dla emulacji GPS");
    // Designed wider than its short title needs.
    QDialog probe;
    probe.setWindowTitle(QStringLiteral("Port"));
    // Twenty pixels wider than the short title "Port" needs, so that title alone never widens the
    // dialog; the height is 100.
    const QSize design(TitleWidth::Needed(probe) + 20, 100);
    const struct
    {
        const char *legend;
        QString label;       // when made
        QString labelLater;  // once shown; empty: unchanged
        QString title;
        bool wider;          // than designed
    } cases[] = {
        {"short texts", QStringLiteral("Port:"), QString(), QStringLiteral("Port"), false},
        {"long label", longText, QString(), QStringLiteral("Port"), true},
        {"label lengthened once shown", QStringLiteral("Port:"), longText, QStringLiteral("Port"), true},
        {"long title", QStringLiteral("Port:"), QString(), longTitle, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDialog dialog;
        dialog.setWindowTitle(c.title);
        auto *label = new QLabel(c.label, &dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(label);
        layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
        DesignSize::Keep(&dialog, design);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // A label lengthened after showing must still grow the dialog, so the size is not fixed
        // only once at first show.
        if (!c.labelLater.isEmpty()) {
            label->setText(c.labelLater);
            QTest::qWait(20);
        }
        // In every row the height stays the design's 100 while the width follows the label and the
        // title. Equal minimum and maximum keep the size fixed, and no label text or title may be
        // clipped.
        EXPECT_EQ(dialog.height(), design.height());
        EXPECT_EQ(dialog.width() > design.width(), c.wider) << dialog.width();
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "of fixed size";
        EXPECT_EQ(CutTexts::Find(dialog).join(u'\n').toStdString(), "");
        EXPECT_EQ(CutTexts::CutTitle(dialog).toStdString(), "");
    }
}

// A window the user sizes whose design or layout asks for more than its
// screen has (a larger font, longer texts): its least size is cut to the
// room the screen's work area has for it, frame and all; one that fits
// keeps its design grown to its layout.
TEST(DesignSize, TheLeastOfAWindowTheUserSizesStaysWithinItsScreen)
{
    // KeepLeast sets only the least size: the design grown to the layout's needs and the title's
    // width, then cut to the room the screen has. In row one, 300 by 200 grown to a layout of 350
    // by 150 gives 350 by 200 if the title needs no more. Rows two and three are meant to exceed
    // the screen, so their least size becomes the room.
    const struct
    {
        const char *legend;
        QSize design;
        QSize layoutNeeds;
    } cases[] = {
        {"fits", QSize(300, 200), QSize(350, 150)},
        {"a design larger than the screen", QSize(5000, 4000), QSize(100, 100)},
        {"a layout larger than the screen", QSize(300, 200), QSize(4000, 3000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Ustawienia"));
        auto *contents = new QWidget(&dialog);
        contents->setMinimumSize(c.layoutNeeds);
        auto *layout = new QVBoxLayout(&dialog);
        // Zero margins make the layout's need equal the contents' minimum size, so layoutNeeds can
        // be compared directly.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(contents);
        DesignSize::KeepLeast(&dialog, c.design);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QSize room = ScreenFit::Room(dialog);
        const QSize wanted = c.design.expandedTo(c.layoutNeeds).expandedTo(QSize(TitleWidth::Needed(dialog), 0));
        EXPECT_EQ(dialog.minimumSize(), wanted.boundedTo(room)) << "room " << ::testing::PrintToString(room);
        EXPECT_NE(dialog.minimumSize(), dialog.maximumSize()) << "the user sizes it";
    }
}
