#include "common/ClientStartup.h"

#include "common/Exception.h"
#include "common/ProgramLanguage.h"
#include "common/Translator.h"
#include "common/Version.h"
#include "common/WinRegistry.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"
#include "platform/RegistryHive.h"

#include <QLocale>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <new>

#include <unistd.h>

namespace ClientStartup {

int CheckUpgradeExitCode(const QString &installedVersion)
{
    // Position of the first point counted from 1; 0 when there is none.
    const qsizetype p = installedVersion.indexOf(QLatin1Char('.')) + 1;
    if (p < 2 || p > 3)
        return 1;
    return installedVersion.left(p - 1) == QString::number(Version::Major) ? 0 : 1;
}

std::optional<int> HandleSwitches(const QStringList &args)
{
    if (args.size() != 1)
        return std::nullopt;
    const QString option = args.first().toUpper();
    if (option == QLatin1String("/CHECKUPGRADE"))
        return CheckUpgradeExitCode(WinRegistry::ReadString(InstalledVersionKey, QStringLiteral("Version"), QString()));
    if (option == QLatin1String("/INSTALL")) {
        if (WinRegistry::WriteString(InstalledVersionKey, QStringLiteral("Version"), Version::Text()))
            return 0;
        // The installer must learn that the version was not recorded.
        std::fprintf(stderr, "OrvelClient: cannot record the installed version %s: the machine-wide registry hive %s "
                             "could not be written (read-only file or folder, or no permission).\n",
                     qPrintable(Version::Text()),
                     qPrintable(RegistryHive::filePath(RegistryHive::Root::LocalMachine)));
        return 1;
    }
    return std::nullopt;
}

static void OutOfMemory()
{
    // No allocation here: the heap is what just failed.
    static const char message[] = "OrvelClient: out of memory, an allocation failed.\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    throw std::bad_alloc();
}

void InstallNewHandler()
{
    std::set_new_handler(&OutOfMemory);
}

static void SetDecimalPoint()
{
    // The C library's printf and strtod family use LC_NUMERIC, which the
    // application object sets from the environment when it is created, so
    // this runs again after step 5. Qt's number conversions of the programs
    // (QString::number, toDouble) always use a point; the default locale is
    // the program language's, for dates and names (ProgramLanguage).
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

static void Call(const std::function<void()> &step)
{
    if (step)
        step();
}

int Run(int &argc, char **argv, const Steps &steps)
{
    InstallNewHandler();
    // What earlier runs left when they were killed.
    PrivateTempFolder::Start();
    Call(steps.createPushpinDatabase);
    SetDecimalPoint();
    LoadLanguageFile(WinRegistry::ReadString(ClientKey, QStringLiteral("LanguageFile"), QString()));

    std::unique_ptr<QCoreApplication> app;
    try {
        if (steps.createApplication)
            app = steps.createApplication(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        SetDecimalPoint();
        ProgramLanguage::Apply(ProgramLanguage::Code(ClientKey));

        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        if (const std::optional<int> code = HandleSwitches(args))
            return *code;

        Call(steps.createBranding);
        Call(steps.applyBranding);
        if (steps.showSplash && steps.showSplash())
            QThread::msleep(steps.splashMilliseconds);
        Call(steps.createForms);
        Call(steps.hideSplash);
        QCoreApplication::exec();
    } catch (const Exception &e) {
        Prompt::showException(e.Message());
    } catch (...) {
        Prompt::showException(QString());
    }

    Call(steps.deleteBranding);
    Call(steps.destroyForms);
    return 0;
}

} // namespace ClientStartup
