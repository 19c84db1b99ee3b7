#pragma once
// Turns a local document into what the browser window shows: an XML file that
// names its stylesheet in an <?xml-stylesheet href="..."?> instruction is
// transformed through that stylesheet (libxslt); an HTML file is shown as it
// is; any other XML file is shown as text.
//
// Stylesheet references are written for the system the reports come from:
// backslashes separate folders, letter case may differ from the installed
// file, and a relative reference starts at the XML file's own folder.

#include <QString>
#include <QUrl>

struct RenderedDocument
{
    bool ok = false;
    QString html;      // page to show when ok
    bool isHtml = true; // false: html holds plain text
    QString error;     // what went wrong when not ok
    QString folder;    // folder of the document, for relative references
};

namespace DocumentRenderer {

RenderedDocument Render(const QString &path);

// The href of the first xml-stylesheet instruction in the prolog of an XML
// text (before its document element; one in a comment or further on is
// not the document's); empty when there is none.
QString StylesheetReference(const QByteArray &xml);

// Where that instruction stands in the text: its first byte ("<?") and its
// length up to and with its "?>"; at is -1 when the prolog holds none.
struct InstructionSpan
{
    qsizetype at = -1;
    qsizetype size = 0;
};
InstructionSpan StylesheetInstruction(const QByteArray &xml);

// A file reference from a document in baseFolder, resolved on this system:
// backslashes become folder separators, a relative reference is taken from
// baseFolder, and a folder or file name that does not exist in that letter
// case is looked up ignoring case. "file:" URLs are accepted.
QString ResolveLocalPath(const QString &reference, const QString &baseFolder);

} // namespace DocumentRenderer
