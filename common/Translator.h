#pragma once
// The translator: every text the programs show is written in the code as a
// Polish default with a language key ("OrvelClient*Form*Component*Caption").
// At run time the key is looked up in a dictionary loaded once, at start-up,
// from a language file; a missing key shows the default.
//
// Language file: 8-bit text in code page 1250, one entry per line,
//     key := text
// blank lines and lines starting with '#' are skipped, both sides are trimmed
// of characters up to code 32, and "\n" in the text stands for a line feed.
// The first occurrence of a key wins, within one file and across files. A
// line without ":=" stops the load (entries above it stay; the load reports
// false).
//
// Thread safety: the dictionary is written only during start-up, before any
// worker thread exists, and only read afterwards.

#include <QMap>
#include <QString>

class TTranslator
{
public:
    using Dictionary = QMap<QString, QString>;

    TTranslator() = default;
    virtual ~TTranslator() = default;

    // Adds the entries of a language file; true when the whole file was read.
    // A file that cannot be opened returns false and changes nothing.
    virtual bool LoadFile(const QString &path);

    // The text stored for the key (trimmed before the lookup, compared
    // case-sensitively), else the default unchanged.
    virtual QString Translate(const QString &key, const QString &defaultText) const;

    virtual const Dictionary &GetDictionary() const;

private:
    Dictionary m_dictionary;
};

// The one process-wide translator, empty until LoadLanguageFile runs.
TTranslator &GlobalTranslator();

// Translate(key, default) on the global translator.
QString Translate(const QString &key, const QString &defaultText);

// LoadFile(path) on the global translator. An empty path returns false.
bool LoadLanguageFile(const QString &path);
