// Demo map plug-in. Started by the map page as
//   orvel_map_plugin_demo /plugin 0xHHHHHHHH
// it connects to the host window, puts its own window into the host's tab
// where the display allows it, attaches, and from then on keeps what the host
// sends: the centre, the zoom, the followed point, the markers and the trace.
// It draws them on a plain background around the centre and reports its
// centre back (code 6) whenever it changes, also when the user drags the map.
//
// For tests:
//   ORVEL_MAP_PLUGIN_LOG=<file>   appends one line per message received:
//                                 "<msg> <wParam> <code> <record in hex>"
//   ORVEL_MAP_PLUGIN_MODE=noattach      connects but never attaches
//   ORVEL_MAP_PLUGIN_MODE=ignoredetach  stays running after the detach message
//   ORVEL_MAP_PLUGIN_MODE=attachzero    attaches window 0
//   ORVEL_MAP_PLUGIN_MODE=attachother   attaches a window that is not its own
//   ORVEL_MAP_PLUGIN_MODE=badframe      sends the host a frame of an unknown
//                                       kind instead of attaching
#include "mapui/MapPluginProtocol.h"
#include "platform/MessageWindow.h"
#include "platform/ui/NativeWindow.h"

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace WindowMessages;

namespace {

// One marker the host sent, stored under its id in DemoMap::markers.
struct Marker
{
    MapPoint point{0, 0};
    QString text;
    QString picture;
};

// DemoMap holds every value the host sends and paints it. main's message handler writes the public
// fields and then calls update. A left-button drag moves center, and centerChanged fires on
// release.
class DemoMap : public QWidget
{
public:
    // Coordinates are micro-degrees, with x as longitude and y as latitude, so the default centre
    // is 19.0 E, 52.0 N.
    MapPoint center{19000000, 52000000};
    int zoom = 6; // pixels per degree = 25 * 2^zoom
    MapPoint visiblePoint{0, 0};
    bool isVisiblePoint = true;
    QString visibleText, visibleStyle;
    std::map<int, Marker> markers;
    std::vector<MapPoint> trace;
    bool displayTrace = true;
    bool logTrace = true;
    std::function<void()> centerChanged;

protected:
    // At the default zoom 6 this is 25*64 = 1600 pixels per degree, or 0.0016 per micro-degree.
    // Each zoom step doubles it.
    double PixelsPerMicroDegree() const { return 25.0 * std::pow(2.0, zoom) / 1e6; }

    // The centre maps to the middle of the widget, and north is up, so the latitude difference is
    // subtracted. On a 640x480 widget at zoom 6 and latitude 52, a point 100000 units north lands
    // 160 px above the middle, at y 80. A point 100000 units east lands about 98 px right of the
    // middle, because cos 52 is about 0.616.
    QPointF ToScreen(MapPoint p) const
    {
        const double s = PixelsPerMicroDegree();
        // Longitude shrinks with the cosine of the latitude.
        const double k = std::cos(center.y / 1e6 * M_PI / 180.0);
        return QPointF(width() / 2.0 + (p.x - center.x) * s * k, height() / 2.0 - (p.y - center.y) * s);
    }

    // Layers are painted back to front: background and 50-pixel grid, trace, markers, visible
    // point, and last the centre cross and the read-out, which stay on top.
    void paintEvent(QPaintEvent *) override
    {
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.fillRect(rect(), QColor(236, 242, 232));
        g.setPen(QColor(200, 210, 196));
        for (int x = 0; x < width(); x += 50)
            g.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 50)
            g.drawLine(0, y, width(), y);

        // A trace of one point draws only its dot, because the line loop starts at the second
        // point.
        if (displayTrace && trace.size() > 0) {
            g.setPen(QPen(QColor(30, 90, 200), 2));
            for (size_t i = 1; i < trace.size(); ++i)
                g.drawLine(ToScreen(trace[i - 1]), ToScreen(trace[i]));
            g.setBrush(QColor(30, 90, 200));
            for (MapPoint p : trace)
                g.drawEllipse(ToScreen(p), 3, 3);
        }
        for (const auto &[id, m] : markers) {
            const QPointF s = ToScreen(m.point);
            g.setPen(QPen(Qt::black, 1));
            g.setBrush(QColor(220, 40, 40));
            g.drawEllipse(s, 7, 7);
            // A marker without text is labelled with its id.
            g.drawText(s + QPointF(10, 4), m.text.isEmpty() ? QString::number(id) : m.text);
        }
        // A visible point at exactly 0,0 counts as unset and is not drawn, even while
        // isVisiblePoint is true.
        if (isVisiblePoint && (visiblePoint.x != 0 || visiblePoint.y != 0)) {
            const QPointF s = ToScreen(visiblePoint);
            g.setBrush(QColor(40, 170, 60));
            g.drawRect(QRectF(s - QPointF(6, 6), QSizeF(12, 12)));
            g.drawText(s + QPointF(10, -8), visibleText);
        }
        // The centre cross and the read-out.
        const QPointF c(width() / 2.0, height() / 2.0);
        g.setPen(QPen(QColor(120, 0, 120), 1));
        g.drawLine(c - QPointF(12, 0), c + QPointF(12, 0));
        g.drawLine(c - QPointF(0, 12), c + QPointF(0, 12));
        g.setPen(Qt::black);
        // The read-out shows latitude first, then longitude, each with five decimals.
        g.drawText(QRect(8, 6, width() - 16, 20), Qt::AlignLeft,
                   QStringLiteral("Demo map plug-in   centre %1, %2   zoom %3   markers %4   trace %5")
                       .arg(center.y / 1e6, 0, 'f', 5)
                       .arg(center.x / 1e6, 0, 'f', 5)
                       .arg(zoom)
                       .arg(markers.size())
                       .arg(trace.size()));
    }

    // A press only marks where the drag starts; the centre does not move until the mouse does.
    void mousePressEvent(QMouseEvent *e) override { m_drag = e->position(); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Moves with the left button up are ignored, so hovering does not pan.
        if (!(e->buttons() & Qt::LeftButton))
            return;
        // Each move shifts the centre by the pixel distance since the previous move, converted
        // back with the same scale and cosine as ToScreen. The map thus follows the mouse:
        // dragging right moves the centre west, and dragging down moves it north.
        const QPointF d = e->position() - m_drag;
        m_drag = e->position();
        const double s = PixelsPerMicroDegree();
        const double k = std::cos(center.y / 1e6 * M_PI / 180.0);
        center.x -= int(d.x() / (s * k));
        center.y += int(d.y() / s);
        update();
    }
    // The centre is reported once per release, not per move. A click with no movement still
    // reports it.
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (centerChanged)
            centerChanged();
    }

private:
    QPointF m_drag;
};

// Bytes above 127 show as their Latin-1 characters.
QString Latin(const MapText &t)
{
    // Texts come in the host's 8-bit code page; the demo shows ASCII right.
    return QString::fromLatin1(t.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The host handle is the argument after /plugin. The program exits with 1 and a usage line if
    // /plugin is missing, is the last argument, or is followed by a handle that does not parse.
    const qsizetype at = args.indexOf(QStringLiteral("/plugin"));
    uint32_t host = 0;
    if (at < 0 || at + 1 >= args.size() || !MapPlugin::ParseHostHandle(args.at(at + 1), &host)) {
        std::fprintf(stderr, "usage: orvel_map_plugin_demo /plugin 0xHHHHHHHH\n");
        return 1;
    }
    const QByteArray mode = qgetenv("ORVEL_MAP_PLUGIN_MODE");
    // With ORVEL_MAP_PLUGIN_LOG unset the file name is empty and nothing is opened. If the file
    // fails to open, logging is also skipped, because each message checks isOpen.
    QFile log(QString::fromLocal8Bit(qgetenv("ORVEL_MAP_PLUGIN_LOG")));
    if (!log.fileName().isEmpty())
        log.open(QIODevice::Append);

    DemoMap map;
    map.resize(640, 480);
    // The window handle: the native window where the display shares them,
    // else the process id.
    uint32_t self = NativeWindow::ShareableId(&map);
    // native tells Connect whether self names a window or a process. A ShareableId of 0 is what
    // selects the process id.
    const bool native = self != 0;
    if (!native)
        self = static_cast<uint32_t>(::getpid());

    MessageWindowClient client;
    // The program exits with 2 when the host window is not reachable or refuses the connection.
    if (!client.Connect(host, self, native)) {
        std::fprintf(stderr, "orvel_map_plugin_demo: the host window 0x%08X refused or is not there\n", host);
        return 2;
    }
    // The centre goes to the host as two ints, x then y, in a copy-data message with code Center.
    const auto reportCenter = [&] {
        client.SendCopyData(self, MapPlugin::Center, MapPlugin::Ints({map.center.x, map.center.y}));
    };
    map.centerChanged = reportCenter;
    // The zero-delay timer sends the report from the event loop, after the current message has
    // been handled and the new centre set.
    const auto reportLater = [&] { QTimer::singleShot(0, &map, reportCenter); };

    // Losing the connection to the host ends the program.
    client.OnDisconnected = [&] { app.quit(); };
    client.OnMessage = [&](const Message &m) -> uint32_t {
        // Logging comes first, so every message is logged, detach and unknown ones included. The
        // flush after each line lets a test read the log while the plug-in runs.
        if (log.isOpen()) {
            log.write(QByteArray::number(m.msg) + ' ' + QByteArray::number(m.wParam) + ' ' + QByteArray::number(m.code)
                      + ' ' + m.data.toHex() + '\n');
            log.flush();
        }
        // Detach quits unless the mode is ignoredetach, and returns before the repaint below.
        if (m.msg == MapPlugin::WM_MAPPLUGIN_DETACH) {
            if (mode != "ignoredetach")
                app.quit();
            return 0;
        }
        const QByteArray &r = m.data;
        // A command carries its operation in wParam. Zoom is held within 0..16, and every zoom
        // command reports the centre, even ZoomIn at 16, which leaves the zoom unchanged.
        if (m.msg == MapPlugin::WM_MAPPLUGIN_COMMAND) {
            switch (m.wParam) {
            case MapPlugin::ZoomIn: map.zoom = std::min(map.zoom + 1, 16); reportLater(); break;
            case MapPlugin::ZoomOut: map.zoom = std::max(map.zoom - 1, 0); reportLater(); break;
            case MapPlugin::ZoomMax: map.zoom = 16; reportLater(); break;
            case MapPlugin::ZoomMin: map.zoom = 0; reportLater(); break;
            case MapPlugin::ClearViolateObjects: map.markers.clear(); break;
            case MapPlugin::ClearTrace: map.trace.clear(); break;
            default: break;
            }
        } else if (m.msg == WM_COPYDATA) {
            // A copy-data message carries its operation in code and its fields in r, at fixed byte
            // offsets read by IntAt and TextAt. Where a record has text, the text is read at 0 and
            // the ints at 256 and up.
            switch (m.code) {
            // Of the copy-data messages, only SetCenter reports the centre back.
            case MapPlugin::SetCenter:
                map.center = MapPoint(MapPlugin::IntAt(r, 0), MapPlugin::IntAt(r, 4));
                reportLater();
                break;
            case MapPlugin::SetVisiblePoint: map.visiblePoint = MapPoint(MapPlugin::IntAt(r, 0), MapPlugin::IntAt(r, 4)); break;
            case MapPlugin::SetIsVisiblePoint: map.isVisiblePoint = MapPlugin::IntAt(r, 0) != 0; break;
            case MapPlugin::SetVisiblePointText: map.visibleText = Latin(MapPlugin::TextAt(r, 0)); break;
            case MapPlugin::SetVisiblePointStyle: map.visibleStyle = Latin(MapPlugin::TextAt(r, 0)); break;
            case MapPlugin::AddViolateObject: {
                // operator[] creates the marker for a new id. For a known id it overwrites the
                // text and point and keeps the picture.
                Marker &mk = map.markers[MapPlugin::IntAt(r, 264)];
                mk.text = Latin(MapPlugin::TextAt(r, 0));
                mk.point = MapPoint(MapPlugin::IntAt(r, 256), MapPlugin::IntAt(r, 260));
                break;
            }
            case MapPlugin::DelViolateObject: map.markers.erase(MapPlugin::IntAt(r, 0)); break;
            case MapPlugin::SetViolateObjectText: {
                // The Set... messages change only markers that already exist; an unknown id is
                // ignored.
                auto it = map.markers.find(MapPlugin::IntAt(r, 256));
                if (it != map.markers.end())
                    it->second.text = Latin(MapPlugin::TextAt(r, 0));
                break;
            }
            case MapPlugin::SetViolateObjectPoint: {
                // This record carries the point first, so its id is at 8.
                auto it = map.markers.find(MapPlugin::IntAt(r, 8));
                if (it != map.markers.end())
                    it->second.point = MapPoint(MapPlugin::IntAt(r, 0), MapPlugin::IntAt(r, 4));
                break;
            }
            case MapPlugin::SetViolateObjectPicture: {
                auto it = map.markers.find(MapPlugin::IntAt(r, 256));
                if (it != map.markers.end())
                    it->second.picture = Latin(MapPlugin::TextAt(r, 0));
                break;
            }
            // A list that ReadList rejects adds nothing. Each entry replaces the whole marker with
            // its id, picture included.
            case MapPlugin::AddViolateObjectList: {
                ViolateObjectList list;
                if (MapPlugin::ReadList(r, &list))
                    for (const ViolateObjectStruct &e : list)
                        map.markers[e.Id] = Marker{e.Point, Latin(e.Text), Latin(e.Picture)};
                break;
            }
            case MapPlugin::LogTrace: map.logTrace = MapPlugin::IntAt(r, 0) != 0; break;
            case MapPlugin::DisplayTrace: map.displayTrace = MapPlugin::IntAt(r, 0) != 0; break;
            case MapPlugin::AddPointToTrace:
                // Trace points are collected only while logTrace is on. displayTrace only hides
                // the collected points from painting, and they are kept.
                if (map.logTrace)
                    map.trace.push_back(MapPoint(MapPlugin::IntAt(r, 256), MapPlugin::IntAt(r, 260)));
                break;
            case MapPlugin::AddPointToTraceList: {
                ViolateObjectList list;
                if (map.logTrace && MapPlugin::ReadList(r, &list))
                    for (const ViolateObjectStruct &e : list)
                        map.trace.push_back(e.Point);
                break;
            }
            default: break;
            }
        }
        // Every message except detach triggers a repaint, whether or not it was understood.
        map.update();
        return 0;
    };

    // When embedded, the window sits at the host's top-left corner; otherwise it runs as its own
    // titled window.
    if (NativeWindow::EmbedInto(&map, client.HostNativeWindow()))
        map.move(0, 0);
    else
        map.setWindowTitle(QStringLiteral("Demo map plug-in"));
    map.show();
    // raw lives until main returns, so the badframe connection stays open for the whole run.
    QLocalSocket raw;
    // These modes send attach requests the host must reject: window 0, or a handle one past its
    // own.
    if (mode == "attachzero") {
        client.SendMessage(MapPlugin::WM_MAPPLUGIN_ATTACH, 0, 0);
    } else if (mode == "attachother") {
        client.SendMessage(MapPlugin::WM_MAPPLUGIN_ATTACH, self + 1, 0);
    } else if (mode == "badframe") {
        // badframe skips the client and opens its own connection to the host's channel. It sends a
        // valid hello, then an attach frame whose first byte is overwritten with a kind the host
        // does not know.
        raw.connectToServer(ChannelName(host));
        if (raw.waitForConnected(5000)) {
            Frame hello;
            hello.kind = FrameKind::Hello;
            hello.message = Message{self, 0, self, 0, 0, {}};
            QByteArray bytes = EncodeFrame(hello);
            Frame attach;
            attach.kind = FrameKind::Sent;
            attach.message = Message{self, MapPlugin::WM_MAPPLUGIN_ATTACH, self, 0, 0, {}};
            QByteArray bad = EncodeFrame(attach);
            bad[0] = 9; // no such kind
            raw.write(bytes + bad);
            raw.waitForBytesWritten(5000);
        }
    } else if (mode != "noattach") {
        // The normal path attaches its own handle and reports the initial centre at once, before
        // any message arrives.
        client.SendMessage(MapPlugin::WM_MAPPLUGIN_ATTACH, self, 0);
        reportCenter();
    }
    return app.exec();
}
