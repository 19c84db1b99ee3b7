/*
 * Turns a file into text for display: HTML files are decoded as they are, XML files with no
 * stylesheet instruction are shown escaped as preformatted text, and XML with an xml-stylesheet
 * instruction in its prolog is transformed with libxslt. StylesheetInstruction finds that
 * instruction by scanning the prolog bytes, StylesheetReference takes its href, and
 * ResolveLocalPath turns the href into a path beside the document, matching names without regard
 * to case when the exact path is missing. Render chains these steps and reports each failure in
 * RenderedDocument's error with ok left false, instead of throwing.
 */
#include "common/ui/DocumentRenderer.h"

#include "platform/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>

namespace {

// Collects the messages libxml2 and libxslt report while one document is
// rendered, instead of letting them go to standard error.
class ErrorCapture
{
public:
    // Routes both libraries' generic error output to this object for its lifetime; the handlers
    // are process-wide, and the destructor resets both to the defaults by passing null.
    ErrorCapture()
    {
        xmlSetGenericErrorFunc(this, &ErrorCapture::collect);
        xsltSetGenericErrorFunc(this, &ErrorCapture::collect);
    }
    ~ErrorCapture()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    QString text() const { return QString::fromUtf8(m_text).trimmed(); }

private:
    static void collect(void *context, const char *format, ...)
    {
        char buffer[1024];
        va_list args;
        va_start(args, format);
        // Each message is formatted into a fixed buffer, so anything past 1023 bytes of one
        // message is cut; messages are appended in the order they arrive.
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        static_cast<ErrorCapture *>(context)->m_text += buffer;
    }
    QByteArray m_text;
};

struct DocFree
{
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct StyleFree
{
    void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};

// Decodes the transformed output by the stylesheet's declared output encoding, where an empty name
// means UTF-8; names QStringDecoder does not know fall back to CodePage for two code pages, and
// anything else falls back to UTF-8.
QString decode(const QByteArray &bytes, const QString &encoding)
{
    const QString name = encoding.trimmed().toLower();
    if (name.isEmpty() || name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(name.toLatin1().constData());
    if (decoder.isValid())
        return decoder.decode(bytes);
    if (name == QLatin1String("windows-1250") || name == QLatin1String("cp1250"))
        return CodePage::fromCp1250(bytes);
    if (name == QLatin1String("iso-8859-2") || name == QLatin1String("latin2"))
        return CodePage::fromLatin2(bytes);
    return QString::fromUtf8(bytes);
}

// Where the document type begun before from ends (its '>'); -1 where it
// does not. Its internal subset runs in brackets; quoted literals (an
// entity's value, a system id), and in the subset comments and
// instructions, are passed over whole: a ']' or '>' in them ends nothing.
qsizetype doctypeEnd(const QByteArray &text, qsizetype from)
{
    // Tracks whether the scan is inside the bracketed internal subset, where comments and
    // instructions are skipped and a '>' does not end the declaration.
    bool subset = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"' || c == '\'') {
            // An unclosed quote makes indexOf return -1, which the check below turns into -1 for
            // the whole call.
            i = text.indexOf(c, i + 1);
        } else if (subset && text.mid(i, 4) == "<!--") {
            i = text.indexOf("-->", i + 4);
            // Lands on the terminator's last character, so the loop's increment steps past it.
            if (i >= 0)
                i += 2;
        } else if (subset && text.mid(i, 2) == "<?") {
            i = text.indexOf("?>", i + 2);
            if (i >= 0)
                i += 1;
        } else if (c == '[' && !subset) {
            subset = true;
        } else if (c == ']' && subset) {
            subset = false;
        } else if (c == '>' && !subset) {
            return i;
        }
        if (i < 0)
            return -1;
    }
    return -1;
}

QString htmlEscapedText(const QString &text)
{
    return QStringLiteral("<pre>%1</pre>").arg(text.toHtmlEscaped());
}

} // namespace

namespace DocumentRenderer {

InstructionSpan StylesheetInstruction(const QByteArray &xml)
{
    // The instruction is the document's only where it stands in the prolog,
    // before the document element: the prolog is read markup by markup, a
    // comment, another instruction or the document type passed over whole,
    // so that one quoted in a comment, or standing in the body of a page (a
    // script, a text), is not taken for it. The prolog holds no non-ASCII
    // markup names, so reading bytes is enough.
    const QByteArray text = xml.left(64 * 1024);
    qsizetype at = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < text.size()) {
        const char c = text.at(at);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (text.mid(at, 4) == "<!--") {
            const qsizetype end = text.indexOf("-->", at + 4);
            if (end < 0)
                return {};
            at = end + 3;
        } else if (text.mid(at, 2) == "<?") {
            const qsizetype end = text.indexOf("?>", at + 2);
            if (end < 0)
                return {};
            const qsizetype start = at;
            at = end + 2;
            static const QByteArray name = "<?xml-stylesheet";
            // An instruction whose name only begins with xml-stylesheet, or that ends right after
            // the name, is skipped like any other; for example, <?xml version="1.0"?> is passed
            // over and a following <?xml-stylesheet href="a.xsl"?> is returned as its start and
            // length, ?> included.
            if (!QByteArrayView(text).sliced(start).startsWith(name) || start + name.size() == end)
                continue;
            const char after = text.at(start + name.size());
            if (after != ' ' && after != '\t' && after != '\r' && after != '\n')
                continue;
            return {start, at - start};
        } else if (text.mid(at, 2) == "<!") {
            // Any other <! markup, such as the document type, is skipped to its closing '>'; an
            // unclosed one ends the search with nothing found.
            const qsizetype end = doctypeEnd(text, at + 2);
            if (end < 0)
                return {};
            at = end + 1;
        } else {
            // The document element, or text: the prolog is over.
            return {};
        }
    }
    return {};
}

QString StylesheetReference(const QByteArray &xml)
{
    static const QRegularExpression href(QStringLiteral("\\bhref\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
    const InstructionSpan span = StylesheetInstruction(xml);
    if (span.at < 0)
        return {};
    static const qsizetype nameSize = qsizetype(sizeof "<?xml-stylesheet") - 1;
    // The attribute text lies between the name and the closing ?>: for <?xml-stylesheet
    // href='s.xsl'?>, 31 bytes long, that is the 13 bytes after the first 16.
    const QByteArray attributes = xml.mid(span.at + nameSize, span.size - nameSize - 2);
    const QRegularExpressionMatch h = href.match(QString::fromLatin1(attributes));
    if (!h.hasMatch())
        return {};
    const QString value = h.captured(2).isNull() ? h.captured(3) : h.captured(2);
    // The bytes were widened one by one as Latin-1 for matching; narrowing them back and reading
    // them as UTF-8 recovers a non-ASCII href.
    return QString::fromUtf8(value.toLatin1());
}

QString ResolveLocalPath(const QString &reference, const QString &baseFolder)
{
    QString ref = reference.trimmed();
    // A file URL becomes a local path; a file: prefix that Qt does not read as a local file is
    // just stripped.
    if (ref.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(ref);
        ref = url.isLocalFile() ? url.toLocalFile() : ref.mid(5);
    }
    ref.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString joined = QDir::isAbsolutePath(ref) ? ref : QDir(baseFolder).filePath(ref);
    const QString clean = QDir::cleanPath(joined);
    if (QFileInfo::exists(clean))
        return clean;

    // Walk the path, matching each missing name without regard to case.
    const QStringList parts = clean.split(QLatin1Char('/'));
    // An absolute path is rebuilt from the root; a relative one is looked up from the current
    // directory.
    QString current = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    // Each existing component is kept, and a missing one is replaced by the first directory entry
    // equal to it ignoring case, or kept as written when there is none. With base /data, the
    // reference Styles\Page.XSL and only /data/styles/page.xsl on disk, the result is
    // /data/styles/page.xsl; a path that still does not exist is returned anyway, and the
    // stylesheet load then reports the failure.
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        QString name = part;
        if (!dir.exists(part)) {
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    name = e;
                    break;
                }
            }
        }
        current = current.isEmpty() ? name : (current.endsWith(QLatin1Char('/')) ? current + name : current + QLatin1Char('/') + name);
    }
    return current;
}

RenderedDocument Render(const QString &path)
{
    RenderedDocument out;
    const QFileInfo info(path);
    out.folder = info.absolutePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    const QByteArray bytes = file.readAll();
    const QString reference = StylesheetReference(bytes);
    const bool xmlFile = info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;

    if (reference.isEmpty() && !xmlFile) {
        // HTML as it is, decoded by its own charset declaration.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        out.html = decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        out.ok = true;
        return out;
    }

    ErrorCapture errors;
    const QByteArray nativePath = QFile::encodeName(info.absoluteFilePath());
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(bytes.constData(), int(bytes.size()), nativePath.constData(), nullptr, XML_PARSE_NONET));
    if (!doc) {
        out.error = errors.text();
        return out;
    }
    if (reference.isEmpty()) {
        // Well-formed XML without a stylesheet is shown as its escaped source in a pre block, read
        // as UTF-8.
        out.html = htmlEscapedText(QString::fromUtf8(bytes));
        out.ok = true;
        return out;
    }

    const QString stylePath = ResolveLocalPath(reference, out.folder);
    std::unique_ptr<xsltStylesheet, StyleFree> style(
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar *>(QFile::encodeName(stylePath).constData())));
    if (!style) {
        // The resolved path heads the message, so a stylesheet that could not be found or parsed
        // can be identified.
        out.error = QStringLiteral("%1\n%2").arg(stylePath, errors.text());
        return out;
    }
    std::unique_ptr<xmlDoc, DocFree> result(xsltApplyStylesheet(style.get(), doc.get(), nullptr));
    if (!result) {
        out.error = errors.text();
        return out;
    }
    xmlChar *buffer = nullptr;
    int length = 0;
    if (xsltSaveResultToString(&buffer, &length, result.get(), style.get()) != 0) {
        out.error = errors.text();
        return out;
    }
    const QByteArray transformed(reinterpret_cast<const char *>(buffer), length);
    xmlFree(buffer);
    const QString encoding = style->encoding ? QString::fromLatin1(reinterpret_cast<const char *>(style->encoding))
                                             : QString();
    out.html = decode(transformed, encoding);
    // Only an output method of text marks the result as plain text; html, xml or no method at all
    // count as HTML.
    out.isHtml = !(style->method && xmlStrEqual(style->method, reinterpret_cast<const xmlChar *>("text")));
    out.ok = true;
    return out;
}

} // namespace DocumentRenderer
