#include "common/ui/WindowPlacement.h"

#include "common/ClientStartup.h"
#include "common/WinRegistry.h"
#include "common/ui/ScreenFit.h"

#include <QDataStream>
#include <QEvent>
#include <QGuiApplication>
#include <QIODevice>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <optional>

namespace WindowPlacement {

namespace {

QString ValueName(const QString &name, const QString &part)
{
    return name + QLatin1Char('.') + part;
}

QByteArray ReadBlob(const QString &valueName)
{
    const QString text = WinRegistry::ReadString(RegistryKey(), valueName, QString());
    if (text.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void WriteBlob(const QString &valueName, const QByteArray &blob)
{
    WinRegistry::WriteString(RegistryKey(), valueName, QString::fromLatin1(blob.toBase64()));
}

// The geometry QWidget::saveGeometry keeps (its version 3, the one Qt 6
// writes; versions 1 and 2 lack the last fields): the frame, the normal
// geometry (the window's own area when not maximised), the screen's number,
// the states, the screen's width and the geometry as it was.
struct SavedGeometry
{
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 maximised = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    QRect geometry;
};

constexpr quint32 kMagic = 0x1D9D0CB;

// A window's own area as a window system can have it: a size of at least a
// pixel and at most QWIDGETSIZE_MAX, its corners within QWIDGETSIZE_MAX of
// the origin (so that no width, frame or centre overflows an int).
bool Sane(const QRect &r)
{
    const auto within = [](int v) { return v >= -QWIDGETSIZE_MAX && v <= QWIDGETSIZE_MAX; };
    if (!within(r.left()) || !within(r.top()) || !within(r.right()) || !within(r.bottom()))
        return false;
    return r.isValid() && r.width() <= QWIDGETSIZE_MAX && r.height() <= QWIDGETSIZE_MAX;
}

// A size the writer can write back (Sane) with the window's own area
// anywhere in area, as ScreenFit places it.
bool WritableIn(const QSize &size, const QRect &area)
{
    if (area.isEmpty())
        return true;
    return Sane(QRect(area.topLeft(), size)) && Sane(QRect(area.bottomRight(), size));
}

// A saved size the window takes as the user's: at least its least size (a
// placement of a pixel or two was never a user's, and would only open the
// window at its least size instead of as it opens without one) and one its
// writer could write back wherever in the area the window is placed.
bool Takes(const QWidget &window, const QSize &size, const QRect &area)
{
    const QSize acceptable = QLayout::closestAcceptableSize(&window, size);
    if (acceptable.width() > size.width() || acceptable.height() > size.height())
        return false;
    return WritableIn(size, area);
}

std::optional<SavedGeometry> Decode(const QByteArray &blob)
{
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    in >> magic >> major >> minor;
    if (magic != kMagic || major < 1 || major > 3)
        return std::nullopt;
    SavedGeometry g;
    in >> g.frame >> g.normal >> g.screen >> g.maximised >> g.fullScreen;
    if (major > 1)
        in >> g.screenWidth;
    if (major > 2)
        in >> g.geometry;
    else
        g.geometry = g.normal;
    if (in.status() != QDataStream::Ok || !Sane(g.normal))
        return std::nullopt;
    return g;
}

QByteArray Encode(const SavedGeometry &g)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << kMagic << quint16(3) << quint16(0) << g.frame << g.normal << g.screen << g.maximised << g.fullScreen
        << g.screenWidth << g.geometry;
    return blob;
}

// A saved size larger than the screen the window opens on is cut to it for
// the showing; the size saved stays the user's until the user sizes the
// window. The user's size is kept on the window.
const char *const kUserSize = "WindowPlacement.userSize";

// The saved geometry, with the user's size where the window still shows the
// size it was cut to.
QByteArray UsersGeometry(const QWidget &window)
{
    const QByteArray blob = window.saveGeometry();
    const QSize user = window.property(kUserSize).toSize();
    const QSize shown = ScreenFit::Given(window);
    if (!user.isValid() || !shown.isValid() || user == shown || window.normalGeometry().size() != shown)
        return blob;
    std::optional<SavedGeometry> g = Decode(blob);
    if (!g)
        return blob;
    const QSize grown = user - shown;
    g->normal.setSize(user);
    if (!g->maximised && !g->fullScreen) {
        g->frame.setSize(g->frame.size() + grown);
        g->geometry.setSize(user);
    }
    // Moved where the user's size would reach past what a window system
    // has: the size shown is written, which the next window takes.
    if (!Sane(g->normal))
        return blob;
    return Encode(*g);
}

// Saves the tracked window's placement when it is hidden or closed.
class Saver : public QObject
{
public:
    Saver(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
        : QObject(window), m_name(name)
    {
        for (QSplitter *s : splitters)
            m_splitters.append(s);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A closed window is hidden first, so the hide covers both.
        if (event->type() == QEvent::Hide && watched == parent()) {
            QList<QSplitter *> alive;
            for (const QPointer<QSplitter> &s : m_splitters)
                if (s)
                    alive.append(s);
            Save(static_cast<QWidget *>(watched), m_name, alive);
        }
        return false;
    }

private:
    QString m_name;
    QList<QPointer<QSplitter>> m_splitters;
};

} // namespace

QString RegistryKey()
{
    return ClientStartup::ClientKey + QStringLiteral("\\Windows");
}

bool Restore(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    const QByteArray geometry = ReadBlob(ValueName(name, QStringLiteral("Geometry")));
    // Read here rather than by QWidget::restoreGeometry, which gives up on a
    // geometry saved on a screen of another width and leaves the window at
    // its design size: the size is the user's on any screen, cut to the
    // screen's work area where it is larger, frame and all. A value it cannot
    // read whole (damaged, cut short, an area no screen has) is left alone:
    // Qt's reader would take a cut one and give the window a size of a pixel.
    std::optional<SavedGeometry> saved = Decode(geometry);
    QScreen *screen = saved ? QGuiApplication::screenAt(saved->normal.center()) : nullptr;
    if (saved && !Takes(*window, saved->normal.size(), screen ? screen->availableGeometry() : ScreenFit::Area(*window)))
        saved.reset();
    if (saved) {
        if (screen)
            window->setScreen(screen);
        window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        window->setGeometry(saved->normal);
        ScreenFit::Fit(window, saved->normal.size());
        window->setProperty(kUserSize, saved->normal.size());
        if (saved->fullScreen)
            window->setWindowState(window->windowState() | Qt::WindowFullScreen);
        else if (saved->maximised)
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
    }
    for (QSplitter *s : splitters) {
        const QByteArray state = ReadBlob(ValueName(name, s->objectName()));
        if (!state.isEmpty())
            s->restoreState(state);
    }
    return saved.has_value();
}

void Save(const QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    WriteBlob(ValueName(name, QStringLiteral("Geometry")), UsersGeometry(*window));
    for (QSplitter *s : splitters)
        WriteBlob(ValueName(name, s->objectName()), s->saveState());
}

bool Track(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    const bool restored = Restore(window, name, splitters);
    window->installEventFilter(new Saver(window, name, splitters));
    return restored;
}

} // namespace WindowPlacement
