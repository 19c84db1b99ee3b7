/*
 * Asks navigation servers over HTTP for routes, ordered multi-stop routes, address searches and
 * place descriptions. Each request is a GET whose query values are numbers or percent-encoded
 * texts. performHTTPRequest bounds its size and time and tries twice. Replies are fields ended by
 * ';', read through a shared cursor by ReadInt and ReadText, and HasWholeFields stops the reading
 * at a field that the reply's end cuts off. ClientNavInterface sends routes and searches to its
 * first server only, and asks every server whose area holds a point for that point's description.
 */
#include "mapui/ClientNavInterface.h"

#include "common/Exception.h"
#include "common/LogManager.h"
#include "platform/HttpGet.h"

#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// A server that accepts the connection and never answers, or answers
// without end, must not hold a dialog for ever nor fill the memory: a route
// of a whole country is a few megabytes of text.
constexpr qint64 MaxAnswerBytes = 16 << 20;
// Two minutes per attempt; with the retry, one request can wait up to four minutes.
constexpr int TimeLimitMs = 120000;

// Shown when no server is configured; performHTTPRequest appends the transport's error text to it.
const char *const CommunicationError = "Blad komunikacji z serwerem. Sprobuj ponownie.\n";

QString Int(int32_t v)
{
    return QString::number(v);
}

// Query values go in percent-encoded, so a blank, '&' or '=' in a text can
// never start another parameter.
QString Value(const QString &text)
{
    // Encodes the text as UTF-8 and leaves only unreserved characters unencoded, so "a b&c"
    // becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool QtGet(const QString &address, QByteArray &body, QString &error, HttpGet::Cancel *cancel)
{
    // The wait ends early when the calling thread is told to quit (a route
    // request cancelled) or the cancel is used: the request then fails.
    return HttpGet::fetch(QNetworkRequest{QUrl(address)}, {MaxAnswerBytes, TimeLimitMs}, body, error, cancel);
}

} // namespace

void ClientNavServerInterface::SetServer(const QString &host, int port, const NavRect &area)
{
    m_host = host;
    m_port = port;
    m_area = area;
}

// The bounds are exclusive, so a point on an edge is outside. y grows upward, so top is above
// bottom.
bool ClientNavServerInterface::IsInArea(int32_t x, int32_t y) const
{
    return m_area.left < x && x < m_area.right && m_area.bottom < y && y < m_area.top;
}

bool ClientNavServerInterface::HasNoArea() const
{
    // GetDescriptions reads the all-zero rectangle as covering every point.
    return m_area.left == 0 && m_area.top == 0 && m_area.right == 0 && m_area.bottom == 0;
}

QByteArray ClientNavServerInterface::performHTTPRequest(const QString &pathAndQuery, HttpGet::Cancel *cancel)
{
    // pathAndQuery must start with '/', because it is appended directly after the port.
    const QString url = QStringLiteral("http://") + m_host + QLatin1Char(':') + QString::number(m_port) + pathAndQuery;
    QString error;
    // Each failure is logged, and only the last error goes into the thrown message. A set
    // m_transport replaces the network fetch and is not given the cancel.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QByteArray body;
        error.clear();
        const bool ok = m_transport ? m_transport(url, body, error) : QtGet(url, body, error, cancel);
        if (ok)
            return body;
        LogManager::Instance().Log(QStringLiteral("ClientNavServerInterface"), QStringLiteral("309"),
                                   QStringLiteral("ClientNavServerInterface::performHTTPRequest"),
                                   QStringLiteral("ERROR: Exception: ") + error);
        // Stopped by the user: no second attempt.
        if (cancel && cancel->isCancelled())
            break;
    }
    throw Exception(QLatin1String(CommunicationError) + error);
}

// Leading blanks and a sign are allowed, digits are read, and the value is clamped to int32. The
// cursor then moves past the next ';' found from pos, so anything between the digits and the ';'
// is skipped. "12;-7;" read twice gives 12, then -7, leaving pos at 6.
int32_t ClientNavServerInterface::ReadInt(const QString &reply, qsizetype &pos)
{
    const qsizetype size = reply.size();
    if (pos >= size)
        return 0;
    qsizetype i = pos;
    while (i < size && reply.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < size && (reply.at(i) == QLatin1Char('-') || reply.at(i) == QLatin1Char('+'))) {
        negative = reply.at(i) == QLatin1Char('-');
        ++i;
    }
    int64_t value = 0;
    while (i < size && reply.at(i) >= QLatin1Char('0') && reply.at(i) <= QLatin1Char('9')) {
        // The limit INT32_MAX + 1 lets "-2147483648" read exactly before the clamp.
        if (value <= int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = value * 10 + (reply.at(i).unicode() - '0');
        ++i;
    }
    if (negative)
        value = -value;
    value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // A number that the reply's end cuts off may have lost digits: it reads
    // as 0.
    const qsizetype semicolon = reply.indexOf(QLatin1Char(';'), pos);
    if (semicolon < 0) {
        pos = size;
        return 0;
    }
    pos = semicolon + 1;
    return int32_t(value);
}

// The last field may lack its ';', in which case it runs to the reply's end and pos moves to the
// end.
QString ClientNavServerInterface::ReadText(const QString &reply, qsizetype &pos)
{
    if (pos >= reply.size())
        return QString();
    const qsizetype semicolon = reply.indexOf(QLatin1Char(';'), pos);
    const qsizetype end = semicolon < 0 ? reply.size() : semicolon;
    QString text = reply.mid(pos, end - pos);
    pos = semicolon < 0 ? reply.size() : semicolon + 1;
    return text;
}

// Only blanks, tabs and line ends left count as no more fields, so a trailing line end is not read
// as a point.
bool ClientNavServerInterface::HasMoreFields(const QString &reply, qsizetype pos)
{
    for (qsizetype i = pos; i < reply.size(); ++i) {
        const QChar c = reply.at(i);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

// Counts ';' from pos: "5;6" holds one whole field, so a pair starting there is not whole.
bool ClientNavServerInterface::HasWholeFields(const QString &reply, qsizetype pos, int count)
{
    for (; count > 0; --count) {
        const qsizetype semicolon = reply.indexOf(QLatin1Char(';'), pos);
        if (semicolon < 0)
            return false;
        pos = semicolon + 1;
    }
    return true;
}

// The first field is a status. A status of 0 means failure, with the server's message in the next
// field. A transport failure also yields status 0, carrying the exception message. For any other
// status, pos is left just after it.
NavResult ClientNavServerInterface::OpenReply(const QString &pathAndQuery, QString &reply, qsizetype &pos,
                                              HttpGet::Cancel *cancel)
{
    try {
        reply = QString::fromUtf8(performHTTPRequest(pathAndQuery, cancel));
    } catch (const Exception &e) {
        return {0, e.Message()};
    }
    pos = 0;
    const int32_t status = ReadInt(reply, pos);
    if (status == 0)
        return {0, ReadText(reply, pos)};
    return {status, QString()};
}

// Takes no cancel. On failure it returns no points and leaves value unchanged. The reply's status
// is read and ignored, the next field is value, and then come x;y pairs.
std::vector<MapPoint> ClientNavServerInterface::GetRoute(int32_t bx, int32_t by, int32_t ex, int32_t ey,
                                                         int32_t &value)
{
    QString reply;
    try {
        reply = QString::fromUtf8(performHTTPRequest(QStringLiteral("/route?bx=") + Int(bx) + QStringLiteral("&by=") +
                                                     Int(by) + QStringLiteral("&ex=") + Int(ex) +
                                                     QStringLiteral("&ey=") + Int(ey)));
    } catch (const Exception &) {
        return {};
    }
    qsizetype pos = 0;
    ReadInt(reply, pos);
    value = ReadInt(reply, pos);
    std::vector<MapPoint> points;
    // A line end after the last field is no point, nor is a pair cut short.
    while (HasMoreFields(reply, pos) && HasWholeFields(reply, pos, 2)) {
        const int32_t x = ReadInt(reply, pos);
        const int32_t y = ReadInt(reply, pos);
        points.emplace_back(x, y);
    }
    return points;
}

NavResult ClientNavServerInterface::GetTspRoute(const std::vector<MapPoint> &points, int32_t routeKind,
                                                bool optimise, NavigationRoute &route)
{
    // Sends np points as px0, py0, px1, py1 and so on. The op parameter is sent with an empty
    // value, and only when optimise is set.
    QString query = QStringLiteral("/tsp?np=") + QString::number(quint32(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        const QString n = QString::number(i);
        query += QStringLiteral("&px") + n + QLatin1Char('=') + Int(points[i].x) + QStringLiteral("&py") + n +
                 QLatin1Char('=') + Int(points[i].y);
    }
    query += QStringLiteral("&wp=") + Int(routeKind);
    if (optimise)
        query += QStringLiteral("&op=");

    QString reply;
    qsizetype pos = 0;
    const NavResult opened = OpenReply(query, reply, pos);
    if (opened.status == 0)
        return opened;
    // An index that the reply's end cuts off is left out, so that the order
    // of a cut reply never passes for a whole one.
    for (size_t i = 0; i < points.size() && HasWholeFields(reply, pos, 1); ++i)
        route.order.push_back(ReadInt(reply, pos));
    route.points = points;
    route.length = ReadInt(reply, pos);
    while (HasMoreFields(reply, pos) && HasWholeFields(reply, pos, 2)) {
        const int32_t x = ReadInt(reply, pos);
        const int32_t y = ReadInt(reply, pos);
        route.route.emplace_back(x, y);
    }
    return opened;
}

// The whole body, without any field parsing, is the description.
bool ClientNavServerInterface::GetDescription(int32_t x, int32_t y, QString &text, HttpGet::Cancel *cancel)
{
    try {
        text = QString::fromUtf8(
            performHTTPRequest(QStringLiteral("/desc?x=") + Int(x) + QStringLiteral("&y=") + Int(y), cancel));
    } catch (const Exception &) {
        return false;
    }
    return true;
}

NavResult ClientNavServerInterface::FindLocation(const QString &country, const QString &city, const QString &street,
                                                 const QString &number, const QString &name,
                                                 std::vector<ClientNavAddress> &found, HttpGet::Cancel *cancel)
{
    QString reply;
    qsizetype pos = 0;
    const NavResult opened =
        OpenReply(QStringLiteral("/locFull?cn=") + Value(country) + QStringLiteral("&tn=") + Value(city) +
                      QStringLiteral("&sn=") + Value(street) + QStringLiteral("&an=") + Value(number) +
                      QStringLiteral("&bn=") + Value(name),
                  reply, pos, cancel);
    if (opened.status == 0)
        return opened;
    // The field after the status is skipped.
    ReadInt(reply, pos);
    // An entry is eight fields: five texts, the number or name, x and y. An
    // entry that the reply's end cuts off is left out.
    while (HasMoreFields(reply, pos) && HasWholeFields(reply, pos, 8)) {
        ClientNavAddress a;
        a.country = ReadText(reply, pos);
        a.region = ReadText(reply, pos);
        a.district = ReadText(reply, pos);
        a.city = ReadText(reply, pos);
        a.street = ReadText(reply, pos);
        // The seventh field is read first as a number on a copy of the cursor. If it reads as
        // non-zero, it is the house number and the copy is kept. Otherwise the same field is
        // reread as text. Either way, exactly one field is used.
        qsizetype peek = pos;
        a.number = ReadInt(reply, peek);
        if (a.number == 0)
            a.text = ReadText(reply, pos);
        else
            pos = peek;
        const int32_t x = ReadInt(reply, pos);
        const int32_t y = ReadInt(reply, pos);
        a.point = MapPoint(x, y);
        found.push_back(a);
    }
    return opened;
}

void ClientNavInterface::AddServer(const QString &host, int port)
{
    AddServer(host, port, NavRect{});
}

void ClientNavInterface::AddServer(const QString &host, int port, const NavRect &area)
{
    m_servers.emplace_back();
    m_servers.back().SetServer(host, port, area);
}

QString ClientNavInterface::NoServerMessage()
{
    return QLatin1String(CommunicationError);
}

// A result with no message means the failure gave no text, so the generic message stands in.
QString ClientNavInterface::ErrorText(const NavResult &result)
{
    return result.message.isEmpty() ? NoServerMessage() : result.message;
}

// Only the first server added is asked, whatever its area. With no server the result is empty and
// value is left unchanged.
std::vector<MapPoint> ClientNavInterface::GetRoute(int32_t bx, int32_t by, int32_t ex, int32_t ey, int32_t &value)
{
    if (m_servers.empty())
        return {};
    return m_servers.front().GetRoute(bx, by, ex, ey, value);
}

NavResult ClientNavInterface::GetTspRoute(const std::vector<MapPoint> &points, int32_t routeKind, bool optimise,
                                          NavigationRoute &route)
{
    if (m_servers.empty())
        return {0, NoServerMessage()};
    return m_servers.front().GetTspRoute(points, routeKind, optimise, route);
}

NavResult ClientNavInterface::FindLocation(const QString &country, const QString &city, const QString &street,
                                           const QString &number, const QString &name,
                                           std::vector<ClientNavAddress> &found, HttpGet::Cancel *cancel)
{
    if (m_servers.empty())
        return {0, NoServerMessage()};
    return m_servers.front().FindLocation(country, city, street, number, name, found, cancel);
}

bool ClientNavInterface::GetDescriptions(const std::vector<MapPoint> &points, std::vector<QString> &texts,
                                         HttpGet::Cancel *cancel)
{
    // Every point starts with an empty text, and a point that no server covers keeps it.
    texts.assign(points.size(), QString());
    for (size_t i = 0; i < points.size(); ++i) {
        QString kept;
        for (ClientNavServerInterface &server : m_servers) {
            if (!server.HasNoArea() && !server.IsInArea(points[i].x, points[i].y))
                continue;
            QString text;
            // One failed request ends the whole call, leaving the texts of later points empty.
            if (!server.GetDescription(points[i].x, points[i].y, text, cancel))
                return false;
            // When several servers cover a point, the longest text wins; on equal length, the
            // first server's text is kept.
            if (text.size() > kept.size())
                kept = text;
        }
        texts[i] = kept;
    }
    return true;
}
