#include "common/ui/TypedText.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QChar>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace TypedText {

namespace {

// How the end of an edit was cut: at a box's length in characters, or at a
// memo's length in bytes of UTF-8.
struct Cut
{
    int at = 0; // 0: nothing cut
    bool bytes = false;
};

// One box for one edit, whatever happened to it: characters removed, the
// end of a paste cut at the box's length.
void tell(QWidget *box, bool removed, Cut cut)
{
    QStringList texts;
    if (removed)
        texts << Translate(QStringLiteral("Libdlg*TypedText*ControlCharacters"),
                           QStringLiteral("Tekst zawierał znaki sterujące, których nie można zapisać. "
                                          "Zostały usunięte."));
    if (cut.at > 0 && !cut.bytes)
        texts << Translate(QStringLiteral("Libdlg*TypedText*TooLong"),
                           QStringLiteral("Wklejony tekst był za długi: to pole mieści najwyżej %1 znaków. "
                                          "Reszta tekstu została pominięta."))
                     .arg(cut.at);
    if (cut.at > 0 && cut.bytes)
        texts << Translate(QStringLiteral("Libdlg*TypedText*TooLongBytes"),
                           QStringLiteral("Tekst był za długi: to pole mieści najwyżej %1 bajtów (litera bez "
                                          "ogonka to 1 bajt, polska litera 2, inne znaki do 4). Reszta tekstu "
                                          "została pominięta."))
                     .arg(cut.at);
    if (texts.isEmpty())
        return;
    Prompt::Request request;
    request.icon = Prompt::Icon::Warning;
    request.caption = Translate(QStringLiteral("Libdlg*TypedText*Alert"), QStringLiteral("Uwaga"));
    request.text = texts.join(QLatin1Char('\n'));
    request.owner = box ? box->window() : nullptr;
    Prompt::show(request);
}

// Bytes of UTF-8 of the UTF-16 unit at i, a surrogate pair counted at its
// high half; a carriage return counts nothing (writers drop it).
int Utf8Bytes(const QString &text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    if (u == u'\r')
        return 0;
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    if (QChar::isHighSurrogate(u))
        return i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 4 : 3;
    if (QChar::isLowSurrogate(u))
        return i > 0 && text[i - 1].isHighSurrogate() ? 0 : 3;
    return 3;
}

// Keeps the text that a drop or an input method's commit is about to put
// into a box, which the box may cut before the guard sees it.
class OfferedText : public QObject
{
public:
    OfferedText(QObject *parent, std::shared_ptr<QString> offered) : QObject(parent), m_offered(std::move(offered))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Drop) {
            const QMimeData *data = static_cast<QDropEvent *>(event)->mimeData();
            *m_offered = data && data->hasText() ? data->text() : QString();
        } else if (event->type() == QEvent::InputMethod) {
            *m_offered = static_cast<QInputMethodEvent *>(event)->commitString();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<QString> m_offered;
};

qsizetype Utf8Size(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        n += Utf8Bytes(text, i);
    return n;
}

} // namespace

void TellRemoved(QWidget *box)
{
    tell(box, true, Cut());
}

void Guard(QLineEdit *edit)
{
    if (!edit)
        return;
    // The box cuts an insertion (a paste, a drop) at its maximum length
    // before anything else sees it, and says so only with inputRejected,
    // just before the textEdited of that edit; the characters the guard then
    // removes would leave the box short of its length. So the insertion is
    // taken as it came (it is the text of the clipboard, of the mouse
    // selection, or of the drop or input-method commit just seen, whichever
    // begins with what went in), cleaned, and only then cut at the length.
    // A key pressed in a full box, or a paste into it, is rejected too but
    // changes nothing, and no textEdited follows: the box shows that nothing
    // went in. The rejection counts for the edit that follows at once only.
    struct State
    {
        int insertAt = 0; // where an insertion goes: the selection's start, or the caret
        // The text of the last drop or input-method commit.
        std::shared_ptr<QString> offered = std::make_shared<QString>();
        bool pending = false;
        QString text;  // what the box held right after the cut
        QString whole; // the insertion as it came; null when not known
        int at = 0;    // where it went
        int kept = 0;  // how much of it the box took
    };
    const auto state = std::make_shared<State>();
    const auto place = [edit, state] {
        state->insertAt = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    };
    place();
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, place);
    QObject::connect(edit, &QLineEdit::selectionChanged, edit, place);
    edit->installEventFilter(new OfferedText(edit, state->offered));

    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, state] {
        state->pending = true;
        state->text = edit->text();
        state->at = std::clamp(state->insertAt, 0, int(state->text.size()));
        state->kept = std::clamp(edit->cursorPosition() - state->at, 0, int(state->text.size()) - state->at);
        const QString went = state->text.mid(state->at, state->kept);
        QStringList offers{*state->offered, QGuiApplication::clipboard()->text(QClipboard::Clipboard)};
        if (QGuiApplication::clipboard()->supportsSelection())
            offers << QGuiApplication::clipboard()->text(QClipboard::Selection);
        state->whole = QString();
        for (const QString &offer : offers) {
            if (offer.size() > state->kept && offer.startsWith(went)) {
                state->whole = offer;
                break;
            }
        }
        QTimer::singleShot(0, edit, [state] { state->pending = false; });
    });
    // textEdited: the user's typing and pasting, never the program's setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, state] {
        const bool rejected = std::exchange(state->pending, false) && edit->text() == state->text;
        state->offered->clear();
        QString text = edit->text();
        int caret = edit->cursorPosition();
        const bool whole = rejected && !state->whole.isNull();
        const int insertedFrom = whole ? state->at : caret;
        if (whole) {
            text = text.left(state->at) + state->whole + text.mid(state->at + state->kept);
            caret = state->at + int(state->whole.size());
        }
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(text, caret);
        QString result = kept.text;
        int resultCaret = kept.caret;
        bool removed = kept.removed > 0;
        // What is over the length comes off the end of the insertion, whole
        // characters only. A character removed from that end would not have
        // gone in anyway: it is no news.
        bool cut = rejected && !whole;
        const int excess = int(result.size()) - edit->maxLength();
        if (excess > 0) {
            int from = std::max(resultCaret - excess, 0);
            if (from > 0 && result[from - 1].isHighSurrogate() && result[from].isLowSurrogate())
                --from;
            result.remove(from, resultCaret - from);
            removed = false;
            for (qsizetype i = 0; i < kept.removedAt.size() && !removed; ++i) {
                const qsizetype at = kept.removedAt[i];
                removed = at < insertedFrom || at >= caret || at - i < from;
            }
            resultCaret = from;
            cut = true;
        }
        if (result != edit->text()) {
            edit->setText(result);
            edit->setCursorPosition(resultCaret);
        }
        tell(edit, removed, Cut{cut ? edit->maxLength() : 0, false});
    });
}

void Guard(QPlainTextEdit *memo, int maxUtf8Bytes)
{
    if (!memo)
        return;
    // Where the last edit inserted its text (document positions, which are
    // those of the plain text: each paragraph end is one character in both),
    // and whether the guard's own edits are under way.
    struct Edit
    {
        int position = -1;
        int added = 0;
        bool busy = false;
    };
    const auto edit = std::make_shared<Edit>();
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo, [edit](int position, int, int added) {
        if (edit->busy)
            return;
        edit->position = position;
        edit->added = added;
    });
    // A memo tells no typed change from one the program makes; the program
    // fills its memos before they are shown, so only a shown memo tells.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, edit, maxUtf8Bytes] {
        if (edit->busy)
            return;
        edit->busy = true;
        const QString plain = memo->toPlainText();
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(plain);
        // The inserted text, in the text that stays.
        qsizetype from = std::clamp<qsizetype>(edit->position, 0, plain.size());
        qsizetype to = edit->position < 0 ? plain.size()
                                          : std::clamp<qsizetype>(qsizetype(edit->position) + edit->added, from,
                                                                  plain.size());
        if (kept.removed > 0) {
            QTextCursor cursor(memo->document());
            cursor.beginEditBlock();
            for (qsizetype k = kept.removedAt.size() - 1; k >= 0; --k) {
                cursor.setPosition(int(kept.removedAt[k]));
                cursor.setPosition(int(kept.removedAt[k]) + 1, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            cursor.endEditBlock();
            const auto before = [&kept](qsizetype p) {
                return qsizetype(std::lower_bound(kept.removedAt.begin(), kept.removedAt.end(), p) -
                                 kept.removedAt.begin());
            };
            from -= before(from);
            to -= before(to);
        }
        Cut cut;
        if (maxUtf8Bytes > 0) {
            const QString &text = kept.text;
            const qsizetype excess = Utf8Size(text) - maxUtf8Bytes;
            if (excess > 0) {
                // Whole characters from `end` back, down to `least`, until
                // the excess is gone; true when it is.
                qsizetype start = 0, end = 0;
                const auto cutBack = [&](qsizetype least, qsizetype last) {
                    qsizetype over = excess;
                    start = end = last;
                    while (over > 0 && start > least) {
                        qsizetype i = start - 1;
                        if (text[i].isLowSurrogate() && i > least && text[i - 1].isHighSurrogate())
                            --i;
                        for (qsizetype j = i; j < start; ++j)
                            over -= Utf8Bytes(text, j);
                        start = i;
                    }
                    return over <= 0;
                };
                // The end of what the edit inserted; what the insertion
                // cannot give (a text the program put in) comes off the end.
                if (!cutBack(from, to))
                    cutBack(0, text.size());
                QTextCursor cursor(memo->document());
                cursor.setPosition(int(start));
                cursor.setPosition(int(end), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                cut = Cut{maxUtf8Bytes, true};
            }
        }
        edit->busy = false;
        if (memo->isVisible())
            tell(memo, kept.removed > 0, cut);
    });
}

void Guard(QComboBox *combo)
{
    if (combo && combo->isEditable())
        Guard(combo->lineEdit());
}

QString MemoText(const QPlainTextEdit *memo)
{
    // The document's raw text ends each block with a paragraph separator
    // and keeps every other character as it was put in.
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace TypedText
