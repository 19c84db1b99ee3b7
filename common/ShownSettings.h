#pragma once
// The settings a window shows and writes back when its user confirms it.
// OK writes a value whose box the user changed. A value whose box is left as
// it was shown is written by the rule the window chose:
// - RewrittenUnlessStoredMeanwhile (the windows whose OK stores what they
//   show): written, unless another program stored the value (or removed
//   it) after the window took its values: that program's value stays;
// - Kept (the settings form): written only where it is stored neither when
//   the window took its values nor at the OK (a first Save stores what the
//   window showed); what is stored stays, also one the window cannot show
//   as it is.
// So two windows of two programs open at once do not write each other's
// values back with what they showed before.
//
// The window calls Shown for each value once its boxes are filled, and
// Write for each at its OK, with what the boxes hold then.

#include "platform/RegistryHive.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ShownSettings
{
public:
    enum class Untouched { RewrittenUnlessStoredMeanwhile, Kept };

    explicit ShownSettings(Untouched untouched = Untouched::RewrittenUnlessStoredMeanwhile) : m_untouched(untouched) {}

    struct Setting
    {
        QString key; // a WinRegistry key path
        QString name;
        RegistryHive::Value value;
    };

    // Forgets every value shown before (a window filled again).
    void Clear();
    // What the window shows for the value name under key; what is stored
    // there is taken now.
    void Shown(const QString &key, const QString &name, const RegistryHive::Value &value);
    // Whether the box of the value holds another value than it showed (a
    // value never shown counts as changed).
    bool Changed(const QString &key, const QString &name, const RegistryHive::Value &value) const;
    // Writes the value when the rule above asks for it; the value written
    // is from then on the one shown. False when a write failed (WinRegistry
    // tells why); true when written or kept.
    bool Write(const QString &key, const QString &name, const RegistryHive::Value &value);
    // Values that hold one choice together (a language's name and its
    // file): all written when one is changed, or when the rule writes every
    // one of them left as shown; else none.
    bool WriteTogether(const QList<Setting> &values);

    // What is stored under the name where a read of it looks.
    static std::optional<RegistryHive::Value> Stored(const QString &key, const QString &name);
    // Writes a text or a 32-bit value in its own type.
    static bool WriteValue(const QString &key, const QString &name, const RegistryHive::Value &value);

private:
    struct Entry
    {
        RegistryHive::Value shown;
        std::optional<RegistryHive::Value> stored; // when it was shown
    };
    static QString id(const QString &key, const QString &name);
    // Whether the rule writes the value left as the window showed it.
    bool untouchedWritten(const QString &key, const QString &name) const;

    Untouched m_untouched;
    QHash<QString, Entry> m_shown;
};
