#include "common/ui/TypedText.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <QList>

namespace TypedText {

void TellRemoved(QWidget *box)
{
    Prompt::Request request;
    request.icon = Prompt::Icon::Warning;
    request.caption = Translate(QStringLiteral("Libdlg*TypedText*Alert"), QStringLiteral("Uwaga"));
    request.text = Translate(QStringLiteral("Libdlg*TypedText*ControlCharacters"),
                             QStringLiteral("Tekst zawierał znaki sterujące, których nie można zapisać. "
                                            "Zostały usunięte."));
    request.owner = box ? box->window() : nullptr;
    Prompt::show(request);
}

void Guard(QLineEdit *edit)
{
    if (!edit)
        return;
    // textEdited: the user's typing and pasting, never the program's setText.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] {
        const XMLParcer::KeptText kept = XMLParcer::KeepTypedText(edit->text(), edit->cursorPosition());
        if (kept.removed == 0)
            return;
        edit->setText(kept.text);
        edit->setCursorPosition(kept.caret);
        TellRemoved(edit);
    });
}

void Guard(QPlainTextEdit *memo)
{
    if (!memo)
        return;
    // A memo tells no typed change from one the program makes; the program
    // fills its memos before they are shown, so only a shown memo tells.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString text = memo->toPlainText();
        if (XMLParcer::KeepTypedText(text).removed == 0)
            return;
        // Positions in the plain text are those of the document (each
        // paragraph end is one character in both).
        QList<int> refused;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (XMLParcer::KeepTypedText(QString(c)).removed != 0)
                refused.append(int(i));
        }
        QTextCursor cursor(memo->document());
        cursor.beginEditBlock();
        for (qsizetype k = refused.size() - 1; k >= 0; --k) {
            cursor.setPosition(refused[k]);
            cursor.setPosition(refused[k] + 1, QTextCursor::KeepAnchor);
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
