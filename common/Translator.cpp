#include "common/Translator.h"

#include "platform/CodePage.h"

#include <QFile>

namespace {

// Reads are made like a C line read into a 10000-byte buffer: at most 9998
// bytes at a time, so an overlong physical line arrives as several lines.
constexpr qsizetype kMaxReadChars = 9998;

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

QByteArray trimmed(QByteArrayView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b).toByteArray();
}

QStringView trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

} // namespace

bool TTranslator::LoadFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray content = file.readAll();
    file.close();
    content.replace("\r\n", "\n"); // text mode

    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype end = content.indexOf('\n', pos);
        end = end < 0 ? content.size() : end + 1;
        if (end - pos > kMaxReadChars)
            end = pos + kMaxReadChars;
        const QByteArray line = trimmed(QByteArrayView(content).sliced(pos, end - pos));
        pos = end;

        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype split = line.indexOf(":=");
        if (split < 0)
            return false; // entries above this line stay
        const QByteArray key = trimmed(QByteArrayView(line).first(split));
        QByteArray text = trimmed(QByteArrayView(line).sliced(split + 2));
        text.replace("\\n", "\n");

        const QString k = CodePage::fromCp1250(key);
        if (!m_dictionary.contains(k))
            m_dictionary.insert(k, CodePage::fromCp1250(text));
    }
    return true;
}

QString TTranslator::Translate(const QString &key, const QString &defaultText) const
{
    const auto it = m_dictionary.constFind(trimmed(QStringView(key)).toString());
    return it == m_dictionary.constEnd() ? defaultText : it.value();
}

const TTranslator::Dictionary &TTranslator::GetDictionary() const
{
    return m_dictionary;
}

TTranslator &GlobalTranslator()
{
    // Built on first use, so tables filled during static initialisation can
    // already translate (they get the defaults, as the dictionary is empty).
    static TTranslator instance;
    return instance;
}

QString Translate(const QString &key, const QString &defaultText)
{
    return GlobalTranslator().Translate(key, defaultText);
}

bool LoadLanguageFile(const QString &path)
{
    return GlobalTranslator().LoadFile(path);
}
