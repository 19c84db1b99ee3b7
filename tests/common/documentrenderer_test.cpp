// The stylesheet of a document is the instruction of its prolog: one that
// only looks like it (quoted in a comment, standing in a page's script or
// text) is not the document's, and the document's is found behind
// whatever the prolog holds before it.
#include "common/ui/DocumentRenderer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace documentrenderer_test {

// The bytes go to DocumentRenderer::StylesheetReference as they are. Every "no.xsl" case holds a
// stylesheet instruction that lies outside the prolog, or that is hidden in a comment, an entity's
// value, script text or text before any markup. None of these may be reported.
TEST(DocumentStylesheet, IsTheInstructionOfTheProlog)
{
    const struct
    {
        const char *what;
        // Kept as raw bytes, so the byte-order mark, the CR LF line ends and the UTF-8 reach the
        // parser as a file would hold them.
        QByteArray text;
        // Empty where no stylesheet may be found. An instruction seen after an unterminated entity
        // value or comment is still not reported.
        const char *reference;
    } cases[] = {
        {"a report as written", "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"Reports/pl/report01.xsl\"?>\r\n<REPORT/>",
         "Reports/pl/report01.xsl"},
        {"after a byte-order mark, a comment and a document type",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- a <b> comment --><!DOCTYPE r [<!ENTITY e \"x>y\">]>"
         "<?xml-stylesheet href='a.xsl'?><r/>",
         "a.xsl"},
        {"a ']' in an entity's value", "<!DOCTYPE r [<!ENTITY x \"a]b\">]><?xml-stylesheet href=\"s.xsl\"?><r/>", "s.xsl"},
        {"a ']>' in an entity's value in apostrophes",
         "<!DOCTYPE r [<!ENTITY x 'a]>b'>]><?xml-stylesheet href=\"s.xsl\"?><r/>", "s.xsl"},
        {"a ']>' and an apostrophe in a comment of the subset",
         "<!DOCTYPE r [<!-- it's ]> -->]><?xml-stylesheet href=\"s.xsl\"?><r/>", "s.xsl"},
        {"a ']>' in an instruction of the subset",
         "<!DOCTYPE r [<?note a]>b?>]><?xml-stylesheet href=\"s.xsl\"?><r/>", "s.xsl"},
        {"a '[' and a '>' in the system id", "<!DOCTYPE r SYSTEM \"a[>b.dtd\"><?xml-stylesheet href=\"s.xsl\"?><r/>",
         "s.xsl"},
        {"quoted in an entity's value after a ']>'",
         "<!DOCTYPE r [<!ENTITY x \"]><?xml-stylesheet href='no.xsl'?>\">]><r/>", ""},
        {"a document type whose entity's value never ends",
         "<!DOCTYPE r [<!ENTITY x \"a]><?xml-stylesheet href='no.xsl'?><r/>", ""},
        {"a reference with a query", "<?xml-stylesheet type=\"text/xsl\" href=\"a.xsl?v=2\"?><r/>", "a.xsl?v=2"},
        {"another instruction first", "<?xml-stylesheet-x href=\"no.xsl\"?><?xml-stylesheet href=\"yes.xsl\"?><r/>",
         "yes.xsl"},
        {"quoted in a comment of the prolog", "<?xml version=\"1.0\"?><!-- <?xml-stylesheet href=\"no.xsl\"?> --><r/>", ""},
        {"in the body of a page", "<html><script>var a = '<?xml-stylesheet href=\"no.xsl\"?>';</script></html>", ""},
        {"after the document element", "<r/><?xml-stylesheet href=\"no.xsl\"?>", ""},
        {"text before any markup", "Status <?xml-stylesheet href=\"no.xsl\"?>", ""},
        {"a comment that never ends", "<!-- <?xml-stylesheet href=\"no.xsl\"?>", ""},
        {"none", "<?xml version=\"1.0\"?><r/>", ""},
    };
    // The cases show that an instruction whose target only begins with the same name
    // ("xml-stylesheet-x") is passed over, and the next one is taken.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reference comes back without its quotes, whether double quotes or apostrophes
        // surround it, and with any query part ("a.xsl?v=2") kept.
        EXPECT_EQ(DocumentRenderer::StylesheetReference(c.text), QString::fromUtf8(c.reference));
    }
}

} // namespace documentrenderer_test
