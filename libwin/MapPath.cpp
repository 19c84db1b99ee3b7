#include "libwin/MapPath.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

MapText MapPathJoin(const MapText &dir, const MapText &name)
{
    if (dir.Length() == 0)
        return name;
    const char last = dir.c_str()[dir.Length() - 1];
    if (last == '\\' || last == '/')
        return dir + name;
    return dir + "\\" + name;
}

namespace {

// The entry of dir whose name equals part when letter case is ignored;
// part itself when it exists as written or when nothing matches.
QString FindEntryNoCase(const QString &dir, const QString &part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return part;
    const QString base = dir.isEmpty() ? QStringLiteral(".") : dir;
    if (QFileInfo::exists(base + QLatin1Char('/') + part))
        return part;
    const QStringList entries =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &e : entries)
        if (e.compare(part, Qt::CaseInsensitive) == 0)
            return e;
    return part;
}

} // namespace

QString MapPathLocal(const MapText &path)
{
    return MapPathFind(CodePage::fromCp1250(QByteArrayView(path.c_str(), path.Length())));
}

QString MapPathFind(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.isEmpty() || QFileInfo::exists(text))
        return text;

    // Walk the parts from the root (or the working directory) and match each
    // in the directory found so far.
    const bool absolute = text.startsWith(QLatin1Char('/'));
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString found = FindEntryNoCase(done.isEmpty() ? QString() : done, parts[i]);
        if (done.isEmpty())
            done = found;
        else if (done.endsWith(QLatin1Char('/')))
            done += found;
        else
            done += QLatin1Char('/') + found;
    }
    return done;
}

QByteArray MapPathLocalBytes(const MapText &path)
{
    return QFile::encodeName(MapPathLocal(path));
}

MapText MapPathText(const QString &path)
{
    const QByteArray bytes = CodePage::toCp1250(path);
    return MapText(bytes.constData(), int(bytes.size()));
}
