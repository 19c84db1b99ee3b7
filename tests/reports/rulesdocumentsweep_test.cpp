// The alarm-rules editor writes back what it read. A table of rule
// documents, each holding parts the editor cannot show (input bits 24-31,
// an input in two masks, two speeds, more than two recipients of a kind,
// recipients without flags, numbers written with zeros, unnamed points,
// elements the editor does not know, masks the reader takes only in part,
// texts as a parser keeps them, and all of them together), as an
// object's ITEMS read by the object editor and as the company's ITEMS read
// by the company editor, is written back untouched and after each change a
// user can make. The written CHECK is compared as a tree with the CHECK as
// read (its MESSAGING moved in, as the write form has it): only the change
// may differ, the elements the editor does not know stay (but in what the
// user removed), the rules read back from it are the rules shown, and a
// change that must drop a part of the document asks first, naming it.
#include "reports/DestinationsPointDlg.h"

#include "platform/CodePage.h"
#include "records/CSObjectData.h"
#include "records/ServerXml.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedPrompt.h"
#include "tests/support/TestEnv.h"
#include "tests/support/XmlTreeDiff.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextStream>
#include <gtest/gtest.h>

#include <functional>

namespace {

DeviceVariant sweepUnit()
{
    DeviceVariant v;
    PrvOrvelProperties::FindByCode(v, 1200200); // a GPRS unit
    return v;
}

// One rule document: the CHECK and MESSAGING of an ITEMS element.
struct RulesDocument
{
    const char *legend;
    QByteArray check;
    QByteArray messaging;
};

const QByteArray kPoint = "<POINT><NAME>Baza Kraków</NAME><X>21070000</X><Y>52190000</Y><D>-500</D></POINT>";
const QByteArray kOneSms = "<MESSAGING><MSG><MSGDEST>+48600100101</MSGDEST><MSGTYPE>S</MSGTYPE><ONACTION>A"
                           "</ONACTION></MSG></MESSAGING>";

QByteArray msg(const char *dest, const char *type, const char *action)
{
    QByteArray m = "<MSG><MSGDEST>" + QByteArray(dest) + "</MSGDEST><MSGTYPE>" + type + "</MSGTYPE>";
    if (action)
        m += "<ONACTION>" + QByteArray(action) + "</ONACTION>";
    return m + "</MSG>";
}

QList<RulesDocument> documents()
{
    const QByteArray bits24to31 = "<ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>9F000CFF</VALUE></EVENT>" + kPoint
                                  + "</ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>20000080</VALUE>"
                                    "</EVENT></WARNING><NONE></NONE>";
    const QByteArray twoMasks = "<ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>03000000</VALUE></EVENT>" + kPoint
                                + "</ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>01000000</VALUE></EVENT>"
                                  "</WARNING>";
    const QByteArray twoSpeeds = "<ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>90</VALUE></SPEED>" + kPoint
                                 + "</ALARM><WARNING><SPEED><NAME>WARNING: SPEED</NAME><VALUE>70</VALUE></SPEED>"
                                   "</WARNING>";
    const QByteArray manyRecipients = "<MESSAGING>" + msg("+48600100101", "S", "A") + msg("+48600100102", "S", "A")
                                      + msg("+48600100103", "S", "W") + msg("a@firma.pl", "E", "A")
                                      + msg("b@firma.pl", "E", "W") + msg("c@firma.pl", "E", "AW") + "</MESSAGING>";
    const QByteArray noFlags = "<MESSAGING>" + msg("+48600100101", "S", "A") + msg("+48600100109", "S", nullptr)
                               + msg("+48600100108", "S", "") + msg("d@firma.pl", "E", nullptr) + "</MESSAGING>";
    const QByteArray numbers = "<ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>0120</VALUE></SPEED><POINT><NAME>"
                               "Brama</NAME><X>021070000</X><Y>052190000</Y><D>-0500</D></POINT></ALARM>";
    const QByteArray unnamed = "<ALARM><POINT><X>21070000</X><Y>52190000</Y><D>-500</D></POINT></ALARM><NONE>"
                               "<POINT><NAME></NAME><X>21000000</X><Y>52200000</Y><D>2500</D></POINT></NONE>";
    const QByteArray unknownCheck =
        "<CHECK version=\"2\"><VERSION>2</VERSION><ALARM><EVENT kind=\"mask\"><NAME>ALARM: EVENT</NAME><VALUE>"
        "01000000</VALUE><SOURCE>panel</SOURCE></EVENT><ROUTE><NAME>Trasa &#38; objazd</NAME></ROUTE><POINT>"
        "<NAME>Sklep &#60;1&#62; &#38; hurt&#13;</NAME><X>21070000</X><Y>52190000</Y><D>-500</D><RADIUS>20"
        "</RADIUS></POINT><SPEED><NAME>ALARM: SPEED</NAME><VALUE>90</VALUE><UNIT>km/h</UNIT></SPEED></ALARM>"
        "<ALARM><POINT><NAME>druga sekcja</NAME><X>1</X><Y>2</Y><D>3</D></POINT></ALARM><WARNING> </WARNING>"
        "<NONE></NONE><EXTRA><A>1</A><B/></EXTRA></CHECK>";
    const QByteArray unknownMessaging = "<MESSAGING><NOTE>kolejność</NOTE><MSG><MSGDEST>+48600100101</MSGDEST>"
                                        "<MSGTYPE>S</MSGTYPE><ONACTION>A</ONACTION><LANG>pl</LANG></MSG><MSG>"
                                        "<MSGDEST>fax</MSGDEST><MSGTYPE>F</MSGTYPE><ONACTION>A</ONACTION></MSG>"
                                        "</MESSAGING>";
    const QByteArray all =
        "<CHECK version=\"2\"><ALARM><EVENT><NAME>ALARM: EVENT</NAME><VALUE>9F000CFF</VALUE></EVENT><SPEED><NAME>"
        "ALARM: SPEED</NAME><VALUE>090</VALUE></SPEED><POINT><X>021070000</X><Y>52190000</Y><D>-500</D><RADIUS>20"
        "</RADIUS></POINT><ROUTE>1</ROUTE></ALARM><WARNING><EVENT><NAME>WARNING: EVENT</NAME><VALUE>01000080</VALUE>"
        "</EVENT>" + kPoint + "<SPEED><NAME>WARNING: SPEED</NAME><VALUE>70</VALUE></SPEED></WARNING><NONE><POINT>"
        "<NAME>Brama</NAME><X>1</X><Y>2</Y><D>3</D></POINT></NONE><EXTRA/></CHECK>";
    const QByteArray allMessaging = "<MESSAGING>" + msg("+48600100101", "S", "A") + msg("+48600100102", "S", "A")
                                    + msg("+48600100103", "S", "W") + msg("+48600100109", "S", nullptr)
                                    + msg("a@firma.pl", "E", "WA") + msg("b@firma.pl", "E", "")
                                    + msg("c@firma.pl", "E", "A") + "<NOTE/></MESSAGING>";
    // Masks of several EVENT elements in a section, of 7, 9 and 10 digits,
    // in lower case, and one the reader takes only up to a pair that is no
    // hexadecimal number.
    const QByteArray partMasks =
        "<ALARM><EVENT><VALUE>0100000</VALUE></EVENT><EVENT><VALUE>02000000ff</VALUE></EVENT><EVENT><VALUE>80ZZ"
        "</VALUE></EVENT></ALARM><WARNING><EVENT><VALUE>0a0000</VALUE></EVENT><EVENT><VALUE>010000000</VALUE>"
        "</EVENT></WARNING><NONE><EVENT><VALUE>10000000</VALUE></EVENT></NONE>";
    const QByteArray speedParts = "<ALARM><SPEED><NAME>ALARM: SPEED</NAME><VALUE>090</VALUE><UNIT>km/h</UNIT></SPEED>"
                                  + kPoint + "</ALARM>";
    // A first SMS recipient without a flag, with a part of its own; an SMS
    // message of a type in lower case.
    const QByteArray flaglessMessaging = "<MESSAGING><MSG><MSGDEST>+48600100109</MSGDEST><MSGTYPE>S</MSGTYPE>"
                                         "<ONACTION>x</ONACTION><LANG>pl</LANG></MSG>"
                                         + msg("+48600100107", "s", "A") + msg("a@firma.pl", "E", "A")
                                         + "</MESSAGING>";
    const QByteArray parsed = "<CHECK>\n  <!-- reguły -->\n  <ALARM a=\"1 &amp; 2\">\n    <POINT><NAME><![CDATA[Plac <A&B>]]>"
                              "</NAME><X>+21070000</X><Y>0052190000</Y><D>-0500</D></POINT>\n    <?keep as-is?>\n  "
                              "</ALARM>\n  <WARNING><POINT><NAME>Sk&#322;ad &amp; &#60;hurt&#62;</NAME><X>1</X><Y>2"
                              "</Y><D>3</D></POINT></WARNING>\n</CHECK>\n";
    return {
        {"input bits 24-31", "<CHECK>" + bits24to31 + "</CHECK>", kOneSms},
        {"an input in both masks", "<CHECK>" + twoMasks + "</CHECK>", kOneSms},
        {"alarm and warning speed", "<CHECK>" + twoSpeeds + "</CHECK>", kOneSms},
        {"recipients past the second", "<CHECK><ALARM>" + kPoint + "</ALARM></CHECK>", manyRecipients},
        {"recipients without flags", "<CHECK><ALARM>" + kPoint + "</ALARM></CHECK>", noFlags},
        {"numbers as written", "<CHECK>" + numbers + "</CHECK>", kOneSms},
        {"unnamed points", "<CHECK>" + unnamed + "</CHECK>", kOneSms},
        {"elements the editor does not know", unknownCheck, unknownMessaging},
        {"masks taken in part", "<CHECK>" + partMasks + "</CHECK>", kOneSms},
        {"a speed holding a part of its own", "<CHECK>" + speedParts + "</CHECK>", kOneSms},
        {"a recipient without flags, a type in lower case", "<CHECK><ALARM>" + kPoint + "</ALARM></CHECK>",
         flaglessMessaging},
        {"texts as the parser keeps them", parsed, kOneSms},
        {"an OBJID beside a COMPANYID", "<COMPANYID>0</COMPANYID><CHECK><WARNING>" + kPoint + "</WARNING></CHECK>",
         kOneSms},
        {"all of them", all, allMessaging},
    };
}

// A change a user makes in the editor, and the differences it may cause in
// the written CHECK: paths (element names from CHECK) of texts changed,
// elements added or removed.
struct Change
{
    const char *legend;
    // Makes the change; false when it does not apply to what is shown.
    std::function<bool(TDestinationForm &)> make;
    QString texts;   // paths whose text may change
    QString added;   // paths of elements that may be added
    QString removed; // paths of elements that may be removed
    // The elements the editor does not know stay (the change removes none
    // of the elements that hold them).
    bool keepsUnknown = true;
    // Nothing changes in what is written: nothing is sent, nothing asked.
    bool untouched = false;
};

QList<Change> changes()
{
    const QString section = QStringLiteral("CHECK/(ALARM|WARNING|NONE)");
    const QString messaging = QStringLiteral("CHECK/MESSAGING");
    const QString nothing = QStringLiteral("^$");
    return {
        {"untouched", [](TDestinationForm &) { return true; }, nothing, nothing, nothing, true, true},
        {"a speed mode chosen and switched off again",
         [](TDestinationForm &f) {
             if (!f.NonSpeedRadioButton->isChecked() || !f.MaxSpeed->text().isEmpty())
                 return false;
             f.AlarmSpeedRadioButton->click(); // fills in a limit
             f.NonSpeedRadioButton->click();
             return !f.MaxSpeed->text().isEmpty();
         },
         nothing, nothing, nothing, true, true},
        {"an input row",
         [](TDestinationForm &f) {
             if (!f.DigitalInputsGroupBox->isEnabled())
                 return false; // the company editor has no input rows
             for (int i : {5, 0, 1}) {
                 if (!f.AlarmRadioButtonBit[size_t(i)]->isEnabled())
                     continue;
                 (f.AlarmRadioButtonBit[size_t(i)]->isChecked() ? f.WarningRadioButtonBit[size_t(i)]
                                                                : f.AlarmRadioButtonBit[size_t(i)])
                     ->click();
                 return true;
             }
             return false;
         },
         section + QStringLiteral("/EVENT/VALUE"), QStringLiteral("CHECK/(ALARM|WARNING)(/EVENT(/NAME|/VALUE)?)?"),
         nothing},
        {"the speed limit",
         [](TDestinationForm &f) {
             if (f.NonSpeedRadioButton->isChecked())
                 return false;
             f.MaxSpeed->setText(QStringLiteral("77"));
             return true;
         },
         section + QStringLiteral("/SPEED/VALUE"), nothing, nothing},
        {"the speed mode",
         [](TDestinationForm &f) {
             (f.NonSpeedRadioButton->isChecked() ? f.AlarmSpeedRadioButton : f.NonSpeedRadioButton)->click();
             return true;
         },
         section + QStringLiteral("/SPEED(/.*)?"), QStringLiteral("CHECK/(ALARM|WARNING)(/SPEED(/.*)?)?"),
         section + QStringLiteral("/SPEED(/.*)?"), false},
        {"the speed to the other mode",
         [](TDestinationForm &f) {
             if (f.NonSpeedRadioButton->isChecked())
                 return false;
             (f.AlarmSpeedRadioButton->isChecked() ? f.WarningSpeedRadioButton : f.AlarmSpeedRadioButton)->click();
             return true;
         },
         // (A SPEED dropped beside the one moved pairs with it: their texts.)
         section + QStringLiteral("/SPEED(/.*)?"), QStringLiteral("CHECK/(ALARM|WARNING)(/SPEED(/.*)?)?"),
         section + QStringLiteral("/SPEED(/.*)?")},
        {"a point added",
         [](TDestinationForm &f) {
             f.DistEdit->setText(QStringLiteral("2"));
             f.DestPointTypeBox->setCurrentIndex(0);
             f.PointAlarmBox->setCurrentIndex(2);
             f.PointNameEdit->setText(QStringLiteral("Nowy punkt"));
             f.AddButton->click();
             return true;
         },
         nothing, QStringLiteral("CHECK/NONE(/POINT)?"), nothing},
        {"a point renamed",
         [](TDestinationForm &f) {
             if (f.Points().isEmpty())
                 return false;
             f.SetCurrentGridRow(1);
             f.PointNameEdit->setText(QStringLiteral("Zmieniony"));
             f.ChangeButton->click();
             return true;
         },
         section + QStringLiteral("/POINT/NAME"), section + QStringLiteral("/POINT/NAME"), nothing},
        {"a point deleted",
         [](TDestinationForm &f) {
             if (f.Points().isEmpty())
                 return false;
             f.SetCurrentGridRow(1);
             f.DeleteButton->click();
             return true;
         },
         nothing, nothing, section + QStringLiteral("/POINT"), false},
        {"a recipient's number",
         [](TDestinationForm &f) {
             if (f.SMS1->text().isEmpty())
                 f.AlarmSMS1->setChecked(true);
             f.SMS1->setText(QStringLiteral("+48600999999"));
             return true;
         },
         messaging + QStringLiteral("/MSG/MSGDEST"), messaging + QStringLiteral("(/MSG)?"), nothing},
        {"a recipient's flag",
         [](TDestinationForm &f) {
             if (f.SMS1->text().isEmpty())
                 return false;
             // A flag more or one less, never none (that takes the
             // recipient off).
             if (!f.WarningSMS1->isChecked())
                 f.WarningSMS1->setChecked(true);
             else if (f.AlarmSMS1->isChecked())
                 f.WarningSMS1->setChecked(false);
             else
                 f.AlarmSMS1->setChecked(true);
             return true;
         },
         messaging + QStringLiteral("/MSG/ONACTION"), messaging + QStringLiteral("/MSG/ONACTION"), nothing},
    };
}

// The elements the editor does not know (with what they hold), each
// outermost one as its canonical text, sorted.
QStringList unknownParts(const QDomElement &e)
{
    static const QStringList known = {"CHECK", "ALARM",     "WARNING", "NONE", "EVENT",  "SPEED",
                                      "POINT", "NAME",      "VALUE",   "X",    "Y",      "D",
                                      "MESSAGING", "MSG",   "MSGDEST", "MSGTYPE", "ONACTION"};
    QStringList out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (known.contains(c.tagName()))
            out << unknownParts(c);
        else
            out << XmlTreeDiff::canonical(c);
    }
    out.sort();
    return out;
}

// A mask written over another: the bits differ in one input row at most,
// and what of the text the reader did not take stays as it came.
bool maskChangedInPlace(const QString &detail)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\"(.*)\" -> \"(.*)\"$")).match(detail);
    if (!m.hasMatch())
        return false;
    const QString before = m.captured(1);
    const QString after = m.captured(2);
    const auto taken = [](const QString &text) {
        int n = 0;
        if (text.size() % 2 == 0)
            while (n < 4 && 2 * n + 1 < text.size()
                   && QStringLiteral("0123456789ABCDEFabcdef").contains(text[2 * n])
                   && QStringLiteral("0123456789ABCDEFabcdef").contains(text[2 * n + 1]))
                ++n;
        return n;
    };
    const auto mask = [&](const QString &text) {
        uint32_t m = 0;
        for (int i = 0; i < taken(text); ++i)
            m |= uint32_t(text.mid(2 * i, 2).toUInt(nullptr, 16)) << (8 * i);
        return m;
    };
    const int was = taken(before);
    const bool allTaken = 2 * was == before.size();
    const uint32_t bits = mask(before) ^ mask(after);
    return (allTaken || after.mid(2 * was) == before.mid(2 * was)) && (bits & (bits - 1)) == 0 && bits < (1u << 24);
}

// The CHECK as the editor read it, with the MESSAGING beside it moved in
// last, as the editor writes it (the document element of the result).
QDomDocument checkAsRead(const QByteArray &answer)
{
    const QDomDocument doc = ServerXml::Load(answer);
    const QDomElement items = doc.documentElement().firstChildElement(QStringLiteral("ITEMS"));
    QDomDocument out;
    QDomElement check = out.importNode(items.firstChildElement(QStringLiteral("CHECK")), true).toElement();
    out.appendChild(check);
    const QDomElement messaging = items.firstChildElement(QStringLiteral("MESSAGING"));
    if (!messaging.isNull())
        check.appendChild(out.importNode(messaging, true));
    return out;
}

// The editor's text (UTF-8 bytes as 8-bit characters) as the server keeps
// it: MESSAGING beside CHECK.
QByteArray storedAs(const QByteArray &key, const QString &written)
{
    const QDomDocument doc = ServerXml::Load(CodePage::toCp1250(written));
    QDomElement check = doc.documentElement();
    const QDomElement messaging = check.firstChildElement(QStringLiteral("MESSAGING"));
    if (!messaging.isNull())
        check.removeChild(messaging);
    QString text;
    QTextStream stream(&text);
    check.save(stream, -1);
    if (!messaging.isNull())
        messaging.save(stream, -1);
    stream.flush();
    return "<CONFIG><ITEMS>" + key + text.toUtf8() + "</ITEMS></CONFIG>";
}

class RulesDocumentSweep : public ::testing::TestWithParam<int>
{
protected:
    TestEnv::RegistrySandbox m_registry;
    ScriptedPrompt m_prompt;
};

} // namespace

TEST_P(RulesDocumentSweep, EveryPartNotChangedComesBackAsRead)
{
    const DeviceVariant unit = sweepUnit();
    ObjectDesc object;
    int cases = 0;
    QStringList failed;
    // One editor for every editing, as the program has it.
    TDestinationForm form;
    TDestinationForm again;
    QStringList sent;
    form.SetSaver([&](const QString &rules) {
        sent << rules;
        return true;
    });
    const RulesDocument document = documents()[GetParam()];
    for (const bool company : {false, true}) {
        const QByteArray key = company ? QByteArray("<COMPANYID>0</COMPANYID>") : QByteArray("<OBJID>104</OBJID>");
        const QByteArray answer = "<CONFIG><ITEMS>" + key + document.check + document.messaging + "</ITEMS></CONFIG>";
        const auto load = [&](TDestinationForm &editor, const QByteArray &text) {
            if (company)
                editor.LoadCompanyConfig(text, MapPoint(21000000, 52200000), 3);
            else
                editor.LoadConfig(104, text, unit, MapPoint(21000000, 52200000), 3, object);
        };
        for (const Change &change : changes()) {
            const QString legend = QLatin1String(document.legend) + (company ? QStringLiteral(", company: ")
                                                                             : QStringLiteral(", object: "))
                                   + QLatin1String(change.legend);
            SCOPED_TRACE(legend.toStdString());
            m_prompt.clear();
            sent.clear();
            load(form, answer);
            ASSERT_TRUE(form.LastLoadWhole());
            form.show();
            if (!change.make(form)) {
                form.hide();
                continue;
            }
            ++cases;
            const bool untouched = change.untouched;
            QStringList problems;
            const AlarmRules shown = form.Rules();
            QString written;
            form.GetConfig(written);

            // Only the change differs from the CHECK as read.
            const QDomDocument read = checkAsRead(answer);
            const QDomDocument back = ServerXml::Load(CodePage::toCp1250(written));
            const QDomElement before = read.documentElement();
            const QDomElement after = back.documentElement();
            int changedParts = 0;
            for (const XmlTreeDiff::Difference &d : XmlTreeDiff::Compare(before, after)) {
                const QString &allowed = d.kind == XmlTreeDiff::Difference::Added     ? change.added
                                         : d.kind == XmlTreeDiff::Difference::Removed ? change.removed
                                         : d.kind == XmlTreeDiff::Difference::Text    ? change.texts
                                                                                      : QStringLiteral("^$");
                if (QRegularExpression(QStringLiteral("^(%1)$").arg(allowed)).match(d.path).hasMatch())
                    ++changedParts;
                else
                    problems << d.toString();
                if (d.kind == XmlTreeDiff::Difference::Text && d.path.endsWith(QLatin1String("/EVENT/VALUE"))
                    && !maskChangedInPlace(d.detail))
                    problems << QStringLiteral("a mask not written over as read: ") + d.toString();
            }
            if (change.keepsUnknown && unknownParts(before) != unknownParts(after))
                problems << QStringLiteral("parts the editor does not know lost: ")
                                + unknownParts(before).join(u' ') + QStringLiteral(" -> ")
                                + unknownParts(after).join(u' ');
            if ((changedParts > 0) == untouched)
                problems << QStringLiteral("the change is not written");

            // What is written reads back as the rules shown.
            load(again, storedAs(key, written));
            AlarmRules expected = shown;
            if (expected.speedMode == RuleMode::None)
                expected.speedLimit.clear(); // a limit of no mode is not written
            if (!again.LastLoadWhole() || !(again.Rules() == expected))
                problems << QStringLiteral("read back as other rules");

            // OK: untouched rules are not sent; a change is, asking
            // first only when it drops the SPEED the editor did not show.
            const bool asks = QLatin1String(change.legend).startsWith(QLatin1String("the speed")) && !untouched
                              && QLatin1String(change.legend) != QLatin1String("the speed limit")
                              && document.check.count("<SPEED>") > 1;
            // Cancel after nothing that is written changed closes at once.
            if (untouched) {
                form.CancelButton->click();
                if (m_prompt.count() != 0)
                    problems << QStringLiteral("Cancel asked: ") + m_prompt.last().text;
                if (form.isVisible())
                    problems << QStringLiteral("Cancel left the editor open");
                m_prompt.clear();
                form.show();
            }
            // (A question is answered with its default, No.)
            form.OkButton->click();
            if (asks) {
                // The parts that go are listed in the detail, below the question.
                const QString question = m_prompt.count() == 1 ? m_prompt.last().text : QString();
                const QString named = m_prompt.count() == 1 ? m_prompt.last().detail : QString();
                if (!QRegularExpression(QStringLiteral("(^|\\n)- prędkość alarmowa 0?90(\\n|$)")).match(named).hasMatch())
                    problems << QStringLiteral("not asked, naming the alarm speed 90: ") + question
                                    + QStringLiteral(" | ") + named;
                if (!form.isVisible() || !sent.isEmpty())
                    problems << QStringLiteral("No did not keep the server's rules");
                m_prompt.enqueue(Prompt::Answer::Yes);
                form.OkButton->click();
            } else if (m_prompt.count() != 0) {
                problems << QStringLiteral("asked: ") + m_prompt.last().text;
            }
            if (form.isVisible())
                problems << QStringLiteral("OK left the editor open");
            if (sent != (untouched ? QStringList() : QStringList{written}))
                problems << QStringLiteral("sent %1 time(s)").arg(sent.size());
            form.hide();
            // The map panels the loadings replaced go, and the events
            // posted for them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();

            EXPECT_EQ(problems, QStringList());
            if (!problems.isEmpty())
                failed << legend;
        }
    }
    form.SetSaver(nullptr);
    EXPECT_EQ(failed, QStringList()) << failed.size() << " of " << cases << " cases";
}

INSTANTIATE_TEST_SUITE_P(Documents, RulesDocumentSweep, ::testing::Range(0, int(documents().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             QString name = QString::fromLatin1(documents()[info.param].legend);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return name.toStdString();
                         });
