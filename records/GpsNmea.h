#pragma once
// NMEA 0183 sentence parser. It turns a stream of bytes from a GPS receiver
// or a trace file into the field values of the sentences GGA, GLL, GSA, RMC,
// RMT and GSV. Bytes are appended in chunks of any size; a sentence split
// across chunks is parsed once its line feed has arrived.
//
// Only unsigned numbers are understood: a field that starts with any other
// character (a minus sign, a letter in a number field) reads as -1, and so do
// all fields after it in that sentence. Checksums are not checked.
//
// One thread uses a parser at a time; it has no lock.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

class GpsNmea
{
public:
    // Field kinds of a sentence template.
    enum FieldKind : int {
        End = 0,
        UInt = 1,     // unsigned integer
        Decimal = 2,  // unsigned decimal, stored as value x 1000 truncated
        Char = 3,     // one character, stored as its code
        Text = 4,     // text of at most MaxText characters
    };

    static constexpr int MaxValues = 50;
    static constexpr int MaxText = 70;
    static constexpr int BufferLimit = 2000;

    struct Template
    {
        const char *name;              // GGA, GLL, ...
        bool matched = false;          // the last parse of it went through
        std::vector<int> kinds;        // FieldKind per field
        std::array<int, MaxValues> values{}; // -1: missing or unreadable
        // Decimal fields once more as value x 1000000 (truncated), for
        // positions whose minutes carry more than three decimals; -1
        // wherever values holds -1 and in fields of other kinds.
        std::array<long long, MaxValues> fine{};
        QByteArray text;               // the value of the Text field
    };

    // Template positions, in the order they are tried.
    enum Sentence : int { GGA = 0, GLL, GSA, RMC, RMT, GSV, SentenceCount };

    // Positions of the RMC fields in Template::values.
    enum RmcField : int {
        RmcTime = 0, RmcStatus, RmcLatitude, RmcNorthSouth, RmcLongitude, RmcEastWest,
        RmcSpeed, RmcCourse, RmcDate, RmcVariation, RmcVariationEastWest,
    };

    GpsNmea();

    // Adds bytes at the end of the buffer; when it would then hold more than
    // BufferLimit bytes the oldest are dropped first. Always true.
    bool Append(const char *bytes, int count);
    bool Append(const QByteArray &bytes) { return Append(bytes.constData(), int(bytes.size())); }

    // Parses the first complete buffered sentence. True when it matched a
    // template (which then holds its values and its matched flag); false
    // when no complete sentence is buffered or it matched none.
    bool ParseNext();

    const Template &GetTemplate(Sentence s) const { return m_templates[size_t(s)]; }
    // The template of the last parse that went through; -1 before any.
    int LastParsed() const { return m_lastParsed; }
    const QByteArray &Buffer() const { return m_buffer; }

private:
    void resync();
    void dropFront(qsizetype n);
    void parseTemplate(Template &t, qsizetype pos, qsizetype lineEnd);

    QByteArray m_buffer;
    std::vector<Template> m_templates;
    int m_lastParsed = -1;
};
