// XML-described windows: parsing of control descriptions, layout, pruning of
// the values element and write-back on OK.
#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/ui/SmartWindow.h"
#include "common/ui/SmartWindowComponent.h"
#include "platform/Prompt.h"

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
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records every message box instead of showing it.
class PromptLog
{
public:
    PromptLog()
    {
        m_previous = Prompt::setHandler([this](const Prompt::Request &r) {
            requests.push_back(r);
            return r.defaultAnswer;
        });
    }
    ~PromptLog() { Prompt::setHandler(m_previous); }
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
    explicit Description(const QString &form, const QString &items = QString())
    {
        const QString xml = QStringLiteral("<D><FORM>%1</FORM><ITEMS>%2</ITEMS></D>").arg(form, items);
        EXPECT_TRUE(doc.setContent(xml)) << xml.toStdString();
        window = std::make_unique<TSmartWindow>();
    }
    QDomElement form() const { return doc.documentElement().firstChildElement("FORM"); }
    QDomElement items() const { return doc.documentElement().firstChildElement("ITEMS"); }
    bool load() { return window->Load(form(), items()); }
    QStringList itemNames() const
    {
        QStringList n;
        for (QDomElement e = items().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            n << e.tagName();
        return n;
    }
    QString item(const QString &name) const { return items().firstChildElement(name).text(); }

    QDomDocument doc;
    std::unique_ptr<TSmartWindow> window;
};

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

QDomElement valuesOf(QDomDocument &doc, const QString &xml)
{
    doc.setContent(xml);
    return doc.documentElement();
}

} // namespace

// ---- one control description ----

struct ComponentCase
{
    const char *legend;
    const char *kind;
    const char *control;
    const char *values;
    const char *name;
    const char *value;
    bool visible;
    QStringList items;
};
void PrintTo(const ComponentCase &c, std::ostream *os) { *os << c.legend; }

class ComponentParse : public ::testing::TestWithParam<ComponentCase>
{};

TEST_P(ComponentParse, ReadsPropertiesAndValue)
{
    const ComponentCase &c = GetParam();
    QDomDocument doc;
    const QDomElement values = valuesOf(doc, QString::fromUtf8(c.values));
    const QString before = doc.toString(-1);
    TSmartWindowComponent comp(QByteArray(c.control), values, QString::fromLatin1(c.kind));
    EXPECT_EQ(comp.name, QString::fromUtf8(c.name));
    EXPECT_EQ(comp.value, QString::fromUtf8(c.value));
    EXPECT_EQ(comp.visible, c.visible);
    EXPECT_EQ(TSmartWindowComponent::Lines(comp.items), c.items);
    EXPECT_EQ(doc.toString(-1), before) << "the lookup must not change the values element";
}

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
    bool conversion; // EConvertError naming the text rather than another error
};
void PrintTo(const BadComponent &c, std::ostream *os) { *os << c.legend; }

class ComponentErrors : public ::testing::TestWithParam<BadComponent>
{};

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

TEST(ComponentParse, ImageReadsItsJpegPicture)
{
    QDomDocument doc;
    const QString values = QStringLiteral("<I><P><JPEG>%1</JPEG></P></I>").arg(jpegHex(12, 7).toLower());
    TSmartWindowComponent c("<IMAGE><NAME>P</NAME></IMAGE>", valuesOf(doc, values), "IMAGE");
    EXPECT_EQ(c.value, QString());
    EXPECT_EQ(c.picture.size(), QSize(12, 7));
}

// ---- window layout ----

struct LayoutCase
{
    const char *legend;
    const char *form;
    QSize window;
    QPoint ok;     // (-1,-1): no Ok button
    QPoint cancel; // (-1,-1): no cancel button
    int minLeft;
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.legend; }

class WindowLayout : public ::testing::TestWithParam<LayoutCase>
{};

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
        EXPECT_EQ(d.window->OkButton()->size(), QSize(70, 25));
    }
    const QSize frame = d.window->HasDialogFrame() ? QSize(TSmartWindow::kFrameWidth, TSmartWindow::kFrameHeight)
                                                   : QSize(0, 0);
    EXPECT_EQ(d.window->size(), c.window - frame) << "client area";
}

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

TEST(WindowLayout, EmptyFormBuildsNothing)
{
    Description d{QString()};
    EXPECT_FALSE(d.load());
    EXPECT_TRUE(d.window->Controls().isEmpty());
    EXPECT_EQ(d.window->OkButton(), nullptr);
    EXPECT_EQ(d.window->windowTitle(), QStringLiteral("SmartWindow"));
}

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
    PromptLog log;
    Description d("<EDIT><NAME>A</NAME><LEFT>x</LEFT></EDIT><!-- note --><EDIT><NAME>B</NAME></EDIT>",
                  "<A>1</A><B>2</B>");
    ASSERT_TRUE(d.load());
    EXPECT_EQ(log.captions(), (QStringList{"XML ERROR", "XML ERROR"}));
    EXPECT_EQ(d.window->Names(), QStringList{"B"});
    EXPECT_EQ(d.itemNames(), QStringList{"B"});
}

TEST(WindowErrors, ContainerStopsAtItsFailingChild)
{
    for (const auto &[container, caption] : {std::pair{"GROUPBOX", "XML ERROR"}, std::pair{"PANEL", "ERROR"}}) {
        PromptLog log;
        Description d(QStringLiteral("<%1><NAME>G</NAME><EDIT><NAME>A</NAME></EDIT><EDIT><NAME>B</NAME><TOP>?</TOP></EDIT>"
                                     "<EDIT><NAME>C</NAME></EDIT></%1><EDIT><NAME>D</NAME></EDIT>")
                          .arg(container));
        ASSERT_TRUE(d.load());
        EXPECT_EQ(log.captions(), QStringList{caption}) << container;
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
        {"date picker value no date", "<DATETIMEPICKER><NAME>Bad</NAME><LEFT>500</LEFT></DATETIMEPICKER>"},
        {"spin edit value no number", "<CSPINEDIT><NAME>Bad</NAME><LEFT>500</LEFT></CSPINEDIT>"},
        {"radio group value no integer", "<RADIOGROUP><NAME>Bad</NAME><LEFT>500</LEFT></RADIOGROUP>"},
    };
    for (const Case &c : cases) {
        PromptLog log;
        Description d(QString::fromUtf8(c.form) + "<EDIT><NAME>Good</NAME></EDIT>",
                      "<Bad>not-a-value</Bad><Keep>k</Keep><Zażółć>z</Zażółć><Good>g</Good>");
        ASSERT_TRUE(d.load()) << c.legend;
        EXPECT_EQ(log.captions(), QStringList{"XML ERROR"}) << c.legend;
        EXPECT_EQ(d.window->Controls().size(), qsizetype(QString(c.form).count("<NAME>") + 3)) << c.legend;
        EXPECT_LT(d.window->MaxRight(), 500) << c.legend << ": left out of the extents";
        EXPECT_FALSE(d.itemNames().contains("Bad")) << c.legend;
        EXPECT_FALSE(d.itemNames().contains(QStringLiteral("Zażółć"))) << c.legend;
    }
}

// ---- pruning and write-back ----

TEST(WindowValues, PruningKeepsOnlyBuiltLeafNames)
{
    Description d("<EDIT><NAME>Second</NAME></EDIT><GROUPBOX><NAME>Box</NAME><EDIT><NAME>Third</NAME></EDIT></GROUPBOX>",
                  "<First>1</First><Second>2</Second><Box>b</Box><Third>3</Third>");
    d.load();
    EXPECT_EQ(d.itemNames(), (QStringList{"Second", "Third"}));
    EXPECT_EQ(d.item("Third"), "3");

    Description untouched("<GROUPBOX><NAME>Box</NAME></GROUPBOX>", "<Other>1</Other>");
    untouched.load();
    EXPECT_EQ(untouched.itemNames(), QStringList{"Other"}) << "no leaf control: values stay";
}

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
    const char *value; // nullptr: no value child
    const char *written;
};
void PrintTo(const WriteBackCase &c, std::ostream *os) { *os << c.legend; }

class WindowWriteBack : public ::testing::TestWithParam<WriteBackCase>
{};

TEST_P(WindowWriteBack, OkWritesWhatTheControlShows)
{
    const WriteBackCase &c = GetParam();
    const QString items = c.value ? QStringLiteral("<V>%1</V>").arg(QString::fromUtf8(c.value)) : QString();
    Description d(QString::fromUtf8(c.control), items);
    ASSERT_TRUE(d.load());
    d.window->OkButtonClick();
    EXPECT_EQ(d.window->result(), 1);
    EXPECT_EQ(d.item("V"), QString::fromUtf8(c.written)) << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowWriteBack,
    ::testing::Values(
        WriteBackCase{"edit", "<EDIT><NAME>V</NAME></EDIT>", "ab c", "ab c"},
        WriteBackCase{"memo lines joined by CR LF", "<MEMO><NAME>V</NAME></MEMO>", "a&#13;\nb\nc", "a\r\nb\r\nc"},
        WriteBackCase{"check box ticked", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "true", "true"},
        WriteBackCase{"check box of another value", "<CHECKBOX><NAME>V</NAME></CHECKBOX>", "yes", "false"},
        WriteBackCase{"radio button", "<RADIOBUTTON><NAME>V</NAME></RADIOBUTTON>", "true", "true"},
        WriteBackCase{"combo box keeps its free text", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", "zz", "zz"},
        WriteBackCase{"combo box zero shows a blank", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", "0", " "},
        WriteBackCase{"combo box without value", "<COMBOBOX><NAME>V</NAME><ITEMS>a; b</ITEMS></COMBOBOX>", nullptr, ""},
        WriteBackCase{"spin edit truncates", "<CSPINEDIT><NAME>V</NAME></CSPINEDIT>", " -7.8 ", "-7"},
        WriteBackCase{"spin edit clamps", "<CSPINEDIT><NAME>V</NAME><MINVALUE>1</MINVALUE><MAXVALUE>9</MAXVALUE></CSPINEDIT>",
                      "50", "9"},
        WriteBackCase{"spin edit unlimited when limits equal",
                      "<CSPINEDIT><NAME>V</NAME><MINVALUE>3</MINVALUE><MAXVALUE>3</MAXVALUE></CSPINEDIT>", "-500", "-500"},
        WriteBackCase{"spin edit without value", "<CSPINEDIT><NAME>V</NAME></CSPINEDIT>", nullptr, "0"},
        WriteBackCase{"radio group index", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "1", "1"},
        WriteBackCase{"radio group past the end", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "9", "2"},
        WriteBackCase{"radio group negative", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b; c</ITEMS></RADIOGROUP>", "-1", "-1"},
        WriteBackCase{"radio group without value", "<RADIOGROUP><NAME>V</NAME><ITEMS>a; b</ITEMS></RADIOGROUP>", nullptr, "-1"},
        WriteBackCase{"label writes nothing", "<LABEL><NAME>V</NAME></LABEL>", "shown", "shown"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(WindowValues, ControlsShowTheirValues)
{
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
    EXPECT_TRUE(texts.contains("value"));
    EXPECT_TRUE(texts.contains("cap"));
    EXPECT_EQ(d.window->findChild<QGroupBox *>("Mode")->title(), "Mode");
    auto *pin = d.window->findChild<QLineEdit *>("Pin");
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(pin->isReadOnly());
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_EQ(pin->text(), "1234");
    EXPECT_TRUE(d.window->findChild<QCheckBox *>("C")->isHidden());
}

TEST(WindowValues, DatePickerValueRoundTrips)
{
    Description d("<DATETIMEPICKER><NAME>Day</NAME></DATETIMEPICKER>", "<Day/>");
    d.load();
    d.window->OkButtonClick();
    const QString written = d.item("Day");
    EXPECT_FALSE(written.isEmpty());

    // Reading back what was written shows the same date.
    Description again("<DATETIMEPICKER><NAME>Day</NAME></DATETIMEPICKER>",
                      QStringLiteral("<Day>%1</Day>").arg(written));
    PromptLog log;
    again.load();
    EXPECT_TRUE(log.requests.empty()) << written.toStdString();
    again.window->OkButtonClick();
    EXPECT_EQ(again.item("Day"), written);
}

TEST(WindowValues, DatePickerReadsTheServersYearFirstDates)
{
    for (const char *value : {"2024/06/30", "2024-06-30", "2024/06/30 12:15:00"}) {
        Description d("<DATETIMEPICKER><NAME>Day</NAME></DATETIMEPICKER>",
                      QStringLiteral("<Day>%1</Day>").arg(QLatin1String(value)));
        PromptLog log;
        d.load();
        EXPECT_TRUE(log.requests.empty()) << value;
        EXPECT_EQ(d.window->findChild<QDateEdit *>("Day")->date(), QDate(2024, 6, 30)) << value;
    }
}

TEST(WindowValues, CancelAndCloseBoxWriteNothing)
{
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
        EXPECT_EQ(d.window->result(), 2);
        EXPECT_EQ(d.itemNames(), QStringList{"A"});
        EXPECT_EQ(d.item("A"), "old");
    }
}

TEST(WindowValues, UnnamedInputDoesNotStopTheWriteBack)
{
    Description d("<EDIT><NAME>A</NAME></EDIT><EDIT><CAPTION>no name</CAPTION></EDIT><EDIT><NAME>B</NAME></EDIT>",
                  "<A>1</A><B>2</B>");
    d.load();
    d.window->findChild<QLineEdit *>("B")->setText("changed");
    d.window->OkButtonClick();
    EXPECT_EQ(d.window->result(), 1);
    EXPECT_EQ(d.item("B"), "changed");
    EXPECT_EQ(d.itemNames(), (QStringList{"A", "B"}));
}

TEST(WindowValues, WithoutValuesElementEverythingIsEmpty)
{
    QDomDocument doc;
    doc.setContent(QStringLiteral("<FORM><EDIT><NAME>A</NAME></EDIT></FORM>"));
    TSmartWindow w;
    ASSERT_TRUE(w.Load(doc.documentElement(), QDomElement()));
    EXPECT_EQ(w.findChild<QLineEdit *>("A")->text(), QString());
    w.OkButtonClick();
    EXPECT_EQ(w.result(), 1);
}
