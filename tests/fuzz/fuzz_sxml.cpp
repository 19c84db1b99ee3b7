// The flat XML tokenizer. Checked:
//  - reading from memory and from a file give the same tags, texts and
//    outcome; names and texts stay within their limits;
//  - the escaping writer and the reader round-trip any text (without
//    carriage returns and NULs, which the writer drops or cannot carry).
#include "common/SXMLParcer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QList>

#include <tuple>

namespace {

using Token = std::tuple<int, QByteArray, QByteArray>;

// Tokens until the end or an error; true when the end was reached.
bool readAll(SXMLParcer &p, QList<Token> &tokens)
{
    try {
        for (p.NextTag(); p.TokenKind != SXMLParcer::EndOfInput; p.NextTag()) {
            FUZZ_CHECK(p.TagNameBytes().size() <= SXMLParcer::MaxTagSize);
            FUZZ_CHECK(p.TagTextBytes().size() <= SXMLParcer::MaxTagText);
            FUZZ_CHECK(p.TagName.size() <= p.TagNameBytes().size());
            FUZZ_CHECK(p.TagText.size() <= p.TagTextBytes().size());
            tokens.append({p.TokenKind, p.TagNameBytes(), p.TagTextBytes()});
        }
        return true;
    } catch (const XMLParcerError &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    SXMLParcer memory;
    memory.SetText(input);
    QList<Token> fromMemory;
    const bool memoryOk = readAll(memory, fromMemory);

    // The file path costs a write per input; every 8th input is enough.
    if (size % 8 == 0) {
        SXMLParcer file;
        file.OpenFile(FuzzWriteFile(QStringLiteral("sxml.xml"), input));
        QList<Token> fromFile;
        FUZZ_CHECK(readAll(file, fromFile) == memoryOk);
        FUZZ_CHECK(fromFile == fromMemory);
    }

    // Escape round trip of the input taken as one element text.
    QByteArray text = input.left(SXMLParcer::MaxTagText);
    text.truncate(qsizetype(qstrnlen(text.constData(), size_t(text.size()))));
    text.replace('\r', QByteArray());
    QByteArray escaped(5 * text.size() + 1, '\0');
    XMLParcer::EscapeChars(escaped.data(), text.constData());
    escaped.truncate(qsizetype(qstrlen(escaped.constData())));
    SXMLParcer back;
    back.SetText(QByteArray("<?xml version=\"1.0\"?><T>") + escaped + "</T>");
    FUZZ_CHECK(back.NextTag() == SXMLParcer::StartTag + 1);
    FUZZ_CHECK(back.TagName == QStringLiteral("T"));
    FUZZ_CHECK(back.TagTextBytes() == text);
    FUZZ_CHECK(back.NextTag() == SXMLParcer::EndTag + 1);
    back.NextTag();
    FUZZ_CHECK(back.TokenKind == SXMLParcer::EndOfInput);

    // The QString escaper agrees with the byte one on UTF-8 texts that an
    // XML document can hold (it drops what none can).
    const QString unicode = QString::fromUtf8(text);
    if (unicode.toUtf8() == text && XMLParcer::XmlCharsOnly(unicode) == unicode)
        FUZZ_CHECK(XMLParcer::EscapeText(unicode).toUtf8() == escaped);
    return 0;
}
