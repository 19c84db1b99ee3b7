#include "common/ui/TypedText.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <memory>
#include <utility>

namespace TypedText {

namespace {

// One box for one edit, whatever happened to it: characters removed, the
// end of a paste cut at the box's length (cutAt, 0: nothing cut).
void tell(QWidget *box, bool removed, int cutAt)
{
    QStringList texts;
    if (removed)
        texts << Translate(QStringLiteral("Libdlg*TypedText*ControlCharacters"),
                           QStringLiteral("Tekst zawierał znaki sterujące, których nie można zapisać. "
                                          "Zostały usunięte."));
    if (cutAt > 0)
        texts << Translate(QStringLiteral("Libdlg*TypedText*TooLong"),
                           QStringLiteral("Wklejony tekst był za długi: to pole mieści najwyżej %1 znaków. "
                                          "Reszta tekstu została pominięta."))
                     .arg(cutAt);
    if (texts.isEmpty())
        return;
    Prompt::Request request;
    request.icon = Prompt::Icon::Warning;
    request.caption = Translate(QStringLiteral("Libdlg*TypedText*Alert"), QStringLiteral("Uwaga"));
    request.text = texts.join(QLatin1Char('\n'));
    request.owner = box ? box->window() : nullptr;
    Prompt::show(request);
}

} // namespace

void TellRemoved(QWidget *box)
{
    tell(box, true, 0);
}

void Guard(QLineEdit *edit)
{
    if (!edit)
        return;
    // The box cuts an insertion (a paste, a drop) at its maximum length and
    // says so only with inputRejected, just before the textEdited of that
    // edit. A key pressed in a full box, or a paste into it, is rejected
    // too but changes nothing, and no textEdited follows: the box shows that
    // nothing went in. The rejection counts for the edit that follows at
    // once only.
    struct Rejection
    {
        bool pending = false;
        QString text; // what the box held right after it
    };
    const auto rejection = std::make_shared<Rejection>();
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, rejection] {
        rejection->pending = true;
        rejection->text = edit->text();
        QTimer::singleShot(0, edit, [rejection] { rejection->pending = false; });
    });
    // textEdited: the user's typing and pasting, never the program's setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, rejection] {
        const bool cut = std::exchange(rejection->pending, false) && edit->text() == rejection->text;
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(edit->text(), edit->cursorPosition());
        if (kept.removed > 0) {
            edit->setText(kept.text);
            edit->setCursorPosition(kept.caret);
        }
        tell(edit, kept.removed > 0, cut ? edit->maxLength() : 0);
    });
}

void Guard(QPlainTextEdit *memo)
{
    if (!memo)
        return;
    // A memo tells no typed change from one the program makes; the program
    // fills its memos before they are shown, so only a shown memo tells.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(memo->toPlainText());
        if (kept.removed == 0)
            return;
        // Positions in the plain text are those of the document (each
        // paragraph end is one character in both).
        QTextCursor cursor(memo->document());
        cursor.beginEditBlock();
        for (qsizetype k = kept.removedAt.size() - 1; k >= 0; --k) {
            cursor.setPosition(int(kept.removedAt[k]));
            cursor.setPosition(int(kept.removedAt[k]) + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.endEditBlock();
        if (memo->isVisible())
            TellRemoved(memo);
    });
}

void Guard(QComboBox *combo)
{
    if (combo && combo->isEditable())
        Guard(combo->lineEdit());
}

} // namespace TypedText
