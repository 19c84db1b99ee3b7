// The report viewer's reading of a server report: the answer is written into
// a report file behind the declaration and the stylesheet reference exactly
// as the report runner writes it, and rendered through the installed
// stylesheets (libxml2 and libxslt); the reference is found through the
// case-insensitive path walk, and its href read back from the file.
//
// Input: one byte of choices (stylesheet, language, letter case of the
// reference, and whether the rest is an answer or a reference of its own),
// then the rest. Checked: the href read back from a report file is the
// reference written into it; a reference whose letter case differs from the
// installed file's still finds it; whenever the answer is well-formed the
// report renders.
#include "common/ui/DocumentRenderer.h"
#include "reports/ReportRunner.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <libxml/parser.h>

namespace {

const char *const kStylesheets[] = {"report01.xsl", "report02.xsl", "report04.xsl", "report05.xsl",
                                    "report06.xsl", "report07.xsl", "report09.xsl", "report10.xsl",
                                    "report11.xsl", "report12.xsl", "report14.xsl", "commonTemplates.xsl",
                                    "texts.xsl",    "arrow.gif",    "report01.xsl", "report14.xsl"};
const char *const kLanguages[] = {"pl", "en"};

// The installation's stylesheets as the client's build lays them out:
// Reports/<language>/ holds the common files and the language's texts.
QString Installation()
{
    static const QString root = [] {
        const QString install = FuzzTempDir() + QStringLiteral("/install");
        const QString dist = QStringLiteral(ORVEL_SOURCE_DIR "/dist/Reports");
        for (const char *language : kLanguages) {
            const QString folder = install + QStringLiteral("/Reports/") + QLatin1String(language);
            QDir().mkpath(folder);
            QDirIterator common(dist + QStringLiteral("/common"), QDir::Files);
            while (common.hasNext()) {
                const QString file = common.next();
                QFile::copy(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
            }
            QFile::copy(dist + QLatin1Char('/') + QLatin1String(language) + QStringLiteral("/texts.xsl"),
                        folder + QStringLiteral("/texts.xsl"));
        }
        if (!QFileInfo::exists(install + QStringLiteral("/Reports/pl/report01.xsl")))
            std::abort();
        return install;
    }();
    return root;
}

// The text with the letter case of some of its letters swapped, as bits
// pick them (cycling).
QString SwapCase(const QString &text, uint32_t bits)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (bits & (1u << (i % 32)))
            out[i] = out[i].isUpper() ? out[i].toLower() : out[i].toUpper();
    }
    return out;
}

void Quiet(void *, const char *, ...) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    const QString install = Installation();
    FuzzInput in(data, size);
    const uint8_t choice = in.Take<uint8_t>();
    const uint32_t caseBits = in.Take<uint32_t>();
    const QString sheet = QLatin1String(kStylesheets[choice & 15]);
    const QString language = QLatin1String(kLanguages[(choice >> 4) & 1]);
    const bool ownReference = choice & 0x20;

    // The path walk: the installed file whatever the letter case of the part
    // of the reference below the installation folder, with either separator.
    const QString below = QStringLiteral("Reports\\") + language + QStringLiteral("\\") + sheet;
    const QString swapped = SwapCase(below, caseBits);
    const QString exact = install + QStringLiteral("/Reports/") + language + QLatin1Char('/') + sheet;
    FUZZ_CHECK(DocumentRenderer::ResolveLocalPath(swapped, install) == exact);
    FUZZ_CHECK(DocumentRenderer::ResolveLocalPath(install + QLatin1Char('\\') + swapped, QStringLiteral("/")) == exact);
    FUZZ_CHECK(DocumentRenderer::ResolveLocalPath(QStringLiteral("file://") + install + QLatin1Char('/') +
                                                      QString(swapped).replace(QLatin1Char('\\'), QLatin1Char('/')),
                                                  QString()) == exact);

    const QByteArray rest = in.TakeRest();
    if (ownReference) {
        // Any reference at all, from the installation folder: found or not,
        // the walk ends.
        (void)DocumentRenderer::ResolveLocalPath(QString::fromUtf8(rest.left(512)), install + QStringLiteral("/Reports"));
        (void)DocumentRenderer::StylesheetReference(rest);
        return 0;
    }

    // A report file as the runner writes it, with the reference in the
    // letter case chosen above.
    const QString reference = ReportRunner::StylesheetReference(install, SwapCase(language, caseBits >> 3),
                                                                SwapCase(sheet, caseBits >> 7));
    const QByteArray text = ReportRunner::ReportFileText(reference, rest);
    FUZZ_CHECK(DocumentRenderer::StylesheetReference(text) == reference);
    const QString file = FuzzWriteFile(QStringLiteral("report.xml"), text);
    const RenderedDocument page = DocumentRenderer::Render(file);
    if (!sheet.endsWith(QLatin1String(".xsl")))
        return 0;
    xmlSetGenericErrorFunc(nullptr, Quiet);
    xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    const bool wellFormed = doc != nullptr;
    xmlFreeDoc(doc);
    if (wellFormed && sheet.startsWith(QLatin1String("report")))
        FUZZ_CHECK(page.ok);
    return 0;
}
