#include "platform/Prompt.h"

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
    return std::exchange(currentHandler(), std::move(handler));
}

Answer show(const Request &request)
{
    if (const Handler &h = currentHandler())
        return h(request);
    std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
    return request.defaultAnswer;
}

void message(Icon icon, const QString &caption, const QString &text)
{
    show({icon, Buttons::Ok, caption, text, Answer::Ok});
}

bool askYesNo(const QString &caption, const QString &text, bool defaultNo)
{
    return show({Icon::Question, Buttons::YesNo, caption, text, defaultNo ? Answer::No : Answer::Yes}) == Answer::Yes;
}

} // namespace Prompt
