#include "common/ShownSettings.h"

#include "common/WinRegistry.h"

#include <QMap>

using RegistryHive::Root;
using RegistryHive::Value;

QString ShownSettings::id(const QString &key, const QString &name)
{
    // Key paths and value names are one whatever their letter case, and a
    // key path whatever its empty steps (a backslash at its end); a path
    // naming its root stays apart from a relative one, which reads
    // otherwise.
    const QString root = key.startsWith(QLatin1Char('\\')) ? QStringLiteral("\\") : QString();
    return (root + key.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'))).toLower()
           + QLatin1Char('\n') + name.toLower();
}

void ShownSettings::Clear()
{
    m_shown.clear();
    m_taken.clear();
    m_leftForOthers.clear();
}

void ShownSettings::Shown(const QString &key, const QString &name, const Value &value)
{
    Shown(key, name, value, Stored(key, name));
}

void ShownSettings::Shown(const QString &key, const QString &name, const Value &value,
                          const std::optional<Value> &stored)
{
    m_shown.insert(id(key, name), Entry{value, stored, false});
    m_taken.remove(id(key, name));
    m_leftForOthers.removeAll(name);
}

void ShownSettings::ShownInPlaceOf(const QString &key, const QString &name, const Value &value,
                                   const std::optional<Value> &stored)
{
    m_shown.insert(id(key, name), Entry{value, stored, true});
    m_taken.remove(id(key, name));
    m_leftForOthers.removeAll(name);
}

bool ShownSettings::Changed(const QString &key, const QString &name, const Value &value) const
{
    const auto at = m_shown.constFind(id(key, name));
    return at == m_shown.cend() || !(at->shown == value);
}

bool ShownSettings::Write(const QString &key, const QString &name, const Value &value)
{
    return WriteTogether({Setting{key, name, value}});
}

bool ShownSettings::WriteTogether(const QList<Setting> &values)
{
    QList<Pending> pending;
    for (const Setting &s : values) {
        Pending p;
        p.setting = s;
        pending.append(p);
    }
    return writeAll(pending, true);
}

bool ShownSettings::WriteCharacters(const QString &key, const QString &name, const QString &text)
{
    Pending p;
    p.setting = Setting{key, name, Value::fromString(text)};
    p.characters = text;
    return writeAll({p}, true);
}

std::optional<Value> ShownSettings::Taken(const QString &key, const QString &name) const
{
    return m_taken.value(id(key, name));
}

void ShownSettings::decide(RegistryHive::Edit &hive, QList<Pending> &values, bool together) const
{
    struct Look
    {
        std::optional<Value> now;  // stored now, where a read looks
        std::optional<Value> then; // stored when the window took its values
        Value written;             // what a write of it writes
        bool changed = false;
        bool untouchedWritten = false;
    };
    QList<Look> looks;
    bool anyChanged = false;
    bool allUntouchedWritten = true;
    for (const Pending &p : std::as_const(values)) {
        Look look;
        look.now = hive.value(p.subKey, p.setting.name);
        if (!look.now && p.relative)
            look.now = RegistryHive::value(Root::LocalMachine, p.subKey, p.setting.name);
        const auto at = m_shown.constFind(id(p.setting.key, p.setting.name));
        look.changed = at == m_shown.cend() || !(at->shown == p.setting.value);
        if (at != m_shown.cend())
            look.then = at->stored;
        // Left as shown, it is written only where nothing is stored, when
        // the window took its values nor now; or in place of a stored value
        // the window read as the one shown, where nobody stored another
        // since.
        look.untouchedWritten = (!look.now && !look.then)
                                || (at != m_shown.cend() && at->inPlace && look.now == look.then
                                    && !(look.now && *look.now == p.setting.value));
        look.written = p.setting.value;
        // The characters left as shown keep what stands stored now.
        if (p.characters && look.changed && at != m_shown.cend() && at->shown.type == Value::Type::String
            && look.now && look.now->type == Value::Type::String) {
            const QString &shown = at->shown.text;
            const QString &stored = look.now->text;
            QString merged = *p.characters;
            if (shown.size() == merged.size() && stored.size() == merged.size()) {
                for (qsizetype i = 0; i < merged.size(); ++i)
                    if (merged[i] == shown[i])
                        merged[i] = stored[i];
                look.written = Value::fromString(merged);
            }
        }
        anyChanged = anyChanged || look.changed;
        allUntouchedWritten = allUntouchedWritten && look.untouchedWritten;
        looks.append(look);
    }
    for (qsizetype i = 0; i < values.size(); ++i) {
        Pending &p = values[i];
        const Look &look = looks.at(i);
        p.write = together ? anyChanged || allUntouchedWritten : look.changed || look.untouchedWritten;
        p.taken = p.write ? std::optional<Value>(look.written) : look.now;
        // Stored, changed or removed by another program after the window
        // took its values, and left so.
        p.leftForOther = !p.write && look.now != look.then;
    }
}

bool ShownSettings::writeAll(QList<Pending> values, bool together)
{
    // Each hive is written under its own lock; the values a window writes
    // together all lie in one (the user's, for relative keys).
    QMap<int, QList<qsizetype>> byRoot;
    bool ok = true;
    for (qsizetype i = 0; i < values.size(); ++i) {
        Pending &p = values[i];
        Root root;
        if (p.setting.value.type == Value::Type::Binary
            || !WinRegistry::ResolveKey(p.setting.key, QString(), root, p.subKey)) {
            // No window shows a raw value; a key path that names no hive is
            // no write.
            ok = false;
            continue;
        }
        p.relative = !p.setting.key.startsWith(QLatin1Char('\\'));
        byRoot[int(root)].append(i);
    }
    for (auto it = byRoot.cbegin(); it != byRoot.cend(); ++it) {
        QList<Pending> group;
        for (const qsizetype i : it.value())
            group.append(values.at(i));
        const bool written = WinRegistry::Update(Root(it.key()), [&](RegistryHive::Edit &hive) {
            decide(hive, group, together);
            for (const Pending &p : std::as_const(group))
                if (p.write)
                    hive.set(p.subKey, p.setting.name, *p.taken);
        });
        if (!written) {
            ok = false;
            continue;
        }
        for (const Pending &p : std::as_const(group)) {
            const QString at = id(p.setting.key, p.setting.name);
            m_taken.insert(at, p.taken);
            if (p.write)
                m_shown.insert(at, Entry{p.setting.value, p.taken, false});
            if (p.leftForOther && !m_leftForOthers.contains(p.setting.name))
                m_leftForOthers.append(p.setting.name);
        }
    }
    return ok;
}

std::optional<Value> ShownSettings::Stored(const QString &key, const QString &name)
{
    Root root;
    QString subKey;
    if (!WinRegistry::ResolveKey(key, name, root, subKey))
        return std::nullopt;
    return RegistryHive::value(root, subKey, name);
}
