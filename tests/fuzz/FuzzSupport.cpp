/*
 * Prepares the process for the fuzz targets. A private temporary folder is made on first use and
 * shared, and the registry and config locations are pointed into it. A QApplication then runs on
 * the offscreen platform, and every prompt is answered with its default. FuzzWriteFile puts target
 * files into the same folder.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// The process's private temporary folder: removed when libFuzzer ends the
// run through exit(), and by the next start's sweep after a crash or _exit.
QString tempPath()
{
    // Made once, on first call; an empty path from PrivateTempFolder ends the process.
    static const QString path = [] {
        PrivateTempFolder::Start();
        const QString made = PrivateTempFolder::Path();
        if (made.isEmpty())
            std::abort();
        return made;
    }();
    return path;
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
    // Set before the QApplication below is made, so it starts with these values already in place.
    qputenv("ORVEL_REGISTRY_DIR", QDir(tempPath()).filePath(QStringLiteral("registry")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", tempPath().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("ORVEL_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    // Static because QApplication keeps references to argc and argv for its whole lifetime.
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
    return tempPath();
}

QString FuzzWriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(tempPath()).filePath(name);
    QFile f(path);
    // Truncate makes a repeated name replace the earlier bytes; a failed open aborts, which
    // libFuzzer keeps as a crash.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
    return path;
}
