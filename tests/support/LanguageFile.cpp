/*
 * Writes the text in code page 1250 to a file in the object's temporary folder, loads it as the
 * global language, and empties the global translator on destruction.
 */
#include "tests/support/LanguageFile.h"

#include "common/Translator.h"
#include "platform/CodePage.h"

#include <QFile>

LanguageFile::LanguageFile(const QString &text)
{
    QFile f(m_dir.filePath(QStringLiteral("orvelclient_xx.trs")));
    // If the file cannot be opened, m_loaded stays false and the global translator is left as it
    // was.
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(CodePage::toCp1250(text));
    // Closed before loading so that the buffered bytes are on disk when the file is read.
    f.close();
    GlobalTranslator() = TTranslator();
    m_loaded = LoadLanguageFile(f.fileName());
}

LanguageFile::~LanguageFile()
{
    GlobalTranslator() = TTranslator();
}
