#pragma once
// Loads a language file (written in code page 1250, as the program's files
// are) into the global translator for the lifetime of the object, and empties
// the translator again when it goes.
#include <QString>
#include <QTemporaryDir>

class LanguageFile
{
public:
    explicit LanguageFile(const QString &text);
    ~LanguageFile();
    LanguageFile(const LanguageFile &) = delete;
    LanguageFile &operator=(const LanguageFile &) = delete;

    // False when the file could not be written or loaded.
    bool loaded() const { return m_loaded; }

private:
    QTemporaryDir m_dir;
    bool m_loaded = false;
};
