// XML-described windows: parsing of control descriptions, layout, pruning of
// the values element and write-back on OK.
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/ui/SmartWindow.h"
#include "common/ui/SmartWindowComponent.h"
#include "platform/Prompt.h"
#include "tests/support/TestEnv.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Records every message box instead of showing it.
class PromptLog
{
public:
    // Installs a handler that records each request and answers with its default answer, so code
    // that asks the user goes on as if the default were chosen. The handler it replaces is kept
    // for the destructor.
    PromptLog()
    {
        // The lambda captures this, so requests are recorded into this object only while it is the
        // installed handler.
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            requests.push_back(r);
            return r.defaultAnswer;
        });
    }
    // Putting the previous handler back on destruction lets the loops below make a fresh log on
    // each pass. Each log then sees only the prompts of its own pass.
    ~PromptLog() { Prompt::setHandler(m_previous); }
    // Captions are kept in arrival order, so a comparison checks both how many prompts came and of
    // which kind.
    QStringList captions() const
    {
        QStringList c;
        for (const auto &r : requests)
            c << r.caption;
        return c;
    }
    std::vector<Prompt::Request> requests;

private:
    Prompt::Handler m_previous;
};

// A description document <D><FORM>form</FORM><ITEMS>items</ITEMS></D>.
struct Description
{
    // Both strings are pasted into the XML unescaped, so callers pass markup. An empty items
    // string gives an empty ITEMS element, not a missing one. A parse failure is reported with the
    // XML text but does not stop the test, and each description gets its own window.
    explicit Description(const QString &form, const QString &items = QString())
    {
        const QString xml = QStringLiteral("<D><FORM>%1</FORM><ITEMS>%2</ITEMS></D>").arg(form, items);
        EXPECT_TRUE(doc.setContent(xml)) << xml.toStdString();
        window = std::make_unique<TSmartWindow>();
    }
    // The template always contains FORM, so this element is never null here.
    QDomElement form() const { return doc.documentElement().firstChildElement("FORM"); }
    // ITEMS is the values element: Load may prune it and the OK path writes into it. Reads through
    // items() therefore see the live document after those calls.
    QDomElement items() const { return doc.documentElement().firstChildElement("ITEMS"); }
    // Load returns false for an empty form (see EmptyFormBuildsNothing) and may throw
    // EConvertError for a bad window-level number.
    bool load() { return window->Load(form(), items()); }
    // Tag names of the direct children, in document order. This shows which value children
    // survived pruning or were appended on OK.
    QStringList itemNames() const
    {
        QStringList n;
        for (QDomElement e = items().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            n << e.tagName();
        return n;
    }
    // Text of the first child of that name. An absent child also gives an empty string, so tests
    // that must tell absence from emptiness also check itemNames().
    QString item(const QString &name) const { return items().firstChildElement(name).text(); }

    QDomDocument doc;
    std::unique_ptr<TSmartWindow> window;
};

// Builds a real JPEG of the given size in memory and hex-encodes it. A test can then check that
// the decoded picture has exactly these dimensions.
QString jpegHex(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return TextUtil::BinToHex(bytes);
}

// Parses into the caller's document so the returned element stays valid as long as that document
// lives. The parse result is ignored, so malformed text yields a null element.
QDomElement valuesOf(QDomDocument &doc, const QString &xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

} // namespace

// ---- one control description ----

struct ComponentCase
{
    // Printed by PrintTo in place of the struct's bytes when a case fails.
    const char *legend;
    // Passed as the third constructor argument, alongside the raw control XML.
    const char *kind;
    const char *control;
    // The values element in which the control looks up a child named after its NAME.
    const char *values;
    const char *name;
    const char *value;
    // Expected visibility. The table shows only exact "true" or blank text giving true; "True" and
    // "false" both give false.
    bool visible;
    // Expected result of TSmartWindowComponent::Lines over the parsed items.
    QStringList items;
};
// gtest calls this overload to name a failing parameter. The suites still use the index as the
// test name.
void PrintTo(const ComponentCase &c, std::ostream *os) { *os << c.legend; }

class ComponentParse : public ::testing::TestWithParam<ComponentCase>
{};

// The values document is serialised before and after construction with no added whitespace (indent
// -1). Equal strings prove the value lookup left the element unchanged.
TEST_P(ComponentParse, ReadsPropertiesAndValue)
{
    const ComponentCase &c = GetParam();
    QDomDocument doc;
    const QDomElement values = valuesOf(doc, QString::fromUtf8(c.values));
    const QString before = doc.toString(-1);
    // The control is given as raw XML bytes, so the component parses it itself; malformed bytes
    // are one of the error cases below.
    TSmartWindowComponent comp(QByteArray(c.control), values, QString::fromLatin1(c.kind));
    EXPECT_EQ(comp.name, QString::fromUtf8(c.name));
    EXPECT_EQ(comp.value, QString::fromUtf8(c.value));
    EXPECT_EQ(comp.visible, c.visible);
    EXPECT_EQ(TSmartWindowComponent::Lines(comp.items), c.items);
    EXPECT_EQ(doc.toString(-1), before) << "the lookup must not change the values element";
}

// Worked cases: NAME is trimmed but the value keeps its blanks ("  12 "). The first of two
// same-named children wins. A value child holding an element gives an empty value. Items are split
// on "; ". A bare ";" therefore swallows the next character: "one;two" gives "one", "wo", and
// "one;x" leaves only "one", with no empty item.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentParse,
    ::testing::Values(
        ComponentCase{"name trimmed, value under the word", "EDIT", "<EDIT><NAME>  Speed \n</NAME></EDIT>",
                      "<I><Speed>12</Speed></I>", "Speed", "12", true, {}},
        ComponentCase{"value keeps its blanks", "EDIT", "<EDIT><NAME>Speed</NAME></EDIT>",
                      "<I><Speed>  12 </Speed></I>", "Speed", "  12 ", true, {}},
        ComponentCase{"first of two value children", "EDIT", "<EDIT><NAME>A</NAME></EDIT>",
                      "<I><A>one</A><A>two</A></I>", "A", "one", true, {}},
        ComponentCase{"missing value child", "EDIT", "<EDIT><NAME>A</NAME></EDIT>", "<I><B>x</B></I>", "A", "", true, {}},
        ComponentCase{"value child with an element inside", "EDIT", "<EDIT><NAME>A</NAME></EDIT>",
                      "<I><A><X>1</X></A></I>", "A", "", true, {}},
        ComponentCase{"no NAME, no value", "EDIT", "<EDIT><CAPTION>c</CAPTION></EDIT>", "<I><A>1</A></I>", "", "", true, {}},
        ComponentCase{"VISIBLE true", "EDIT", "<EDIT><VISIBLE>true</VISIBLE></EDIT>", "<I/>", "", "", true, {}},
        ComponentCase{"VISIBLE capitalised", "EDIT", "<EDIT><VISIBLE>True</VISIBLE></EDIT>", "<I/>", "", "", false, {}},
        ComponentCase{"VISIBLE of blanks", "EDIT", "<EDIT><VISIBLE>   </VISIBLE></EDIT>", "<I/>", "", "", true, {}},
        ComponentCase{"VISIBLE false", "EDIT", "<EDIT><VISIBLE>false</VISIBLE></EDIT>", "<I/>", "", "", false, {}},
        ComponentCase{"items with semicolon and blank", "COMBOBOX", "<COMBOBOX><ITEMS>one; two; three</ITEMS></COMBOBOX>",
                      "<I/>", "", "", true, {"one", "two", "three"}},
        ComponentCase{"items with bare semicolon lose a letter", "COMBOBOX", "<COMBOBOX><ITEMS>one;two</ITEMS></COMBOBOX>",
                      "<I/>", "", "", true, {"one", "wo"}},
        ComponentCase{"semicolon and one letter at the end", "COMBOBOX", "<COMBOBOX><ITEMS>one;x</ITEMS></COMBOBOX>",
                      "<I/>", "", "", true, {"one"}},
        ComponentCase{"items one per line", "RADIOGROUP", "<RADIOGROUP><ITEMS>a;\nb;\nc</ITEMS></RADIOGROUP>",
                      "<I/>", "", "", true, {"a", "b", "c"}}),
    [](const auto &info) { return std::to_string(info.index); });

// Numbers may carry blanks, a sign, a fraction or an exponent. Fractions go toward zero: 2.9 gives
// 2 and -2.9 gives -2. 1e2 gives 100, and a missing HEIGHT stays 0. The password character is the
// first non-blank one of " *# ".
TEST(ComponentParse, NumbersAndPassword)
{
    QDomDocument doc;
    TSmartWindowComponent c(
        "<CSPINEDIT><LEFT> 5 </LEFT><TOP>-3</TOP><WIDTH>+40</WIDTH><INCREMENT>2.9</INCREMENT>"
        "<MINVALUE>-2.9</MINVALUE><MAXVALUE>1e2</MAXVALUE><PASSWORD> *# </PASSWORD></CSPINEDIT>",
        valuesOf(doc, "<I/>"), "CSPINEDIT");
    EXPECT_EQ(c.left, 5);
    EXPECT_EQ(c.top, -3);
    EXPECT_EQ(c.width, 40);
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.increment, 2);
    EXPECT_EQ(c.minimum, -2);
    EXPECT_EQ(c.maximum, 100);
    EXPECT_EQ(c.passwordChar, QChar('*'));
}

struct BadComponent
{
    const char *legend;
    const char *kind;
    const char *control;
    const char *values;
    // The flag decides which catch clause the case must land in.
    bool conversion; // EConvertError naming the text rather than another error
};
void PrintTo(const BadComponent &c, std::ostream *os) { *os << c.legend; }

class ComponentErrors : public ::testing::TestWithParam<BadComponent>
{};

// EConvertError is caught before Exception, so a conversion error is told apart from any other
// failure. A constructor that does not throw reaches FAIL.
TEST_P(ComponentErrors, Throw)
{
    const BadComponent &c = GetParam();
    QDomDocument doc;
    const QDomElement values = valuesOf(doc, QString::fromUtf8(c.values));
    try {
        TSmartWindowComponent comp(QByteArray(c.control), values, QString::fromLatin1(c.kind));
        FAIL() << c.legend << ": no error";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(c.conversion) << c.legend;
        EXPECT_FALSE(e.Message().isEmpty());
    } catch (const Exception &e) {
        EXPECT_FALSE(c.conversion) << c.legend << ": " << e.what();
    }
}

// Text that is not a whole 32-bit number must raise EConvertError: trailing letters, an inner
// blank, a word, 99999999999. Malformed XML, a NAME that is no valid tag even after trimming, and
// a picture of odd hex length or non-JPEG bytes must raise another Exception.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentErrors,
    ::testing::Values(BadComponent{"LEFT not a number", "EDIT", "<EDIT><LEFT>1x</LEFT></EDIT>", "<I/>", true},
                      BadComponent{"HEIGHT with inner blank", "EDIT", "<EDIT><HEIGHT>1 2</HEIGHT></EDIT>", "<I/>", true},
                      BadComponent{"MAXVALUE not a number", "CSPINEDIT", "<CSPINEDIT><MAXVALUE>ten</MAXVALUE></CSPINEDIT>", "<I/>", true},
                      BadComponent{"LEFT beyond 32 bits", "EDIT", "<EDIT><LEFT>99999999999</LEFT></EDIT>", "<I/>", true},
                      BadComponent{"not well-formed", "EDIT", "<EDIT><NAME>a</EDIT>", "<I/>", false},
                      BadComponent{"NAME with a blank", "EDIT", "<EDIT><NAME>a b</NAME></EDIT>", "<I/>", false},
                      BadComponent{"NAME starting with a digit", "EDIT", "<EDIT><NAME> 1st </NAME></EDIT>", "<I/>", false},
                      BadComponent{"picture of odd length", "IMAGE", "<IMAGE><NAME>P</NAME></IMAGE>",
                                   "<I><P><JPEG>FFD8F</JPEG></P></I>", false},
                      BadComponent{"picture that is no JPEG", "IMAGE", "<IMAGE><NAME>P</NAME></IMAGE>",
                                   "<I><P><JPEG>00112233</JPEG></P></I>", false}),
    [](const auto &info) { return std::to_string(info.index); });

// The hex is lower-cased to show the picture is read whatever the letter case. A 12 by 7 result
// proves the JPEG was decoded, not just stored.
TEST(ComponentParse, ImageReadsItsJpegPicture)
{
    QDomDocument doc;
    const QString values = QStringLiteral("<I><P><JPEG>%1</JPEG></P></I>").arg(jpegHex(12, 7).toLower());
    TSmartWindowComponent c("<IMAGE><NAME>P</NAME></IMAGE>", valuesOf(doc, values), "IMAGE");
    // An IMAGE control gets its picture from the JPEG child, and its text value stays empty.
    EXPECT_EQ(c.value, QString());
    EXPECT_EQ(c.picture.size(), QSize(12, 7));
}

// ---- window layout ----

struct LayoutCase
{
    const char *legend;
    const char *form;
    // Outer size, which includes the dialog frame when there is one.
    QSize window;
    QPoint ok;     // (-1,-1): no Ok button
    QPoint cancel; // (-1,-1): no cancel button
    // The smallest LEFT among controls that count. 100000 is what the table expects when no
    // control counts.
    int minLeft;
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.legend; }

class WindowLayout : public ::testing::TestWithParam<LayoutCase>
{};

// Checks the outer size, the leftmost control, the button places and the client size. The client
// size is the outer size less kFrameWidth by kFrameHeight, but only when the window has a dialog
// frame.
TEST_P(WindowLayout, SizesAndButtons)
{
    const LayoutCase &c = GetParam();
    Description d(QString::fromUtf8(c.form));
    ASSERT_TRUE(d.load());
    EXPECT_EQ(d.window->WindowSize(), c.window);
    EXPECT_EQ(d.window->MinLeft(), c.minLeft);
    auto pos = [](QPushButton *b) { return b ? b->pos() : QPoint(-1, -1); };
    EXPECT_EQ(pos(d.window->OkButton()), c.ok);
    EXPECT_EQ(pos(d.window->CancelButton()), c.cancel);
    if (d.window->OkButton()) {
        // Wherever it is placed, the OK button is always 70 by 25.
        EXPECT_EQ(d.window->OkButton()->size(), QSize(70, 25));
    }
    const QSize frame = d.window->HasDialogFrame() ? QSize(TSmartWindow::kFrameWidth, TSmartWindow::kFrameHeight)
                                                   : QSize(0, 0);
    EXPECT_EQ(d.window->size(), c.window - frame) << "client area";
}

// Examples: a label inside a panel at 15 gives minLeft 10, its own LEFT, while a group box nested
// in one at 30 leaves 30. With AUTOSIZE true, bsNone and no buttons, an edit at 4,6 of 100 by 20
// gives exactly 104 by 26. WIDTH and HEIGHT count only with AUTOSIZE user, which defaults to 100
// by 100. Huge values limit minLeft and the user size to 32767.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowLayout,
    ::testing::Values(
        LayoutCase{"caption only", "<CAPTION>Hello</CAPTION>", {170, 80}, {10, 14}, {90, 14}, 100000},
        LayoutCase{"one edit, one button",
                   "<EDIT><NAME>E</NAME><LEFT>20</LEFT><WIDTH>200</WIDTH><TOP>10</TOP><HEIGHT>21</HEIGHT></EDIT>"
                   "<BUTTONS>1</BUTTONS>",
                   {246, 111}, {88, 45}, {-1, -1}, 20},
        LayoutCase{"no buttons",
                   "<EDIT><LEFT>20</LEFT><WIDTH>200</WIDTH><TOP>10</TOP><HEIGHT>21</HEIGHT></EDIT><BUTTONS>0</BUTTONS>",
                   {246, 76}, {-1, -1}, {-1, -1}, 20},
        LayoutCase{"label inside a panel sets the minimum left",
                   "<PANEL><LEFT>15</LEFT><WIDTH>300</WIDTH><HEIGHT>50</HEIGHT>"
                   "<LABEL><LEFT>10</LEFT><WIDTH>40</WIDTH><HEIGHT>13</HEIGHT><CAPTION>x</CAPTION></LABEL></PANEL>",
                   {331, 130}, {90, 64}, {170, 64}, 10},
        LayoutCase{"nested group box does not set the minimum left",
                   "<GROUPBOX><LEFT>30</LEFT><WIDTH>200</WIDTH><HEIGHT>80</HEIGHT>"
                   "<GROUPBOX><LEFT>5</LEFT><WIDTH>50</WIDTH><HEIGHT>40</HEIGHT></GROUPBOX></GROUPBOX>",
                   {266, 160}, {58, 94}, {138, 94}, 30},
        LayoutCase{"user size without frame",
                   "<AUTOSIZE>user</AUTOSIZE><WIDTH> 300 </WIDTH><HEIGHT>120</HEIGHT><BORDERSTYLE>bsNone</BORDERSTYLE>",
                   {300, 120}, {10, 14}, {90, 14}, 100000},
        LayoutCase{"user size defaults",
                   "<AUTOSIZE>user</AUTOSIZE>", {100, 100}, {10, 14}, {90, 14}, 100000},
        LayoutCase{"width ignored without user size", "<WIDTH>300</WIDTH><HEIGHT>300</HEIGHT><BUTTONS>7</BUTTONS>",
                   {170, 80}, {10, 14}, {90, 14}, 100000},
        LayoutCase{"size fitted to the controls", "<AUTOSIZE>true</AUTOSIZE><BORDERSTYLE>bsNone</BORDERSTYLE>"
                   "<BUTTONS>0</BUTTONS><EDIT><LEFT>4</LEFT><TOP>6</TOP><WIDTH>100</WIDTH><HEIGHT>20</HEIGHT></EDIT>",
                   {104, 26}, {-1, -1}, {-1, -1}, 4},
        LayoutCase{"name and text height change nothing",
                   "<NAME>Form1</NAME><TEXTHEIGHT>13</TEXTHEIGHT>", {170, 80}, {10, 14}, {90, 14}, 100000},
        // Any 32-bit value may come from config.bin or the server: the sums
        // must not overflow, and a control far right is still a control.
        LayoutCase{"huge position and size are clamped",
                   "<EDIT><LEFT>100000</LEFT><WIDTH>2147483647</WIDTH><TOP>10</TOP><HEIGHT>2147483647</HEIGHT></EDIT>"
                   "<BUTTONS>0</BUTTONS>",
                   {98307, 32822}, {-1, -1}, {-1, -1}, 32767},
        LayoutCase{"huge user size is clamped",
                   "<AUTOSIZE>user</AUTOSIZE><WIDTH>2147483647</WIDTH><HEIGHT>99999</HEIGHT>"
                   "<BORDERSTYLE>bsNone</BORDERSTYLE><BUTTONS>0</BUTTONS>",
                   {32767, 32767}, {-1, -1}, {-1, -1}, 100000}),
    [](const auto &info) { return std::to_string(info.index); });

// A form with no content makes Load return false and builds no controls and no OK button. The
// title stays the window's default.
TEST(WindowLayout, EmptyFormBuildsNothing)
{
    Description d{QString()};
    EXPECT_FALSE(d.load());
    EXPECT_TRUE(d.window->Controls().isEmpty());
    EXPECT_EQ(d.window->OkButton(), nullptr);
    EXPECT_EQ(d.window->windowTitle(), QStringLiteral("SmartWindow"));
}

// The caption is kept with its blanks. The second window, with no caption and bsSizeable, gets no
// title and no dialog frame and is made frameless.
TEST(WindowLayout, CaptionAndFrame)
{
    Description framed("<CAPTION> Dane </CAPTION>");
    framed.load();
    EXPECT_EQ(framed.window->windowTitle(), QStringLiteral(" Dane "));
    EXPECT_TRUE(framed.window->HasDialogFrame());
    EXPECT_FALSE(framed.window->windowFlags() & Qt::FramelessWindowHint);

    Description bare("<BORDERSTYLE>bsSizeable</BORDERSTYLE>");
    bare.load();
    EXPECT_EQ(bare.window->windowTitle(), QString());
    EXPECT_FALSE(bare.window->HasDialogFrame());
    EXPECT_TRUE(bare.window->windowFlags() & Qt::FramelessWindowHint);
}

// Each form has a good control followed by a bad window-level number. The error is thrown only
// after the controls are built, so Names already holds E when load() fails.
TEST(WindowLayout, BadWindowNumberThrowsAfterTheControlsAreBuilt)
{
    for (const char *form : {"<EDIT><NAME>E</NAME></EDIT><LEFT>ab</LEFT>", "<EDIT><NAME>E</NAME></EDIT><BUTTONS>1 2</BUTTONS>",
                             "<EDIT><NAME>E</NAME></EDIT><AUTOSIZE>user</AUTOSIZE><HEIGHT>1.5</HEIGHT>"}) {
        Description d(QString::fromLatin1(form));
        EXPECT_THROW(d.load(), EConvertError) << form;
        EXPECT_EQ(d.window->Names(), QStringList{"E"}) << form;
    }
}

// ---- building errors ----

TEST(WindowErrors, BadControlIsSkippedAndReportedOnce)
{
    // Prompts are captured so the error reports can be counted without showing a box.
    PromptLog log;
    Description d("<EDIT><NAME>A</NAME><LEFT>x</LEFT></EDIT><!-- note --><EDIT><NAME>B</NAME></EDIT>",
                  "<A>1</A><B>2</B>");
    ASSERT_TRUE(d.load());
    // Edit A, with a LEFT that is not a number, leads to two prompts, both captioned "XML ERROR".
    // Loading still succeeds.
    EXPECT_EQ(log.captions(), (QStringList{"XML ERROR", "XML ERROR"}));
    EXPECT_EQ(d.window->Names(), QStringList{"B"});
    // A is left out of the names and its value child is pruned. B, built after the comment node,
    // keeps its value.
    EXPECT_EQ(d.itemNames(), QStringList{"B"});
}

TEST(WindowErrors, ContainerStopsAtItsFailingChild)
{
    // The two container kinds report with different captions: "XML ERROR" for a group box, "ERROR"
    // for a panel.
    for (const auto &[container, caption] : {std::pair{"GROUPBOX", "XML ERROR"}, std::pair{"PANEL", "ERROR"}}) {
        PromptLog log;
        Description d(QStringLiteral("<%1><NAME>G</NAME><EDIT><NAME>A</NAME></EDIT><EDIT><NAME>B</NAME><TOP>?</TOP></EDIT>"
                                     "<EDIT><NAME>C</NAME></EDIT></%1><EDIT><NAME>D</NAME></EDIT>")
                          .arg(container));
        ASSERT_TRUE(d.load());
        EXPECT_EQ(log.captions(), QStringList{caption}) << container;
        // Inside the container A is built, B fails on its TOP, and C after it is not built. The
        // control after the container, D, still is. The container's own name G is not among Names.
        EXPECT_EQ(d.window->Names(), (QStringList{"A", "D"})) << container;
    }
}

TEST(WindowErrors, ControlFailingAfterCreationStaysButIsLeftOut)
{
    struct Case
    {
        const char *legend;
        const char *form;
    } cases[] = {
        {"no control name", "<EDIT><NAME>Zażółć</NAME><LEFT>500</LEFT><WIDTH>10</WIDTH></EDIT>"},
        {"second control of that name", "<EDIT><NAME>Keep</NAME></EDIT>"
                                        "<EDIT><NAME>Keep</NAME><LEFT>500</LEFT><WIDTH>10</WIDTH></EDIT>"},
    };
    for (const Case &c : cases) {
        PromptLog log;
        Description d(QString::fromUtf8(c.form) + "<EDIT><NAME>Good</NAME></EDIT>",
                      "<Keep>k</Keep><Zażółć>z</Zażółć><Good>g</Good>");
        ASSERT_TRUE(d.load()) << c.legend;
        EXPECT_EQ(log.captions(), QStringList{"XML ERROR"}) << c.legend;
        // Controls holds three more entries than the case has named controls. So the control that
        // failed after creation is still counted there.
        EXPECT_EQ(d.window->Controls().size(), qsizetype(QString(c.form).count("<NAME>") + 3)) << c.legend;
        // The failed control stands at LEFT 500, yet MaxRight stays below 500: it takes no part in
        // the window's extents.
        EXPECT_LT(d.window->MaxRight(), 500) << c.legend << ": left out of the extents";
        // Its value child is pruned like that of a control never built.
        EXPECT_FALSE(d.itemNames().contains(QStringLiteral("Zażółć"))) << c.legend;
    }
}

// A value a control cannot show (no date, no number, no entry's index) is
// told, and the control keeps it as read: it is built whole, and OK, the
// control left as it was, writes the value back unchanged; set by the user,
// the control writes what it shows.
TEST(WindowErrors, AValueTheControlCannotShowIsKeptAsReadAndTold)
{
    const struct
    {
        const char *legend;
        const char *form;
        const char *value;
        const char *told;
        std::function<void(TSmartWindow *)> set;
        const char *written;
    } cases[] = {
        {"date picker", "<DATETIMEPICKER><NAME>Bad</NAME><LEFT>500</LEFT></DATETIMEPICKER>", "jutro rano",
         "'jutro rano' is not a valid date",
         [](TSmartWindow *w) { w->findChild<QDateEdit *>("Bad")->setDate(QDate(2024, 7, 15)); }, "15.07.2024"},
        {"spin edit", "<CSPINEDIT><NAME>Bad</NAME><LEFT>500</LEFT></CSPINEDIT>", "12 litrów", "12 litrów",
         [](TSmartWindow *w) { w->findChild<QSpinBox *>("Bad")->setValue(3); }, "3"},
        {"radio group", "<RADIOGROUP><NAME>Bad</NAME><LEFT>500</LEFT><ITEMS>a; b</ITEMS></RADIOGROUP>", "drugi",
         "drugi", [](TSmartWindow *w) { w->findChildren<QRadioButton *>().at(1)->setChecked(true); }, "1"},
    };
    // The Polish default locale fixes the written forms, such as 15.07.2024 for the changed date.
    TestEnv::KeptDefaultLocale keptLocale;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        // Each case runs twice. Left untouched, OK must write the value as read; changed through
        // the widget, it must write what the control shows.
        for (bool set : {false, true}) {
            PromptLog log;
            Description d(QString::fromUtf8(c.form) + "<EDIT><NAME>Good</NAME></EDIT>",
                          QStringLiteral("<Bad>%1</Bad><Good>g</Good>").arg(QString::fromUtf8(c.value)));
            ASSERT_TRUE(d.load());
            // Exactly one prompt per load: the unshowable value is told once, and Good adds
            // nothing.
            ASSERT_EQ(log.requests.size(), 1u);
            EXPECT_EQ(log.requests[0].caption, "XML ERROR");
            EXPECT_TRUE(log.requests[0].text.contains(QString::fromUtf8(c.told))) << log.requests[0].text.toStdString();
            // Besides the offending text, the message must contain the fixed phrase checked here.
            EXPECT_TRUE(log.requests[0].text.contains(QStringLiteral("bez zmian")));
            EXPECT_EQ(d.window->Names(), (QStringList{"Bad", "Good"}));
            // Unlike a control that failed, a control keeping an unshowable value counts in the
            // extents.
            EXPECT_GE(d.window->MaxRight(), 500) << "in the extents";
            EXPECT_EQ(d.itemNames(), (QStringList{"Bad", "Good"}));
            if (set)
                c.set(d.window.get());
            d.window->OkButtonClick();
            EXPECT_EQ(d.item("Bad"), set ? QString::fromUtf8(c.written) : QString::fromUtf8(c.value)) << set;
        }
    }
}

// ---- pruning and write-back ----

TEST(WindowValues, PruningKeepsOnlyBuiltLeafNames)
{
    // First has no control and Box names only a container, so both are pruned when loading. The
    // leaf controls Second and Third keep their values.
    Description d("<EDIT><NAME>Second</NAME></EDIT><GROUPBOX><NAME>Box</NAME><EDIT><NAME>Third</NAME></EDIT></GROUPBOX>",
                  "<First>1</First><Second>2</Second><Box>b</Box><Third>3</Third>");
    d.load();
    EXPECT_EQ(d.itemNames(), (QStringList{"Second", "Third"}));
    EXPECT_EQ(d.item("Third"), "3");

    // When no leaf control was built, the values element is left whole.
    Description untouched("<GROUPBOX><NAME>Box</NAME></GROUPBOX>", "<Other>1</Other>");
    untouched.load();
    EXPECT_EQ(untouched.itemNames(), QStringList{"Other"}) << "no leaf control: values stay";
}

// The value child of Speed is absent and Other is pruned, so the element starts empty. OK appends
// Speed with the edited text, and result 1 marks acceptance.
TEST(WindowValues, OkAppendsMissingValueChild)
{
    Description d("<EDIT><NAME>Speed</NAME></EDIT>", "<Other>1</Other>");
    d.load();
    EXPECT_TRUE(d.itemNames().isEmpty());
    d.window->findChild<QLineEdit *>("Speed")->setText("90");
    d.window->OkButton()->click();
    EXPECT_EQ(d.window->result(), 1);
    EXPECT_EQ(d.itemNames(), QStringList{"Speed"});
    EXPECT_EQ(d.item("Speed"), "90");
}

struct WriteBackCase
{
    const char *legend;
    const char *control;
    // A null pointer leaves ITEMS empty, so the case shows what a control writes when it has no
    // value.
    const char *value; // nullptr: no value child
    const char *written;
};
void PrintTo(const WriteBackCase &c, std::ostream *os) { *os << c.legend; }

class WindowWriteBack : public ::testing::TestWithParam<WriteBackCase>
{};

// Left as shown, a control leaves its value as it came, whatever the control
// made of it; a control without a value writes what it shows.
TEST_P(WindowWriteBack, OkLeavesAnUntouchedValueAsItCame)
{
    // Without a value the ITEMS element stays empty, not missing.
    const WriteBackCase &c = GetParam();
    const QString items = c.value ? QStringLiteral("<V>%1</V>").arg(QString::fromUtf8(c.value)) : QString();
    Description d(QString::fromUtf8(c.control), items);
    ASSERT_TRUE(d.load());
    d.window->OkButtonClick();
    EXPECT_EQ(d.window->result(), 1);
    EXPECT_EQ(d.item("V"), QString::fromUtf8(c.written)) << c.legend;
}

// An untouched control writes back its value exactly as read, even where the control could not
// show it: "yes", a fraction, 50 past a limit of 9, an index of 9 or -5. &#13; keeps carriage
// returns through parsing, so mixed line ends come back as they were. With no value, defaults are
// written: "false", "", "0", "-1" and an empty date.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowWriteBack,
    ::testing::Values(
        WriteBackCase{"edit", "<EDIT><NAME>V</NAME></EDIT>", "ab c", "ab c"},
        WriteBackCase{"memo with mixed line ends", "<MEMO><NAME>V</NAME></MEMO>", "a&#13;\nb\nc&#13;d", "a\r\nb\nc\rd"},
        WriteBackCase{"check box ticked", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "true", "true"},
        WriteBackCase{"check box of another value", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "yes", "yes"},
        WriteBackCase{"check box without value", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", nullptr, "false"},
        WriteBackCase{"radio button", "<RADIOBUTTON><NAME>V</NAME></RADIOBUTTON>", "true", "true"},
        WriteBackCase{"combo box keeps its free text", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", "zz", "zz"},
        WriteBackCase{"combo box zero", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", "0", "0"},
        WriteBackCase{"combo box without value", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", nullptr, ""},
        WriteBackCase{"spin edit with a fraction", "<CSPINEDIT><NAME>V</NAME></CSPINEDIT>", " -7.8 ", " -7.8 "},
        WriteBackCase{"spin edit past its limit", "<CSPINEDIT><NAME>V</NAME><MINVALUE>1</MINVALUE><MAXVALUE>9</MAXVALUE></CSPINEDIT>",
                      "50", "50"},
        WriteBackCase{"spin edit without value", "<CSPINEDIT><NAME>V</NAME></CSPINEDIT>", nullptr, "0"},
        WriteBackCase{"radio group index", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "1", "1"},
        WriteBackCase{"radio group past the end", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "9", "9"},
        WriteBackCase{"radio group negative", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "-5", "-5"},
        WriteBackCase{"radio group without value", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b</ITEMS></RADIOGROUP>", nullptr, "-1"},
        WriteBackCase{"date of the server", "<DATETIMEPICKER><NAME>V</NAME></DATETIMEPICKER>", "2024/06/30", "2024/06/30"},
        WriteBackCase{"empty date", "<DATETIMEPICKER><NAME>V</NAME></DATETIMEPICKER>", "", ""},
        WriteBackCase{"date picker without value", "<DATETIMEPICKER><NAME>V</NAME></DATETIMEPICKER>", nullptr, ""},
        WriteBackCase{"label writes nothing", "<LABEL><NAME>V</NAME></LABEL>", "shown", "shown"}),
    [](const auto &info) { return std::to_string(info.index); });

// A value child holding more than a text (an element, a comment) is left as
// it is by a control left as shown; two controls of one name in different
// containers share the value, and the one the user changed is written.
TEST(WindowValues, AnUntouchedControlLeavesItsValueChildAsItIs)
{
    // A holds an element and a comment. B appears twice, once inside a panel and once inside a
    // group box, and both edits read the same value child.
    Description d("<EDIT><NAME>A</NAME></EDIT><PANEL><EDIT><NAME>B</NAME></EDIT></PANEL>"
                  "<GROUPBOX><NAME>G</NAME><EDIT><NAME>B</NAME></EDIT></GROUPBOX>",
                  "<A><X>1</X><!-- c --></A><B>old</B>");
    ASSERT_TRUE(d.load());
    // Both B edits must exist as separate widgets for the shared value to be tested.
    const QList<QLineEdit *> twins = d.window->findChildren<QLineEdit *>("B");
    ASSERT_EQ(twins.size(), 2);
    twins[0]->setText("new");
    d.window->OkButtonClick();
    const QDomElement a = d.items().firstChildElement("A");
    EXPECT_EQ(a.firstChildElement("X").text(), "1");
    EXPECT_TRUE(a.lastChild().isComment());
    // The untouched edit wrote nothing into A, so both of its children remain.
    EXPECT_EQ(a.childNodes().size(), 2);
    // Only the first B was changed, and its text is the one written.
    EXPECT_EQ(d.item("B"), "new");
}


// Controls that change with one another: radio buttons of one parent. One
// built later unticks one built before; neither was touched, and both
// values stay as they came. A button the user ticks unticks the other,
// and both are written.
TEST(WindowValues, RadioButtonsOfOneParentKeepTheirValuesUntilOneIsChosen)
{
    // Three radio buttons share one parent, so ticking one unticks the others.
    const QString form = QStringLiteral("<RADIOBUTTON><NAME>A</NAME></RADIOBUTTON><RADIOBUTTON><NAME>B</NAME></RADIOBUTTON>"
                                        "<RADIOBUTTON><NAME>C</NAME></RADIOBUTTON>");
    {
        Description d(form, "<A>true</A><B>true</B><C>false</C>");
        ASSERT_TRUE(d.load());
        d.window->OkButtonClick();
        // With all three untouched, the values come back as read, even though building B unticked
        // A.
        EXPECT_EQ(d.item("A") + d.item("B") + d.item("C"), "truetruefalse");
    }
    {
        Description d(form, "<A>true</A><B>true</B><C>false</C>");
        ASSERT_TRUE(d.load());
        // A user click on C counts as a change for all three buttons.
        d.window->findChild<QRadioButton *>("C")->click();
        d.window->OkButtonClick();
        EXPECT_EQ(d.item("A") + d.item("B") + d.item("C"), "falsefalsetrue");
    }
}

// A memo the user changed gives back the rest of its text as it came: its
// no-break spaces and line separators stay (the plain text of the box
// turns them into blanks and line ends).
TEST(WindowValues, AChangedMemoKeepsItsNoBreakSpacesAndLineSeparators)
{
    // The value mixes no-break spaces, a line separator and a line feed.
    const QString read = QString::fromUtf8("ul.\u00a0Długa\u00a07\u2028piętro\u00a02\nbrama");
    Description d("<MEMO><NAME>V</NAME></MEMO>", QStringLiteral("<V>%1</V>").arg(read));
    ASSERT_TRUE(d.load());
    auto *memo = d.window->findChild<QPlainTextEdit *>("V");
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral(" B"));
    d.window->OkButtonClick();
    // After text is appended, only the line feed becomes CR LF. The no-break spaces and the line
    // separator come back unchanged.
    EXPECT_EQ(d.item("V"), QString(read).replace(QLatin1String("\n"), QLatin1String("\r\n")) + QStringLiteral(" B"));
}
TEST(WindowValues, ControlsShowTheirValues)
{
    // L1 has a value and L2 has none. Mode has a CAPTION but no value. Pin and C set several
    // display properties.
    Description d("<LABEL><NAME>L1</NAME><CAPTION>cap</CAPTION></LABEL><LABEL><NAME>L2</NAME><CAPTION>cap</CAPTION></LABEL>"
                  "<RADIOGROUP><NAME>Mode</NAME><CAPTION>ignored</CAPTION><ITEMS>a; b</ITEMS></RADIOGROUP>"
                  "<EDIT><NAME>Pin</NAME><PASSWORD>#</PASSWORD><READONLY>true</READONLY><ENABLED>false</ENABLED></EDIT>"
                  "<CHECKBOX><NAME>C</NAME><CAPTION>Check</CAPTION><VISIBLE>false</VISIBLE></CHECKBOX>",
                  "<L1>value</L1><Pin>1234</Pin>");
    d.load();
    QList<QLabel *> labels = d.window->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : labels)
        texts << l->text();
    // A label with a value shows that value in place of its caption; L2, without one, shows its
    // caption.
    EXPECT_TRUE(texts.contains("value"));
    EXPECT_TRUE(texts.contains("cap"));
    // A radio group's title is its NAME, not its CAPTION.
    EXPECT_EQ(d.window->findChild<QGroupBox *>("Mode")->title(), "Mode");
    auto *pin = d.window->findChild<QLineEdit *>("Pin");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(pin->isReadOnly());
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_EQ(pin->text(), "1234");
    EXPECT_TRUE(d.window->findChild<QCheckBox *>("C")->isHidden());
}

// An empty date shows no date and goes back empty; a date chosen for it is
// written as a date alone, without the time the window was opened at.
TEST(WindowValues, AnEmptyDateStaysEmptyUntilOneIsChosen)
{
    // The Polish default locale makes the written date come out as d.MM.yyyy.
    TestEnv::KeptDefaultLocale keptLocale;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // An empty value child and a missing one must behave alike.
    for (const char *items : {"<Day/>", ""}) {
        SCOPED_TRACE(items);
        Description d("<DATETIMEPICKER><NAME>Day</NAME></DATETIMEPICKER>", QString::fromLatin1(items));
        ASSERT_TRUE(d.load());
        auto *picker = d.window->findChild<QDateEdit *>("Day");
        EXPECT_EQ(picker->text().trimmed(), QString());
        d.window->OkButtonClick();
        EXPECT_EQ(d.item("Day"), QString());
        // When the child was missing, OK appended it empty.
        EXPECT_EQ(d.itemNames(), QStringList{"Day"});

        // Its calendar opens on this month.
        ASSERT_NE(picker->calendarWidget(), nullptr);
        // The calendar is shown before its month is read, then hidden again.
        picker->calendarWidget()->window()->show();
        EXPECT_EQ(picker->calendarWidget()->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(picker->calendarWidget()->monthShown(), QDate::currentDate().month());
        picker->calendarWidget()->window()->hide();

        // Once a date is chosen, OK writes it without a time part.
        picker->setDate(QDate::currentDate());
        d.window->OkButtonClick();
        EXPECT_EQ(d.item("Day"), QDate::currentDate().toString(QStringLiteral("d.MM.yyyy")));
    }
}

TEST(WindowValues, DatePickerReadsTheServersYearFirstDates)
{
    // Year-first forms, with slashes, with dashes, or with a time, are read without any prompt.
    // Only the date part is compared.
    for (const char *value : {"2024/06/30", "2024-06-30", "2024/06/30 12:15:00"}) {
        Description d("<DATETIMEPICKER><NAME>Day</NAME></DATETIMEPICKER>",
                      QStringLiteral("<Day>%1</Day>").arg(QLatin1String(value)));
        PromptLog log;
        d.load();
        EXPECT_TRUE(log.requests.empty()) << value;
        EXPECT_EQ(d.window->findChild<QDateEdit *>("Day")->date(), QDate(2024, 6, 30)) << value;
    }
}

// The date forms every client writes, read in both languages: the date, and
// the time of day that a changed date keeps.
TEST(WindowValues, DatesOfEveryClientReadInBothLanguages)
{
    // Each form is paired with the date and time it must read as.
    const struct
    {
        const char *text;
        QDate date;
        // A null time here means the form carries no time of day.
        QTime time; // null: a date alone
    } forms[] = {
        {"2024/06/30", {2024, 6, 30}, {}},
        {"2024-06-30", {2024, 6, 30}, {}},
        {"2024/06/30 12:15:00", {2024, 6, 30}, {12, 15}},
        {"30.06.2024", {2024, 6, 30}, {}},
        {"1.07.2024", {2024, 7, 1}, {}},
        {"30.06.2024 04:14:36", {2024, 6, 30}, {4, 14, 36}},
        {"30.06.2024 16:05", {2024, 6, 30}, {16, 5}},
        {"6/30/2024", {2024, 6, 30}, {}},
        {"6/30/2024 3:59:17 AM", {2024, 6, 30}, {3, 59, 17}},
        {"12/1/2024 11:05:00 PM", {2024, 12, 1}, {23, 5}},
        {"  6/30/2024 3:59 PM ", {2024, 6, 30}, {15, 59}},
        {"jutro", {}, {}},
        {"2024/0\xef\xbf\xbd" "6/30", {}, {}},
        {"31.02.2024", {}, {}},
    };
    // Every form is read under both default locales with the same expectations, so reading must
    // not depend on the locale.
    TestEnv::KeptDefaultLocale keptLocale;
    for (const char *language : {"pl", "en"}) {
        QLocale::setDefault(QLocale(QLatin1String(language)));
        for (const auto &f : forms) {
            SCOPED_TRACE(std::string(language) + ": " + f.text);
            // Month-first forms may carry AM/PM: "12/1/2024 11:05:00 PM" gives 1 December at
            // 23:05. A word, a stray character or 31.02 gives a null date and a null time.
            const TSmartWindow::DateValue read = TSmartWindow::ReadDate(QString::fromUtf8(f.text));
            EXPECT_EQ(read.date, f.date);
            EXPECT_EQ(read.time, f.time);
        }
    }
}

TEST(WindowValues, CancelAndCloseBoxWriteNothing)
{
    // The Cancel button and the window's close box are each tried once.
    for (bool closeBox : {false, true}) {
        Description d("<EDIT><NAME>A</NAME></EDIT>", "<A>old</A><Gone>x</Gone>");
        d.load();
        d.window->findChild<QLineEdit *>("A")->setText("new");
        if (closeBox) {
            d.window->show();
            d.window->close();
        } else {
            d.window->CancelButton()->click();
        }
        // Both ways end with result 2 and write nothing back: A stays "old".
        EXPECT_EQ(d.window->result(), 2);
        // Gone is already absent, so pruning happened in Load, not on OK.
        EXPECT_EQ(d.itemNames(), QStringList{"A"});
        EXPECT_EQ(d.item("A"), "old");
    }
}

TEST(WindowValues, UnnamedInputDoesNotStopTheWriteBack)
{
    // The middle edit has no NAME, so it has no value child to write.
    Description d("<EDIT><NAME>A</NAME></EDIT><EDIT><CAPTION>no name</CAPTION></EDIT><EDIT><NAME>B</NAME></EDIT>",
                  "<A>1</A><B>2</B>");
    d.load();
    d.window->findChild<QLineEdit *>("B")->setText("changed");
    d.window->OkButtonClick();
    EXPECT_EQ(d.window->result(), 1);
    EXPECT_EQ(d.item("B"), "changed");
    // Neither the unnamed edit nor its missing name stops B being written, and A is kept.
    EXPECT_EQ(d.itemNames(), (QStringList{"A", "B"}));
}

TEST(WindowValues, WithoutValuesElementEverythingIsEmpty)
{
    QDomDocument doc;
    doc.setContent(QStringLiteral("<FORM><EDIT><NAME>A</NAME></EDIT></FORM>"));
    TSmartWindow w;
    // A null values element still loads: every control starts empty, and OK still accepts the
    // window.
    ASSERT_TRUE(w.Load(doc.documentElement(), QDomElement()));
    EXPECT_EQ(w.findChild<QLineEdit *>("A")->text(), QString());
    w.OkButtonClick();
    EXPECT_EQ(w.result(), 1);
}

// Every control kind of a server form, written in Polish and in English and
// read in both: a value left as shown goes back as it came, text and form;
// a changed one is written as the writer's language writes it (a date keeps
// the time of day it was read with, not the time the window opened), and a
// client of either language reads it as that state, tells nothing, and
// left as shown writes it back exactly.
TEST(WindowValues, EveryKindGoesBackAsItCameAndReadsInEitherLanguage)
{
    using Widget = TSmartWindow;
    // Each lambda turns the control named V into a comparable string, so one table can cover every
    // kind.
    const auto picker = [](Widget *w) { return w->findChild<QDateEdit *>("V"); };
    const auto dateState = [picker](Widget *w) {
        QDateEdit *p = picker(w);
        // A date at or below the picker's minimum counts as no date shown, and is reported with
        // the picker's text. Any other date is reported in ISO form.
        return p->date() <= p->minimumDate() ? QStringLiteral("as read: ") + p->text() : p->date().toString(Qt::ISODate);
    };
    // The same change is applied to every date row, so the written forms differ only by what was
    // read.
    const auto setDate = [picker](Widget *w) { picker(w)->setDate(QDate(2024, 7, 15)); };
    const auto text = [](Widget *w) { return w->findChild<QLineEdit *>("V")->text(); };
    const auto memo = [](Widget *w) { return w->findChild<QPlainTextEdit *>("V")->toPlainText(); };
    const auto checked = [](Widget *w) {
        return w->findChild<QAbstractButton *>("V")->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    };
    const auto combo = [](Widget *w) { return w->findChild<QComboBox *>("V")->currentText(); };
    const auto spin = [](Widget *w) { return QString::number(w->findChild<QSpinBox *>("V")->value()); };
    // Returns the index of the ticked button within the group, or "none" if none is ticked.
    const auto radio = [](Widget *w) {
        const QList<QRadioButton *> buttons = w->findChild<QGroupBox *>("V")->findChildren<QRadioButton *>();
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return QString::number(i);
        return QStringLiteral("none");
    };
    const char *date = "<DATETIMEPICKER><NAME>V</NAME></DATETIMEPICKER>";
    const struct
    {
        const char *legend;
        const char *control;
        // Held as a QString so that rows with non-ASCII text, like the edit row, compare exactly.
        QString value; // as the server sends it
        QString shows;
        std::function<QString(Widget *)> state;
        std::function<void(Widget *)> change;
        QString changedShows;
        QString writtenPl; // the changed value as a Polish client writes it
        QString writtenEn; // and an English one
        bool told;         // the value read is no value the control can show
    } rows[] = {
        {"edit", "<EDIT><NAME>V</NAME></EDIT>", " Ciężarówka <&> ", " Ciężarówka <&> ", text,
         [](Widget *w) { w->findChild<QLineEdit *>("V")->setText("Chłodnia"); }, "Chłodnia", "Chłodnia", "Chłodnia",
         false},
        {"memo of line feeds", "<MEMO><NAME>V</NAME></MEMO>", "linia 1\nlinia 2", "linia 1\nlinia 2", memo,
         [](Widget *w) { w->findChild<QPlainTextEdit *>("V")->setPlainText("a\nb"); }, "a\nb", "a\r\nb", "a\r\nb",
         false},
        {"check box of another value", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "yes", "off", checked,
         [](Widget *w) { w->findChild<QCheckBox *>("V")->setChecked(true); }, "on", "true", "true", false},
        {"check box ticked", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "true", "on", checked,
         [](Widget *w) { w->findChild<QCheckBox *>("V")->setChecked(false); }, "off", "false", "false", false},
        {"radio button", "<RADIOBUTTON><NAME>V</NAME></RADIOBUTTON>", "false", "off", checked,
         [](Widget *w) { w->findChild<QRadioButton *>("V")->setChecked(true); }, "on", "true", "true", false},
        {"combo box zero", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", "0", " ", combo,
         [](Widget *w) { w->findChild<QComboBox *>("V")->setEditText("b"); }, "b", "b", "b", false},
        {"spin edit past its limit, with a fraction",
         "<CSPINEDIT><NAME>V</NAME><MINVALUE>0</MINVALUE><MAXVALUE>10</MAXVALUE></CSPINEDIT>", "12.7", "10", spin,
         [](Widget *w) { w->findChild<QSpinBox *>("V")->setValue(7); }, "7", "7", "7", false},
        {"spin edit of no number", "<CSPINEDIT><NAME>V</NAME></CSPINEDIT>", "12,5", "0", spin,
         [](Widget *w) { w->findChild<QSpinBox *>("V")->setValue(-3); }, "-3", "-3", "-3", true},
        {"radio group past the end", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "9", "2",
         radio, [](Widget *w) { w->findChild<QGroupBox *>("V")->findChildren<QRadioButton *>().at(0)->setChecked(true); },
         "0", "0", "0", false},
        {"date of the server", date, "2024/06/30", "2024-06-30", dateState, setDate, "2024-07-15", "15.07.2024",
         "7/15/2024", false},
        {"date of a Polish client", date, "30.06.2024 04:14:36", "2024-06-30", dateState, setDate, "2024-07-15",
         "15.07.2024 04:14:36", "7/15/2024 4:14:36 AM", false},
        {"date of an English client", date, "6/30/2024 3:59:17 PM", "2024-06-30", dateState, setDate, "2024-07-15",
         "15.07.2024 15:59:17", "7/15/2024 3:59:17 PM", false},
        {"empty date", date, "", "as read:  ", dateState, setDate, "2024-07-15", "15.07.2024", "7/15/2024", false},
        {"no date", date, "wkrótce", "as read: wkrótce", dateState, setDate, "2024-07-15", "15.07.2024", "7/15/2024",
         true},
    };
    TestEnv::KeptDefaultLocale keptLocale;
    const auto inLanguage = [](const char *language) { QLocale::setDefault(QLocale(QLatin1String(language))); };
    // The value as a document holds it (a carriage return as a reference,
    // which a reader gives back as it is).
    const auto items = [](const QString &value) {
        // Escapes the markup characters and writes each carriage return as a reference. The value
        // then parses back to exactly the same text.
        return QStringLiteral("<V>%1</V>").arg(value.toHtmlEscaped().replace(QLatin1Char('\r'), QLatin1String("&#13;")));
    };
    // Three checks for each row and writer language. Untouched, the value comes back as read, with
    // one prompt only for told rows. Changed, OK writes the writer's form. Then that written text,
    // read under each reader language, gives no prompt, shows the changed state, and goes back
    // unchanged.
    for (const auto &row : rows) {
        for (const char *writer : {"pl", "en"}) {
            SCOPED_TRACE(std::string(row.legend) + ", written in " + writer);
            inLanguage(writer);
            // Left as shown: the value as it came.
            {
                PromptLog log;
                Description d(QString::fromUtf8(row.control), items(row.value));
                ASSERT_TRUE(d.load());
                EXPECT_EQ(log.requests.size(), row.told ? 1u : 0u);
                EXPECT_EQ(row.state(d.window.get()), row.shows);
                d.window->OkButtonClick();
                // The row's value is compared as the server sent it, not as the control showed it.
                EXPECT_EQ(d.item("V"), row.value);
            }
            // Changed: the writer's form.
            QString written;
            {
                PromptLog log;
                Description d(QString::fromUtf8(row.control), items(row.value));
                ASSERT_TRUE(d.load());
                row.change(d.window.get());
                d.window->OkButtonClick();
                written = d.item("V");
                // A Polish writer gives 15.07.2024 04:14:36 where an English one gives 7/15/2024
                // 4:14:36 AM; both keep the time that was read.
                EXPECT_EQ(written, QLatin1String(writer) == QLatin1String("pl") ? row.writtenPl : row.writtenEn);
            }
            for (const char *reader : {"pl", "en"}) {
                SCOPED_TRACE(std::string("read in ") + reader);
                inLanguage(reader);
                PromptLog log;
                Description d(QString::fromUtf8(row.control), items(written));
                ASSERT_TRUE(d.load());
                // The message is built only when the check fails, so requests[0] exists whenever
                // it is read.
                EXPECT_TRUE(log.requests.empty()) << log.requests[0].text.toStdString();
                // The written form must read back as the changed state in either language.
                EXPECT_EQ(row.state(d.window.get()), row.changedShows);
                d.window->OkButtonClick();
                EXPECT_EQ(d.item("V"), written);
            }
        }
    }
}
