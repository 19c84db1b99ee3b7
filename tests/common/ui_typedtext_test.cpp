// What a text box lets into a document for the server: the escaping writer
// gives a well-formed element for every text a user can enter, and a guarded
// box keeps out, and tells of, what no document holds.
#include "common/SXMLParcer.h"
#include "common/ui/TypedText.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/ScriptedPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The texts of the shared table and the ones that try the escaper's edges.
QVector<EnteredTexts::Text> textsAndEdges()
{
    QVector<EnteredTexts::Text> rows = EnteredTexts::Texts(SXMLParcer::MaxTagText / 2);
    rows.append({"a CDATA end behind a carriage return", QStringLiteral("]]\r>")});
    rows.append({"a CDATA end behind a control character", QStringLiteral("]]") + QChar(0x01) + QStringLiteral(">")});
    rows.append({"non-characters", QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b")});
    rows.append({"an unpaired surrogate", QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")});
    rows.append({"C1 controls", QStringLiteral("a") + QChar(0x85) + QChar(0x9F) + QStringLiteral("b")});
    return rows;
}

// The element's text as a strict XML reader gives it; no value when the
// element is not well-formed.
std::optional<QString> strictRead(const QString &element)
{
    QXmlStreamReader reader(element);
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            text += reader.text();
    }
    if (reader.hasError())
        return std::nullopt;
    return text;
}

} // namespace

// Whatever a box holds, its escaped text makes a well-formed element, which
// gives the text back: what a box takes comes back whole (line ends as line
// feeds, the carriage return being dropped), and only what no document can
// hold is left out.
TEST(XMLParcerEscape, EveryEnteredTextGivesAWellFormedElementThatReadsBack)
{
    for (const EnteredTexts::Text &row : textsAndEdges()) {
        SCOPED_TRACE(row.what);
        const QString escaped = XMLParcer::EscapeText(row.text);
        const std::optional<QString> read = strictRead(QStringLiteral("<A>") + escaped + QStringLiteral("</A>"));
        EXPECT_TRUE(read.has_value()) << escaped.toStdString();
        if (!read)
            continue;
        EXPECT_EQ(*read, XMLParcer::XmlCharsOnly(row.text).remove(QLatin1Char('\r')));
        if (XMLParcer::KeepTypedText(row.text).removed == 0) {
            EXPECT_EQ(*read, QString(row.text).remove(QLatin1Char('\r')));
        }
        // The program's own tokenizer reads the same text (within its limit).
        if (read->toUtf8().size() <= SXMLParcer::MaxTagText) {
            SXMLParcer own;
            own.SetText("<A>" + escaped.toUtf8() + "</A>");
            EXPECT_EQ(own.NextTag(), SXMLParcer::StartTag + 1);
            EXPECT_EQ(own.TagText, *read);
        }
    }
}

TEST(TypedText, KeepsWhatADocumentHoldsAndMovesTheCaret)
{
    const struct
    {
        const char *legend;
        QString text;
        int caret;
        QString kept;
        int keptCaret;
    } cases[] = {
        {"plain", QStringLiteral("Strefa A"), 3, QStringLiteral("Strefa A"), 3},
        {"tab and line ends stay", QStringLiteral("a\tb\r\nc\nd"), 8, QStringLiteral("a\tb\r\nc\nd"), 8},
        {"a vertical tab before the caret", QStringLiteral("Strefa") + QChar(0x0b) + QStringLiteral("A"), 8,
         QStringLiteral("StrefaA"), 7},
        {"controls after the caret", QStringLiteral("ab") + QChar(0x01) + QChar(0x1b), 1, QStringLiteral("ab"), 1},
        {"DEL and C1 controls", QStringLiteral("a") + QChar(0x7f) + QChar(0x85) + QStringLiteral("b"), 4,
         QStringLiteral("ab"), 2},
        {"non-characters", QChar(0xFFFE) + QStringLiteral("x") + QChar(0xFFFF), 3, QStringLiteral("x"), 1},
        {"an emoji stays whole", QStringLiteral("Baza 🚚 1"), 7, QStringLiteral("Baza 🚚 1"), 7},
        {"an unpaired surrogate", QStringLiteral("a") + QChar(0xDE9A) + QStringLiteral("b"), 3, QStringLiteral("ab"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(c.text, c.caret);
        EXPECT_EQ(kept.text, c.kept);
        EXPECT_EQ(kept.caret, c.keptCaret);
        EXPECT_EQ(kept.removed, c.text.size() - c.kept.size());
    }
}

// Pasted into a guarded box, every text of the table either stays as it is
// or loses what no document holds, and then the user is told; what the
// program puts into a box is left alone.
TEST(TypedText, APastedTextKeepsWhatADocumentHoldsAndTheUserIsTold)
{
    ScriptedPrompt prompt;
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *memo = new QPlainTextEdit(&window);
    auto *combo = new QComboBox(&window);
    combo->setEditable(true);
    TypedText::Guard(edit);
    TypedText::Guard(memo);
    TypedText::Guard(combo);
    window.show();

    for (const EnteredTexts::Text &row : textsAndEdges()) {
        SCOPED_TRACE(row.what);
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(row.text);
        QApplication::clipboard()->setText(row.text);
        struct Box
        {
            const char *name;
            std::function<void()> clear;
            std::function<void()> paste;
            std::function<QString()> text;
            // What the box itself makes of a text (a memo keeps its line
            // ends as line feeds).
            QString expected;
        };
        QString memoExpected = kept.text;
        memoExpected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const Box boxes[] = {
            {"line edit", [&] { edit->clear(); }, [&] { edit->paste(); }, [&] { return edit->text(); }, kept.text},
            {"memo", [&] { memo->clear(); }, [&] { memo->paste(); }, [&] { return memo->toPlainText(); },
             memoExpected},
            {"editable list", [&] { combo->clearEditText(); }, [&] { combo->lineEdit()->paste(); },
             [&] { return combo->currentText(); }, kept.text},
        };
        for (const Box &box : boxes) {
            SCOPED_TRACE(box.name);
            box.clear();
            prompt.clear();
            box.paste();
            // A line edit keeps at most its maximum length.
            EXPECT_EQ(box.text(), box.expected.left(32767));
            EXPECT_EQ(prompt.count(), kept.removed > 0 ? 1 : 0);
            if (prompt.count() == 1) {
                EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
                EXPECT_EQ(prompt.last().text, QStringLiteral("Tekst zawierał znaki sterujące, których nie można "
                                                             "zapisać. Zostały usunięte."));
            }
        }
    }

    // The program's own text is not the user's typing.
    prompt.clear();
    const QString fromServer = QStringLiteral("a") + QChar(0x0b) + QStringLiteral("b");
    edit->setText(fromServer);
    EXPECT_EQ(edit->text(), fromServer);
    EXPECT_EQ(prompt.count(), 0);
}

// A box with a maximum length (the login's) cuts a longer paste: the user is
// told, once for one paste, also when control characters went too; a key
// pressed in a full box, or a paste that fits, tells nothing. The control
// characters go before the cut, which then keeps the box's length of what
// stays; one that lay past the cut point is no news.
TEST(TypedText, APasteCutAtTheBoxsLengthIsToldOnce)
{
    ScriptedPrompt prompt;
    QWidget window;
    auto *edit = new QLineEdit(&window);
    edit->setMaxLength(20);
    TypedText::Guard(edit);
    window.show();
    const QString cutText = QStringLiteral("Wklejony tekst był za długi: to pole mieści najwyżej 20 znaków. Reszta "
                                           "tekstu została pominięta.");
    const QString controlText = QStringLiteral("Tekst zawierał znaki sterujące, których nie można zapisać. Zostały "
                                               "usunięte.");
    const QString vt(QChar(0x0b));
    const struct
    {
        const char *legend;
        QString before;
        bool selectAll;
        QString pasted; // empty: the key 'x' typed at the end instead
        QString held;
        QString told;
    } cases[] = {
        {"a paste one past the length", QString(), false, QString(21, u'h'), QString(20, u'h'), cutText},
        {"a paste over a selection, past the length", QString(20, u'a'), true, QString(25, u'h'), QString(20, u'h'),
         cutText},
        {"a paste at the end of a text", QString(15, u'a'), false, QStringLiteral("hasło1"),
         QString(15, u'a') + QStringLiteral("hasło"), cutText},
        {"a control character before the cut point", QString(), false, QStringLiteral("ha") + vt + QString(30, u's'),
         QStringLiteral("ha") + QString(18, u's'), controlText + QLatin1Char('\n') + cutText},
        {"a control character past the cut point", QString(), false, QString(22, u'h') + vt + QString(5, u'h'),
         QString(20, u'h'), cutText},
        {"a control character at the cut point", QString(), false, QString(20, u'h') + vt + QString(3, u'h'),
         QString(20, u'h'), cutText},
        {"several control characters", QString(), false,
         QStringLiteral("a") + vt + QStringLiteral("b") + QChar(0x01) + QChar(0x1b) + QString(25, u'c'),
         QStringLiteral("ab") + QString(18, u'c'), controlText + QLatin1Char('\n') + cutText},
        {"at the length once the control character is gone", QString(), false,
         QString(10, u'h') + vt + QString(10, u'h'), QString(20, u'h'), controlText},
        {"a control character in a paste at the end of a text", QString(15, u'a'), false,
         QStringLiteral("x") + vt + QStringLiteral("yyyyyyy"), QString(15, u'a') + QStringLiteral("xyyyy"),
         controlText + QLatin1Char('\n') + cutText},
        {"a control character first in a paste over a selection", QString(20, u'a'), true, vt + QString(25, u'h'),
         QString(20, u'h'), controlText + QLatin1Char('\n') + cutText},
        {"an emoji at the cut point stays whole or goes whole", QString(), false,
         QString(19, u'h') + QStringLiteral("🚚x"), QString(19, u'h'), cutText},
        {"a paste at the length", QString(), false, QString(20, u'h'), QString(20, u'h'), QString()},
        {"a key in a full box", QString(20, u'a'), false, QString(), QString(20, u'a'), QString()},
        {"a paste into a full box", QString(20, u'a'), false, QStringLiteral("hh"), QString(20, u'a'), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        edit->setText(c.before);
        if (c.selectAll)
            edit->selectAll();
        else
            edit->end(false);
        prompt.clear();
        if (c.pasted.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_X);
        } else {
            QApplication::clipboard()->setText(c.pasted);
            edit->paste();
        }
        EXPECT_EQ(edit->text(), c.held);
        EXPECT_EQ(prompt.count(), c.told.isEmpty() ? 0 : 1);
        if (prompt.count() == 1 && !c.told.isEmpty()) {
            EXPECT_EQ(prompt.last().icon, Prompt::Icon::Warning);
            EXPECT_EQ(prompt.last().text, c.told);
        }
    }
}
