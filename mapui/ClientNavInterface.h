#pragma once
// Client of the navigation server: routes, optimised multi-point routes,
// descriptions of points and address searches over HTTP GET.
//
// Requests:
//   /route?bx=&by=&ex=&ey=                      two-point route
//   /tsp?np=&px0=&py0=...&wp=[&op=]             route through np points,
//                                               optionally in the best order
//   /desc?x=&y=                                 a point in words (UTF-8 body)
//   /locFull?cn=&tn=&sn=&an=&bn=                address search (UTF-8 texts)
// Positions are micro-degrees, x the longitude and y the latitude. Replies
// other than /desc are fields each ended by ';' (see ReadInt/ReadText).
//
// Every request blocks its caller until the reply arrives or two attempts
// have failed. A request may run on any thread: each attempt makes its own
// HTTP client in the calling thread, so the route thread and the GUI thread
// never share one. The requests made on the GUI thread (address searches,
// descriptions) may be given a cancel (a Stop button, see
// connection/ProgressWait.h): their wait then takes user input, and a
// cancel ends both attempts at once.

#include "libwin/MapDefs.h"
#include "platform/HttpGet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The area a server serves, micro-degrees; all zero: everywhere.
struct NavRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct NavigationRoute
{
    std::vector<MapPoint> points;  // as sent, in the caller's order
    std::vector<int32_t> order;    // k-th entry: index into points of the k-th stop
    std::vector<MapPoint> route;   // the polyline, in driving order
    int32_t length = 0;            // metres
};

class ClientNavAddress
{
public:
    virtual ~ClientNavAddress() = default;

    QString country;
    QString region;
    QString district;
    QString city;
    QString street;
    int32_t number = 0;
    // A named object's name, or a house number that does not read as a number.
    QString text;
    MapPoint point{0, 0};
};

// status 0: failure, message says why; anything else: success (for an
// address search, the kind of entries found).
struct NavResult
{
    int32_t status = 0;
    QString message;
};

class ClientNavServerInterface
{
public:
    ClientNavServerInterface() = default;

    void SetServer(const QString &host, int port, const NavRect &area);

    std::vector<MapPoint> GetRoute(int32_t bx, int32_t by, int32_t ex, int32_t ey, int32_t &value);
    NavResult GetTspRoute(const std::vector<MapPoint> &points, int32_t routeKind, bool optimise,
                          NavigationRoute &route);
    bool GetDescription(int32_t x, int32_t y, QString &text, HttpGet::Cancel *cancel = nullptr);
    NavResult FindLocation(const QString &country, const QString &city, const QString &street,
                           const QString &number, const QString &name, std::vector<ClientNavAddress> &found,
                           HttpGet::Cancel *cancel = nullptr);

    // Strictly inside: left < x < right and bottom < y < top.
    bool IsInArea(int32_t x, int32_t y) const;
    bool HasNoArea() const;

    // GET of "http://host:port" + pathAndQuery; the body. Two attempts; the
    // second failure throws Exception("Blad komunikacji z serwerem. Sprobuj
    // ponownie.\n" + the HTTP client's message). An HTTP error status fails.
    // A cancelled attempt throws at once, with no second attempt.
    QByteArray performHTTPRequest(const QString &pathAndQuery, HttpGet::Cancel *cancel = nullptr);

    // Field readers over a reply, pos moving past the field's ';'.
    // ReadInt: leading blanks, a sign and digits (no digits: 0); at the end,
    // or for a number that the reply's end cuts off (no ';' after it), 0.
    static int32_t ReadInt(const QString &reply, qsizetype &pos);
    // ReadText: up to the next ';' or the end; at the end an empty text.
    static QString ReadText(const QString &reply, qsizetype &pos);
    // Whether anything but blanks and line ends is left from pos on.
    static bool HasMoreFields(const QString &reply, qsizetype pos);
    // Whether count whole fields (each ended by its ';') follow pos. A reply
    // cut short leaves a partial entry at its end, which the readers of
    // point pairs and addresses leave out.
    static bool HasWholeFields(const QString &reply, qsizetype pos, int count);

    const QString &Host() const { return m_host; }
    int Port() const { return m_port; }

    // Replaces the HTTP transport (tests); none: HttpGet.
    using Transport = std::function<bool(const QString &url, QByteArray &body, QString &error)>;
    void SetTransport(Transport transport) { m_transport = std::move(transport); }

private:
    // Sends the request and reads the status that opens the reply: a failed
    // request gives {0, its error}, a status of 0 {0, the server's message};
    // otherwise the status, with pos past it for the caller's fields.
    NavResult OpenReply(const QString &pathAndQuery, QString &reply, qsizetype &pos,
                        HttpGet::Cancel *cancel = nullptr);

    QString m_host;
    int m_port = 0;
    NavRect m_area;
    Transport m_transport;
};

class ClientNavInterface
{
public:
    ClientNavInterface() = default;
    ClientNavInterface(const ClientNavInterface &) = delete;
    ClientNavInterface &operator=(const ClientNavInterface &) = delete;

    void AddServer(const QString &host, int port);
    void AddServer(const QString &host, int port, const NavRect &area);
    bool HasServer() const { return !m_servers.empty(); }
    std::vector<ClientNavServerInterface> &Servers() { return m_servers; }

    // These three ask the first server; with no server they fail like a
    // failed request.
    std::vector<MapPoint> GetRoute(int32_t bx, int32_t by, int32_t ex, int32_t ey, int32_t &value);
    NavResult GetTspRoute(const std::vector<MapPoint> &points, int32_t routeKind, bool optimise,
                          NavigationRoute &route);
    // A cancel given ends the search's wait (see above); the result is then
    // a failure and nothing is found.
    NavResult FindLocation(const QString &country, const QString &city, const QString &street,
                           const QString &number, const QString &name, std::vector<ClientNavAddress> &found,
                           HttpGet::Cancel *cancel = nullptr);
    // Every server whose area is empty or holds the point describes it; the
    // longest text wins (the earlier server's on a tie). False when a request
    // failed (later points' texts stay empty). A cancel given ends the wait
    // as for the address search; no later server or point is asked then.
    bool GetDescriptions(const std::vector<MapPoint> &points, std::vector<QString> &texts,
                         HttpGet::Cancel *cancel = nullptr);

    static QString NoServerMessage();
    // The text to show for a failed request: the server's own message, or the
    // communication error when the server gave none.
    static QString ErrorText(const NavResult &result);

private:
    std::vector<ClientNavServerInterface> m_servers;
};
