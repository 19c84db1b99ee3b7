/*
 * Loads the installation's branding file as an XML document, checks its root element, and turns
 * its elements into the two icons, the splash window, the about box and the two program names held
 * by one global CustomData. Before the about box is loaded, its description is edited in place:
 * version and date texts go into ITEMS, and translated captions go into three fixed labels of
 * FORM. Reading goes through child, which adds any missing element, so the document changes as it
 * is read. CreateCustomData, GetCustomData and DeleteCustomData manage the single instance that
 * globalCustomData holds.
 */
#include "common/ui/CustomData.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/Version.h"
#include "common/WinRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <vector>

namespace {

// Build date shown in the about box, in the compiler's __DATE__ form.
constexpr const char *kBuildDate = "Nov 25 2008";
constexpr const char *kAuthors = "Zespół programistów Dalvostrem";

// The child element name of parent; created empty when there is none, so
// that a missing element reads as an empty one.
QDomElement child(QDomElement parent, const QString &name)
{
    QDomElement e = parent.firstChildElement(name);
    if (e.isNull()) {
        e = parent.ownerDocument().createElement(name);
        parent.appendChild(e);
    }
    return e;
}

// Replaces all of e's children with one text node, so any earlier text or markup under e is
// dropped.
void setText(QDomElement e, const QString &text)
{
    while (e.hasChildNodes())
        e.removeChild(e.firstChild());
    e.appendChild(e.ownerDocument().createTextNode(text));
}

QIcon decodeIcon(const QString &hex)
{
    std::vector<char> bytes;
    TextUtil::HexToCharVector(bytes, hex);
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    // Every image the icon's directory lists must be read: one that is not
    // there, or cut short, makes the icon invalid, not a smaller icon.
    const int listed = reader.imageCount();
    QIcon icon;
    QImage image;
    int read = 0;
    // Reads images in order until one fails or there is no next one; each image read becomes one
    // pixmap of the icon.
    while (reader.read(&image)) {
        icon.addPixmap(QPixmap::fromImage(image));
        ++read;
        if (!reader.jumpToNextImage())
            break;
    }
    // An empty or unreadable hex text yields no image, so the icon stays null and this throws as
    // well.
    if (icon.isNull() || read != listed)
        throw Exception(QStringLiteral("invalid icon"));
    return icon;
}

// A function-local static, so the pointer starts null on first use; the object it points to is
// freed only by DeleteCustomData.
CustomData *&globalCustomData()
{
    static CustomData *instance = nullptr;
    return instance;
}

} // namespace

CustomData::CustomData([[maybe_unused]] const QString &path)
{
    try {
        QFile file(FilePath());
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        QString error;
        if (!m_document.setContent(bytes, &error))
            throw Exception(error);
        m_config = m_document.documentElement();
        if (m_config.tagName() != QLatin1String("CUSTOM_CONFIG"))
            throw Exception(QStringLiteral("no CUSTOM_CONFIG"));

        m_clientIcon = decodeIcon(child(m_config, QStringLiteral("ORVELCLIENT_ICON")).text());
        m_configIcon = decodeIcon(child(m_config, QStringLiteral("ORVELCONFIG_ICON")).text());

        const QDomElement splash = child(m_config, QStringLiteral("SPLASH_WINDOW"));
        m_splash = std::make_unique<TSmartWindow>();
        m_splash->Load(child(splash, QStringLiteral("FORM")), child(splash, QStringLiteral("ITEMS")));

        const QDomElement about = child(m_config, QStringLiteral("ABOUT_DIALOG_BOX"));
        const QDomElement form = child(about, QStringLiteral("FORM"));
        const QDomElement items = child(about, QStringLiteral("ITEMS"));
        QString version = VersionText();
        // An even build number gets the suffix .B: build 60 gives the version text followed by .B,
        // while build 61 gives the text alone.
        if (Version::Build % 2 == 0)
            version += QStringLiteral(".B");
        setText(child(items, QStringLiteral("VersionLabel")), version);
        // The build date string is parsed and rewritten with the pattern yyyy-mm-dd before it
        // becomes the date label's text.
        setText(child(items, QStringLiteral("DateLabel")),
                TextUtil::FormatDateTimePattern(QStringLiteral("yyyy-mm-dd"),
                                                TextUtil::ParseBuildDate(QLatin1String(kBuildDate))));
        setText(child(form, QStringLiteral("CAPTION")),
                Translate(QStringLiteral("OrvelClient*AboutForm*Caption"), QStringLiteral("O programie")));
        const struct
        {
            const char *label;
            QString caption;
        } labels[] = {
            {"Authors1Label", Translate(QStringLiteral("OrvelClient*AboutForm*By"), QStringLiteral("Autorzy:"))
                                  + QLatin1Char(' ') + QString::fromUtf8(kAuthors)},
            {"DateConstLabel", Translate(QStringLiteral("OrvelClient*AboutForm*Date"), QStringLiteral("Data:"))},
            {"VersionConstLabel", Translate(QStringLiteral("OrvelClient*AboutForm*Version"), QStringLiteral("Wersja:"))},
        };
        for (const auto &l : labels) {
            // Each label is looked up by its NAME, also inside group boxes; a missing one fails
            // the whole load, unlike a missing element, which child would simply create.
            const QDomElement label = FindLabel(form, QLatin1String(l.label));
            if (label.isNull())
                throw Exception(QStringLiteral("no label %1").arg(QLatin1String(l.label)));
            setText(child(label, QStringLiteral("CAPTION")), l.caption);
        }
        m_about = std::make_unique<TSmartWindow>();
        m_about->Load(form, items);

        m_clientName = child(m_config, QStringLiteral("ORVELCLIENT_NAME")).text();
        m_configName = child(m_config, QStringLiteral("ORVELCONFIG_NAME")).text();
    } catch (...) {
        throw Exception(ConfigurationError());
    }
}

CustomData::~CustomData() = default;

// Depth-first over element children in document order, descending only into GROUPBOX elements, so
// the first match in that order is returned.
QDomElement CustomData::FindLabel(const QDomElement &parent, const QString &name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("LABEL") && e.firstChildElement(QStringLiteral("NAME")).text() == name)
            return e;
        if (e.tagName() == QLatin1String("GROUPBOX")) {
            const QDomElement found = FindLabel(e, name);
            if (!found.isNull())
                return found;
        }
    }
    return {};
}

QString CustomData::FilePath()
{
    const QString dir = WinRegistry::ReadString(QStringLiteral("SOFTWARE\\Dalvostrem\\OrvelClient"),
                                                QStringLiteral("InstallDir"), QStringLiteral("."));
    // Without the registry value the directory is ".", so config.bin is looked for relative to the
    // current directory, joined with the native separator.
    return dir + QDir::separator() + QStringLiteral("config.bin");
}

QString CustomData::ConfigurationError()
{
    return QStringLiteral("Exception: Configuration error, the application will be closed.");
}

QString CustomData::VersionText()
{
    return Version::Text();
}

CustomData *GetCustomData()
{
    return globalCustomData();
}

CustomData *CreateCustomData()
{
    // The old instance is freed and the pointer nulled first, so if construction throws, the
    // global stays null rather than pointing at a deleted object.
    DeleteCustomData();
    globalCustomData() = new CustomData();
    return globalCustomData();
}

void DeleteCustomData()
{
    delete globalCustomData();
    globalCustomData() = nullptr;
}
