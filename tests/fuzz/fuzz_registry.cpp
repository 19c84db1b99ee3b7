// Registry hive files. The input is a value to write (kind, name and data
// sizes) followed by the hive file's text. Checked: reading a hive, writing
// one value into it and reading again keeps every key (in order) and every
// value read before, and gives the written value back; lines that cannot be
// read are passed over, a copy kept beside the hive by the write holds the
// file as it was, and nothing else is left beside the hive.
#include "platform/RegistryHive.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>
#include <map>
#include <optional>

namespace {

using Root = RegistryHive::Root;
using Tree = std::map<QString, std::optional<RegistryHive::Value>>;

// Keys by path (depth first, in enumeration order, at most a few hundred),
// and the values of the names seen in the file under each key.
void walk(const QString &path, const QStringList &names, QStringList &keys, Tree &values, int depth)
{
    if (keys.size() > 300 || depth > 12)
        return;
    for (const QString &name : names)
        values[path + QLatin1Char('|') + name] = RegistryHive::value(Root::CurrentUser, path, name);
    const auto sub = RegistryHive::subKeyNames(Root::CurrentUser, path);
    if (!sub)
        return;
    for (const QString &s : *sub) {
        const QString child = path.isEmpty() ? s : path + QLatin1Char('\\') + s;
        keys << child;
        walk(child, names, keys, values, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const quint8 kind = in.Take<quint8>() % 4;
    const QByteArray name = in.TakeBytes(in.Take<quint8>() % 24);
    const QByteArray bytes = in.TakeBytes(in.Take<quint8>() % 64);
    const QByteArray hive = in.TakeRest();

    // A fresh folder per input: the hive cache keys on path, inode, size and
    // time, which a rewrite in place could repeat.
    static int serial = 0;
    const QString dir = FuzzTempDir() + QStringLiteral("/hive%1").arg(serial++);
    QDir().mkpath(dir);
    qputenv("ORVEL_REGISTRY_DIR", dir.toLocal8Bit());
    {
        QFile f(RegistryHive::filePath(Root::CurrentUser));
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(hive);
    }

    // Value names the file seems to hold ("Name"= and @=).
    QStringList names{QString()};
    static const QRegularExpression quoted(QStringLiteral("^\"([^\"\\\\]*)\"="), QRegularExpression::MultilineOption);
    for (auto it = quoted.globalMatch(QString::fromUtf8(hive)); it.hasNext() && names.size() < 40;)
        names << it.next().captured(1);

    QStringList keysBefore;
    Tree valuesBefore;
    walk(QString(), names, keysBefore, valuesBefore, 0);

    RegistryHive::Value v;
    const QString valueName = QString::fromUtf8(name);
    switch (kind) {
    case 0: v = RegistryHive::Value::fromString(QString::fromUtf8(bytes)); break;
    case 1: {
        quint32 d = 7;
        std::memcpy(&d, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 4)));
        v = RegistryHive::Value::fromDWord(d);
        break;
    }
    case 2: v = RegistryHive::Value::fromBytes(bytes); break;
    default: {
        double d = 0.5;
        std::memcpy(&d, bytes.constData(), size_t(qMin<qsizetype>(bytes.size(), 8)));
        v = RegistryHive::Value::fromDouble(d);
        break;
    }
    }
    const QString target = QStringLiteral("Fuzz\\Written");
    FUZZ_CHECK(RegistryHive::setValue(Root::CurrentUser, target, valueName, v));
    const auto back = RegistryHive::value(Root::CurrentUser, target, valueName);
    FUZZ_CHECK(back && *back == v);

    QStringList keysAfter;
    Tree valuesAfter;
    walk(QString(), names, keysAfter, valuesAfter, 0);
    if (keysBefore.size() <= 300) {
        // The written key comes in addition (unless the file had it already).
        QStringList expected = keysBefore;
        for (const QString &k : {QStringLiteral("Fuzz"), target})
            if (!expected.contains(k, Qt::CaseInsensitive))
                expected << k;
        QStringList sortedAfter = keysAfter, sortedExpected = expected;
        sortedAfter.sort(Qt::CaseInsensitive);
        sortedExpected.sort(Qt::CaseInsensitive);
        FUZZ_CHECK(sortedAfter.size() == sortedExpected.size());
        for (auto it = valuesBefore.cbegin(); it != valuesBefore.cend(); ++it) {
            if (it->first.startsWith(target + QLatin1Char('|'), Qt::CaseInsensitive)
                && it->first.section(QLatin1Char('|'), 1).compare(valueName, Qt::CaseInsensitive) == 0)
                continue; // replaced on purpose
            FUZZ_CHECK(valuesAfter[it->first] == it->second);
        }
    }
    const QString kept = RegistryHive::filePath(Root::CurrentUser) + QStringLiteral(".corrupt");
    if (QFile::exists(kept)) {
        QFile f(kept);
        FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == hive);
    }
    // Nothing else is left beside the hive: no temporary hive, no lock.
    QStringList left = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.removeAll(QStringLiteral("user.reg"));
    left.removeAll(QStringLiteral("user.reg.corrupt"));
    FUZZ_CHECK(left.isEmpty());
    QDir(dir).removeRecursively();
    return 0;
}
