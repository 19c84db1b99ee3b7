#include "tests/fuzz/FuzzSupport.h"

#include "platform/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QTemporaryDir *tempDir()
{
    // Left to the operating system at exit: libFuzzer ends the process with
    // _exit, and a crash never runs destructors anyway.
    static QTemporaryDir *dir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/orvel-fuzz-XXXXXX"));
    return dir;
}

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

void FuzzSetUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVEL_REGISTRY_DIR", QDir(tempDir()->path()).filePath(QStringLiteral("registry")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", tempDir()->path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("ORVEL_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "orvel-fuzz";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    static const bool verbose = !qEnvironmentVariableIsEmpty("ORVEL_FUZZ_VERBOSE");
    Prompt::setHandler([](const Prompt::Request &r) {
        if (verbose)
            std::fprintf(stderr, "prompt: %s: %s\n", qPrintable(r.caption), qPrintable(r.text));
        return r.defaultAnswer;
    });
}

QString FuzzTempDir()
{
    return tempDir()->path();
}

QString FuzzWriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(tempDir()->path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return path;
}
