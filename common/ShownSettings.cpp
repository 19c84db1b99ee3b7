#include "common/ShownSettings.h"

#include "common/WinRegistry.h"

QString ShownSettings::id(const QString &key, const QString &name)
{
    // Key paths and value names are one whatever their letter case.
    return key.toLower() + QLatin1Char('\n') + name.toLower();
}

void ShownSettings::Clear()
{
    m_shown.clear();
}

void ShownSettings::Shown(const QString &key, const QString &name, const RegistryHive::Value &value)
{
    m_shown.insert(id(key, name), Entry{value, Stored(key, name)});
}

bool ShownSettings::Changed(const QString &key, const QString &name, const RegistryHive::Value &value) const
{
    const auto at = m_shown.constFind(id(key, name));
    return at == m_shown.cend() || !(at->shown == value);
}

bool ShownSettings::untouchedWritten(const QString &key, const QString &name) const
{
    const auto at = m_shown.constFind(id(key, name));
    const std::optional<RegistryHive::Value> now = Stored(key, name);
    if (m_untouched == Untouched::Kept)
        return !now && (at == m_shown.cend() || !at->stored);
    // Anything else than what stood there when the window took its values
    // is another program's.
    return at == m_shown.cend() || now == at->stored;
}

bool ShownSettings::Write(const QString &key, const QString &name, const RegistryHive::Value &value)
{
    return WriteTogether({Setting{key, name, value}});
}

bool ShownSettings::WriteTogether(const QList<Setting> &values)
{
    bool changed = false;
    bool untouchedWrite = true;
    for (const Setting &s : values) {
        changed = changed || Changed(s.key, s.name, s.value);
        untouchedWrite = untouchedWrite && untouchedWritten(s.key, s.name);
    }
    if (!changed && !untouchedWrite)
        return true;
    bool ok = true;
    for (const Setting &s : values) {
        if (!WriteValue(s.key, s.name, s.value)) {
            ok = false;
            continue;
        }
        m_shown.insert(id(s.key, s.name), Entry{s.value, Stored(s.key, s.name)});
    }
    return ok;
}

std::optional<RegistryHive::Value> ShownSettings::Stored(const QString &key, const QString &name)
{
    RegistryHive::Root root;
    QString subKey;
    if (!WinRegistry::ResolveKey(key, name, root, subKey))
        return std::nullopt;
    return RegistryHive::value(root, subKey, name);
}

bool ShownSettings::WriteValue(const QString &key, const QString &name, const RegistryHive::Value &value)
{
    switch (value.type) {
    case RegistryHive::Value::Type::DWord:
        return WinRegistry::WriteInteger(key, name, int(value.dword));
    case RegistryHive::Value::Type::String:
        return WinRegistry::WriteString(key, name, value.text);
    case RegistryHive::Value::Type::Binary:
        break; // no window shows a raw value
    }
    return false;
}
