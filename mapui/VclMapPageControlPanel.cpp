/*
 * Keeps the container's back-ends in a list and lays them out: a single back-end fills the frame,
 * and once a second one arrives a tab widget takes its place with one sheet per back-end. A tab's
 * index is always the same as its back-end's position in the list. The tab change handler moves
 * the map centre from the tab that was left to the tab that was entered, initialises the new
 * back-end while the main window is disabled, and then fires OnChange when the back-end is ready
 * at once. Each public operation sends the call to the active back-end, to the first one, to all
 * of them, or goes from the last to the first until one gives a non-empty answer.
 */
#include "mapui/VclMapPageControlPanel.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A widget filled by exactly one child, edge to edge.
void FillWith(QWidget *host, QWidget *child)
{
    // A host that already has a vertical layout keeps it. When the second back-end arrives, the
    // tab widget is added to the layout the first back-end was placed in, and that back-end is
    // then taken out.
    auto *layout = qobject_cast<QVBoxLayout *>(host->layout());
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Qt hides a widget whose parent changes, so it has to be shown again after being moved onto
    // the host.
    child->setParent(host);
    layout->addWidget(child);
    child->show();
}

} // namespace

VclMapPageControlPanel::VclMapPageControlPanel(QWidget *owner)
    : QFrame(owner)
{
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setContentsMargins(0, 0, 0, 0);
    // ParentBackground off: the panel paints its own (grey) background.
    setAutoFillBackground(true);
}

VclMapPageControlPanel::~VclMapPageControlPanel()
{
    // The back-ends have been freed by the factory by now; the tab widget
    // goes with its sheets.
    delete m_pageControl;
    m_pageControl = nullptr;
}

void VclMapPageControlPanel::AddSheet(TMapFramePanelBase *panel)
{
    // The sheet is a child of the tab widget, so deleting the tab widget in the destructor also
    // deletes the sheet.
    auto *sheet = new QWidget(m_pageControl);
    FillWith(sheet, panel);
    // Tabs are appended in the same order as m_panels, so tab i always shows m_panels[i];
    // GetActivePanel and PageControlChange both depend on this.
    m_pageControl->addTab(sheet, panel->GetMapPanelName());
}

void VclMapPageControlPanel::AddPanel(TMapFramePanelBase *panel)
{
    m_panels.append(panel);
    // With one back-end m_pageControl stays null. GetActivePanel and PageControlChange check for
    // that case.
    if (m_panels.size() == 1) {
        FillWith(this, panel);
        return;
    }
    if (m_panels.size() == 2) {
        // The first back-end moves from the container onto tab 0.
        m_pageControl = new QTabWidget;
        FillWith(this, m_pageControl);
        // On an empty QTabWidget, addTab makes tab 0 current and emits currentChanged. The
        // blocker, together with connecting the handler only afterwards, stops the first back-end
        // from being initialised again. m_previousPageIndex is still 0, which matches tab 0.
        const QSignalBlocker quiet(m_pageControl);
        TMapFramePanelBase *first = m_panels.first();
        // The first back-end must leave the container's layout before AddSheet moves it into its
        // sheet; otherwise the layout would keep an entry for a widget that now sits elsewhere.
        if (layout())
            layout()->removeWidget(first);
        AddSheet(first);
        connect(m_pageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    }
    // Adding a tab is not a user's choice of tab: no change event.
    const QSignalBlocker quiet(m_pageControl);
    AddSheet(panel);
}

TMapFramePanelBase *VclMapPageControlPanel::GetActivePanel() const
{
    if (m_panels.isEmpty())
        return nullptr;
    if (m_panels.size() == 1)
        return m_panels.first();
    // currentIndex is -1 when no tab is current.
    const int index = m_pageControl ? m_pageControl->currentIndex() : -1;
    if (index < 0)
        return nullptr;
    // value() returns null for an index past the end of the list.
    return m_panels.value(index);
}

void VclMapPageControlPanel::PageControlChange()
{
    if (!m_pageControl)
        return;
    const int index = m_pageControl->currentIndex();
    if (index < 0)
        return;
    QWidget *mainWindow = window();
    try {
        // value() gives null for an index out of range; m_previousPageIndex starts at 0. For
        // example, when going from tab 0 to tab 2, back-end 2 takes back-end 0's centre with a
        // redraw and is then initialised in its own sheet.
        TMapFramePanelBase *previous = m_panels.value(m_previousPageIndex);
        TMapFramePanelBase *next = m_panels.value(index);
        if (next) {
            if (previous)
                next->SetCenterGps(previous->GetCenterGps(), true);
            // The window is enabled again below in every case: when Initialize returns, when it
            // throws, and also when next was null.
            mainWindow->setEnabled(false);
            const bool willCallBack = next->Initialize(m_pageControl->currentWidget(), OnInitializeFramePanel);
            // A false return from Initialize means the new back-end is ready now, so OnChange
            // fires here. On a true return it is not fired from this method.
            if (!willCallBack && OnChange)
                OnChange(this);
        }
    } catch (...) {
        // A failing back-end must not break the tab change; nothing is shown.
    }
    mainWindow->setEnabled(true);
    // The index is recorded even when the change threw, so the next change copies the centre from
    // this tab.
    m_previousPageIndex = index;
}

TMapFramePanelBase *VclMapPageControlPanel::FirstPanel() const
{
    // Null entries are skipped: with the list [null, B] the answer is B.
    for (TMapFramePanelBase *p : m_panels)
        if (p)
            return p;
    return nullptr;
}

template <typename F>
void VclMapPageControlPanel::ForEach(F f)
{
    // The length is read again before each step: a call may change the list.
    for (int i = 0; i < m_panels.size(); ++i)
        if (TMapFramePanelBase *p = m_panels.at(i))
            f(p);
}

template <typename F>
QString VclMapPageControlPanel::LastToFirst(F f)
{
    // An answer made only of spaces is trimmed to empty and the search goes on. For example, with
    // [A, B] where B gives "  " and A gives "Kraków ", the result is "Kraków". When nothing is
    // found the result is an empty QString.
    for (int i = m_panels.size() - 1; i >= 0; --i) {
        if (TMapFramePanelBase *p = m_panels.value(i)) {
            const QString answer = f(p).trimmed();
            if (!answer.isEmpty())
                return answer;
        }
    }
    return QString();
}

void VclMapPageControlPanel::SetScale(int zoomLevel)
{
    if (TMapFramePanelBase *p = GetActivePanel())
        p->SetScale(zoomLevel);
}

int VclMapPageControlPanel::GetScale()
{
    TMapFramePanelBase *p = GetActivePanel();
    return p ? p->GetScale() : 1;
}

void VclMapPageControlPanel::SetCenterGps(MapPoint point, bool redraw)
{
    if (TMapFramePanelBase *p = GetActivePanel())
        p->SetCenterGps(point, redraw);
}

MapPoint VclMapPageControlPanel::GetCenterGps()
{
    TMapFramePanelBase *p = GetActivePanel();
    return p ? p->GetCenterGps() : MapPoint{0, 0};
}

bool VclMapPageControlPanel::GetGpsInScreen(MapPoint point, double fraction)
{
    TMapFramePanelBase *p = GetActivePanel();
    return p ? p->GetGpsInScreen(point, fraction) : true;
}

int VclMapPageControlPanel::GetNearestViolateObject(MapPoint pixel)
{
    TMapFramePanelBase *p = GetActivePanel();
    return p ? p->GetNearestViolateObject(pixel) : -1;
}

void VclMapPageControlPanel::MapRefresh()
{
    if (TMapFramePanelBase *p = GetActivePanel())
        p->MapRefresh();
}

QString VclMapPageControlPanel::GetVisiblePointStyle()
{
    TMapFramePanelBase *p = FirstPanel();
    // The back-end's style text is turned into a QString as Latin-1.
    return p ? QString::fromLatin1(p->GetVisiblePointStyle()) : QString();
}

int VclMapPageControlPanel::GetNearestTracePoint(MapPoint pixel)
{
    TMapFramePanelBase *p = FirstPanel();
    return p ? p->GetNearestTracePoint(pixel) : -1;
}

QString VclMapPageControlPanel::GetPointCity(MapPoint point)
{
    return LastToFirst([&](TMapFramePanelBase *p) { return p->GetPointCity(point); });
}

QString VclMapPageControlPanel::GetPointStreet(MapPoint point)
{
    return LastToFirst([&](TMapFramePanelBase *p) { return p->GetPointStreet(point); });
}

void VclMapPageControlPanel::ClearViolateObjects()
{
    // ForEach skips null entries and re-reads the list length before every call, so each back-end
    // present at that moment is cleared in the order it was added.
    ForEach([](TMapFramePanelBase *p) { p->ClearViolateObjects(); });
}

void VclMapPageControlPanel::AddViolateObject(MapPoint point, const MapText &text, int id)
{
    ForEach([&](TMapFramePanelBase *p) { p->AddViolateObject(point, text, id); });
}

void VclMapPageControlPanel::AddViolateObjectList(const ViolateObjectList &list)
{
    ForEach([&](TMapFramePanelBase *p) { p->AddViolateObjectList(list); });
}

void VclMapPageControlPanel::DelViolateObject(int id)
{
    ForEach([&](TMapFramePanelBase *p) { p->DelViolateObject(id); });
}

void VclMapPageControlPanel::SetViolateObjectPoint(int id, MapPoint point)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetViolateObjectPoint(id, point); });
}

void VclMapPageControlPanel::SetViolateObjectType(int type)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetViolateObjectType(type); });
}

void VclMapPageControlPanel::SetViolateObjectPicture(int id, const MapText &picture)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetViolateObjectPicture(id, picture); });
}

void VclMapPageControlPanel::DisplayTrace(bool on)
{
    ForEach([&](TMapFramePanelBase *p) { p->DisplayTrace(on); });
}

void VclMapPageControlPanel::LogTrace(bool on)
{
    ForEach([&](TMapFramePanelBase *p) { p->LogTrace(on); });
}

void VclMapPageControlPanel::ClearTrace()
{
    ForEach([](TMapFramePanelBase *p) { p->ClearTrace(); });
}

void VclMapPageControlPanel::AddPointToTrace(MapPoint point, const MapText &text, int id)
{
    ForEach([&](TMapFramePanelBase *p) { p->AddPointToTrace(point, text, id); });
}

void VclMapPageControlPanel::AddPointToTraceList(const ViolateObjectList &list)
{
    ForEach([&](TMapFramePanelBase *p) { p->AddPointToTraceList(list); });
}

void VclMapPageControlPanel::ReserveTrace(size_t n)
{
    ForEach([&](TMapFramePanelBase *p) { p->ReserveTrace(n); });
}

void VclMapPageControlPanel::SetVisiblePoint(MapPoint point)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetVisiblePoint(point); });
}

void VclMapPageControlPanel::SetIsVisiblePoint(bool visible)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetIsVisiblePoint(visible); });
}

void VclMapPageControlPanel::SetVisiblePointHint(const char *text, bool enabled)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetVisiblePointHint(text, enabled); });
}

void VclMapPageControlPanel::SetVisiblePointText(const char *text)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetVisiblePointText(text); });
}

void VclMapPageControlPanel::SetVisiblePointStyle(const char *picture, bool redraw)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetVisiblePointStyle(picture, redraw); });
}

void VclMapPageControlPanel::SetBestScale(MapPoint point)
{
    ForEach([&](TMapFramePanelBase *p) { p->SetBestScale(point); });
}

void VclMapPageControlPanel::DisableDisplay()
{
    ForEach([](TMapFramePanelBase *p) { p->DisableDisplay(); });
}

void VclMapPageControlPanel::EnableDisplay()
{
    ForEach([](TMapFramePanelBase *p) { p->EnableDisplay(); });
}
