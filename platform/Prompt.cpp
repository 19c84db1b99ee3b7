/*
 * Routes each prompt through one installed handler held in a function-local static; with none,
 * show() prints the request to standard error and returns its default answer. The shorthands only
 * build a Request for show(), so a handler sees them all.
 */
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QVariant>

#include <cstdio>
#include <utility>

namespace Prompt {

static Handler &currentHandler()
{
    static Handler handler;
    return handler;
}

Handler setHandler(Handler handler)
{
    // Swaps in the new handler and returns the old, so a caller can put it back later.
    return std::exchange(currentHandler(), std::move(handler));
}

Answer show(const Request &request)
{
    if (const Handler &h = currentHandler())
        return h(request);
    if (request.detail.isEmpty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    else
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(request.caption), qPrintable(request.text),
                     qPrintable(request.detail));
    // No box is left for the user to close, so a modeless request hears its answer here.
    if (request.modeless && request.closed)
        request.closed(request.defaultAnswer);
    return request.defaultAnswer;
}

void message(Icon icon, const QString &caption, const QString &text)
{
    show({icon, Buttons::Ok, caption, text, Answer::Ok});
}

void notice(Icon icon, const QString &caption, const QString &text)
{
    Request request{icon, Buttons::Ok, caption, text, Answer::Ok};
    request.modeless = true;
    show(request);
}

bool askYesNo(const QString &caption, const QString &text, bool defaultNo)
{
    // With defaultNo and no handler, the default No makes this return false.
    return show({Icon::Question, Buttons::YesNo, caption, text, defaultNo ? Answer::No : Answer::Yes}) == Answer::Yes;
}

void showException(const QString &message)
{
    // The display name belongs to the GUI application class; reading it as a
    // property keeps this layer free of the GUI module.
    QString caption;
    if (QCoreApplication *app = QCoreApplication::instance())
        caption = app->property("applicationDisplayName").toString();
    if (caption.isEmpty())
        caption = QCoreApplication::applicationName();
    show({Icon::Error, Buttons::Ok, caption, message, Answer::Ok});
}

} // namespace Prompt
