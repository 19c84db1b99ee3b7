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
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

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

// The least size the window has: its own and its layout's, below which its
// contents are squeezed (the layout's no more than the room its screen has:
// a window that keeps itself within its screen lets its contents scroll).
QSize Least(const QWidget &window)
{
    QSize least = QLayout::closestAcceptableSize(&window, QSize(0, 0));
    if (const QLayout *layout = window.layout())
        if (layout->sizeConstraint() != QLayout::SetNoConstraint
            && layout->sizeConstraint() != QLayout::SetMaximumSize)
            least = least.expandedTo(layout->totalMinimumSize().boundedTo(ScreenFit::Room(window)));
    return least;
}

// A saved size the window takes as the user's: at least its least size (a
// placement of a pixel or two was never a user's, and would only open the
// window at its least size instead of as it opens without one) and one its
// writer could write back wherever in the area the window is placed.
bool Takes(const QWidget &window, const QSize &size, const QRect &area)
{
    const QSize least = Least(window);
    if (least.width() > size.width() || least.height() > size.height())
        return false;
    return WritableIn(size, area);
}

// A splitter's state (QSplitter::saveState): its mark and version, the
// panes' sizes (a count and an int each), then its settings: whether its
// panes collapse, its handles' width, opaque resizing, its orientation and,
// since version 1, whether opaque resizing was set. The sizes are the ones
// the splitter was last given, by the user or by its window's code (which
// may be more than it had room for).
struct SplitterState
{
    qint32 version = 0;
    QList<int> sizes;
    qint32 orientation = 0;
    QByteArray settings; // what follows the sizes, as it was
};

constexpr qint32 kSplitterMark = 0xff;

// Read field by field, the count of sizes weighed against the bytes there
// are before any is read (QDataStream's reader of a list reserves room for
// any count it is given). Nothing unless it is read whole, with nothing
// after it.
std::optional<SplitterState> DecodeSplitter(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_0);
    qint32 magic = 0;
    quint32 count = 0;
    SplitterState s;
    in >> magic >> s.version >> count;
    if (in.status() != QDataStream::Ok || magic != kSplitterMark || s.version < 0 || s.version > 1)
        return std::nullopt;
    const qint64 settingsSize = s.version >= 1 ? 11 : 10;
    if (count > quint64(state.size() - in.device()->pos()) / sizeof(qint32))
        return std::nullopt;
    s.sizes.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        qint32 size = 0;
        in >> size;
        s.sizes.append(size);
    }
    const qint64 after = in.device()->pos();
    bool collapsible = false;
    bool opaque = false;
    qint32 handleWidth = 0;
    in >> collapsible >> handleWidth >> opaque >> s.orientation;
    if (in.status() != QDataStream::Ok || state.size() - after != settingsSize)
        return std::nullopt;
    s.settings = state.mid(after);
    return s;
}

QByteArray EncodeSplitter(const SplitterState &s)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << kSplitterMark << s.version << s.sizes;
    return blob + s.settings;
}

// The splitter's state with the sizes its panes are shown at (a pane hidden
// keeps the size it had), so that their shares are what the user saw.
QByteArray StateAsShown(const QSplitter &splitter)
{
    const QByteArray state = splitter.saveState();
    std::optional<SplitterState> s = DecodeSplitter(state);
    const QList<int> shown = splitter.sizes();
    if (!s || s->sizes.size() != shown.size() || splitter.isHidden())
        return state;
    for (int i = 0; i < shown.size(); ++i)
        if (!splitter.widget(i)->isHidden())
            s->sizes[i] = shown[i];
    return EncodeSplitter(*s);
}

// A window maximised (or full screen) that the window system has not
// given that size yet: it is shown at its normal size first, so the room
// its splitters have then is not the room they open with.
bool AwaitsItsSize(const QWidget &window)
{
    if (!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return false;
    const QRect normal = window.normalGeometry();
    return normal.isValid() && window.size() == normal.size();
}

// A split comes back fitted to the splitter's room, not in the pixels of
// the window it was left in: a split left on a larger screen would keep the
// first panes' pixels there and leave the last its least size. Once the
// splitter lays out the panes it was saved with, in the room it has here,
// each gets its size in that room (FitSplit; a pane's least size is kept
// by the splitter). A pane held off its share (at a least size it has only
// until the window is laid out whole, an info strip in two rows until it
// knows its width, or not laid out yet) gets it at a later layout; so does
// a window that opens maximised, shown at its normal size before the window
// system maximises it. Once each pane has its share at the size the window
// opens at, or the user drags the splitter, the splitter is the user's.
// For a window shown again (again) only the splitter's layouts count: its
// children are shown before the window takes the size it shows at this
// time (centred, fitted to its screen), which the splitter is then
// resized to.
class Shares : public QObject
{
public:
    Shares(QSplitter *splitter, const QList<int> &saved, bool again = false)
        : QObject(splitter), m_saved(saved), m_again(again)
    {
        setObjectName(QLatin1String(kName));
        splitter->installEventFilter(this);
        connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] { Done(splitter); });
    }

    static constexpr const char *kName = "WindowPlacementShares";

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Laid out: resized, shown at a size it took while hidden, or its
        // panes shown or hidden (a splitter just shown has not its size
        // yet).
        const QEvent::Type type = event->type();
        if (watched == parent()
            && (type == QEvent::Resize || type == QEvent::LayoutRequest || (type == QEvent::Show && !m_again)))
            Apply(static_cast<QSplitter *>(watched), type == QEvent::Resize ? static_cast<QResizeEvent *>(event)->size()
                                                                            : static_cast<QSplitter *>(watched)->size());
        return false;
    }

private:
    void Apply(QSplitter *splitter, QSize size)
    {
        if (!splitter->isVisible() || splitter->count() != m_saved.size())
            return;
        // The panes shown now (a pane saved closed stays so).
        QList<bool> shown;
        int panes = 0;
        bool takes = false;
        for (int i = 0; i < splitter->count(); ++i) {
            shown.append(!splitter->widget(i)->isHidden());
            panes += shown.back() ? 1 : 0;
            takes = takes || (shown.back() && m_saved[i] > 0);
        }
        const long long length = splitter->orientation() == Qt::Horizontal ? size.width() : size.height();
        const long long room = length - (long long)std::max(0, panes - 1) * splitter->handleWidth();
        if (!takes || room <= 0)
            return;
        const QList<int> sizes = FitSplit(m_saved, shown, int(std::min<long long>(room, QWIDGETSIZE_MAX)));
        splitter->setSizes(sizes);
        if (AwaitsItsSize(*splitter->window()))
            return;
        const QList<int> given = splitter->sizes();
        for (int i = 0; i < sizes.size(); ++i)
            if (shown[i] && std::abs((long long)given.value(i) - sizes[i]) > 1)
                return;
        // A splitter inside another that has not its shares yet has a room
        // that changes once that one has them: it no longer follows its
        // layouts, and takes its shares once more when the outer has its
        // own (an outer that never has them leaves it as it is now).
        if (OuterPending(*splitter)) {
            m_asleep = true;
            splitter->removeEventFilter(this);
            return;
        }
        Done(splitter);
    }

    static QList<Shares *> Of(const QWidget &w)
    {
        return w.findChildren<Shares *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    }

    // Whether a splitter this one lies in still waits for its shares.
    static bool OuterPending(const QSplitter &splitter)
    {
        for (const QWidget *w = splitter.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
            for (const Shares *outer : Of(*w))
                if (!outer->m_done)
                    return true;
        return false;
    }

    void Done(QSplitter *splitter)
    {
        if (m_done)
            return;
        m_done = true;
        splitter->removeEventFilter(this);
        deleteLater();
        // The splitters inside it have their room now.
        for (QSplitter *inner : splitter->findChildren<QSplitter *>())
            for (Shares *waiting : Of(*inner))
                if (!waiting->m_done) {
                    if (waiting->m_asleep) {
                        waiting->m_asleep = false;
                        inner->installEventFilter(waiting);
                    }
                    waiting->Apply(inner, inner->size());
                }
    }

    QList<int> m_saved;
    bool m_again = false;
    bool m_asleep = false;
    bool m_done = false;
};

// The split a splitter was restored with stays the user's until the user
// drags the splitter, sizes the window, or the window's code lays the
// splitter out itself (Release): what the splitter shows meanwhile is that
// split as this window's room cuts it (a smaller screen's least sizes), not
// a split of the user's, and is not saved over it.
class UsersSplit : public QObject
{
public:
    UsersSplit(QSplitter *splitter, const QList<int> &sizes) : QObject(splitter), m_sizes(sizes)
    {
        setObjectName(QLatin1String(kName));
        // The user's from the drag on (a save may come before the deletion).
        connect(splitter, &QSplitter::splitterMoved, this, [this] {
            setObjectName(QString());
            deleteLater();
        });
    }

    static constexpr const char *kName = "WindowPlacementUsersSplit";

    static UsersSplit *Of(const QSplitter &splitter)
    {
        return splitter.findChild<UsersSplit *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    }

    const QList<int> &Sizes() const { return m_sizes; }

private:
    QList<int> m_sizes;
};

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

// Whether the window shows at the size its saved geometry gave it (cut to
// its screen, maximised and restored included): not sized by the user since.
bool AtRestoredSize(const QWidget &window)
{
    const QSize given = ScreenFit::Given(window);
    return window.property(kUserSize).toSize().isValid() && given.isValid()
           && window.normalGeometry().size() == given;
}

// The state to save for the splitter: the split it was restored with
// while that is the user's (UsersSplit, the window at its restored size),
// else the one it shows.
QByteArray StateToSave(const QWidget &window, const QSplitter &splitter)
{
    const UsersSplit *users = UsersSplit::Of(splitter);
    if (users && AtRestoredSize(window)) {
        std::optional<SplitterState> s = DecodeSplitter(splitter.saveState());
        if (s && s->sizes.size() == users->Sizes().size()) {
            s->sizes = users->Sizes();
            return EncodeSplitter(*s);
        }
    }
    return StateAsShown(splitter);
}

// A window hidden maximised (a dialog the program keeps and shows
// again) is mapped anew at the size it has then, which the window
// system takes for its normal size: restored from maximised it would
// stay as large, the user's size lost (and saved so at the next
// closing). Hidden, it is given its normal geometry again, maximised,
// as Restore gives it.
void KeepNormalSize(QWidget *window)
{
    const Qt::WindowStates state = window->windowState();
    const QRect normal = window->normalGeometry();
    if (window->isVisible() || !(state & (Qt::WindowMaximized | Qt::WindowFullScreen)) || !Sane(normal)
        || window->geometry() == normal)
        return;
    window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    window->setGeometry(normal);
    window->setWindowState(state);
}

// The panes' sizes the splitter's state as shown holds (StateAsShown).
QList<int> SplitAsShown(const QSplitter &splitter)
{
    const std::optional<SplitterState> s = DecodeSplitter(StateAsShown(splitter));
    return s ? s->sizes : splitter.sizes();
}

// A window the program keeps and shows again, hidden: what it showed is
// taken for the user's where the user made it so, for this saving and the
// next showing. Sized since its last fit (by the user, or by its code),
// its size is the user's from now on and so is each split it shows, as a
// split is where the user dragged it; a window still at the size its last
// fit gave it keeps the user's size and split (a smaller screen's cut of
// them is not the user's). At the next showing each split is given again
// in the room the window has then (Shares): a split cut on a smaller
// screen comes back whole on a larger one.
void KeepUsersPlacement(QWidget *window, const QList<QSplitter *> &splitters, bool showsAgain)
{
    const QSize normal = window->normalGeometry().size();
    const QSize given = ScreenFit::Given(*window);
    const bool sizedSince = given.isValid() && normal.isValid() && normal != given;
    if (sizedSince)
        window->setProperty(kUserSize, normal);
    if (!showsAgain)
        return;
    for (QSplitter *s : splitters) {
        QList<int> sizes;
        if (const UsersSplit *users = UsersSplit::Of(*s); users && !sizedSince)
            sizes = users->Sizes();
        else
            sizes = SplitAsShown(*s);
        delete UsersSplit::Of(*s);
        delete s->findChild<Shares *>(QLatin1String(Shares::kName), Qt::FindDirectChildrenOnly);
        new UsersSplit(s, sizes);
        new Shares(s, sizes, true);
    }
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
            auto *window = static_cast<QWidget *>(watched);
            Save(window, m_name, alive);
            // Hidden by the program (not minimised): it may show it again.
            KeepUsersPlacement(window, alive, !event->spontaneous() && !window->testAttribute(Qt::WA_DeleteOnClose));
            if (!event->spontaneous())
                KeepNormalSize(window);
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
    // A window that comes from another (a history window from the main
    // window) opens on that window's screen, wherever it was left.
    if (saved)
        saved->normal = ScreenFit::OnSourceScreen(*window, saved->normal);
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
    // Each splitter's saved sizes, checked before the splitter is given
    // them (Qt's layout of panes summing past an int runs without end); its
    // settings are its window's own. A value that is none of its own keeps
    // the split its window gives it.
    for (QSplitter *s : splitters) {
        const std::optional<QList<int>> sizes =
            SavedSplit(ReadBlob(ValueName(name, s->objectName())), s->orientation(), s->count());
        if (!sizes)
            continue;
        // Given as Qt reads them (a pane not sized yet gets its least
        // size), with the splitter's own settings.
        std::optional<SplitterState> state = DecodeSplitter(s->saveState());
        if (!state || state->sizes.size() != sizes->size())
            continue;
        state->sizes = *sizes;
        s->restoreState(EncodeSplitter(*state));
        delete UsersSplit::Of(*s);
        new UsersSplit(s, *sizes);
        new Shares(s, *sizes);
    }
    return saved.has_value();
}

std::optional<QList<int>> SavedSplit(const QByteArray &state, Qt::Orientation orientation, int panes)
{
    const std::optional<SplitterState> s = DecodeSplitter(state);
    if (!s || s->sizes.size() != panes || s->orientation != orientation)
        return std::nullopt;
    long long total = 0;
    for (const int size : s->sizes) {
        if (size < -1 || size > QWIDGETSIZE_MAX)
            return std::nullopt;
        total += std::max(0, size);
    }
    if (total > QWIDGETSIZE_MAX)
        return std::nullopt;
    return s->sizes;
}

QList<int> FitSplit(const QList<int> &saved, const QList<bool> &shown, int room)
{
    // All in 64 bits: the sizes may be any an int holds.
    QList<int> sizes = saved;
    const auto takes = [&](qsizetype i) { return shown.value(i) && saved[i] > 0; };
    long long total = 0;
    std::vector<long long> panes;
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (takes(i)) {
            total += saved[i];
            panes.push_back(saved[i]);
        }
    if (room <= 0 || total <= 0 || total == room)
        return sizes;
    if (total > room) {
        // Less room than the split was left with (a smaller screen): the
        // larger panes give up room first, down to the size of the next
        // smaller, so that a pane left at a size its content asks for (a
        // list's columns, a chart's few lines) keeps it while the room
        // allows, and panes left alike stay alike. The level no pane is
        // left above: every pane below it keeps its size, every pane above
        // it comes down to it.
        std::sort(panes.begin(), panes.end());
        long long below = 0;
        long long level = 0;
        for (size_t k = 0; k < panes.size(); ++k) {
            const long long rest = (long long)(panes.size() - k);
            if (below + rest * panes[k] >= room) {
                level = (room - below) / rest;
                break;
            }
            below += panes[k];
        }
        long long left = room;
        for (qsizetype i = 0; i < sizes.size(); ++i)
            if (takes(i)) {
                sizes[i] = int(std::min<long long>(saved[i], level));
                left -= sizes[i];
            }
        // The pixels lost to rounding to the last panes above the level.
        for (qsizetype i = sizes.size() - 1; i >= 0 && left > 0; --i)
            if (takes(i) && saved[i] > level) {
                ++sizes[i];
                --left;
            }
    } else {
        // Shares of the room, the pixels lost to rounding given to the last
        // panes shown.
        long long given = 0;
        long long before = 0;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            if (!takes(i))
                continue;
            before += saved[i];
            const long long upTo = before * room / total;
            sizes[i] = int(upTo - given);
            given = upTo;
        }
    }
    return sizes;
}

void Release(const QList<QSplitter *> &splitters)
{
    for (QSplitter *s : splitters) {
        delete s->findChild<Shares *>(QLatin1String(Shares::kName), Qt::FindDirectChildrenOnly);
        delete UsersSplit::Of(*s);
    }
}

bool TakesSize(const QWidget &window, QSize size)
{
    const QSize least = Least(window);
    return size.width() >= least.width() && size.height() >= least.height();
}

void Save(const QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    WriteBlob(ValueName(name, QStringLiteral("Geometry")), UsersGeometry(*window));
    for (QSplitter *s : splitters)
        WriteBlob(ValueName(name, s->objectName()), StateToSave(*window, *s));
}

bool Track(QWidget *window, const QString &name, const QList<QSplitter *> &splitters)
{
    const bool restored = Restore(window, name, splitters);
    window->installEventFilter(new Saver(window, name, splitters));
    return restored;
}

} // namespace WindowPlacement
