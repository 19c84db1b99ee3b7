#include "records/GpsNmea.h"

#include <climits>
#include <cstring>

namespace {

struct TemplateDef
{
    const char *name;
    std::vector<int> kinds;
};

std::vector<int> repeat(std::vector<int> head, int kind, int times, std::vector<int> tail = {})
{
    head.insert(head.end(), size_t(times), kind);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::vector<TemplateDef> &templateTable()
{
    using K = GpsNmea::FieldKind;
    static const std::vector<TemplateDef> table = {
        // time, latitude, N/S, longitude, E/W, fix quality, satellites, HDOP,
        // altitude, unit, geoid separation, unit, age of correction, station
        {"GGA", {K::Decimal, K::Decimal, K::Char, K::Decimal, K::Char, K::UInt, K::UInt,
                 K::Decimal, K::Decimal, K::Char, K::Decimal, K::Char, K::Decimal, K::UInt}},
        // latitude, N/S, longitude, E/W, time, status
        {"GLL", {K::Decimal, K::Char, K::Decimal, K::Char, K::Decimal, K::Char}},
        // mode, fix type, twelve satellites, PDOP, HDOP, VDOP
        {"GSA", repeat({K::Char}, K::UInt, 12, {K::Decimal, K::Decimal, K::Decimal})},
        // time, status, latitude, N/S, longitude, E/W, speed (knots), course,
        // date ddmmyy, magnetic variation, E/W
        {"RMC", {K::Decimal, K::Char, K::Decimal, K::Char, K::Decimal, K::Char,
                 K::Decimal, K::Decimal, K::UInt, K::Decimal, K::Char}},
        {"RMT", repeat({K::Text}, K::Char, 8)},
        // messages, message number, satellites in view, four groups of
        // satellite, elevation, azimuth, signal
        {"GSV", repeat({}, K::UInt, 19)},
    };
    return table;
}

bool isRunChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Reads the run of digits and points at line[pos..end) as an unsigned
// decimal scaled by 10^decimals, truncated. -1 for an empty run or a value
// that does not fit an int. Moves pos past the run.
int readRun(const char *line, qsizetype &pos, qsizetype end, int decimals, int maxRun)
{
    const qsizetype start = pos;
    while (pos < end && isRunChar(line[pos]))
        ++pos;
    const qsizetype len = pos - start;
    if (len == 0 || (maxRun > 0 && len > maxRun))
        return -1;

    // Exact decimal arithmetic: "4807.038" x 1000 is 4807038, not the
    // 4807037 a binary double would truncate to.
    long long v = 0;
    qsizetype i = start;
    for (; i < pos && line[i] != '.'; ++i) {
        v = v * 10 + (line[i] - '0');
        if (v > INT_MAX)
            return -1;
    }
    int scaled = 0;
    if (i < pos && line[i] == '.') {
        for (++i; i < pos && line[i] != '.' && scaled < decimals; ++i, ++scaled)
            v = v * 10 + (line[i] - '0');
    }
    for (; scaled < decimals; ++scaled)
        v *= 10;
    return v > INT_MAX ? -1 : int(v);
}

// The run line[start..end) of digits and points, already found readable by
// readRun, scaled by 10^6 and truncated.
long long readFine(const char *line, qsizetype start, qsizetype end)
{
    long long v = 0;
    qsizetype i = start;
    for (; i < end && line[i] != '.'; ++i)
        v = v * 10 + (line[i] - '0');
    int scaled = 0;
    if (i < end && line[i] == '.')
        for (++i; i < end && line[i] != '.' && scaled < 6; ++i, ++scaled)
            v = v * 10 + (line[i] - '0');
    for (; scaled < 6; ++scaled)
        v *= 10;
    return v;
}

} // namespace

GpsNmea::GpsNmea()
{
    const auto &defs = templateTable();
    m_templates.reserve(defs.size());
    for (const TemplateDef &d : defs) {
        Template t;
        t.name = d.name;
        t.kinds = d.kinds;
        t.values.fill(-1);
        t.fine.fill(-1);
        m_templates.push_back(std::move(t));
    }
    m_buffer.reserve(BufferLimit + 1);
}

void GpsNmea::dropFront(qsizetype n)
{
    m_buffer.remove(0, n);
}

void GpsNmea::resync()
{
    if (m_buffer.isEmpty() || m_buffer.front() == '$')
        return;
    const qsizetype next = m_buffer.indexOf('$', 1);
    if (next > 0)
        dropFront(next);
}

bool GpsNmea::Append(const char *bytes, int count)
{
    if (count <= 0)
        return true;
    if (count > BufferLimit) {
        // Only the newest BufferLimit bytes could be kept anyway.
        bytes += count - BufferLimit;
        count = BufferLimit;
    }
    const qsizetype total = m_buffer.size() + count;
    if (total > BufferLimit) {
        dropFront(total - BufferLimit);
        resync();
    }
    m_buffer.append(bytes, count);
    return true;
}

bool GpsNmea::ParseNext()
{
    resync();
    if (m_buffer.size() <= 3)
        return false;
    if (m_buffer.front() != '$') {
        m_buffer.clear();
        return false;
    }
    const qsizetype lineEnd = m_buffer.indexOf('\n');
    if (lineEnd < 0)
        return false;

    const char *line = m_buffer.constData();
    for (size_t k = 0; k < m_templates.size(); ++k) {
        Template &t = m_templates[k];
        const qsizetype nameLen = qsizetype(std::strlen(t.name));
        // '$' and the two talker letters are not compared.
        if (3 + nameLen <= lineEnd && std::memcmp(line + 3, t.name, size_t(nameLen)) == 0) {
            parseTemplate(t, 3 + nameLen, lineEnd);
            m_lastParsed = int(k);
            dropFront(1);
            return true;
        }
    }
    dropFront(1);
    return false;
}

void GpsNmea::parseTemplate(Template &t, qsizetype pos, qsizetype end)
{
    // Fields are read only up to the end of the sentence's line (CR or LF),
    // never into the next sentence in the buffer.
    const char *line = m_buffer.constData();
    for (qsizetype i = pos; i < end; ++i) {
        if (line[i] == '\r') {
            end = i;
            break;
        }
    }
    auto at = [&](qsizetype i) { return i < end ? line[i] : '\0'; };

    t.matched = false;
    t.values.fill(-1);
    t.fine.fill(-1);
    t.text.clear();
    for (size_t f = 0; f < t.kinds.size() && f < size_t(MaxValues); ++f) {
        const int kind = t.kinds[f];
        if (at(pos) != ',')
            continue; // missing; the position stays, so the rest are missing too
        ++pos;
        switch (kind) {
        case UInt:
            t.values[f] = readRun(line, pos, end, 0, 0);
            break;
        case Decimal: {
            const qsizetype start = pos;
            t.values[f] = readRun(line, pos, end, 3, 100);
            // The integer part fits an int after x 1000, so x 10^6 fits 64 bits.
            if (t.values[f] != -1)
                t.fine[f] = readFine(line, start, pos);
            break;
        }
        case Char: {
            const char c = at(pos);
            if (c == '\0' || c == ',' || c == '*') {
                t.values[f] = -1;
            } else {
                t.values[f] = static_cast<unsigned char>(c);
                ++pos;
            }
            break;
        }
        case Text: {
            qsizetype i = pos;
            while (i < end && i - pos < MaxText && line[i] != ',')
                ++i;
            if (at(i) == ',') {
                t.text = QByteArray(line + pos, i - pos);
                t.values[f] = 0;
                pos = i;
            } else {
                t.text.clear();
                t.values[f] = -1;
            }
            break;
        }
        default:
            break;
        }
    }
    t.matched = true;
}
