// The translation download's list answer: every listed name either maps to a
// file inside the installation folder or is refused, and an accepted name is
// a translation or data file, never the folder itself, and holds no NUL or
// other control character (the file calls would stop at a NUL and write
// another file: "a\0.trs" was saved as "a"), nor a name longer than the
// system takes.
//
// The names are also checked against a real installation folder with
// symbolic links planted in it (a file link and a folder link to a folder
// outside, a folder link to a folder inside): an accepted name is no link,
// lies in a folder of the installation, and saving it writes nothing
// outside, nor any file in the installation but the accepted one.
#include "config/SaveFile.h"
#include "config/TranslationDownload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdlib>

#include <unistd.h>

namespace {

struct Sandbox
{
    QString install;
    QString outside;
};

// install/lang/x.trs -> outside/victim.trs, install/linked -> outside,
// install/inner -> install/lang; made once per process.
const Sandbox &sandbox()
{
    static const Sandbox s = [] {
        Sandbox made;
        const QString base = FuzzTempDir() + QStringLiteral("/links");
        made.install = base + QStringLiteral("/install");
        made.outside = base + QStringLiteral("/outside");
        QDir().mkpath(made.install + QStringLiteral("/lang"));
        QDir().mkpath(made.outside);
        QFile victim(made.outside + QStringLiteral("/victim.trs"));
        if (victim.open(QIODevice::WriteOnly))
            victim.write("victim");
        victim.close();
        QFile::link(made.outside + QStringLiteral("/victim.trs"), made.install + QStringLiteral("/lang/x.trs"));
        QFile::link(made.outside, made.install + QStringLiteral("/linked"));
        QFile::link(made.install + QStringLiteral("/lang"), made.install + QStringLiteral("/inner"));
        return made;
    }();
    return s;
}

// Names and sizes of everything under a folder.
QStringList listing(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

void checkPlantedLinks(const QString &name)
{
    const Sandbox &s = sandbox();
    TranslationDownload::Target target;
    if (TranslationDownload::CheckName(s.install, name, &target) != TranslationDownload::NameCheck::Accepted)
        return;
    const QString accepted = target.path();
    const QFileInfo info(accepted);
    FUZZ_CHECK(!info.isSymLink());
    // The deepest folder that exists lies inside the installation.
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder))
        folder = QFileInfo(folder).absolutePath();
    const QString root = QFileInfo(s.install).canonicalFilePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    FUZZ_CHECK(resolved == root || resolved.startsWith(root + QLatin1Char('/')));

    // Saving it touches nothing outside; what it made is taken away again.
    const QStringList before = listing(s.install);
    const QStringList outside = listing(s.outside);
    SysUtil::SaveBytesBelow(target.root, target.steps, QByteArray("new"));
    FUZZ_CHECK(listing(s.outside) == outside);
    const QStringList after = listing(s.install);
    for (auto it = after.crbegin(); it != after.crend(); ++it) {
        if (before.contains(*it))
            continue;
        const QString path = it->section(QLatin1Char(' '), 0, -2);
        // Only the accepted file and the folders on its way are new.
        FUZZ_CHECK(path == accepted || accepted.startsWith(path + QLatin1Char('/')));
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir().rmdir(path);
        else
            QFile::remove(path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray answer(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString root = QStringLiteral("/opt/orvel");
    for (const QString &name : TranslationDownload::ParseList(answer)) {
        const QString target = TranslationDownload::TargetPath(root, name);
        if (!target.isEmpty() && target != root && !target.startsWith(root + QLatin1Char('/')))
            std::abort();
        TranslationDownload::Target made;
        if (TranslationDownload::CheckName(root, name, &made) == TranslationDownload::NameCheck::Accepted) {
            const QString accepted = made.path();
            if (accepted != target || !accepted.startsWith(root + QLatin1Char('/')))
                std::abort();
            for (const QChar c : name)
                FUZZ_CHECK(c.category() != QChar::Other_Control);
            for (const QByteArray &step : made.steps)
                FUZZ_CHECK(!step.isEmpty() && !step.contains('\0') && !step.contains('/') && step != "." && step != "..");
            // Every name fits the system's limit, the file's with the
            // writer's temporary name around it.
            for (qsizetype i = 0; i + 1 < made.steps.size(); ++i)
                FUZZ_CHECK(made.steps[i].size() <= NAME_MAX);
            FUZZ_CHECK(made.steps.last().size() <= SysUtil::MaxFileNameBytes);
            const QString suffix = QFileInfo(accepted).suffix().toLower();
            if (suffix == QLatin1String("xsl") || suffix == QLatin1String("bin") || suffix == QLatin1String("so") ||
                suffix.isEmpty())
                std::abort();
        }
        checkPlantedLinks(name);
    }
    return 0;
}
