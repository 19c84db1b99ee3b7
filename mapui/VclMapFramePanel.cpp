/*
 * Joins the own map engine to the panel's widgets: a toolbar, an info strip and a map surface in a
 * vertical layout, with a MapManager that draws through the surface's MapInterface and a
 * TMapPanelDialogs object for the dialogs. Mouse events from the surface drive a small mode
 * machine in m_mouseMode (1 normal, 2 zoom to a rectangle, 3 distance measurement, 4 dragging)
 * around one remembered pick, whose view snapshot lets it be mapped back after the view changes.
 * Toolbar, popup and main-menu commands lead to the same zoom, search and plan operations, most
 * followed by Refresh, which brings the bar's buttons, scroll bars, read-outs and menu checks in
 * line with the manager. A one-second timer repaints while the map is being drawn and a 250 ms
 * timer shows hover hints. The rest forwards back-end calls to the manager and handles display
 * settings, map images, push-pin files and old companion files.
 */
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapPanelDialogs.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapTreeForm.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/PushpinMapHost.h"

#include "common/Exception.h"
#include "common/FileFailure.h"
#include "common/Translator.h"
#include "common/ReportStylesheets.h"
#include "common/SXMLParcer.h"
#include "common/ShownSettings.h"
#include "common/WinRegistry.h"
#include "common/ui/DocumentRenderer.h"
#include "common/ui/WwwForm.h"
#include "libwin/MapGDIDrawing.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "platform/CodePage.h"
#include "platform/PrivateTempFolder.h"
#include "platform/Prompt.h"
#include "platform/RegistryHive.h"
#include "platform/ReplacedFile.h"
#include "records/GeoCoord.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLayout>
#include <QLayoutItem>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPair>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The shortest scale bar, however little room the strip has.
constexpr int kShortestScaleBar = 30;

// The legs measured so far and one more, held at the most metres an int
// holds (the most the distance read-out shows) instead of wrapping round to
// a negative sum.
int AddLeg(int measured, int leg)
{
    // Worked out in 64 bits: 2147483000 + 1000 gives 2147483647, not a wrapped negative sum, and a
    // result below zero gives 0.
    return int(std::clamp<int64_t>(int64_t(measured) + leg, 0, std::numeric_limits<int>::max()));
}

QString Text(const MapText &t)
{
    // Engine texts are code page 1250 bytes; this turns one into a QString for the widgets.
    return CodePage::fromCp1250(t.c_str());
}

MapText ToMap(const QString &s)
{
    // The reverse of Text: a QString back to code page 1250 bytes as a MapText.
    return MapText(CodePage::toCp1250(s).constData());
}

// The map's error box, with a text of its own.
void MapErrorBox(const QString &text)
{
    // The caption is translated through its key, with the Polish word as the fallback.
    Prompt::message(Prompt::Icon::Warning, Translate(QStringLiteral("Libmap*Message*Error"), QString::fromUtf8("Błąd")),
                    text);
}

void ErrorBox(const QString &key, const QString &text)
{
    // The text itself is translated through its key, with the given text as the fallback.
    MapErrorBox(Translate(key, text));
}

struct BuildLock
{
    // Locks the view's build for the lifetime of the object and unlocks it in the destructor, so
    // the build is unlocked on every way out of the scope, an exception included.
    explicit BuildLock(MapInterface *v) : view(v) { view->LockBuild(); }
    ~BuildLock() { view->UnlockBuild(); }
    MapInterface *view;
};

} // namespace

TMapFramePanel::TMapFramePanel(QWidget *owner) : TMapFramePanelBase(owner)
{
    setAutoFillBackground(true);
    // The default chooser: a non-native dialog for .xml files, opened for saving or reading; a
    // cancel or an empty selection gives an empty string, which the push-pin file commands take as
    // doing nothing.
    ChoosePushpinFile = [this](bool save) {
        QFileDialog dialog(this);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.setNameFilter(QStringLiteral("Pliki xml (*.xml)"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new TMapControlBar(this);
    m_bar->SetAlign(TMapControlBar::alTop);
    // The bar is exactly one button high along the top.
    m_bar->setFixedHeight(TMapControlBar::ButtonSize);
    // Every toolbar click goes to DefaultOnNavClickEvent.
    m_bar->OnMapNavClick = [this](QObject *s, TMapControlBarBtn b) { DefaultOnNavClickEvent(s, b); };
    layout->addWidget(m_bar);

    // The strip keeps its own height: one row of read-outs, or two where the
    // panel is too narrow for one. Whenever the room it has for the scale
    // bar changes (shown, laid out at a new width, before or after the map
    // surface), the bar is chosen again for it.
    m_info = new TMapInfoPanel(this);
    m_info->OnScaleBarRoomChange = [this] {
        // Without a loaded map there is no scale to choose a bar for.
        if (m_manager && m_manager->IsMapLoaded())
            RefreshScale();
    };
    layout->addWidget(m_info);

    m_surface = new TMapPanel(this);
    m_surface->setFrameShape(QFrame::Panel);
    m_surface->setFrameShadow(QFrame::Raised);
    // Stretch 1: the map surface takes all height the bar and the strip leave.
    layout->addWidget(m_surface, 1);
    m_surface->OnMapClick = [this](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        DefaultOnMapClickEvent(s, b, m, x, y);
    };
    m_surface->OnMapScroll = [this](QObject *s, int x, int y) { DefaultOnMapScrollEvent(s, x, y); };
    m_surface->OnMapMove = [this](QObject *s, Qt::KeyboardModifiers m, int x, int y) {
        DefaultOnMapMoveEvent(s, m, x, y);
    };
    m_surface->OnMapUp = [this](QObject *s, Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
        DefaultOnMapMouseUpEvent(s, b, m, x, y);
    };
    m_surface->OnMapLeave = [this](QObject *) { DefaultOnMapLeaveEvent(); };
    // The zoom level is relative to the view's size: a surface that gets a
    // new size (a window laid out or maximised after its map was set) draws
    // the same level at a new scale, and the read-out follows it.
    m_surface->OnMapResize = [this] {
        if (m_manager && m_manager->IsMapLoaded())
            RefreshScale();
    };

    // The manager is created after the surface because it draws through the surface's
    // MapInterface.
    m_manager = std::make_unique<MapManager>();
    m_manager->SetMapInterface(m_surface->GetMapInterface());
    m_manager->SetCallback(nullptr, this);
    // The engine starts in mode 1, the normal mouse mode.
    m_manager->mouse_mode = 1;
    // The dialogs hold the manager's pointer, which is why the destructor frees them before the
    // manager.
    m_dialogs = std::make_unique<TMapPanelDialogs>(this, this, m_manager.get());

    m_popup = new QMenu(this);
    struct Item
    {
        const char *key;
        const char *caption;
        void (TMapFramePanel::*handler)();
        const char *image;
    };
    // Each item: a translation key, the Polish fallback caption, the handler and an optional icon
    // resource.
    const Item items[] = {
        {"Libmap*PopupMenu*ZoomIn", "Powiększ", &TMapFramePanel::PopupZoomIn, "MTB_0"},
        {"Libmap*PopupMenu*ZoomOut", "Pomniejsz", &TMapFramePanel::PopupZoomOut, "MTB_1"},
        {"Libmap*PopupMenu*ZoomArea", "Powiększ obszar", &TMapFramePanel::PopupZoomInArea, nullptr},
        {"Libmap*PopupMenu*Distance", "Pomiar odległości", &TMapFramePanel::PopupGetLength, nullptr},
        {"Libmap*PopupMenu*UserObject", "Obiekt użytkownika", &TMapFramePanel::PopupPushPin, nullptr},
        {"Libmap*PopupMenu*OptimalZoom", "Skala optymalna", &TMapFramePanel::PopupOptimalScale, nullptr},
    };
    for (const Item &it : items) {
        QAction *a = m_popup->addAction(Translate(QString::fromLatin1(it.key), QString::fromUtf8(it.caption)));
        if (it.image) {
            const QImage img = MapLoadPictureResource(QString::fromLatin1(it.image));
            if (!img.isNull())
                a->setIcon(QIcon(QPixmap::fromImage(img.copy(0, 0, img.height(), img.height()))));
        }
        // The pointer to member is captured by value, so each action calls its own handler after
        // the table is gone.
        connect(a, &QAction::triggered, this, [this, h = it.handler] { (this->*h)(); });
    }

    m_manager->SetShowPushpins(true);
    m_refreshTimer = new QTimer(this);
    // Each second DefaultOnTimer may repaint a map still being drawn.
    m_refreshTimer->setInterval(1000);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { DefaultOnTimer(); });
    m_refreshTimer->start();
    m_hintTimer = new QTimer(this);
    // Every 250 ms DefaultOnHintTimer checks whether the mouse has rested on a point.
    m_hintTimer->setInterval(250);
    connect(m_hintTimer, &QTimer::timeout, this, [this] { DefaultOnHintTimer(); });
    m_hintTimer->start();
}

namespace {
TMapFramePanel::Creator &PanelCreator()
{
    // A function-local static, built on first use, holds the creator that SetCreator installs.
    static TMapFramePanel::Creator creator;
    return creator;
}
} // namespace

TMapFramePanel *TMapFramePanel::Create(QWidget *owner)
{
    // With no creator set, a plain TMapFramePanel is built.
    return PanelCreator() ? PanelCreator()(owner) : new TMapFramePanel(owner);
}

TMapFramePanel::Creator TMapFramePanel::SetCreator(Creator creator)
{
    // The swap puts the new creator in and hands back the old one, so a caller can restore it
    // later.
    std::swap(creator, PanelCreator());
    return creator;
}

TMapFramePanel::~TMapFramePanel()
{
    // The timers stop first so that no tick runs while the panel is being taken apart.
    m_refreshTimer->stop();
    m_hintTimer->stop();
    // The draw thread stops before the manager it draws for is destroyed.
    m_surface->GetMapInterface()->StopDrawThread();
    // Dialogs go before the manager, as they hold its pointer.
    m_dialogs.reset();
    m_manager.reset();
}

// ---------------------------------------------------------------- set-up

void TMapFramePanel::AddPopupMenuItem(const QString &caption, TPopupHandler handler, int tag)
{
    // A caption of "-" adds a separator; its tag is stored so the owner can still find it.
    if (caption == QLatin1String("-")) {
        m_popup->addSeparator()->setData(tag);
        return;
    }
    QAction *a = m_popup->addAction(caption);
    a->setData(tag);
    // A null handler leaves the item in the menu doing nothing.
    if (handler)
        connect(a, &QAction::triggered, this, [handler] { handler(); });
}

bool TMapFramePanel::event(QEvent *event)
{
    // Every layout request recomputes the panel's least size before the base class handles the
    // event.
    if (event->type() == QEvent::LayoutRequest)
        KeepLeastSize();
    return TMapFramePanelBase::event(event);
}

void TMapFramePanel::KeepLeastSize()
{
    // As small as its layout lets it be, the strip's width aside: the bar's
    // buttons and the strip's rows whole over a strip of map, so that a
    // splitter or a window beside the panel stops (or closes it) rather than
    // cut them. Narrower than its own least width the strip gives way itself
    // (the place name first): an owner may give the map less than that (the
    // rules editor's design share).
    const QLayout *layout = this->layout();
    if (!layout)
        return;
    // Heights add up, since the parts stand one above another; the width is the widest part's.
    QSize least(0, 0);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Hidden parts take no room.
        if (item->isEmpty())
            continue;
        QSize size = item->minimumSize();
        // A bar on a side is as wide as the columns its buttons stand in at
        // its height of the moment: at the least height, two. The panel's
        // least is the same at every height.
        const QWidget *part = item->widget();
        // The part holding a side bar (the row SetButtonsAlign makes) gets the extra width the
        // bar's hint asks beyond its own minimum width.
        if (part && part != m_bar && part->isAncestorOf(m_bar) && m_bar->isVisibleTo(this))
            size.rwidth() += std::max(0, m_bar->minimumSizeHint().width() - m_bar->minimumWidth());
        least.rheight() += size.height();
        // The strip's width is left out, so a narrow owner can squeeze it.
        if (part != m_info)
            least.setWidth(std::max(least.width(), size.width()));
    }
    // The minimum is set only when it changes, so a layout request with the same result does not
    // set it again.
    if (least != minimumSize())
        setMinimumSize(least);
}

void TMapFramePanel::SetButtonsAlign(Qt::Edge side)
{
    // The constructor's vertical layout is assumed here.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->removeWidget(m_bar);
    switch (side) {
    case Qt::LeftEdge:
    case Qt::RightEdge:
        // A side bar: the panel's layout becomes a row with the bar 38 wide
        // a column of its buttons (TMapControlBar::SideWidth).
        m_bar->SetAlign(side == Qt::LeftEdge ? TMapControlBar::alLeft : TMapControlBar::alRight);
        {
            // A row holding the bar and the surface takes the surface's place in the vertical
            // layout, at the end and with stretch 1.
            auto *row = new QWidget(this);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(0);
            layout->removeWidget(m_surface);
            if (side == Qt::LeftEdge) {
                h->addWidget(m_bar);
                h->addWidget(m_surface, 1);
            } else {
                h->addWidget(m_surface, 1);
                h->addWidget(m_bar);
            }
            layout->addWidget(row, 1);
        }
        break;
    case Qt::BottomEdge:
        m_bar->SetAlign(TMapControlBar::alBottom);
        // Along the bottom the bar goes after the surface.
        layout->addWidget(m_bar);
        break;
    case Qt::TopEdge:
        m_bar->SetAlign(TMapControlBar::alTop);
        // Along the top the bar goes back to index 0, above the strip.
        layout->insertWidget(0, m_bar);
        break;
    }
}

void TMapFramePanel::SetVisibleBars(int bars)
{
    // Any nonzero value shows the surface's bars; 0 hides them.
    m_surface->SetVisibleBars(bars != 0);
}

void TMapFramePanel::SetGeodecodeServer(const QString &host, int port)
{
    m_geoHost = host;
    m_geoPort = port;
    // The server is kept here and handed to the dialogs, which use it for geodecoding.
    m_dialogs->SetGeodecodeServer(host, port);
}

void TMapFramePanel::SetNavigationServer(const QString &host, int port)
{
    m_navHost = host;
    m_navPort = port;
    TMapControlBarBtns v = m_bar->GetVisibleButtons();
    // The navigation button, the menu item in slot 31 (once AddMenuItems has built the menu) and a
    // popup item appear only once a navigation server is set.
    m_bar->SetVisibleButtons(v << mcbNavigation);
    if (QAction *a = MenuAction(31))
        a->setVisible(true);
    m_dialogs->SetNavigationServer(host, port);
    QAction *add = m_popup->addAction(
        Translate(QStringLiteral("Libmap*PopupMenu*NavigationPoint"), QStringLiteral("Dodaj punkt nawigacyjny")));
    connect(add, &QAction::triggered, this, [this] { PopupAddNavigationPoint(); });
}

void TMapFramePanel::SetMapPath(const MapText &folder)
{
    // With no registry key the colours and factor take these defaults and the stored display
    // settings are not read.
    if (RegistryKey.Length() == 0) {
        m_traceColour = 0x8000;
        m_traceBorderColour = 0x8000;
        m_bwFactor = 1.0;
    } else {
        const QString key = Text(RegistryKey);
        // MapConf is the six-character settings text that SetDisplaySettings reads.
        SetDisplaySettings(ToMap(WinRegistry::ReadString(key, QStringLiteral("MapConf"), QString())));
        // With a key but a missing value, these defaults (255, 0 and 100 %) apply instead of those
        // of the branch above.
        m_traceColour = uint32_t(WinRegistry::ReadInteger(key, QStringLiteral("MapTraceColor"), 255));
        m_traceBorderColour = uint32_t(WinRegistry::ReadInteger(key, QStringLiteral("MapTraceBorderColor"), 0));
        // Stored in whole percent: 75 gives a factor of 0.75, the default 100 gives 1.0.
        m_bwFactor = WinRegistry::ReadInteger(key, QStringLiteral("MapB&WColor"), 100) * 0.01;
    }
    m_manager->SetMapPath(folder);
}

void TMapFramePanel::SetMapDynPath(const MapText &folder)
{
    m_manager->SetMapDynPath(folder);
}

void TMapFramePanel::SetMainMap(const MapText &file)
{
    // A full path names its own directory. Both are engine file names
    // (MapPathText): code page 1250.
    const QString local = CodePage::fromCp1250(QByteArrayView(file.c_str(), file.Length()));
    MapText name = file;
    // Only an absolute path containing '/' is split: its directory becomes the map folder and its
    // file name the map's name; a bare name keeps the current folder.
    if (local.contains(QLatin1Char('/')) && QFileInfo(local).isAbsolute()) {
        m_manager->SetMapPath(MapPathText(QFileInfo(local).absolutePath()));
        name = MapPathText(QFileInfo(local).fileName());
    }
    // An empty name returns with no map opened.
    if (file.Length() == 0)
        return; // no map set up
    {
        // The new map's first build starts once, with its colours.
        const MapManager::DrawingPause pause(m_manager.get());
        // On failure the reason is only logged, the pause ends on return and no Refresh runs.
        if (!m_manager->SetMainMap(name)) {
            qWarning("map: %s", qPrintable(m_manager->LastOpenError()));
            return;
        }
        ApplyColours();
    }
    // Refresh runs after the pause has ended, so the new map's read-outs and buttons follow its
    // first build.
    Refresh();
}

void TMapFramePanel::ApplyColours()
{
    // The pause keeps the view from building between the trace colours and the colour factor.
    const MapManager::DrawingPause pause(m_manager.get());
    m_manager->PositionTrace()->SetColors(m_traceColour, m_traceBorderColour);
    // The colour factor lives on the view's screen info, which is where DisplaySettings reads it
    // back from.
    m_surface->GetMapInterface()->screen_info.color_factor = m_bwFactor;
}

QAction *TMapFramePanel::MenuAction(int slot) const
{
    // A slot out of range, or any slot before AddMenuItems has filled the table, gives nullptr.
    return slot >= 0 && slot < int(m_menuTable.size()) ? m_menuTable[size_t(slot)] : nullptr;
}

void TMapFramePanel::AddMenuItems(QMenuBar *mainMenu, int index)
{
    if (!mainMenu)
        return;
    auto *top = new QMenu(Translate(QStringLiteral("Libmap*Menu"), QStringLiteral("Mapa")), mainMenu);
    const QList<QAction *> existing = mainMenu->actions();
    // A negative or too large index appends the menu at the end of the menu bar.
    if (index < 0 || index >= existing.size())
        mainMenu->addMenu(top);
    else
        mainMenu->insertMenu(existing[index], top);
    // 32 slots; those no row names (29, 30) and the unnamed separator stay nullptr.
    m_menuTable.assign(32, nullptr);
    struct Row
    {
        int slot;
        int parent; // -1: "Mapa"
        const char *key;
        const char *caption;
        int tag;
        const char *shortcut;
        bool submenu;
    };
    // A row's parent must come earlier in the table: submenus[] of a slot not yet seen gives a
    // null menu. Rows are added in table order, so slots 25 to 28 stand before slot 18 in their
    // submenu.
    const Row rows[] = {
        {0, -1, "Libmap*Menu*ZoomIn", "Powiększ", 1, "+", false},
        {1, -1, "Libmap*Menu*ZoomOut", "Pomniejsz", 2, "-", false},
        {2, -1, "Libmap*Menu*MaxZoomIn", "Powiększ maksymalnie", 3, "Ctrl++", false},
        {3, -1, "Libmap*Menu*MaxZoomOut", "Pomniejsz maksymalnie", 4, "Ctrl+-", false},
        {4, -1, nullptr, "-", 5, nullptr, false},
        {5, -1, "Libmap*Menu*Find", "Szukaj", 6, nullptr, false},
        {6, -1, "Libmap*Menu*Distance", "Pomiar odległości", 7, nullptr, false},
        {7, -1, nullptr, "-", 8, nullptr, false},
        {8, -1, "Libmap*Menu*Settings", "Ustawienia", 9, nullptr, true},
        {9, 8, "Libmap*Menu*Display", "Ustawienia wyświetlania", 10, nullptr, false},
        {10, 8, "Libmap*Menu*MapKey", "Pokaż/ukryj skalę", 11, nullptr, false},
        {11, -1, nullptr, "-", 12, nullptr, false},
        {12, -1, "Libmap*Menu*ShowText", "Pokaż/ukryj teksty", 13, nullptr, false},
        {13, -1, "Libmap*Menu*FollowObject", "Śledzenie obiektu", 14, nullptr, false},
        {14, -1, "Libmap*Menu*SaveMap", "Zapisz mapę do pliku", 15, nullptr, false},
        {15, -1, "Libmap*Menu*Object", "Obiekty użytkownika", 16, nullptr, true},
        {16, 15, "Libmap*Menu*UserObject", "Obiekt użytkownika", 17, nullptr, false},
        {17, 15, "Libmap*Menu*Category", "Kategorie obiektów użytkownika", 18, nullptr, false},
        {25, 15, "Libmap*Menu*SavePushPins", "Zapisz obiekty użytkownika", 26, nullptr, false},
        {26, 15, "Libmap*Menu*SaveFilePushPins", "Zapisz obiekty użytkownika do pliku", 27, nullptr, false},
        {27, 15, "Libmap*Menu*ReadFilePushPins", "Odczytaj obiekty użytkownika z pliku", 28, nullptr, false},
        {28, 15, "Libmap*Menu*ClearPushPins", "Czyść obiekty użytkownika", 29, nullptr, false},
        {18, 15, "Libmap*Menu*ObjectReport", "Obiekty użytkownika - raport", 19, nullptr, false},
        {19, -1, "Libmap*Menu*Maps", "Plany", 20, nullptr, true},
        {20, 19, "Libmap*Menu*DetailMap", "Plan szczegółowy", 21, nullptr, false},
        {21, 19, "Libmap*Menu*MainMap", "Plan główny", 22, nullptr, false},
        {22, 19, "Libmap*Menu*MapTree", "Pokaż drzewo map", 23, nullptr, false},
        {23, -1, nullptr, "-", 24, nullptr, false},
        {24, -1, "Libmap*Menu*ShowTrace", "Pokaż/ukryj ślad", 25, nullptr, false},
        {-1, -1, nullptr, "-", 25, nullptr, false},
        {31, -1, "Libmap*Menu*Navigation", "Nawigacja", 30, nullptr, false},
    };
    std::map<int, QMenu *> submenus;
    for (const Row &r : rows) {
        // A parent of -1 means the top "Mapa" menu.
        QMenu *parent = r.parent < 0 ? top : submenus[r.parent];
        QAction *a = nullptr;
        if (!r.key) {
            a = parent->addSeparator();
        } else if (r.submenu) {
            QMenu *sub = parent->addMenu(Translate(QString::fromLatin1(r.key), QString::fromUtf8(r.caption)));
            submenus[r.slot] = sub;
            a = sub->menuAction();
        } else {
            a = parent->addAction(Translate(QString::fromLatin1(r.key), QString::fromUtf8(r.caption)));
            if (r.shortcut)
                a->setShortcut(QKeySequence(QString::fromLatin1(r.shortcut)));
            // Each item reports its tag, which MenuItemsClick maps to a command.
            connect(a, &QAction::triggered, this, [this, tag = r.tag] { MenuItemsClick(tag); });
        }
        // Separators and submenus carry their tag too.
        a->setData(r.tag);
        if (r.slot >= 0)
            m_menuTable[size_t(r.slot)] = a;
    }
    // These are the slots whose check marks Refresh sets.
    for (int slot : {10, 12, 13, 22, 24})
        m_menuTable[size_t(slot)]->setCheckable(true);
    // The navigation item stays hidden until a navigation server is set.
    m_menuTable[31]->setVisible(!m_navHost.isEmpty());
    // A loaded map with neither a child nor a parent plan hides the plan buttons and the whole
    // "Plany" submenu.
    if (m_manager->IsMapLoaded() && !m_manager->HasChildMap() && !m_manager->HasParentMap()) {
        m_bar->SetVisibleButtons(TMapControlBarBtns(m_bar->GetVisibleButtons()) >> mcbDetailMap >> mcbMainMap);
        for (int slot : {19, 20, 21, 22})
            m_menuTable[size_t(slot)]->setVisible(false);
    }
}

void TMapFramePanel::MenuItemsClick(int tag)
{
    // The tags of separators and submenus (5, 8, 9, 12, 16, 20, 24) fall to the default and do
    // nothing.
    switch (tag) {
    case 1: ZoomIn(); break;
    case 2: ZoomOut(); break;
    case 3: ZoomMax(); break;
    case 4: ZoomMin(); break;
    case 6: SearchDestination(); break;
    case 7: StartLengthCheck(); break;
    case 10: DisplaySettings(); break;
    // Tag 11 toggles the info strip, the menu's scale item.
    case 11: SetVisibleInfo(!GetVisibleInfo()); break;
    case 13:
        m_manager->SetShowText(!m_manager->GetShowText());
        Refresh();
        break;
    case 14: SetVisiblePointEnabled(!GetVisiblePointEnabled()); break;
    case 15: SaveMapImg(); break;
    case 17: PutPushPin(); break;
    case 18: PushPinCategoryForm(); break;
    case 19: PushPinsRaport(); break;
    case 21: GoToChildMap(); break;
    case 22: GoToParentMap(); break;
    case 23: ShowMapTree(); break;
    case 25: DisplayTrace(!DisplayTrace()); break;
    case 26:
        if (MapGlobalPushpinDatabase)
            MapGlobalPushpinDatabase->SaveIfModified();
        break;
    case 27: SavePushPinsToFile(); break;
    case 28: ReadPushPinsFromFile(); break;
    case 29:
        // Every open map (history windows, the rules editor) drops its
        // entries too, so none acts on a record that is gone.
        if (MapGlobalPushpinDatabase)
            MapGlobalPushpinDatabase->Clear();
        break;
    case 30: SearchRoute(); break;
    default: break;
    }
}

void TMapFramePanel::DisableMenu()
{
    // Only slots 0 to 24: the push-pin file items (25 to 28) and navigation (31) stay enabled.
    for (int i = 0; i < 25 && i < int(m_menuTable.size()); ++i)
        if (m_menuTable[size_t(i)])
            m_menuTable[size_t(i)]->setEnabled(false);
}

void TMapFramePanel::EnableMenu()
{
    for (int i = 0; i < 25 && i < int(m_menuTable.size()); ++i)
        if (m_menuTable[size_t(i)])
            m_menuTable[size_t(i)]->setEnabled(true);
}

void TMapFramePanel::SetVisibleInfo(bool on)
{
    m_info->setVisible(on);
    // Refresh brings the toolbar button and the menu check in line with the strip.
    Refresh();
}

bool TMapFramePanel::GetVisibleInfo() const
{
    return m_info && !m_info->isHidden();
}

void TMapFramePanel::SetMapSize(int width, int height)
{
    // The panel is 10 wider and 35 higher than the map: SetMapSize(640, 480) gives 650 × 515, and
    // nothing is done when it already has that size.
    if (this->width() != width + 10 || this->height() != height + 35)
        resize(width + 10, height + 35);
}

void TMapFramePanel::SetIdHint(int id, const QString &hint)
{
    // A second hint for the same id replaces the first.
    m_markerHints[id] = hint;
}

QString TMapFramePanel::IdHint(int id) const
{
    const auto it = m_markerHints.find(id);
    // find, not [], so asking for an unknown id adds no entry.
    return it == m_markerHints.end() ? QString() : it->second;
}

void TMapFramePanel::SetVisiblePointBgkColors(int index, unsigned colour, unsigned frameColour)
{
    // The unsigned colours are handed over bit for bit as int32_t.
    m_manager->SetVisiblePointBgkColors(index, int32_t(colour), int32_t(frameColour));
}

// ---------------------------------------------------------------- display settings

void TMapFramePanel::SetDisplaySettings(const MapText &text)
{
    // Any text not exactly six characters long changes nothing.
    if (text.Length() != 6)
        return;
    const char *t = text.c_str();
    // Each character counts from '1': font size 10 is stored as ';' ('1' + 10), and ';' - '1'
    // gives 10 back.
    m_manager->SetFontSize(t[0] - '1');
    // Any character but '1' turns a flag on; GetDisplaySettings writes '2' for on.
    m_manager->SetCenterCross(t[1] != '1');
    CoordinateFormat::Global().style = t[2] - '1';
    CoordinateFormat::Global().signedForm = t[3] != '1';
    // DisplayTrace also runs Refresh.
    DisplayTrace(t[4] != '1');
    m_manager->SetTextBackground(t[5] != '1');
}

MapText TMapFramePanel::GetDisplaySettings()
{
    // Six characters and the terminator. Example: font 10, cross on, style 2, unsigned, trace off,
    // background on gives ";23112".
    char t[7];
    t[0] = char('1' + m_manager->GetFontSize());
    t[1] = m_manager->GetCenterCross() ? '2' : '1';
    t[2] = char('1' + CoordinateFormat::Global().style);
    t[3] = CoordinateFormat::Global().signedForm ? '2' : '1';
    t[4] = m_manager->IsTraceDisplayed() ? '2' : '1';
    t[5] = m_manager->GetTextBackground() ? '2' : '1';
    t[6] = 0;
    return MapText(t);
}

int TMapFramePanel::DisplaySettings()
{
    // The dialog object kept by m_dialogs is reused for each run.
    TVclMapDisplaySettingsForm *form = m_dialogs->DisplaySettingsForm();
    form->coordStyle = CoordinateFormat::Global().style;
    form->signedCoords = CoordinateFormat::Global().signedForm;
    form->fontSize = m_manager->GetFontSize();
    form->centerCross = m_manager->GetCenterCross();
    form->labelBackground = m_manager->GetTextBackground();
    // The factor is read from the view, where ApplyColours last put m_bwFactor.
    form->colorFactor = m_surface->GetMapInterface()->screen_info.color_factor;
    form->traceColor = m_traceColour;
    form->traceBorderColor = m_traceBorderColour;
    form->FormActivate();
    // What the dialog shows, for its OK: a value another window stored while
    // it was open stays unless the user changed it here.
    const QString key = Text(RegistryKey);
    const MapText confShown = GetDisplaySettings();
    ShownSettings shown;
    const auto values = [this](const QString &conf, double bwFactor) {
        using RegistryHive::Value;
        return QList<QPair<QString, Value>>{
            {QStringLiteral("MapConf"), Value::fromString(conf)},
            {QStringLiteral("MapTraceColor"), Value::fromDWord(m_traceColour)},
            {QStringLiteral("MapTraceBorderColor"), Value::fromDWord(m_traceBorderColour)},
            {QStringLiteral("MapB&WColor"),
             Value::fromDWord(quint32(TVclMapDisplaySettingsForm::FactorPercent(bwFactor)))},
        };
    };
    // What the boxes show: the slider holds a factor within its range.
    if (RegistryKey.Length() > 0)
        for (const auto &[name, value] : values(Text(confShown), form->ColorsTrackBar->value() * 0.01))
            shown.Shown(key, name, value);
    // Anything but 1 (Accepted) returns 2 with no setting changed and nothing stored.
    if (form->exec() != 1)
        return 2;
    CoordinateFormat::Global().style = form->coordStyle;
    CoordinateFormat::Global().signedForm = form->signedCoords;
    m_manager->SetFontSize(form->fontSize);
    m_manager->SetCenterCross(form->centerCross);
    m_manager->SetTextBackground(form->labelBackground);
    m_traceColour = form->traceColor;
    m_traceBorderColour = form->traceBorderColor;
    m_bwFactor = form->colorFactor;
    // The new colours reach the trace and the view before they are stored.
    ApplyColours();
    // Without a registry key the settings apply to this panel only.
    if (RegistryKey.Length() > 0) {
        // The six settings of MapConf are one value: those the user left
        // keep what is stored at the OK (another map window's), where that
        // is a MapConf the panels read.
        for (const auto &[name, value] : values(Text(GetDisplaySettings()), m_bwFactor)) {
            // MapConf is written through WriteCharacters, the other three values through Write.
            if (name == QLatin1String("MapConf"))
                shown.WriteCharacters(key, name, value.text);
            else
                shown.Write(key, name, value);
        }
    }
    Refresh();
    // 1: the user confirmed and the settings are applied.
    return 1;
}

// ---------------------------------------------------------------- mouse

void TMapFramePanel::SetMode(int mode)
{
    m_mouseMode = mode;
    // Mode 4 (dragging) is the panel's own; the engine keeps the mode it had.
    if (mode != 4)
        m_manager->mouse_mode = mode;
}

void TMapFramePanel::SetCursors(Qt::CursorShape shape)
{
    m_surface->MapBitmap()->setCursor(shape);
}

void TMapFramePanel::DefaultOnMapClickEvent(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                            int x, int y)
{
    // Without a map the press is ignored and the owner's OnMapClick is not called.
    if (!m_manager->IsMapLoaded())
        return;
    // A press that begins a drag does not reach the owner's OnMapClick either.
    if (!HandleMapPress(button, x, y))
        return;
    if (OnMapClick)
        OnMapClick(sender, button, shift, x, y);
}

bool TMapFramePanel::HandleMapPress(Qt::MouseButton button, int x, int y)
{
    // The view holds still while the press is handled; whatever the press
    // leads to (a popup, a leg measured, a drag begun, a zoom), the end of
    // the pause starts the build the view still needs.
    const MapManager::DrawingPause pause(m_manager.get());
    // Any hint shown is hidden before the press is handled.
    m_surface->MapBitmap()->DisplayHint(0, 0, QString());
    if (button == Qt::LeftButton) {
        // While the draw layer is limited after a search, a left press picks the nearest of the
        // found points.
        if (m_manager->GetDrawLayerLimit()) {
            PickPixel(MapPoint(x, y));
            FindChooseObject(MapPoint(x, y));
        } else if (m_mouseMode == 2) {
            m_lastPoint = MapPoint(-1, -1);
            SetMode(1);
            m_surface->MapBitmap()->ClearRubber();
            const int z = m_manager->GetScale();
            const MapPoint a = m_manager->ScreenToMap(MapPoint(x, y));
            const MapPoint b = m_manager->ScreenToMap(PickedPixel());
            m_manager->ViewArea(a.x, a.y, b.x, b.y);
            // A rectangle that does not zoom in still goes one level deeper: at level 5, a result
            // of 5 or less gives 6.
            if (m_manager->GetScale() <= z)
                m_manager->SetScale(z + 1, true);
            Refresh();
        } else if (m_mouseMode == 3) {
            // Mode 3 with no pick: this press starts the measurement at zero metres.
            if (!HasPick()) {
                PickPixel(MapPoint(x, y));
                m_lastPoint = MapPoint(-1, -1);
                m_distance = 0;
            } else {
                m_lastPoint = MapPoint(-1, -1);
                // Later presses add the leg from the last pick to here, then move the pick to
                // here, so the next leg starts from this point.
                m_distance = AddLeg(m_distance, m_manager->GetDistanceScreen(PickedPixel(), MapPoint(x, y)));
                PickPixel(MapPoint(x, y));
                m_info->SetDistance(m_distance);
            }
            m_surface->MapBitmap()->ClearRubber();
        } else {
            // A left press in normal mode starts a drag from the pick; returning false keeps the
            // press from the owner.
            SetMode(4);
            PickPixel(MapPoint(x, y));
            SetCursors(Qt::PointingHandCursor);
            return false;
        }
    } else if (button == Qt::MiddleButton) {
        PickPixel(MapPoint(x, y));
        // The middle button zooms in around the pressed point.
        PopupZoomIn();
    } else if (button == Qt::RightButton) {
        if (m_mouseMode == 1) {
            // The pick stays for the popup's commands, which all work from PickedPixel.
            PickPixel(MapPoint(x, y));
            m_popup->popup(m_surface->MapBitmap()->mapToGlobal(QPoint(x, y)));
        } else {
            // In any other mode a right press cancels back to normal mode, clears the rubber band
            // and sets the distance read-out to zero.
            SetMode(1);
            m_surface->MapBitmap()->ClearRubber();
            m_info->SetDistance(0);
            Refresh();
        }
    }
    return true;
}

void TMapFramePanel::DefaultOnMapMoveEvent(QObject *sender, Qt::KeyboardModifiers shift, int x, int y)
{
    if (!m_manager->IsMapLoaded())
        return;
    MapInterface *view = m_surface->GetMapInterface();
    switch (m_mouseMode) {
    case 4: {
        const MapPoint picked = PickedPixel();
        // The offset is the pick minus the mouse: pick (100, 100) and mouse (130, 90) give (-30,
        // 10); only the bitmap is repainted, nothing is built.
        view->screen_info.drag_offset = MapPoint(picked.x - x, picked.y - y);
        m_surface->MapBitmap()->update();
        break;
    }
    case 2: {
        if (!HasPick())
            break;
        const MapPoint picked = PickedPixel();
        // The rubber rectangle runs from the pick to the mouse.
        m_surface->MapBitmap()->SetRubberRect(QRect(QPoint(picked.x, picked.y), QPoint(x, y)));
        m_lastPoint = MapPoint(x, y);
        break;
    }
    case 3: {
        if (!HasPick())
            break;
        const MapPoint picked = PickedPixel();
        m_surface->MapBitmap()->SetRubberLine(QLine(picked.x, picked.y, x, y));
        // The read-out shows the metres measured plus the leg in progress; m_distance itself grows
        // only on a press.
        m_info->SetDistance(AddLeg(m_distance, m_manager->GetDistanceScreen(picked, MapPoint(x, y))));
        m_lastPoint = MapPoint(x, y);
        break;
    }
    default:
        // The hover point is recorded only while no draw thread runs, and the hint timer compares
        // it between ticks.
        if (!view->IsDrawThreadRunning())
            m_hoverPoint = MapPoint(x, y);
        break;
    }
    if (OnMapMove)
        OnMapMove(sender, shift, x, y);
}

void TMapFramePanel::DefaultOnMapMouseUpEvent(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)
{
    // The release matters only at the end of a drag.
    if (m_mouseMode != 4 || !m_manager->IsMapLoaded())
        return;
    SetCursors(Qt::ArrowCursor);
    SetMode(1);
    // The drag offset is cleared before the centre moves, so the new view is not drawn shifted
    // twice.
    m_surface->GetMapInterface()->screen_info.drag_offset = MapPoint(0, 0);
    const MapPoint size = m_manager->GetScreenSize();
    const MapPoint picked = PickedPixel();
    // The screen centre is moved by the drag: a 800 × 600 view, pick (100, 100) and release (130,
    // 90) give (370, 310), made the new centre.
    const MapPoint centre(size.x / 2 - x + picked.x, size.y / 2 - y + picked.y);
    m_manager->SetCenterMap(m_manager->ScreenToMap(centre), true);
    UpdateScrollAndInfo();
}

void TMapFramePanel::UpdateScrollAndInfo()
{
    const MapPoint r = m_manager->GetViewRatio();
    // The scroll bars follow the view's position within the map.
    m_surface->SetCenterX(r.x);
    m_surface->SetCenterY(r.y);
    m_info->SetCenter(m_manager->GetCenterGps());
    MapText place = m_manager->GetMapModule()->GetPointCity(m_manager->GetCenterMap());
    // Where the centre lies in no city, the map's name is shown instead.
    if (place.Length() == 0)
        place = m_manager->GetMapName();
    m_info->SetPlace(Text(place));
}

void TMapFramePanel::DefaultOnMapScrollEvent(QObject *, int x, int y)
{
    if (!m_manager->IsMapLoaded())
        return;
    // The display stops while the view scrolls and starts again in EnableDisplay, which refreshes
    // the panel.
    DisableDisplay();
    m_manager->ScrollToRatio(x, y);
    UpdateScrollAndInfo();
    if (m_follow)
        Refresh();
    EnableDisplay();
}

void TMapFramePanel::PickPixel(MapPoint pixel)
{
    // The pick is reset first; without a map only the pixel is kept.
    m_pick = Pick();
    m_pick.picked = true;
    m_pick.pixel = pixel;
    if (!m_manager->IsMapLoaded())
        return;
    const MapScreenInfo &view = m_surface->GetMapInterface()->screen_info;
    // A snapshot of the view the pick was made in, so that PickedPixel can find the same place
    // after the view has changed.
    m_pick.center = view.center;
    m_pick.zoom = view.zoom;
    m_pick.fitShift = view.fit_shift;
    m_pick.size = MapPoint(view.width, view.height);
    m_pick.plan = view.map_module;
    m_pick.place = m_manager->ScreenToMap(pixel);
    // The place is kept both in map units and as GPS, for the case of a different plan being on
    // screen later.
    m_pick.gps = m_manager->MapToGps(m_pick.place);
}

void TMapFramePanel::DropPick()
{
    m_pick = Pick();
}

MapPoint TMapFramePanel::PickedPixel() const
{
    // (-1, -1) stands for no pick.
    if (!m_pick.picked)
        return MapPoint(-1, -1);
    // A pick made without a map, or read without a map or plan, is the bare pixel.
    if (!m_pick.plan || !m_manager->IsMapLoaded())
        return m_pick.pixel;
    const MapScreenInfo &view = m_surface->GetMapInterface()->screen_info;
    if (!view.map_module)
        return m_pick.pixel;
    // In the view it was picked in, the pixel itself (a place of the plan
    // may cover several pixels at a deep zoom).
    if (view.center == m_pick.center && view.zoom == m_pick.zoom && view.fit_shift == m_pick.fitShift
        && MapPoint(view.width, view.height) == m_pick.size && view.map_module == m_pick.plan)
        return m_pick.pixel;
    // On the same plan the map place is placed again; on another plan the place goes through its
    // GPS position.
    return view.MapToScreen(view.map_module == m_pick.plan ? m_pick.place : m_manager->GpsToMap(m_pick.gps));
}

void TMapFramePanel::PopupZoomIn()
{
    if (!m_manager->IsMapLoaded())
        return;
    // The view centres on the pick before zooming, so that point stays in the middle.
    m_manager->SetCenterMap(m_manager->ScreenToMap(PickedPixel()), false);
    UpdateScrollAndInfo();
    ZoomIn();
}

void TMapFramePanel::PopupZoomOut()
{
    if (!m_manager->IsMapLoaded())
        return;
    m_manager->SetCenterMap(m_manager->ScreenToMap(PickedPixel()), false);
    UpdateScrollAndInfo();
    ZoomOut();
}

void TMapFramePanel::PopupZoomInArea()
{
    // The rectangle's first corner is the pick made by the right press that opened the popup; the
    // next left press is the other corner.
    m_lastPoint = MapPoint(-1, -1);
    SetMode(2);
}

void TMapFramePanel::PopupGetLength()
{
    // The pick of the popup's right press stays, so the first left press already adds a leg from
    // it.
    SetMode(3);
    m_lastPoint = MapPoint(-1, -1);
    m_distance = 0;
}

void TMapFramePanel::PopupOptimalScale()
{
    // The best scale is chosen for the GPS position under the pick.
    if (m_manager->IsMapLoaded())
        SetBestScale(m_manager->ScreenToGps(PickedPixel()));
}

void TMapFramePanel::StartLengthCheck()
{
    if (!m_manager->IsMapLoaded())
        return;
    // Unlike the popup's command, the pick is dropped, so the first left press only starts the
    // measurement.
    DropPick();
    SetMode(3);
}

// ---------------------------------------------------------------- toolbar

void TMapFramePanel::DefaultOnNavClickEvent(QObject *, TMapControlBarBtn button)
{
    // The display stays stopped for the whole command; the owner's OnButtonClick is called even
    // without a map, and EnableDisplay then refreshes.
    DisableDisplay();
    if (m_manager->IsMapLoaded()) {
        switch (button) {
        case mcbZoomIn: m_manager->ZoomIn(); break;
        case mcbZoomOut: m_manager->ZoomOut(); break;
        case mcbMaxZoomIn: m_manager->ZoomMax(); break;
        case mcbMaxZoomOut: m_manager->ZoomMin(); break;
        // The text switch follows the bar's latched state after the click.
        case mcbShowText: m_manager->SetShowText(m_bar->Down(mcbShowText)); break;
        case mcbFind: SearchDestination(); break;
        case mcbDetailMap: GoToChildMap(); break;
        case mcbMainMap: m_manager->GoToParentMap(true); break;
        case mcbFollowObject:
            // Following turns on only when there is a visible point to follow.
            m_follow = m_visiblePoint && !m_follow;
            Refresh();
            break;
        case mcbShowScale:
            // The strip is shown when it was hidden and hidden when it was shown.
            m_info->setVisible(m_info->isHidden());
            Refresh();
            break;
        case mcbShowTrace: DisplayTrace(!DisplayTrace()); break;
        case mcbNavigation: SearchRoute(); break;
        case mcbUserObject: PushPinCategoryForm(); break;
        default: break;
        }
        Refresh();
    }
    if (OnButtonClick)
        OnButtonClick(this, m_bar, button);
    EnableDisplay();
}

// ---------------------------------------------------------------- refresh and timers

void TMapFramePanel::Refresh()
{
    // Only in normal mouse mode, with the display running and a map loaded; otherwise nothing is
    // updated.
    if (m_mouseMode != 1 || m_displayDisabled || !m_manager->IsMapLoaded())
        return;
    SetCursors(Qt::ArrowCursor);
    m_manager->SetVisiblePointEnabled(m_follow);
    const bool plans = m_manager->HasChildMap() || m_manager->HasParentMap();
    TMapControlBarBtns v = m_bar->GetVisibleButtons();
    // The plan buttons are shown only while the map has a child or a parent plan.
    if (plans)
        v << mcbDetailMap << mcbMainMap;
    else
        v >> mcbDetailMap >> mcbMainMap;
    // The bar is touched only when the set of visible buttons changed.
    if (!(v == m_bar->GetVisibleButtons()))
        m_bar->SetVisibleButtons(v);
    // A zoom button is shown down when the view is at the limit it moves toward; a plan button is
    // down when there is no plan in its direction.
    m_bar->Down(mcbZoomIn, m_manager->IsMaxZoom());
    m_bar->Down(mcbMaxZoomIn, m_manager->IsMaxZoom());
    m_bar->Down(mcbZoomOut, m_manager->IsMinZoom());
    m_bar->Down(mcbMaxZoomOut, m_manager->IsMinZoom());
    m_bar->Down(mcbShowText, m_manager->GetShowText());
    m_bar->Down(mcbFollowObject, m_follow);
    m_bar->Down(mcbShowScale, !GetVisibleInfo());
    m_bar->Down(mcbShowTrace, m_manager->IsTraceDisplayed());
    m_bar->Down(mcbMainMap, !m_manager->HasParentMap());
    m_bar->Down(mcbDetailMap, !m_manager->HasChildMap());
    const MapPoint r = m_manager->GetViewRatio();
    m_surface->SetCenterX(r.x);
    m_surface->SetCenterY(r.y);
    // The scroll step halves with each zoom level, the level held between 0 and 30: level 3 gives
    // 125000, level 20 gives 0 and so the least step of 1.
    m_surface->SetScrollBarChange(std::max(1, int(1000000 >> std::min(30, std::max(0, m_manager->GetScale())))));
    UpdateScrollAndInfo();
    RefreshScale();
    // The menu checks exist only after AddMenuItems has filled the table.
    if (!m_menuTable.empty()) {
        m_menuTable[12]->setChecked(m_manager->GetShowText());
        m_menuTable[13]->setChecked(m_follow);
        m_menuTable[10]->setChecked(GetVisibleInfo());
        m_menuTable[22]->setChecked(GetVisibleMapTree());
        m_menuTable[24]->setChecked(m_manager->IsTraceDisplayed());
    }
    if (OnMapRefresh)
        OnMapRefresh(this);
}

void TMapFramePanel::RefreshScale()
{
    // The longest bar, or as long as a strip squeezed below its least width
    // shows whole (a window too narrow for it and what stands beside it).
    const int longest = std::max(m_info->ScaleBarRoom(), kShortestScaleBar);
    // Every step is measured from the unrounded length of a metre: the
    // view's own bar length goes through whole micro-degrees and whole map
    // units, and on a plan of 15 or 40 m a unit one unit is much of a bar
    // (50 m drawn 64 % too long, a step that fits passed over). The steps
    // go on below a metre (0.5, 0.25, 0.1 m, then a tenth of each, and so
    // on) until a bar fits the strip, so that the bar never runs past it and
    // its text states what it stands for.
    const double perMetre = m_manager->GetScaleBarPixelsPerMetre();
    const auto fits = [&](double metres) {
        const double l = metres * perMetre;
        // The negated test also refuses a NaN length.
        if (!(l <= longest))
            return false;
        m_info->SetScaleInfo(metres, int(l));
        return true;
    };
    static const double distances[] = {1000000, 500000, 200000, 100000, 75000, 50000, 25000, 10000, 7500, 5000,
                                       2500,    1000,   750,    500,    250,   100,   50,    25,    10,   5,
                                       2,       1};
    // The list runs from the longest length down, so the first that fits is the longest bar: at
    // 0.05 pixels per metre and 120 pixels of room, 2500 m would be 125 pixels, and 1000 m fits at
    // 50.
    for (double d : distances)
        if (fits(d))
            return;
    // Below a metre: 0.5, 0.25 and 0.1 m, then 0.05, 0.025 and 0.01 m, and so on for up to 300
    // decades.
    for (int places = 1; places <= 300; ++places) {
        const double decade = std::pow(10.0, places);
        for (double d : {5.0, 2.5, 1.0})
            if (fits(d / decade))
                return;
    }
    // A metre that cannot be measured: no bar.
    m_info->SetScaleInfo(0, 0);
}

void TMapFramePanel::DefaultOnTimer()
{
    MapInterface *view = m_surface->GetMapInterface();
    // While a map is still being drawn, once more than five layers are done, the map is repainted
    // each second so its drawing shows as it goes.
    if (m_manager->IsMapLoaded() && view->IsDrawThreadRunning() && view->GetLayersDrawn() > 5)
        MapRefresh();
}

void TMapFramePanel::DefaultOnMapLeaveEvent()
{
    // A hint belongs to the point under the mouse: with the mouse gone there
    // is none, and the hint timer waits for the next move on the map.
    m_hoverPoint = MapPoint(-1, -1);
    m_prevHoverPoint = MapPoint(-1, -1);
    // Hint states: 0 waiting for the mouse to rest, 1 a hint shown, 2 nothing to show at this
    // point.
    if (m_hintState == 1)
        m_surface->MapBitmap()->DisplayHint(0, 0, QString());
    m_hintState = 0;
}

void TMapFramePanel::DefaultOnHintTimer()
{
    MapInterface *view = m_surface->GetMapInterface();
    if (m_mouseMode != 1 || !m_manager->IsMapLoaded() || view->IsDrawThreadRunning())
        return;
    // A hint is looked for once the mouse has stayed on one point from one tick to the next, that
    // is 250 to 500 ms.
    if (m_hintState == 0 && m_hoverPoint == m_prevHoverPoint && !(m_hoverPoint == MapPoint(-1, -1))) {
        QString text;
        const MapPoint vp = Gps2Screen(m_manager->GetVisiblePoint());
        // Within 10 pixels of the visible point, and only while it is shown, its own hint is used.
        if (std::abs(vp.x - m_hoverPoint.x) < 10 && std::abs(vp.y - m_hoverPoint.y) < 10 && m_visiblePoint) {
            text = m_visiblePointHint;
        } else {
            const int id = m_manager->GetNearestViolateObject(m_hoverPoint);
            // A marker with no hint set gives an empty text here, so the map object's own hint is
            // tried next.
            if (id != -1)
                text = m_markerHints[id];
        }
        if (text.isEmpty())
            text = Text(m_manager->GetObjectHint(m_hoverPoint, nullptr));
        if (!text.isEmpty()) {
            m_surface->MapBitmap()->DisplayHint(m_hoverPoint.x, m_hoverPoint.y, text);
            m_hintState = 1;
        } else {
            // With nothing to show, no new lookup is made until the mouse moves.
            m_hintState = 2;
        }
        return;
    }
    // Any move hides a shown hint and starts waiting again from the new point.
    if (!(m_hoverPoint == m_prevHoverPoint)) {
        if (m_hintState == 1)
            m_surface->MapBitmap()->DisplayHint(0, 0, QString());
        m_hintState = 0;
        m_prevHoverPoint = m_hoverPoint;
    }
}

// ---------------------------------------------------------------- searches and maps

void TMapFramePanel::SearchMapText(MapText text)
{
    if (!m_manager->IsMapLoaded())
        return;
    // A damaged text record of the map (the text table itself was checked
    // as the map opened) ends the search, told with the map's file and what
    // was wrong, as a map that does not open is told.
    try {
        SearchMapTextOf(text);
    } catch (const MapException &e) {
        MapErrorBox(QStringLiteral("%1: %2").arg(MapPathLocal(m_manager->GetMapModule()->GetFileName()),
                                                 QString::fromLatin1(e.message)));
    }
}

void TMapFramePanel::SearchMapTextOf(const MapText &text)
{
    // An empty text clears the selection.
    if (text.Length() == 0) {
        m_manager->SelectText(MapText());
        return;
    }
    MapList<MapText> found;
    m_manager->GetMapModule()->FindTexts(found, text);
    if (found.empty()) {
        Prompt::message(Prompt::Icon::Information, QApplication::applicationName(),
                        Translate(QStringLiteral("Libmap*Select*ObjectNotFound"), QStringLiteral("Nie znaleziono obiektu!")));
        return;
    }
    MapText taken = found.front();
    // Several matches: the user picks one in the chooser.
    if (found.size() > 1) {
        // The plan chooser serves as a text chooser for this one run.
        TVclMapSelectPlanForm *chooser = m_dialogs->SelectPlanForm();
        chooser->setWindowTitle(Translate(QStringLiteral("Libmap*Select*SelectText"), QStringLiteral("Select text")));
        chooser->SetCharset(m_surface->GetMapInterface()->GetFontCharSet());
        chooser->SetPlans(found);
        const int result = chooser->exec();
        // The chooser's title goes back to the plan chooser's whatever the user did.
        chooser->setWindowTitle(Translate(QStringLiteral("Libmap*Select*Plan"), QStringLiteral("Wybierz plan")));
        // A cancel, or an index outside the list, ends the search with nothing selected.
        if (result != 1 || chooser->selectedIndex < 0 || chooser->selectedIndex >= int(found.size()))
            return;
        taken = *MapListAdvance(found.begin(), chooser->selectedIndex);
    }
    // Only a text the manager accepts replaces the points found before.
    if (!m_manager->SelectText(taken))
        return;
    m_foundPoints.clear();
    MapList<MapText> texts;
    MapList<MapInterface::Place> places;
    // The found points are kept for FindChooseObject, which runs on the next left press while the
    // draw layer is limited.
    m_surface->GetMapInterface()->GetHighlightPlaces(texts, m_foundPoints, places);
    m_dialogs->ShowFoundPlaces(places, taken);
    Refresh();
}

void TMapFramePanel::FindChooseObject(MapPoint pixel)
{
    // Without found points the press only lifts the draw-layer limit.
    if (m_foundPoints.empty()) {
        m_manager->SetDrawLayerLimit(false, 0);
        return;
    }
    // The found point nearest, by GPS, to the pressed place is marked and shown at zoom level 8.
    const MapPoint g = m_manager->GetNearestPoint(m_foundPoints, m_manager->ScreenToGps(pixel));
    const MapPoint m = m_manager->GpsToMap(g);
    m_manager->SetDrawLayerLimit(false, 0);
    m_surface->GetMapInterface()->SetMarkedPoint(m);
    m_manager->SetScale(8, true);
    Refresh();
}

void TMapFramePanel::SearchDestination()
{
    m_dialogs->SearchDestination();
}

void TMapFramePanel::SearchRoute()
{
    m_dialogs->SearchRoute();
}

void TMapFramePanel::ShowNavigationForm()
{
    m_dialogs->ShowNavigationForm();
}

void TMapFramePanel::PopupAddNavigationPoint()
{
    m_dialogs->PopupAddNavigationPoint(PickedPixel());
}

void TMapFramePanel::PopupPushPin()
{
    m_dialogs->PopupPushPin(PickedPixel());
}

void TMapFramePanel::PutPushPin()
{
    m_dialogs->PutPushPin();
}

void TMapFramePanel::PushPinCategoryForm()
{
    m_dialogs->PushPinCategoryForm();
}

void TMapFramePanel::GoToChildMap()
{
    if (!m_manager->IsMapLoaded())
        return;
    // The links are read with the view still. The pause ends before any
    // dialog (the plans to choose from, the error of a map refused), so
    // the view's build goes on behind it, and on every way out.
    std::optional<MapManager::DrawingPause> pause(std::in_place, m_manager.get());
    MapList<MapText> children;
    m_surface->GetMapInterface()->GetChildMapsAt(children);
    if (children.empty()) {
        // No child plan at this point: the pause ends and the panel is refreshed.
        pause.reset();
        Refresh();
        return;
    }
    MapText name = children.front();
    if (children.size() > 1) {
        pause.reset();
        MapList<MapText> titles;
        m_manager->GetMapTitles(children, titles);
        TVclMapSelectPlanForm *chooser = m_dialogs->SelectPlanForm();
        chooser->SetPlans(titles);
        // A cancel returns with the pause already ended and no Refresh.
        if (chooser->exec() != 1 || chooser->selectedIndex < 0 || chooser->selectedIndex >= int(children.size()))
            return;
        name = *MapListAdvance(children.begin(), chooser->selectedIndex);
    }
    const bool opened = m_manager->GoToChildMap(name, true);
    // The pause ends after the child has been opened and before any error box.
    pause.reset();
    if (!opened)
        ErrorBox(QStringLiteral("Libmap*Message*MapNotLoaded"), m_manager->LastOpenError());
    Refresh();
}

void TMapFramePanel::ShowMapTree()
{
    if (!m_manager->IsMapLoaded())
        return;
    TVclMapTreeForm *tree = m_dialogs->MapTreeForm();
    // The tree gets the manager at each run and shows modally, so Refresh runs after it closes.
    tree->mapManager = m_manager.get();
    tree->exec();
    Refresh();
}

bool TMapFramePanel::GetVisibleMapTree() const
{
    // While the dialogs are being freed the tree counts as not visible.
    return m_dialogs && m_dialogs->MapTreeForm()->isVisible();
}

void TMapFramePanel::GoToParentMap()
{
    m_manager->GoToParentMap(true);
    Refresh();
}

bool TMapFramePanel::HasChildMap()
{
    return m_manager->HasChildMap();
}

bool TMapFramePanel::HasParentMap()
{
    return m_manager->HasParentMap();
}

// ---------------------------------------------------------------- back-end operations

QString TMapFramePanel::GetMapPanelName()
{
    // The own engine's panel always reports this fixed name.
    return QStringLiteral("Ostrel");
}

bool TMapFramePanel::Initialize(QWidget *, TInitializeFramePanelEvent)
{
    return false; // the own engine is ready at once
}

bool TMapFramePanel::SetGpsInScreen(MapPoint point) { return m_manager->SetGpsInScreen(point); }
bool TMapFramePanel::GetGpsInScreen(MapPoint point, double fraction) { return m_manager->GetGpsInScreen(point, fraction); }

bool TMapFramePanel::CheckInMapGps(MapPoint point)
{
    // Without a map no point counts as being in it.
    return m_manager->IsMapLoaded() && m_manager->CheckInMapGps(point, true);
}

bool TMapFramePanel::IsOnMap(MapPoint point)
{
    return m_manager->IsMapLoaded() && m_manager->IsOnMap(point);
}

void TMapFramePanel::SetCenterGps(MapPoint point, bool redraw)
{
    m_manager->SetCenterGps(point, redraw);
    Refresh();
}

MapPoint TMapFramePanel::GetCenterGps() { return m_manager->GetCenterGps(); }

MapPoint TMapFramePanel::GetLeftTopGps()
{
    // Without a map the corner is the point (0, 0).
    return m_manager->IsMapLoaded() ? m_manager->GetLeftTopGps() : MapPoint(0, 0);
}

MapPoint TMapFramePanel::GetRightBottomGps()
{
    return m_manager->IsMapLoaded() ? m_manager->GetRightBottomGps() : MapPoint(0, 0);
}

void TMapFramePanel::ZoomIn()
{
    m_manager->ZoomIn();
    Refresh();
}

void TMapFramePanel::ZoomMax()
{
    m_manager->ZoomMax();
    Refresh();
}

void TMapFramePanel::ZoomOut()
{
    m_manager->ZoomOut();
    Refresh();
}

void TMapFramePanel::ZoomMin()
{
    m_manager->ZoomMin();
    Refresh();
}

void TMapFramePanel::ViewArea(MapPoint a, MapPoint b)
{
    if (!m_manager->IsMapLoaded())
        return;
    const MapPoint ma = m_manager->GpsToMap(a), mb = m_manager->GpsToMap(b);
    m_manager->ViewArea(ma.x, ma.y, mb.x, mb.y);
    Refresh();
}

void TMapFramePanel::SetScale(int zoomLevel)
{
    m_manager->SetScale(zoomLevel, true);
    Refresh();
}

int TMapFramePanel::GetScale() { return m_manager->GetScale(); }
bool TMapFramePanel::IsMaxZoom() { return m_manager->IsMaxZoom(); }
bool TMapFramePanel::IsMinZoom() { return m_manager->IsMinZoom(); }

void TMapFramePanel::SetVisiblePoint(MapPoint point)
{
    // With a map the panel refreshes only when the manager reports success; without one the point
    // goes straight to the view.
    if (m_manager->IsMapLoaded() && m_manager->SetVisiblePoint(point))
        Refresh();
    else if (!m_manager->IsMapLoaded())
        m_manager->GetMapInterface()->SetVisiblePoint(point);
}

void TMapFramePanel::SetVisiblePointEnabled(bool enabled)
{
    // Following stays off while there is no visible point.
    m_follow = enabled && m_visiblePoint;
    if (m_manager->IsMapLoaded())
        m_manager->SetVisiblePointEnabled(m_follow);
    // The map is repainted only in normal mouse mode.
    if (m_mouseMode == 1) {
        MapRefresh();
        Refresh();
    }
}

void TMapFramePanel::SetIsVisiblePoint(bool visible)
{
    // Setting the same state again does nothing.
    if (visible == m_visiblePoint)
        return;
    m_visiblePoint = visible;
    m_manager->SetIsVisiblePoint(visible);
    // Hiding the point also turns following off.
    if (!visible) {
        SetVisiblePointEnabled(false);
        MapRefresh();
        Refresh();
    }
}

bool TMapFramePanel::GetVisiblePointEnabled() { return m_follow; }
bool TMapFramePanel::GetIsVisiblePoint() { return m_visiblePoint; }
// A null text is passed on as an empty one.
void TMapFramePanel::SetVisiblePointText(const char *text) { m_manager->SetVisiblePointText(text ? text : ""); }

void TMapFramePanel::SetVisiblePointStyle(const char *picture, bool)
{
    // The second parameter is ignored; the style is drawn at once only in normal mouse mode.
    m_manager->SetVisiblePointStyle(picture ? picture : "", m_mouseMode == 1);
}

const char *TMapFramePanel::GetVisiblePointStyle() { return m_manager->GetVisiblePointStyle(); }
bool TMapFramePanel::LogTrace() { return m_manager->IsLogTrace(); }
void TMapFramePanel::LogTrace(bool on) { m_manager->LogTrace(on); }
bool TMapFramePanel::DisplayTrace() { return m_manager->IsTraceDisplayed(); }

void TMapFramePanel::DisplayTrace(bool on)
{
    m_manager->DisplayTrace(on);
    Refresh();
}

void TMapFramePanel::ClearTrace() { m_manager->ClearTrace(); }

void TMapFramePanel::SaveTraceToFile(const MapText &fileName)
{
    // The trace replaces the file whole; any failure leaves the file as it
    // was and is told with its reason.
    try {
        m_manager->SaveTraceToFile(fileName);
    } catch (const MapException &e) {
        MapErrorBox(FileFailure::WithReason(
            Translate(QStringLiteral("Libmap*Message*SavingTraceError"), QStringLiteral("Błąd zapisu śladu do pliku!")),
            FileFailure::FailureText(QFile::decodeName(fileName.c_str()), e.systemError == ELOOP,
                                     e.systemError != 0 ? qt_error_string(e.systemError)
                                                        : QString::fromLatin1(e.message))));
    }
}

void TMapFramePanel::ReadTraceFromFile(const MapText &fileName) { m_manager->ReadTraceFromFile(fileName); }
void TMapFramePanel::AddPointToTrace(MapPoint point, const MapText &text, int id) { m_manager->AddPointToTrace(point, text, id); }

void TMapFramePanel::SetTracePointType(int type)
{
    // The style is kept on the view's screen info.
    m_surface->GetMapInterface()->screen_info.trace_point_style = type;
}

void TMapFramePanel::SetTracePointText(int id, const MapText &text)
{
    // The build is locked while a trace point's text changes, as it is for the other point edits
    // below.
    BuildLock lock(m_surface->GetMapInterface());
    m_manager->PositionTrace()->SetPointText(id, text);
}

void TMapFramePanel::SetTracePointPicture(int id, const MapText &picture) { m_manager->SetTracePointPicture(id, picture); }
int TMapFramePanel::GetNearestTracePoint(MapPoint pixel) { return m_manager->GetNearestTracePoint(pixel); }

void TMapFramePanel::AddPointToTraceList(const ViolateObjectList &list)
{
    // A long list reaches the trace in slices through one small buffer, with
    // the trace's room made once for the whole list.
    constexpr size_t kSlice = 4096;
    // Room for the whole list is made once, before the first slice.
    m_manager->ReserveTracePoints(list.size());
    std::vector<MapTracePoint> points;
    // 10000 points go in three slices: 4096, 4096 and 1808.
    for (size_t first = 0; first < list.size(); first += kSlice) {
        const size_t n = std::min(kSlice, list.size() - first);
        // The same buffer serves every slice; only the last may shrink it.
        points.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const ViolateObjectStruct &v = list[first + i];
            points[i].point = v.Point;
            points[i].text = v.Text;
            points[i].value = v.Id;
            points[i].picture = v.Picture;
        }
        m_manager->AddPointsToTrace(points);
    }
}

void TMapFramePanel::ReserveTrace(size_t n) { m_manager->ReserveTracePoints(n); }

void TMapFramePanel::ClearViolateObjects() { m_manager->ClearViolateObjects(); }
void TMapFramePanel::AddViolateObject(MapPoint point, const MapText &text, int id) { m_manager->AddViolateObject(point, text, id); }
void TMapFramePanel::DelViolateObject(int id) { m_manager->DelViolateObject(id); }
void TMapFramePanel::SetViolateObjectType(int type) { m_manager->SetViolateObjectType(type); }

void TMapFramePanel::SetViolateObjectText(int id, const MapText &text)
{
    BuildLock lock(m_surface->GetMapInterface());
    m_manager->MarkerTrace()->SetPointText(id, text);
}

void TMapFramePanel::SetViolateObjectPoint(int id, MapPoint point) { m_manager->SetViolateObjectPoint(id, point); }
int TMapFramePanel::GetNearestViolateObject(MapPoint pixel) { return m_manager->GetNearestViolateObject(pixel); }
void TMapFramePanel::SetViolateObjectPicture(int id, const MapText &picture) { m_manager->SetViolateObjectPicture(id, picture); }
MapText TMapFramePanel::GetViolateObjectPicture(int id) { return m_manager->GetViolateObjectPicture(id); }

void TMapFramePanel::SetBestScale(MapPoint point)
{
    m_manager->SetBestScale(point);
    Refresh();
}

void TMapFramePanel::SetTheSameScale(MapPoint point)
{
    m_manager->SetTheSameScale(point);
    Refresh();
}

MapPoint TMapFramePanel::Gps2Screen(MapPoint point)
{
    if (!m_manager->IsMapLoaded())
        return MapPoint(0, 0);
    // GPS to map units, then map units to screen pixels; without a map the result is (0, 0).
    return m_surface->GetMapInterface()->screen_info.MapToScreen(m_manager->GpsToMap(point));
}

MapText TMapFramePanel::GetMapName()
{
    return m_manager->IsMapLoaded() ? m_manager->GetMapName() : MapText();
}

void TMapFramePanel::DisableDisplay()
{
    // StopDisplay counts the stops; EnableDisplay undoes one.
    m_surface->GetMapInterface()->StopDisplay();
    m_displayDisabled = true;
}

void TMapFramePanel::EnableDisplay()
{
    MapInterface *view = m_surface->GetMapInterface();
    // An EnableDisplay with no stop outstanding does nothing.
    if (view->StopDisplayCounter() <= 0)
        return;
    if (view->StartDisplay()) {
        // The panel counts as displaying again only when StartDisplay reports true; then it
        // refreshes, and repaints when no draw thread is running.
        m_displayDisabled = false;
        Refresh();
        if (!view->IsDrawThreadRunning())
            MapRefresh();
    }
}

void TMapFramePanel::MapRefresh()
{
    MapInterface *view = m_surface->GetMapInterface();
    // While a draw thread has fewer than five layers done, nothing is repainted.
    if (view->IsDrawThreadRunning() && view->GetLayersDrawn() < 5)
        return;
    m_manager->Refresh();
    m_surface->MapBitmap()->update();
}

QString TMapFramePanel::GetPointCity(MapPoint point)
{
    if (!m_manager->IsMapLoaded())
        return QString();
    // The build is locked while the map module is read, as in the two methods below.
    BuildLock lock(m_surface->GetMapInterface());
    return Text(m_manager->GetMapModule()->GetPointCity(m_manager->GpsToMap(point)));
}

QString TMapFramePanel::GetPointStreet(MapPoint point)
{
    if (!m_manager->IsMapLoaded())
        return QString();
    BuildLock lock(m_surface->GetMapInterface());
    return Text(m_manager->GetMapModule()->GetPointStreet(m_manager->GpsToMap(point)));
}

QString TMapFramePanel::GetPointRegion(MapPoint point)
{
    if (!m_manager->IsMapLoaded())
        return QString();
    BuildLock lock(m_surface->GetMapInterface());
    return Text(m_manager->GetMapModule()->GetPointRegion(m_manager->GpsToMap(point)));
}

void TMapFramePanel::SetTracePointBgkColors(int id, int alpha, unsigned colour, unsigned frame)
{
    m_manager->SetTracePointBgkColors(id, alpha, colour, frame);
}

void TMapFramePanel::SetViolateObjectBgkColors(int id, int alpha, unsigned colour, unsigned frame)
{
    m_manager->SetViolateObjectBgkColors(id, alpha, colour, frame);
}

void TMapFramePanel::SetTraceObjectType(int type) { m_manager->SetTraceObjectType(type); }

void TMapFramePanel::SetTracePoint(int id, MapPoint point)
{
    BuildLock lock(m_surface->GetMapInterface());
    m_manager->PositionTrace()->SetPointPosition(id, point.x, point.y);
}

MapText TMapFramePanel::GetTracePointPicture(int id) { return m_manager->GetTracePointPicture(id); }
void TMapFramePanel::AddPointToNavTrace(MapPoint point) { m_manager->AddPointToNavTrace(point); }
void TMapFramePanel::ClearNavTrace() { m_manager->ClearNavTrace(); }

// ---------------------------------------------------------------- map image

QImage TMapFramePanel::CopyBitmap()
{
    return m_surface->MapBitmap()->CopyBitmap();
}

bool TMapFramePanel::SaveMapImgTo(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix();
    // Only the lower-case suffixes "jpg" and "bmp" name a format: "map.JPG" is refused.
    const char *format = ext == QLatin1String("jpg") ? "JPEG" : ext == QLatin1String("bmp") ? "BMP" : nullptr;
    if (!format) {
        ErrorBox(QStringLiteral("Libmap*Message*WrongFileExtension"),
                 QStringLiteral("Nierozpoznane rozszerzenie wybranego pliku!"));
        return false;
    }
    // The image is made whole in memory, then replaces the file whole: a
    // failure leaves the file at the name as it was.
    QBuffer image;
    image.open(QIODevice::WriteOnly);
    QImageWriter writer(&image, format);
    const bool encoded = writer.write(CopyBitmap());
    ReplacedFile file(fileName);
    // A failure at encoding, opening, a short write or the commit is told; the reason comes from
    // the image writer when encoding failed and from the file otherwise.
    if (!encoded || !file.open() || file.write(image.data()) != image.size() || !file.commit()) {
        MapErrorBox(FileFailure::WithReason(Translate(QStringLiteral("Libmap*Message*SavingFileError"),
                                                      QString::fromUtf8("Błąd zapisu pliku z obrazem mapy do pliku!")),
                                            !encoded ? FileFailure::FailureText(fileName, false, writer.errorString())
                                                     : FileFailure::FailureText(file)));
        return false;
    }
    return true;
}

void TMapFramePanel::SaveMapImg()
{
    if (!m_manager->IsMapLoaded()) {
        ErrorBox(QStringLiteral("Libmap*Message*MapNotLoaded"), QStringLiteral("Mapa nie jest wczytana!"));
        return;
    }
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("JPG (*.jpg)"), QStringLiteral("Bitmap (*.bmp)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString name = dialog.selectedFiles().constFirst();
    // A name with no suffix gets the one of the filter chosen in the dialog.
    if (QFileInfo(name).suffix().isEmpty())
        name += dialog.selectedNameFilter().startsWith(QLatin1String("JPG")) ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    SaveMapImgTo(name);
}

// ---------------------------------------------------------------- user-object files

void TMapFramePanel::SavePushPinsToFile()
{
    // With no push-pin database, or no chooser, the command does nothing.
    if (!MapGlobalPushpinDatabase || !ChoosePushpinFile)
        return;
    const QString name = ChoosePushpinFile(true);
    if (name.isEmpty())
        return;
    // A failure is told with its reason; what another program saved in
    // the file meanwhile is taken in, and told.
    MapGlobalPushpinDatabase->SaveAndTell(PushpinMapText(name),
                                          Translate(QStringLiteral("Libmap*Message*Error"), QStringLiteral("Błąd")));
}

void TMapFramePanel::ReadPushPinsFromFile()
{
    if (!MapGlobalPushpinDatabase || !ChoosePushpinFile)
        return;
    const QString name = ChoosePushpinFile(false);
    if (name.isEmpty())
        return;
    try {
        MapGlobalPushpinDatabase->Load(PushpinMapText(name), false);
    } catch (const Exception &e) {
        // What was read before the fault stays; the user learns the file is damaged.
        Prompt::message(Prompt::Icon::Error, Translate(QStringLiteral("Libmap*Message*Error"), QStringLiteral("Błąd")),
                        e.Message());
    }
    // The database's own file read again takes in what another program
    // changed in it since: the user learns what.
    if (!MapGlobalPushpinDatabase->LastLoad().notice.isEmpty())
        Prompt::message(Prompt::Icon::Information, QString(), MapGlobalPushpinDatabase->LastLoad().notice);
    // Loading has rebuilt the push-pins of every open map.
    MapGlobalPushpinDatabase->SetModified(true);
}

namespace {

TMapFramePanel::ReportViewer &reportViewer()
{
    // The default viewer shows the report in a modal browser window; SetReportViewer replaces it.
    static TMapFramePanel::ReportViewer viewer = [](const QString &caption, const QString &fileName) {
        TWwwForm browser;
        browser.setWindowTitle(caption);
        browser.CppWebBrowser->Navigate(fileName);
        browser.exec();
    };
    return viewer;
}

} // namespace

void TMapFramePanel::SetReportViewer(ReportViewer viewer)
{
    reportViewer() = std::move(viewer);
}

QByteArray TMapFramePanel::PushpinReportText(const QByteArray &fileBytes, const QString &reference)
{
    // The file's bytes are code page 1250 under an ISO 8859-2 declaration,
    // or ISO 8859-2 in files of this program's earlier versions: the report
    // is given the texts as the push-pins are read from them, in UTF-8.
    const QByteArray pushpinFile = MapPushpinDatabase::ReadableDocument(fileBytes);
    // The reference is written into the stylesheet instruction as UTF-8.
    const QByteArray line = "<?xml-stylesheet type=\"text/xsl\" href=\"" + reference.toUtf8() + "\"?>";
    // The file's own stylesheet line is the instruction standing in its
    // prolog, found as the browser window finds it: one in a comment is the
    // comment's, and stays as it is.
    if (const DocumentRenderer::InstructionSpan own = DocumentRenderer::StylesheetInstruction(pushpinFile); own.at >= 0)
        return pushpinFile.left(own.at) + line + pushpinFile.mid(own.at + own.size);
    // No stylesheet line: one goes right after the declaration.
    qsizetype at = 0;
    if (pushpinFile.startsWith("<?xml")) {
        const qsizetype end = pushpinFile.indexOf("?>");
        // After "<?xml version=\"1.0\"?><pushpins/>" the new line goes right after "?>", behind a
        // CRLF; a declaration with no end, or none at all, puts it at the very start.
        at = end < 0 ? 0 : end + 2;
    }
    return pushpinFile.left(at) + "\r\n" + line + pushpinFile.mid(at);
}

void TMapFramePanel::PushPinsRaport()
{
    if (!MapGlobalPushpinDatabase)
        return;
    // The database is saved first so that the file read below holds the current push-pins.
    MapGlobalPushpinDatabase->SaveIfModified();
    const QString caption = Translate(QStringLiteral("Libmap*Menu*ObjectReport"), QStringLiteral("Obiekty użytkownika - raport"));
    const MapText name = MapGlobalPushpinDatabase->GetFileName();
    QFile file(PushpinText(name.c_str()));
    // With no file name, or a file that cannot be read, the user is told to save the push-pins
    // first.
    if (name.Length() == 0 || !file.open(QIODevice::ReadOnly)) {
        Prompt::message(Prompt::Icon::Warning, caption,
                        Translate(QStringLiteral("Libmap*Message*NoPushpinFile"),
                                  QStringLiteral("Obiekty użytkownika nie są zapisane w pliku - zapisz je, aby "
                                                 "zobaczyć raport.")));
        return;
    }
    // The file names its stylesheet as lying beside it; the report shows it
    // through the stylesheet installed with the program, as the other
    // reports are shown, from a copy in the program's private folder.
    const QByteArray text =
        PushpinReportText(file.readAll(), ReportStylesheets::FolderFromSettings(QStringLiteral("pl"))
                                              + QStringLiteral("\\pushpins.xsl"));
    QTemporaryFile report(PrivateTempFolder::FilePath(QStringLiteral("pushpinsXXXXXX.xml")));
    // A missing private folder, a file that does not open, a short write or a failed flush is told
    // with the file's error text.
    if (PrivateTempFolder::Path().isEmpty() || !report.open() || report.write(text) != text.size() || !report.flush()) {
        Prompt::message(Prompt::Icon::Warning, caption, report.errorString());
        return;
    }
    // The file is closed for the viewer and stays until this method returns, since QTemporaryFile
    // removes it when it goes out of scope; the default viewer is modal, so it is done by then.
    report.close();
    reportViewer()(caption, report.fileName());
}

// ---------------------------------------------------------------- companion files

void TMapFramePanel::ImportOldPushPins()
{
    // The wait window stands while the companion files are read; the
    // message queue runs once so that it is painted first.
    TVclPushpinImportForm wait(this);
    wait.show();
    QApplication::processEvents();
    // The main map and, through the recursion, every plan below it.
    ImportOldPushPinsRR(m_manager->GetMainMap());
    wait.hide();
}

void TMapFramePanel::ImportOldPushPinsRR(const MapText &mapName)
{
    // Each map's companion file is imported in turn; an error is told for that map and the
    // recursion goes on.
    const MapText mapFile = MapPathJoin(m_manager->GetMapPath(), mapName);
    QString error;
    ImportDynamicFromFile(mapFile.c_str(), m_manager->GetDynFileName(mapFile).c_str(), &error);
    // Only a damaged file sets the error; a companion file that does not open is passed over in
    // silence.
    if (!error.isEmpty())
        ErrorBox(QStringLiteral("Libmap*Message*DynFileError"), error);
    MapList<MapText> children;
    m_manager->GetChildMapNames(children, mapName);
    for (const MapText &child : children)
        ImportOldPushPinsRR(child);
}

// A companion file is read whole and checked before anything is added, so a
// damaged file adds nothing: the header and every count are validated against
// the bytes that are really there.
bool TMapFramePanel::ImportDynamicFromFile(const char *mapFile, const char *dynFile, QString *error)
{
    QFile f(MapPathLocal(MapText(dynFile)));
    // A file that does not open returns false and leaves the error unset.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    f.close();
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(f.fileName(), why);
        // fail fills the error when one was asked for and still returns true; only a file that
        // does not open gives false.
        return true;
    };
    auto readInt = [&](qsizetype at, int32_t &v) {
        // A read of 4 bytes must lie wholly inside the data.
        if (at < 0 || at + 4 > data.size())
            return false;
        std::memcpy(&v, data.constData() + at, 4);
        return true;
    };
    int32_t count = 0;
    // The record count is read at offset 3, and the records start at offset 7.
    if (!readInt(3, count) || count < 0)
        return fail(QStringLiteral("bad header"));
    struct Entry
    {
        int32_t x, y;
        QByteArray text;
    };
    std::vector<Entry> entries;
    qsizetype at = 7;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = 0, t = 0;
        // The object must fit in the bytes after its 4-byte size: in 100 bytes with a record at 7,
        // n can be at most 89.
        if (!readInt(at, n) || n < 0 || n > data.size() - at - 4)
            return fail(QStringLiteral("record %1: bad object size").arg(i));
        Entry e{0, 0, {}};
        // Only the point at object offsets 12 and 16 is used; a shorter
        // object gives zeros there, as a cleared buffer would.
        char object[24] = {};
        // At most 24 bytes are copied, and the rest of the buffer stays zero.
        std::memcpy(object, data.constData() + at + 4, size_t(std::min<int32_t>(n, 24)));
        std::memcpy(&e.x, object + 12, 4);
        std::memcpy(&e.y, object + 16, 4);
        at += 4 + n;
        // A text must be under 200 bytes and lie within the data.
        if (!readInt(at, t) || t < 0 || t >= 200 || t > data.size() - at - 4)
            return fail(QStringLiteral("record %1: bad text size").arg(i));
        e.text = QByteArray(data.constData() + at + 4, t);
        // The text ends at its first NUL byte.
        if (const qsizetype nul = e.text.indexOf('\0'); nul >= 0)
            e.text.truncate(nul);
        at += 4 + t;
        entries.push_back(e);
    }
    MapAreaStruct area;
    try {
        MapDynamicModule module((MapText(mapFile)));
        // The map's area gives the scale and offset that turn file positions into coordinates; a
        // map that does not open adds nothing.
        area = *module.GetArea();
    } catch (const MapException &e) {
        return fail(QString::fromLatin1(e.message));
    }
    for (const Entry &e : entries) {
        MapPushpinRecord r;
        // A position the file puts outside the 32-bit range is held at its edge.
        const auto coordinate = [](double v) {
            if (std::isnan(v))
                return int32_t(0);
            return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
        };
        // Example: scale_x 200 and x 50000 give 200 × 50000 × 0.00001 = 100, plus offset_x.
        r.lon = coordinate(double(area.scale_x) * e.x * 0.00001 + area.offset_x);
        r.lat = coordinate(double(area.scale_y) * e.y * 0.00001 + area.offset_y);
        // Every imported push-pin goes to category 0.
        r.category = 0;
        // The companion file holds the map's code page 1250 texts; push-pin
        // names are UTF-8, without the control characters the push-pin
        // file's readers refuse (the user-object dialog keeps them out too).
        r.text = MapText(XMLParcer::XmlCharsOnly(CodePage::fromCp1250(e.text)).toUtf8().constData());
        // Push-pins are added one by one, and only after every record has been checked.
        m_manager->AddPushpin(r);
    }
    return true;
}
