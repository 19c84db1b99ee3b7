#pragma once
// The push-pin file's format: its code page, the tags as its reader steps
// through them, the reader that takes a file's records and what stands
// around them, and the writer that lays records out or writes back what it
// read. No database here (MapPushpinDatabase.h) and no merging of two
// programs' files (MapPushpinMerge.h): bytes in, records out, and back.
//
// The file is flat XML, one element per field:
//
//   <?xml version="1.0" encoding ="iso8859-2"?>
//   <?xml-stylesheet type="text/xsl" href="pushpins.xsl"?>
//   <pushpins>
//   <pushpin>
//    <bitmap>…</bitmap>  <lat>…</lat>  <lon>…</lon>  <lat_num>…</lat_num>
//    <lon_num>…</lon_num>  <text>…</text>  <comment>…</comment>
//    <category>…</category>            (each on its own line)
//   </pushpin>
//   </pushpins>
//
// The reader takes an element text of at most MaxTextBytes bytes, counted
// as it reads them back: the text's UTF-8 bytes without its carriage
// returns (which the writer drops; "<" and "&" go into the file as "&#60;"
// and "&#38;" and come back as one byte each). The database refuses to save
// a longer text, comment, category name or bitmap name, so every file it
// writes is read back whole.
//
// A damaged file (cut short, a stray "<", a text over the limit) loses only
// the records it damaged. The records are read one by one, each from its
// <pushpin> start tag (one that is markup: comments, CDATA sections and
// processing instructions are passed over whole, so a record commented out
// by hand is no record, and what a comment holds is no field): a fault ends the record it is in, and reading goes on
// at the next <pushpin>. A record is kept when its end tag closes it with
// every element in it whole, or when its <category> element, the last one
// the writer puts in a record, is whole with everything before it, whatever
// follows up to the next record (a file cut in its last </pushpin> keeps its
// last record). A record with any other fault is skipped whole.
//
// An empty file, or one without a single element, is damaged too: the
// writer always writes the frame, so such a file is one cut short (by a
// crash, a full disk) and not an empty list.
//
// What the file holds beyond the fields above is written back as it came:
// each record keeps the bytes it was read from (MapPushpinSource), so a
// record the user did not change is written exactly as read (its
// coordinate texts included), and in a changed one only the changed
// fields' texts are replaced, its other elements, attributes and comments
// staying where they stood (a field the reader also takes from an element
// holding a comment, which no edit reaches, is given once more at the end;
// should even that not read back, the record is written anew and the save
// tells how many records lost such parts). The rest of the file
// (declarations, comments and elements between records, the root and its
// attributes) is written back around the records; what stood after a
// deleted record follows the record before it. Only the XML declaration is
// always this program's, as the file's bytes are. Parts are kept as
// characters, in the file's code page 1250 (see below).
//
// Code pages: the older client writes its code page 1250 bytes under the
// ISO 8859-2 declaration and reads the file's bytes as code page 1250, so
// this program writes code page 1250 too: every character code page 1250
// holds goes into the file as its byte, so that a text it saves reads in
// the older client as it was written, and the older client's files read
// here as it wrote them. A character code page 1250 lacks ("ė", "→",
// Cyrillic, ...) goes in as a numeric character reference, which this
// program reads back whole; the older client takes a reference's low eight
// bits for a character, so it shows another one there, and the save that
// writes such a text tells the user (the database's notice).
//
// One rule tells the code page, for the reader and the writer alike
// (LooksLikeCp1250): a file holding a byte code page 1250 alone writes
// (0x80 to 0x9F, where ISO 8859-2 has only control codes: dashes, quotes,
// the euro sign, "Ś", "ś", "Ź", "ź", ...; 0xA5 "Ą" and 0xB9 "ą", which are
// the Slovak "Ľ" and "š" there) is code page 1250, whatever else it holds;
// any other file is ISO 8859-2, as this program's earlier versions wrote
// it. So that every file this program writes reads back as written, one
// whose bytes would otherwise be taken for ISO 8859-2 and read differently
// there ("Ľubochňa", "±5", "¦", with no telling byte) gets a comment after
// its declaration whose dash tells (TellingComment); the older client's
// reader passes over comments, and the comment stays with the file's head.
// The rule is put to the bytes written: a file whose bytes read alike in
// both code pages, or that hold a telling byte anyway, gets no comment.
//
// LAT and LON are texts for people (the coordinate format of the moment of
// saving); LAT_NUM and LON_NUM hold the exact micro-degrees and, coming
// later, decide when reading.

#include "common/SXMLParcer.h"
#include "libwin/MapDefs.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// What the push-pin file held for one record: its element as it stood, and
// what the reader took from it.
struct MapPushpinSource
{
    // The fields as a file gives them back (Written; the category name as
    // given, compared ignoring the case of a-z).
    struct Fields
    {
        int32_t lon = 0, lat = 0;
        QByteArray text, comment, category, bitmap;
    };
    QByteArray xml;    // "<pushpin>" to "</pushpin>", in UTF-8, references as they stood
    Fields read;
    QByteArray extras; // ExtrasOf(xml, its tags)
};

// One user object, as the database holds it and the file stores it.
struct MapPushpinRecord
{
    int32_t lon = 0;      // longitude in millionths of a degree
    int32_t lat = 0;      // latitude in millionths of a degree
    int32_t category = 0; // index of the category name (0 = the empty name)
    MapText text;         // the object's name (UTF-8), shown on the map and searched
    MapText comment;      // free comment (UTF-8)
    // The record as the file held it; none for a record made here. Copied
    // with the record and left alone by changes in place, so a save can
    // tell what changed.
    std::shared_ptr<const MapPushpinSource> source;
};

namespace MapPushpinFile {

// The longest element text the reader takes, in the bytes it counts.
constexpr int MaxTextBytes = SXMLParcer::MaxTagText;

// ---------------------------------------------------------------- texts

// The bytes as a record's text.
MapText ToMapText(const QByteArray &bytes);
// A text as the file gives it back: without the carriage returns the
// writer drops, a byte that is no UTF-8 as the replacement character.
QByteArray Written(const char *text);
// a-z folded to A-Z, as MapStrDiffNoCase compares.
QByteArray FoldAZ(QByteArray text);
// "<" and "&" as the numeric references the reader decodes, carriage
// returns dropped (XMLParcer::EscapeChars).
QByteArray Escaped(const QByteArray &text);
// A decimal integer after optional leading blanks and one optional sign; the
// digits end at the first other character. No digits give 0; values beyond
// the 32-bit range stop at its ends.
int32_t ReadDecimal(const QByteArray &text);

bool SameFields(const MapPushpinSource::Fields &a, const MapPushpinSource::Fields &b);

// ---------------------------------------------------------------- code page

// The comment that tells a file's code page (UTF-8; its dash is the byte
// 0x96 in the file).
extern const QByteArray TellingComment;
// A file's bytes of the UTF-8 text of a whole file: every character code
// page 1250 holds as its byte, any other as a numeric character reference
// (a byte that is no UTF-8 as that of U+FFFD); TellingComment after the
// declaration when the bytes would not tell their code page otherwise (see
// above).
QByteArray ToFileBytes(const QByteArray &utf8);
// The same for a file given as pieces of UTF-8 text in order (each whole
// characters), which are written into the file's one buffer.
QByteArray ToFileBytes(const QList<QByteArray> &pieces);
// Whether a file's bytes are code page 1250 (see above); false: ISO 8859-2.
bool LooksLikeCp1250(const QByteArray &file);
// Whether code page 1250 holds every character of a UTF-8 text (the file
// then holds it as bytes the older client reads as written).
bool HeldByCp1250(QByteArrayView utf8);
// A text as the older client reads it from this program's file: each
// character code page 1250 lacks, written as a numeric reference, becomes
// the character of its number's low eight bits (none for 0).
QString AsOlderClientReads(const QString &text);
// The whole file taken to UTF-8, the push-pin texts' own encoding; numeric
// references then give their character in it.
QByteArray FileToUtf8(const QByteArray &bytes);
// A numeric character reference of the file as UTF-8: the character itself,
// or "?" for a number that names no character (a surrogate, or beyond
// U+10FFFF).
QByteArray ReferenceToUtf8(char32_t codePoint);

// ---------------------------------------------------------------- tags

// One tag of a text as SXMLParcer steps through it, with its place.
struct ScannedTag
{
    enum Kind { Start, End, Other } kind = Other; // Other: a declaration, instruction or comment
    qsizetype begin = 0; // its '<'
    qsizetype end = 0;   // after its '>' (the text's end when it has none)
    QString name;        // upper-cased, up to its first blank
    bool selfClosing = false;
};

// The name an element is closed by: the tag's name up to its first blank
// (attributes are not read).
QString ElementName(const QString &tag);
bool SelfClosing(const QString &tag);
// The text with the '<' and '>' inside each comment, CDATA section and
// processing instruction that closes made blanks, at the same places, so
// that the reader passes over each whole: a record or a field commented out
// by hand, or quoted in a section, is no record and no field. The readers
// below all read a text so.
QByteArray WithMarkupQuoted(const QByteArray &utf8);
// The tags of a text in the reader's terms: each '<' begins a tag that ends
// at the next '>'; "<?" and "<!" begin one the reader passes over (a
// comment, section or instruction whole).
QList<ScannedTag> ScanTags(const QByteArray &utf8);
// Where each record starts: every "<pushpin>" start tag, in any letter case,
// that is markup (not inside a comment, a section or an instruction).
QList<qsizetype> RecordStarts(const QByteArray &utf8);
// Whether an element of that (upper-cased) name is one of a record's fields.
bool IsField(const QString &name);

// A field element whose start tag is followed at once by its end tag: the
// reader takes the text between them.
struct FieldAt
{
    QString name;
    qsizetype begin = 0, contentBegin = 0, contentEnd = 0, end = 0;
};
QList<FieldAt> FieldsOf(const QList<ScannedTag> &tags);
// What a record element holds beyond the fields it is read for (elements,
// attributes and comments of other programs), for telling two records
// apart: the element without its own tags, its field elements and the
// blanks between them.
QByteArray ExtrasOf(const QByteArray &xml, const QList<ScannedTag> &tags);

// ---------------------------------------------------------------- reading

// One record as the reader takes it from the file, before it enters a
// database.
struct FilePin
{
    MapPushpinRecord record; // its category is set on entering; its source when read whole
    bool hasCategory = false;
    QByteArray category;     // UTF-8
    MapText bitmap;
    QByteArray after;        // what follows its end tag up to the next record (a whole file's)
    // Read whole, with no tag between its end tag and the next record: its
    // text reads the same wherever it stands (an image's last record,
    // whose text runs into the tail, never is).
    bool clean = false;
};

// The fields a record read from the file gives back.
MapPushpinSource::Fields FieldsRead(const FilePin &pin);

// A push-pin file as read: the records it holds whole and, for a whole
// file, what stands around them (UTF-8, references as they stood).
struct Image
{
    bool whole = true;   // every record and the frame around them read whole
    QList<FilePin> pins; // the records taken, in file order, duplicates included
    QByteArray head;     // before the first record (or before the tail when there is none)
    QByteArray tail;     // from the end tag that closes what holds the records on
    bool framed = true;  // head and tail can hold records between them
};

// Reads a push-pin file's bytes. What comes before the first record, and
// after each record's end tag, is the file's frame (declarations,
// <pushpins>): read for its balance, and kept as it stands.
// Records whose text up to the next record is the same as that of a clean
// record of an image given in readBefore (the file as read or written
// before) are taken from there, the very same, without reading them again.
std::shared_ptr<const Image> Read(const QByteArray &bytes, const QList<const Image *> &readBefore = {});

// The push-pin file's text as its reader takes it (the code page told from
// its bytes), as a document whose declaration says UTF-8: for a program
// that reads the declaration, such as the report's stylesheet.
QByteArray ReadableDocument(const QByteArray &fileBytes);

// ---------------------------------------------------------------- writing

// A record element in the writer's layout (UTF-8; ToFileBytes makes the
// file's bytes of it).
QByteArray FreshRecordXml(const MapPushpinSource::Fields &f);
// The element the record was read from, with the texts of the fields that
// changed since replaced in each of their elements (or, for a field it
// lacks, or with `addAlways`, its element added before its end tag, where
// the reader takes it last), everything else as it stood; empty when the
// reader would not give the fields back from that.
QByteArray PatchedRecordXml(const MapPushpinSource &source, const MapPushpinSource::Fields &now, bool addAlways);
// The file's head with this program's declaration: the bytes are this
// program's (code page 1250 under the declaration the file has always had).
QByteArray WithOwnDeclaration(const QByteArray &head);
// A whole file in the writer's own frame around the record elements given,
// as pieces of UTF-8 text in order (ToFileBytes makes the file of them).
QList<QByteArray> FreshDocument(const QList<QByteArray> &elements);
// A whole file in the frame of a file read whole (an Image that is whole
// and framed), as pieces in order: its head with this program's
// declaration, the record elements in order, each followed by what followed
// the element of its source (sources[i], none for a record written anew) in
// that file, then its tail. What followed a record no longer written
// follows the record before it; a record written anew is followed by a
// line end.
QList<QByteArray> FramedDocument(const Image &frame, const QList<QByteArray> &elements,
                                 const QList<const MapPushpinSource *> &sources);

} // namespace MapPushpinFile
