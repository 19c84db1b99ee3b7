#include "tests/support/KeptState.h"

#include "common/Translator.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QTranslator>
#include <QtGlobal>

#include <vector>

namespace TestEnv {

namespace {

std::vector<std::function<Restore()>> &savers()
{
    static std::vector<std::function<Restore()>> list;
    return list;
}

// One frame per level saved (a test suite, a test inside it).
std::vector<std::vector<Restore>> &frames()
{
    static std::vector<std::vector<Restore>> stack;
    return stack;
}

// An environment variable, set or not.
Restore keepEnvironment(const char *name)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray value = qgetenv(name);
    return [name, wasSet, value] {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
}

// What every program has: the registry sandbox's variables, the user's
// folders (UserFolders) and the message-box handler.
const bool kCommonKept = [] {
    for (const char *name : {"ORVEL_REGISTRY_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        KeepAcrossTests([name] { return keepEnvironment(name); });
    KeepAcrossTests([] {
        Prompt::Handler handler = Prompt::setHandler({});
        Prompt::setHandler(handler);
        return Restore([handler] { Prompt::setHandler(handler); });
    });
    // The language a test loaded.
    KeepAcrossTests([] {
        const TTranslator saved = GlobalTranslator();
        return Restore([saved] { GlobalTranslator() = saved; });
    });
    // Qt translations a test installed (ProgramLanguage::Apply) and the
    // default locale.
    KeepAcrossTests([] {
        const QLocale locale;
        QList<QTranslator *> before;
        if (const QCoreApplication *app = QCoreApplication::instance())
            before = app->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly);
        return Restore([locale, before] {
            QLocale::setDefault(locale);
            if (const QCoreApplication *app = QCoreApplication::instance())
                for (QTranslator *t : app->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly))
                    if (!before.contains(t)) {
                        QCoreApplication::removeTranslator(t);
                        delete t;
                    }
        });
    });
    return true;
}();

} // namespace

void KeepAcrossTests(std::function<Restore()> save)
{
    savers().push_back(std::move(save));
}

void SaveKeptState()
{
    std::vector<Restore> frame;
    for (const auto &save : savers())
        frame.push_back(save());
    frames().push_back(std::move(frame));
}

void RestoreKeptState()
{
    if (frames().empty())
        return;
    std::vector<Restore> frame = std::move(frames().back());
    frames().pop_back();
    // In the reverse order of saving: a later piece may rest on an earlier.
    for (auto it = frame.rbegin(); it != frame.rend(); ++it)
        (*it)();
}

} // namespace TestEnv
