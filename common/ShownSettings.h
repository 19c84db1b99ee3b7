#pragma once
// The settings a window shows and writes back when its user confirms it.
// OK writes a value whose box the user changed. A box left as it was shown
// writes nothing where a value is stored: what is stored stays exactly as
// it is, in its type and value, also one the box could not show as it is
// (a text where the box shows a number, a number past the box's range, a
// choice the box does not list), and one another program stored while the
// window was open. Only where nothing is stored, neither when the window
// took its values nor at the OK, does it write what it showed (a first
// OK stores what the window showed). A window may say that what it shows
// stands in place of the stored value (ShownInPlaceOf: a number of the
// box's own type that the program reads as the choice shown, as 7 for a
// setting of 0 to 3 whose readers take anything else as 3): that value is
// written as shown at an untouched OK, unless another program stored it
// meanwhile.
//
// Each write reads what is stored, decides and writes under the hive's
// lock (RegistryHive::update), so a value another program stores between
// the look and the write is never written over unseen. A relative key
// reads as WinRegistry reads it (the machine hive where the user's has no
// such value) and writes to the user's hive.
//
// The window calls Shown for each value once its boxes are filled, and
// Write for each at its OK, with what the boxes hold then. After a write,
// Taken tells what stands stored for the value (what the write took in:
// the box's value, or the stored one it left), and LeftForOthers names the
// values a write left as another program stored them while the window was
// open; a window that stays open shows what it took in.

#include "platform/RegistryHive.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ShownSettings
{
public:
    ShownSettings() = default;

    struct Setting
    {
        QString key; // a WinRegistry key path
        QString name;
        RegistryHive::Value value;
    };

    // Forgets every value shown before (a window filled again), and what
    // the writes took in.
    void Clear();
    // What the window shows for the value name under key; what is stored
    // there is taken now.
    void Shown(const QString &key, const QString &name, const RegistryHive::Value &value);
    // The same, with what was stored as the window read it to fill the box
    // (Stored): one reading, so that a value another program stores while
    // the window opens is not taken for the one it showed.
    void Shown(const QString &key, const QString &name, const RegistryHive::Value &value,
               const std::optional<RegistryHive::Value> &stored);
    // The same for a value the window shows in place of what is stored:
    // one the program reads exactly as the one shown (see above), stored
    // being the reading the window decided that on.
    void ShownInPlaceOf(const QString &key, const QString &name, const RegistryHive::Value &value,
                        const std::optional<RegistryHive::Value> &stored);
    // Whether the box of the value holds another value than it showed (a
    // value never shown counts as changed).
    bool Changed(const QString &key, const QString &name, const RegistryHive::Value &value) const;
    // Writes the value when the rule above asks for it; the value written
    // is from then on the one shown. False when a write failed (WinRegistry
    // tells why); true when written or left as stored.
    bool Write(const QString &key, const QString &name, const RegistryHive::Value &value);
    // Values that hold one choice together (a language's name and its
    // file): all written when one is changed, or when the rule writes every
    // one of them left as shown; else none.
    bool WriteTogether(const QList<Setting> &values);
    // A text each character of which is a setting of its own, shown in a
    // box of its own (the map's six display settings): the characters the
    // user changed are written into the text stored at the OK, the others
    // stay as stored there, where what is stored is a text of the same
    // length; else the whole text is written as Write writes it.
    bool WriteCharacters(const QString &key, const QString &name, const QString &text);

    // What stands stored for the value since the last write of it (what the
    // write took in); nothing when nothing is, or when it was not written.
    std::optional<RegistryHive::Value> Taken(const QString &key, const QString &name) const;
    // The names of the values the writes since Shown left as another
    // program stored them after the window took its values.
    QStringList LeftForOthers() const { return m_leftForOthers; }

    // What is stored under the name where a read of it looks.
    static std::optional<RegistryHive::Value> Stored(const QString &key, const QString &name);

private:
    struct Entry
    {
        RegistryHive::Value shown;
        std::optional<RegistryHive::Value> stored; // when it was shown
        bool inPlace = false;                      // ShownInPlaceOf
    };
    // A value to write, with what the write of it decided.
    struct Pending
    {
        Setting setting;
        QString subKey;
        bool relative = false;
        std::optional<QString> characters; // WriteCharacters: the text as the boxes hold it
        std::optional<RegistryHive::Value> taken;
        bool write = false;
        bool leftForOther = false;
    };
    static QString id(const QString &key, const QString &name);
    // Decides, on the hive as it stands under its lock, which of values are
    // written, and with what; together: all or none.
    void decide(RegistryHive::Edit &hive, QList<Pending> &values, bool together) const;
    bool writeAll(QList<Pending> values, bool together);

    QHash<QString, Entry> m_shown;
    QHash<QString, std::optional<RegistryHive::Value>> m_taken;
    QStringList m_leftForOthers;
};
