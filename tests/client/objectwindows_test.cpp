// The object data and input configuration windows and the record details
// command: the input window's description and values, and the round trips
// of OBJINFO and CONFIG through the fake monitoring server (a real process,
// its request log checked byte for byte where it matters).
#include "client/BrowseDetailsDlg.h"
#include "client/ObjectConfigWindows.h"
#include "common/ui/SmartWindow.h"
#include "connection/CSConnection.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/PrvOrvelProperties.h"
#include "common/Exception.h"
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "offline/AlarmDatabase.h"
#include "platform/CodePage.h"
#include "records/ServerXml.h"
#include "tests/client/SignedInServer.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/LanguageFile.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/XmlTreeDiff.h"

#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QDomDocument>
#include <QFontMetrics>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>

namespace {

DeviceVariant variantOf(uint32_t code)
{
    DeviceVariant v;
    PrvOrvelProperties::FindByCode(v, code);
    return v;
}

QStringList childNames(const QDomElement &e)
{
    QStringList names;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        names << c.tagName();
    return names;
}

// ---- the input configuration window's description and values ----

struct FormCase
{
    const char *legend;
    uint32_t code;
    int rows;
    int panelHeight;
    QList<std::pair<int, int>> tops; // input number -> top of its row
    QList<int> withoutRow;
};

class InputsForm : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(InputsForm, OneRowPerInputOfTheUnit)
{
    const FormCase &c = GetParam();
    int rows = -1;
    const QString text = ObjectConfigWindows::BuildInputsFormText(variantOf(c.code), &rows);
    EXPECT_EQ(rows, c.rows);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(text));
    const QDomElement form = doc.documentElement();
    EXPECT_EQ(form.tagName(), "FORM");
    const QDomElement panel = form.firstChildElement(QStringLiteral("PANEL"));
    EXPECT_EQ(panel.firstChildElement(QStringLiteral("HEIGHT")).text().toInt(), c.panelHeight);
    EXPECT_EQ(panel.elementsByTagName(QStringLiteral("EDIT")).size(), 3 * c.rows);

    auto editTop = [&panel](const QString &name) {
        for (QDomElement e = panel.firstChildElement(QStringLiteral("EDIT")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("EDIT")))
            if (e.firstChildElement(QStringLiteral("NAME")).text() == name)
                return e.firstChildElement(QStringLiteral("TOP")).text().toInt();
        return -1;
    };
    for (const auto &[input, top] : c.tops)
        for (const char *prefix : {"INPUT", "ON", "OFF"})
            EXPECT_EQ(editTop(QLatin1String(prefix) + QString::number(input)), top) << prefix << input;
    for (int input : c.withoutRow)
        EXPECT_EQ(editTop(QStringLiteral("INPUT") + QString::number(input)), -1) << input;
    // No state or name is cut in the program's font, and no column runs
    // into the next.
    int previousRight = 0;
    for (QDomElement e = panel.firstChildElement(); !e.isNull() && c.rows > 0; e = e.nextSiblingElement()) {
        if (e.firstChildElement(QStringLiteral("TOP")).text() != QLatin1String("8"))
            continue;
        const int left = e.firstChildElement(QStringLiteral("LEFT")).text().toInt();
        const int width = e.firstChildElement(QStringLiteral("WIDTH")).text().toInt();
        EXPECT_GE(left, previousRight) << e.firstChildElement(QStringLiteral("NAME")).text().toStdString();
        previousRight = left + width;
        if (e.firstChildElement(QStringLiteral("NAME")).text().startsWith(QLatin1String("ON"))) {
            EXPECT_GT(width, QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("W stanie spoczynku")));
        }
    }
    EXPECT_LE(previousRight, panel.firstChildElement(QStringLiteral("WIDTH")).text().toInt());

    // The window built from it edits exactly those rows.
    TSmartWindow window;
    QDomDocument values = ObjectConfigWindows::BuildInputsDocument(ObjectDesc());
    window.Load(form, values.documentElement());
    EXPECT_EQ(window.Names().size(), 6 * c.rows); // labels and edits
    for (const auto &[input, top] : c.tops)
        EXPECT_TRUE(window.Names().contains(QStringLiteral("OFF") + QString::number(input))) << input;
    EXPECT_EQ(window.windowTitle(), "Wejścia cyfrowe");
}

INSTANTIATE_TEST_SUITE_P(
    Variants, InputsForm,
    ::testing::Values(FormCase{"SMS_1_00_inputs_0_to_7", 1000100, 8, 272, {{0, 8}, {1, 40}, {7, 232}}, {8, 31}},
                      FormCase{"DEVADUZ_no_inputs", 0, 0, 16, {}, {0, 5}},
                      FormCase{"SMS_1_50_input_10_is_the_fourth_row", 1500100, 7, 240,
                               {{3, 8}, {5, 72}, {10, 104}, {22, 200}}, {0, 6, 11}}),
    [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.legend); });

TEST(InputsDocument, AllInputsWithTheObjectsOwnTextsFirst)
{
    ObjectDesc object;
    object.InputNames = {QStringLiteral("Drzwi"), QString()};
    object.InputOnTexts = {QStringLiteral("otwarte")};
    const QDomDocument doc = ObjectConfigWindows::BuildInputsDocument(object);
    const QDomElement inputs = doc.documentElement();
    EXPECT_EQ(inputs.tagName(), "INPUTS");

    const QStringList names = childNames(inputs);
    ASSERT_EQ(names.size(), 96);
    EXPECT_EQ(names.mid(0, 4), QStringList({"INPUT0", "ON0", "OFF0", "INPUT1"}));
    EXPECT_EQ(names.last(), "OFF31");

    auto text = [&](const char *name) { return inputs.firstChildElement(QLatin1String(name)).text(); };
    EXPECT_EQ(text("INPUT0"), "Drzwi");
    EXPECT_EQ(text("INPUT1"), QString()); // an own empty name stays empty
    EXPECT_EQ(text("INPUT7"), DeviceInputs::GetInputName(7));
    EXPECT_EQ(text("INPUT31"), DeviceInputs::GetInputName(31));
    EXPECT_EQ(text("ON0"), "otwarte");
    EXPECT_EQ(text("OFF0"), DeviceInputs::GetInputStateText(0, 0));
    EXPECT_EQ(text("ON1"), DeviceInputs::GetInputStateText(1, 1));
}

TEST(InputsDocument, StoringGrowsTheListsToAllInputs)
{
    ObjectDesc object;
    object.InputNames = {QStringLiteral("a"), QStringLiteral("b")};
    const QDomDocument doc = ObjectConfigWindows::BuildInputsDocument(object);
    QDomElement inputs = doc.documentElement();
    inputs.firstChildElement(QStringLiteral("ON3")).firstChild().setNodeValue(QStringLiteral("włączone"));
    ObjectConfigWindows::StoreInputTexts(inputs, object);
    ASSERT_EQ(object.InputNames.size(), 32u);
    ASSERT_EQ(object.InputOnTexts.size(), 32u);
    ASSERT_EQ(object.InputOffTexts.size(), 32u);
    EXPECT_EQ(object.InputNames[1], "b");
    EXPECT_EQ(object.InputNames[2], DeviceInputs::GetInputName(2));
    EXPECT_EQ(object.InputOnTexts[3], "włączone");
}

// A translated caption holding "&" or "<" still gives a readable window.
TEST(InputsDocument, CaptionWithXmlCharacters)
{
    QDomDocument doc;
    bool parsed = false;
    {
        LanguageFile language(QStringLiteral("OrvelClient*CSGroupForm*DigitalInputs := Wejścia & <stany>\n"));
        ASSERT_TRUE(language.loaded());
        parsed = doc.setContent(ObjectConfigWindows::BuildInputsFormText(variantOf(1000100)));
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(doc.documentElement().firstChildElement(QStringLiteral("CAPTION")).text(), "Wejścia & <stany>");
}

// The server's documents keep the blanks of an element that holds no
// element (a name of blanks reads back as blanks), but a FORM of blanks only
// is still an empty window: no "XML ERROR" for the blanks.
TEST(ObjectInfoAnswer, AFormOfBlanksOnlyOpensAnEmptyWindow)
{
    for (const char *form : {"<FORM>\n</FORM>", "<FORM> \t\r\n</FORM>", "<FORM>&#32;</FORM>", "<FORM/>"}) {
        SCOPED_TRACE(form);
        ScriptedPrompt prompt;
        const ObjectConfigWindows::ObjectInfo info = ObjectConfigWindows::ReadObjectInfo(
            QStringLiteral("<OBJ><ITEMS><OBJNAME> </OBJNAME></ITEMS>%1</OBJ>").arg(QLatin1String(form)).toUtf8());
        EXPECT_EQ(info.items.firstChildElement(QStringLiteral("OBJNAME")).text(), QStringLiteral(" "));
        TSmartWindow window;
        window.Load(info.form, info.items);
        EXPECT_EQ(prompt.count(), 0) << (prompt.count() ? prompt.last().text.toStdString() : std::string());
        EXPECT_TRUE(window.Controls().isEmpty());
    }
}

// The answer a fuzzing run found: a name holding bytes that are no UTF-8,
// a note of one blank, a service date of 0xFF runs.
QByteArray answerOfNoUtf8()
{
    return QByteArray("<OBJ>DFKaiSho-SB<ITEMS><OBJNAME>Ci\x84\x99\xc5\xbc" "ar\xc3\xb3wka \xc5\x81\xc3\xb3" "d\xc5\xba 2"
                      "</OBJNAME><OBJNOTE> </OBJNOTE><OBJPHONE>+48600100102</OBJPHONE><DRIVERID>2</DRIVERID>"
                      "<SERVICEDATE>2024/0")
           + QByteArray(18, '\xff') + QByteArray("HuaTianKaiTi?") + QByteArray(160, '\xff') + QByteArray("/")
           + QByteArray(27, '\xff') + QByteArray("6/30</SERVICEDATE></ITEMS></OBJ>");
}

// The object data form as the server sends it.
QString objectDataForm()
{
    return QStringLiteral(
        "<FORM><CAPTION>Dane obiektu</CAPTION><BUTTONS>2</BUTTONS>"
        "<EDIT><NAME>OBJNAME</NAME><LEFT>140</LEFT><TOP>8</TOP><WIDTH>220</WIDTH><HEIGHT>21</HEIGHT></EDIT>"
        "<EDIT><NAME>OBJPHONE</NAME><LEFT>140</LEFT><TOP>40</TOP><WIDTH>220</WIDTH><HEIGHT>21</HEIGHT></EDIT>"
        "<MEMO><NAME>OBJNOTE</NAME><LEFT>140</LEFT><TOP>72</TOP><WIDTH>220</WIDTH><HEIGHT>60</HEIGHT></MEMO>"
        "<DATETIMEPICKER><NAME>SERVICEDATE</NAME><LEFT>140</LEFT><TOP>142</TOP><WIDTH>120</WIDTH>"
        "<HEIGHT>21</HEIGHT></DATETIMEPICKER></FORM>");
}

// An answer whose texts are not UTF-8 is no document: it is refused as the
// parser words it, and no window offers to write its texts back (they could
// not go back as they came). Read as replacement characters, the same
// answer with its form goes back as it came through a window left as
// shown: the note of one blank, and the date the picker cannot read (told).
TEST(ObjectInfoAnswer, TextsThatAreNoUtf8AreRefusedAndTextsReadGoBackAsTheyCame)
{
    try {
        ObjectConfigWindows::ReadObjectInfo(answerOfNoUtf8());
        ADD_FAILURE() << "read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("encoded"))) << e.Message().toStdString();
    }

    ScriptedPrompt prompt;
    QString asRead = QString::fromUtf8(answerOfNoUtf8());
    asRead.replace(QStringLiteral("</ITEMS>"), QStringLiteral("</ITEMS>") + objectDataForm());
    ObjectConfigWindows::ObjectInfo info = ObjectConfigWindows::ReadObjectInfo(asRead.toUtf8());
    TSmartWindow window;
    window.Load(info.form, info.items);
    // The values of the form's controls, as read.
    QStringList read;
    for (QDomElement e = info.items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        read << e.tagName() + QLatin1Char('=') + e.text();
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[1], QStringLiteral("OBJNOTE= "));
    ASSERT_EQ(prompt.count(), 1);
    EXPECT_EQ(prompt.last().caption, QStringLiteral("XML ERROR"));
    window.OkButtonClick();

    const QDomDocument sent = ServerXml::Load(CodePage::toCp1250(ObjectConfigWindows::Utf8Fragment(info.items)));
    QStringList back;
    for (QDomElement e = sent.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        back << e.tagName() + QLatin1Char('=') + e.text();
    EXPECT_EQ(back, read);
}

// ---- against the fake monitoring server ----

void setEdit(TSmartWindow *w, const char *name, const QString &text)
{
    auto *edit = w->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

QString editText(TSmartWindow *w, const char *name)
{
    auto *edit = w->findChild<QLineEdit *>(QLatin1String(name));
    return edit ? edit->text() : QStringLiteral("<no edit>");
}

class ServerWindows : public SignedInServer
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SignIn());

        // Object 101 of the fake fleet (a GPRS-1.20 unit: inputs 0, 3-15, 17,
        // 19) as the object list leaves it: no data, no input texts yet.
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(101);
        o = ObjectDesc();
        o.Id = 101;
        o.Name = QStringLiteral("Ciężarówka Łódź 1");
    }

    static ObjectDesc &Object101() { return ObjectDataStore.GetObject(101); }
};

TEST_F(ServerWindows, InputConfigurationRoundTrip)
{
    Object101().InputsLoaded = true; // what an earlier load left
    QStringList shown;
    auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
        shown << editText(w, "INPUT5") << editText(w, "ON5") << editText(w, "INPUT1");
        setEdit(w, "INPUT0", QStringLiteral("Drzwi & bagażnik"));
        setEdit(w, "ON0", QStringLiteral("otwarte"));
        w->OkButton()->click();
    });
    ObjectConfigWindows::EditInputsConfig(101);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(m_prompt.count(), 0);

    // The inputs were read again, the object data for the unit's inputs.
    EXPECT_EQ(m_server.requests(QStringLiteral("GET_CONFIG")).size(), 1);
    EXPECT_EQ(m_server.requests(QStringLiteral("OBJDATA")).size(), 1);
    EXPECT_EQ(shown, QStringList({"Stacyjka ciągnika", "wł.", "<no edit>"}));

    // The store has all 32 inputs at once.
    ASSERT_EQ(Object101().InputNames.size(), 32u);
    EXPECT_EQ(Object101().InputNames[0], "Drzwi & bagażnik");
    EXPECT_EQ(Object101().InputOnTexts[0], "otwarte");
    // The server's configuration named input 5 only, which gave inputs 0-4
    // empty names of their own; inputs past it keep the default names.
    EXPECT_EQ(Object101().InputNames[1], QString());
    EXPECT_EQ(Object101().InputNames[20], DeviceInputs::GetInputName(20));

    // The write: the INPUTS element as UTF-8 inside CONFIG/ITEMS.
    const QJsonObject set = m_server.waitForRequest(QStringLiteral("SET_CONFIG"));
    ASSERT_FALSE(set.isEmpty());
    EXPECT_EQ(set.value(QStringLiteral("encoding")).toString(), "utf-8");
    const QString body = set.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral(
        "<CONFIG><ITEMS><OBJID>101</OBJID><INPUTS><INPUT0>Drzwi &amp; bagażnik</INPUT0><ON0>otwarte</ON0>")))
        << body.left(120).toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("</INPUTS></ITEMS></CONFIG>")));
    QDomDocument sent;
    ASSERT_TRUE(sent.setContent(body));
    // Inputs without a row in the window are sent with their texts too.
    const QDomElement inputs = sent.documentElement().firstChildElement().firstChildElement(QStringLiteral("INPUTS"));
    EXPECT_EQ(childNames(inputs).size(), 96);
    EXPECT_EQ(inputs.firstChildElement(QStringLiteral("INPUT20")).text(), DeviceInputs::GetInputName(20));

    // Read back from the server into a fresh description.
    Object101() = ObjectDesc();
    Connection().LoadObjectInputs(101);
    ASSERT_GE(Object101().InputNames.size(), 6u);
    EXPECT_EQ(Object101().InputNames[0], "Drzwi & bagażnik");
    EXPECT_EQ(Object101().InputOnTexts[0], "otwarte");
    EXPECT_EQ(Object101().InputNames[5], "Stacyjka ciągnika");
}

TEST_F(ServerWindows, InputConfigurationCancelledSendsNothing)
{
    auto ran = OnModal<TSmartWindow>([](TSmartWindow *w) {
        setEdit(w, "INPUT0", QStringLiteral("zmienione"));
        w->CancelButton()->click();
    });
    ObjectConfigWindows::EditInputsConfig(101);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(Object101().InputNames.size() < 1 || Object101().InputNames[0] != "zmienione");
    // Round off with a request that is answered, so the log is complete.
    QString answer;
    ASSERT_TRUE(Connection().AskText([] { return Connection().RequestObjData(101); }, answer));
    EXPECT_TRUE(m_server.requests(QStringLiteral("SET_CONFIG")).isEmpty());
}

TEST_F(ServerWindows, ObjectDataRoundTrip)
{
    auto ran = OnModal<TSmartWindow>([](TSmartWindow *w) {
        EXPECT_EQ(editText(w, "OBJPHONE"), "+48600100101");
        setEdit(w, "OBJPHONE", QStringLiteral("+48 500 600 700"));
        setEdit(w, "OBJNAME", QStringLiteral("Chłodnia Łódź"));
        w->OkButton()->click();
    });
    ObjectConfigWindows::EditObjectData(101);
    ASSERT_TRUE(*ran);

    const QJsonObject read = m_server.waitForRequest(QStringLiteral("OBJINFO"));
    EXPECT_EQ(read.value(QStringLiteral("body")).toString(), "<OBJINFO><OBJID>101</OBJID><TYPE>READ</TYPE></OBJINFO>");
    const QJsonObject write = m_server.waitForRequest(QStringLiteral("OBJINFO"));
    ASSERT_FALSE(write.isEmpty());
    EXPECT_EQ(write.value(QStringLiteral("encoding")).toString(), "utf-8");
    const QString body = write.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(body.startsWith(QStringLiteral("<OBJINFO><OBJID>101</OBJID><TYPE>WRITE</TYPE><ITEMS>")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("<OBJNAME>Chłodnia Łódź</OBJNAME>")));
    EXPECT_TRUE(body.contains(QStringLiteral("<OBJPHONE>+48 500 600 700</OBJPHONE>")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("</ITEMS></OBJINFO>")));

    // The server keeps what was written: the next showing has it. Cancel
    // writes nothing.
    QStringList shown;
    ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
        shown << editText(w, "OBJNAME") << editText(w, "OBJPHONE");
        w->CancelButton()->click();
    });
    ObjectConfigWindows::EditObjectData(101);
    ASSERT_TRUE(*ran);
    EXPECT_EQ(shown, QStringList({"Chłodnia Łódź", "+48 500 600 700"}));
    EXPECT_EQ(m_server.requests(QStringLiteral("OBJINFO")).size(), 3);
}

// The server's ITEMS hold values the window has no control for (the driver
// assigned, a value of a name the form does not describe, with an attribute
// and a child of its own, a text of blanks): OK sends the ITEMS as read,
// untouched or with the one value changed, compared as trees.
TEST_F(ServerWindows, ValuesTheWindowHasNoControlForGoBackAsTheyCame)
{
    const QString stored = QStringLiteral(
        "<ITEMS><OBJNAME>Ciężarówka Łódź 1</OBJNAME><DRIVERID>7</DRIVERID><OBJNOTE>uwagi</OBJNOTE>"
        "<OBJPHONE>+48600100101</OBJPHONE><OBJVIN kind=\"iso\">WVW<PART>1</PART></OBJVIN><OBJTAGS> </OBJTAGS>"
        "<SERVICEDATE>2024/06/30</SERVICEDATE></ITEMS>");
    const struct
    {
        const char *legend;
        std::function<void(TSmartWindow *)> change;
        QStringList differences;
    } cases[] = {
        {"untouched", [](TSmartWindow *) {}, {}},
        {"the phone changed", [](TSmartWindow *w) { setEdit(w, "OBJPHONE", QStringLiteral("+48 500 600 700")); },
         {QStringLiteral("text ITEMS/OBJPHONE: \"+48600100101\" -> \"+48 500 600 700\"")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const QDomDocument items = ServerXml::Load(stored.toUtf8());
        QString answer;
        ASSERT_TRUE(Connection().AskText(
            [&] {
                return Connection().RequestObjInfo(101, ObjectConfigWindows::Utf8Fragment(items.documentElement()),
                                                   true);
            },
            answer));
        ASSERT_EQ(answer, QStringLiteral("OK"));
        m_server.waitForRequest(QStringLiteral("OBJINFO"));
        auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            c.change(w);
            w->OkButton()->click();
        });
        ObjectConfigWindows::EditObjectData(101);
        ASSERT_TRUE(*ran);
        m_server.waitForRequest(QStringLiteral("OBJINFO")); // the read
        const QJsonObject write = m_server.waitForRequest(QStringLiteral("OBJINFO"));
        const QDomDocument sent = ServerXml::Load(write.value(QStringLiteral("body")).toString().toUtf8());
        QStringList differences;
        for (const XmlTreeDiff::Difference &d :
             XmlTreeDiff::Compare(items.documentElement(),
                                  sent.documentElement().firstChildElement(QStringLiteral("ITEMS"))))
            differences << d.toString();
        EXPECT_EQ(differences, c.differences);
    }
}

// The object data window in a Polish and an English client, through the
// server: OK after a change of the note only sends the service date as the
// server gave it (its own form, or one another client wrote); a date
// changed in one language is written in that language's form, keeping the
// time of day it was read with, and a client of either language reads it,
// tells nothing and, left as shown, sends it back exactly.
TEST_F(ServerWindows, AServiceDateGoesBackAsItCameInEitherLanguage)
{
    TestEnv::KeptDefaultLocale keptLocale;
    const auto inLanguage = [](const char *language) { QLocale::setDefault(QLocale(QLatin1String(language))); };
    // The service date of the next OBJINFO write the server got.
    const auto sentServiceDate = [this] {
        for (;;) {
            const QJsonObject request = m_server.waitForRequest(QStringLiteral("OBJINFO"));
            if (request.isEmpty())
                return QStringLiteral("<no write>");
            QDomDocument doc;
            doc.setContent(request.value(QStringLiteral("body")).toString());
            const QDomElement items = doc.documentElement().firstChildElement(QStringLiteral("ITEMS"));
            if (!items.isNull())
                return items.firstChildElement(QStringLiteral("SERVICEDATE")).text();
        }
    };
    // One window: the note changed, the date set when one is given; what it
    // showed as the service date.
    int edits = 0;
    const auto edit = [&edits](const QDate &date) {
        QDate shown;
        auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            auto *picker = w->findChild<QDateEdit *>(QStringLiteral("SERVICEDATE"));
            shown = picker->date();
            auto *note = w->findChild<QPlainTextEdit *>(QStringLiteral("OBJNOTE"));
            note->setPlainText(QStringLiteral("Uwagi %1").arg(++edits));
            if (date.isValid())
                picker->setDate(date);
            w->OkButton()->click();
        });
        ObjectConfigWindows::EditObjectData(101);
        EXPECT_TRUE(*ran);
        return shown;
    };
    const struct
    {
        const char *value;
        const char *pl; // the date changed to 15 July in a Polish client
        const char *en;
    } dates[] = {
        {"2024/06/30", "15.07.2024", "7/15/2024"},
        {"30.06.2024 04:14:36", "15.07.2024 04:14:36", "7/15/2024 4:14:36 AM"},
        {"6/30/2024 3:59:17 PM", "15.07.2024 15:59:17", "7/15/2024 3:59:17 PM"},
    };
    for (const auto &d : dates) {
        for (const char *writer : {"pl", "en"}) {
            SCOPED_TRACE(std::string(d.value) + ", written in " + writer);
            // The server's data as it was.
            QDomDocument items;
            items.setContent(QStringLiteral("<ITEMS><OBJNAME>Ciężarówka Łódź 1</OBJNAME><OBJNOTE/>"
                                            "<OBJPHONE>+48600100101</OBJPHONE><SERVICEDATE>%1</SERVICEDATE></ITEMS>")
                                 .arg(QLatin1String(d.value)));
            QString answer;
            ASSERT_TRUE(Connection().AskText(
                [&] {
                    return Connection().RequestObjInfo(101, ObjectConfigWindows::Utf8Fragment(items.documentElement()),
                                                       true);
                },
                answer));
            ASSERT_EQ(sentServiceDate(), QLatin1String(d.value));

            m_prompt.clear();
            inLanguage(writer);
            EXPECT_EQ(edit(QDate()), QDate(2024, 6, 30));
            EXPECT_EQ(sentServiceDate(), QLatin1String(d.value));
            edit(QDate(2024, 7, 15));
            const QString written = sentServiceDate();
            EXPECT_EQ(written, QLatin1String(QLatin1String(writer) == QLatin1String("pl") ? d.pl : d.en));
            for (const char *reader : {"pl", "en"}) {
                SCOPED_TRACE(std::string("read in ") + reader);
                inLanguage(reader);
                EXPECT_EQ(edit(QDate()), QDate(2024, 7, 15));
                EXPECT_EQ(sentServiceDate(), written);
            }
            EXPECT_EQ(m_prompt.count(), 0) << m_prompt.last().text.toStdString();
        }
    }
}

TEST_F(ServerWindows, ObjectDataFailures)
{
    const struct
    {
        const char *legend;
        bool signedIn;
        int objectId;
        int objinfoRequests;
        Prompt::Icon icon;
        QString text; // the one box shown; empty: none
    } cases[] = {
        {"not signed in", false, 101, 0, Prompt::Icon::Warning, "W tej chwili brak połączenia z serwerem!"},
        {"no object in the row", true, -1, 0, Prompt::Icon::None, ""},
        // The server answers an error text, which is no XML.
        {"unknown object", true, 999, 1, Prompt::Icon::Error, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        m_prompt.clear();
        if (!c.signedIn)
            Connection().Stop();
        const qsizetype before = m_server.requests(QStringLiteral("OBJINFO")).size();
        ObjectConfigWindows::EditObjectData(c.objectId);
        if (c.signedIn) {
            QString answer;
            ASSERT_TRUE(Connection().AskText([] { return Connection().RequestObjData(101); }, answer));
        }
        EXPECT_EQ(m_server.requests(QStringLiteral("OBJINFO")).size() - before, c.objinfoRequests);
        if (c.icon == Prompt::Icon::None) {
            EXPECT_EQ(m_prompt.count(), 0);
            continue;
        }
        ASSERT_EQ(m_prompt.count(), 1);
        EXPECT_EQ(m_prompt.last().icon, c.icon);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(m_prompt.last().text, c.text);
        }
        if (!c.signedIn) {
            Connection().Start();
            ASSERT_TRUE(TestEnv::waitFor([] { return Connection().IsSignedIn(); }));
        }
    }
}

// Line ends as the server's XML reader leaves them.
QString lineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Every text of the shared table pasted into the boxes of both windows (an
// input's name, its ON and OFF texts; the object's name and note): the
// server takes what OK sends, and what the boxes held comes back from it
// (line ends as line feeds); a box that held less than was pasted told the
// user, once for each box.
TEST_F(ServerWindows, EveryEnteredTextRoundTripsThroughTheServer)
{
    for (const EnteredTexts::Text &row : EnteredTexts::Texts(5000)) {
        SCOPED_TRACE(row.what);
        m_prompt.clear();
        QApplication::clipboard()->setText(row.text);
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(row.text);
        QStringList held;
        bool closed = false;
        auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            for (const char *name : {"INPUT0", "ON0", "OFF0"}) {
                auto *edit = w->findChild<QLineEdit *>(QLatin1String(name));
                edit->selectAll();
                edit->paste();
                held << edit->text();
            }
            w->OkButton()->click();
            closed = !w->isVisible();
            if (!closed)
                w->CancelButton()->click();
        });
        ObjectConfigWindows::EditInputsConfig(101);
        ASSERT_TRUE(*ran);
        EXPECT_TRUE(closed) << "the server took the texts";
        EXPECT_EQ(held, QStringList({kept.text, kept.text, kept.text}));
        EXPECT_EQ(m_prompt.count(), kept.removed > 0 ? 3 : 0);
        Object101().InputsLoaded = false;
        Connection().LoadObjectInputs(101);
        ASSERT_GE(Object101().InputNames.size(), 1u);
        EXPECT_EQ(Object101().InputNames[0], lineFeeds(held[0]));
        EXPECT_EQ(Object101().InputOnTexts[0], lineFeeds(held[1]));
        EXPECT_EQ(Object101().InputOffTexts[0], lineFeeds(held[2]));

        m_prompt.clear();
        QString name;
        QString note;
        ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("OBJNAME"));
            edit->selectAll();
            edit->paste();
            name = edit->text();
            auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("OBJNOTE"));
            memo->clear(); // an empty clipboard pastes nothing over a selection
            memo->paste();
            note = memo->toPlainText();
            w->OkButton()->click();
            closed = !w->isVisible();
            if (!closed)
                w->CancelButton()->click();
        });
        ObjectConfigWindows::EditObjectData(101);
        ASSERT_TRUE(*ran);
        EXPECT_TRUE(closed) << "the server took the data";
        EXPECT_EQ(name, kept.text);
        EXPECT_EQ(note, lineFeeds(kept.text));
        EXPECT_EQ(m_prompt.count(), kept.removed > 0 ? 2 : 0);
        QStringList shown;
        ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            shown << editText(w, "OBJNAME") << w->findChild<QPlainTextEdit *>(QStringLiteral("OBJNOTE"))->toPlainText();
            w->CancelButton()->click();
        });
        ObjectConfigWindows::EditObjectData(101);
        ASSERT_TRUE(*ran);
        EXPECT_EQ(shown, QStringList({lineFeeds(name), note}));
    }
}

// The input window shows, and its OK sends, all 96 texts of the object. It
// opens only on texts the server gave just now: one object's texts read
// again, another's refused by the server and a third time without a link
// are each told, and no window offers the texts of an earlier reading (or
// the default names) to be sent back over what the server keeps.
class InputTextsReadAgain : public SignedInServer
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SignIn({QStringLiteral("--refuse"), QStringLiteral("GET_CONFIG:<OBJID>102</OBJID>")}));
        for (int id : {101, 102}) {
            ObjectDesc &o = ObjectDataStore.GetOrCreateObject(id);
            o = ObjectDesc();
            o.Id = id;
        }
    }
};

TEST_F(InputTextsReadAgain, TheWindowOpensOnlyOnTextsTheServerGaveNow)
{
    const struct
    {
        const char *legend;
        int id;
        bool link;
        bool opens;
        QStringList told;
    } cases[] = {
        {"read again", 101, true, true, {}},
        {"the read refused", 102, true, false, {"Błąd komunikacji z serwerem!"}},
        {"no link", 101, false, false, {"Błąd komunikacji z serwerem!"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        m_prompt.clear();
        ObjectDesc &object = ObjectDataStore.GetObject(c.id);
        object.InputNames.assign(32, QStringLiteral("z wcześniej"));
        if (!c.link)
            Connection().Stop();
        const qsizetype writes = m_server.requests(QStringLiteral("SET_CONFIG")).size();

        // Should a window open, its first name is edited and OK pressed.
        bool opened = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *w = dynamic_cast<TSmartWindow *>(QApplication::activeModalWidget());
            if (!w || opened)
                return;
            opened = true;
            for (QLineEdit *edit : w->findChildren<QLineEdit *>())
                if (edit->objectName().startsWith(QLatin1String("INPUT")))
                    edit->setText(QStringLiteral("Drzwi"));
            w->OkButton()->click();
            if (w->isVisible())
                w->CancelButton()->click();
        });
        watch.start();
        ObjectConfigWindows::EditInputsConfig(c.id);
        watch.stop();

        EXPECT_EQ(opened, c.opens);
        QStringList told;
        for (const Prompt::Request &r : m_prompt.requests())
            told << r.text;
        EXPECT_EQ(told, c.told);
        if (!c.link) {
            Connection().Start();
            ASSERT_TRUE(TestEnv::waitFor([] { return Connection().IsSignedIn(); }));
        }
        // Round off with a request that is answered, so the log is complete.
        QString answer;
        ASSERT_TRUE(Connection().AskText([] { return Connection().RequestObjData(101); }, answer));
        EXPECT_EQ(m_server.requests(QStringLiteral("SET_CONFIG")).size() - writes, c.opens ? 1 : 0);
        if (!c.opens) {
            // The texts of the earlier reading stay as they were.
            EXPECT_EQ(ObjectDataStore.GetObject(c.id).InputNames, std::vector<QString>(32, QStringLiteral("z wcześniej")));
        }
    }
}

// A server that does not take the written texts: the user is told in the
// server's words, and the window stays open with every edit (Cancel then
// leaves it).
class RefusedWrites : public SignedInServer
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SignIn({QStringLiteral("--refuse"), QStringLiteral("SET_CONFIG"), QStringLiteral("--refuse"),
                            QStringLiteral("OBJINFO:WRITE")}));
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(101);
        o = ObjectDesc();
        o.Id = 101;
    }
};

TEST_F(RefusedWrites, ARefusedWriteIsToldAndTheWindowKeepsItsEdits)
{
    const struct
    {
        const char *legend;
        const char *edit;
        std::function<void()> command;
        const char *refusal;
    } windows[] = {
        {"input configuration", "INPUT0", [] { ObjectConfigWindows::EditInputsConfig(101); },
         "ERROR: SET_CONFIG refused by the server"},
        {"object data", "OBJNAME", [] { ObjectConfigWindows::EditObjectData(101); },
         "ERROR: OBJINFO refused by the server"},
    };
    for (const auto &window : windows) {
        SCOPED_TRACE(window.legend);
        m_prompt.clear();
        bool keptOpen = false;
        auto ran = OnModal<TSmartWindow>([&](TSmartWindow *w) {
            setEdit(w, window.edit, QStringLiteral("Drzwi kierowcy"));
            w->OkButton()->click();
            keptOpen = w->isVisible() && editText(w, window.edit) == QStringLiteral("Drzwi kierowcy");
            w->CancelButton()->click();
        });
        window.command();
        ASSERT_TRUE(*ran);
        EXPECT_TRUE(keptOpen);
        ASSERT_EQ(m_prompt.count(), 1);
        EXPECT_EQ(m_prompt.last().icon, Prompt::Icon::Warning);
        EXPECT_TRUE(m_prompt.last().text.contains(QLatin1String(window.refusal))) << m_prompt.last().text.toStdString();
        EXPECT_TRUE(m_prompt.last().text.startsWith(QStringLiteral("Serwer nie przyjął zmian.")));
    }
}

// ---- the record details command ----

TEST_F(ServerWindows, RecordDetailsOfAnAlarmShowTheOperatorsDescription)
{
    const qint64 recordId = 4300000123;
    QString answer;
    ASSERT_TRUE(Connection().AskText(
        [&] { return Connection().RequestAlarmData(recordId, QStringLiteral("Wybita szyba"), true); }, answer));
    Object101().Rec.RECTYPE = 9;
    Object101().Rec.RECID = recordId;

    TBrowseDetailsForm form;
    bool infoShown = false;
    QString memo;
    QWidget *panel = nullptr;
    auto ran = OnModal<TBrowseDetailsForm>([&](TBrowseDetailsForm *f) {
        infoShown = f->InfoPanel->isVisible();
        memo = f->DescMemo->toPlainText();
        panel = f->DetailsPanelContent();
        f->OkButton->click();
    });
    form.ShowObjectDetails(101);
    ASSERT_TRUE(*ran);
    EXPECT_TRUE(infoShown);
    EXPECT_EQ(memo, "Firma: demo\n\nOperator: dispatcher\n\nOpis operatora: Wybita szyba\n\n");
    EXPECT_NE(panel, nullptr);
    EXPECT_EQ(form.DetailsPanelContent(), nullptr); // freed after closing
    ASSERT_FALSE(m_server.waitForRequest(QStringLiteral("DATA")).isEmpty()); // the write above
    const QJsonObject read = m_server.waitForRequest(QStringLiteral("DATA"));
    EXPECT_TRUE(read.value(QStringLiteral("body")).toString().contains(QStringLiteral("<TYPE>READ</TYPE>")));
    EXPECT_EQ(m_server.requests(QStringLiteral("GET_CONFIG")).size(), 1);
    EXPECT_EQ(m_server.requests(QStringLiteral("OBJDATA")).size(), 1);
    EXPECT_EQ(m_prompt.count(), 0);

    // A plain record: no description is asked for and the panel is hidden.
    Object101().Rec.RECTYPE = 1;
    ran = OnModal<TBrowseDetailsForm>([&](TBrowseDetailsForm *f) {
        infoShown = f->InfoPanel->isVisible();
        f->OkButton->click();
    });
    form.ShowObjectDetails(101);
    ASSERT_TRUE(*ran);
    EXPECT_FALSE(infoShown);
    EXPECT_EQ(m_server.requests(QStringLiteral("DATA")).size(), 2);

    // An object the store does not hold: nothing at all.
    form.ShowObjectDetails(424242);
    EXPECT_EQ(m_server.requests(QStringLiteral("DATA")).size(), 2);
    EXPECT_FALSE(ObjectDataStore.HasObject(424242));
}


// A record that arrives while the details wait for the server (the alarm's
// description, the object's data) changes nothing of what they show: the
// panel shows the record whose description the window holds, and the
// description asked for is that record's.
class DetailsDuringALiveRecord : public SignedInServer
{
protected:
    void SetUp() override
    {
        // Every answer a little late, so that a record can come in between.
        ASSERT_TRUE(SignIn({QStringLiteral("--answer-delay"), QStringLiteral("0.08")}));
        ObjectDesc &o = ObjectDataStore.GetOrCreateObject(101);
        o = ObjectDesc();
        o.Id = 101;
        o.Name = QStringLiteral("Ciężarówka Łódź 1");
    }
};

TEST_F(DetailsDuringALiveRecord, ThePanelShowsTheRecordWhoseDescriptionItHolds)
{
    const auto shownTime = [](double gpsTime) {
        return TextUtil::DateTimeToStr(
            TextUtil::WholeSecondTime(gpsTime + AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0));
    };
    DbRecData alarm;
    alarm.OBJID = 101;
    alarm.RECID = 4300000123;
    alarm.RECTYPE = 9;
    alarm.GPSTIME = 45000.5;
    DbRecData plain = alarm;
    plain.RECID = 4300000124;
    plain.RECTYPE = 1;
    plain.GPSTIME = 45001.75;
    DbRecData nextAlarm = alarm;
    nextAlarm.RECID = 4300000125;
    nextAlarm.RECTYPE = 10;
    nextAlarm.GPSTIME = 45002.25;
    const struct
    {
        const char *legend;
        DbRecData after;
    } cases[] = {{"a plain record came in", plain}, {"another alarm came in", nextAlarm}};
    int wrong = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        ObjectDataStore.GetObject(101).Rec = alarm;
        ObjectDataStore.GetObject(101).Version.clear();
        // The live feed's part: the newer record comes in while the window
        // waits for the alarm's description.
        const qsizetype asked = m_server.logLines().size();
        QTimer live;
        live.setInterval(5);
        QObject::connect(&live, &QTimer::timeout, [&] {
            const QList<QJsonObject> lines = m_server.logLines();
            const QString last = lines.size() > asked ? lines.last().value(QStringLiteral("name")).toString() : QString();
            if (last == QLatin1String("DATA")) {
                ObjectDataStore.GetObject(101).Rec = c.after;
                live.stop();
            }
        });
        live.start();
        TBrowseDetailsForm form;
        bool infoShown = false;
        QStringList texts;
        auto ran = OnModal<TBrowseDetailsForm>([&](TBrowseDetailsForm *f) {
            infoShown = f->InfoPanel->isVisible();
            if (QWidget *panel = f->DetailsPanelContent())
                for (const QLabel *label : panel->findChildren<QLabel *>())
                    texts << label->text();
            f->OkButton->click();
        });
        form.ShowObjectDetails(101);
        ASSERT_TRUE(*ran);
        EXPECT_FALSE(live.isActive()) << "no record came in during the wait";
        const bool shown = texts.join(QLatin1Char('\n')).contains(shownTime(alarm.GPSTIME));
        EXPECT_TRUE(shown) << "the panel shows another record than the one its description is of";
        EXPECT_TRUE(infoShown);
        const QList<QJsonObject> reads = m_server.requests(QStringLiteral("DATA"));
        ASSERT_FALSE(reads.isEmpty());
        EXPECT_TRUE(reads.last().value(QStringLiteral("body")).toString().contains(QString::number(alarm.RECID)));
        wrong += !(shown && infoShown);
    }
    std::printf("record details: %d of 2 showed one record with another's description\n", wrong);
}

} // namespace
