/*
 * Carries out the map panel's dialog commands against one panel and its map manager. The
 * constructor makes every dialog as a child of the owner widget. A private NavigationHost lets the
 * route dialog reach the panel's display and centre, and the manager's trace and centre cross.
 * Each command shows its dialog, modally or not, and then reads the dialog's result to mark a
 * point, change the scale, search map text or limit the drawn layers.
 */
#include "mapui/VclMapPanelDialogs.h"

#include "libwin/MapManager.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/VclMapFramePanelBase.h"
#include "mapui/VclMapDisplaySettingsForm.h"
#include "mapui/VclMapPushPinForm.h"
#include "mapui/VclMapSearchDestForm.h"
#include "mapui/VclMapSearchTextForm.h"
#include "mapui/VclMapSelectPlanForm.h"
#include "mapui/VclMapSetVisiblePushPinsForm.h"
#include "mapui/VclMapTreeForm.h"
#include "platform/CodePage.h"

namespace {

// The map's own texts (place names, the map's name) are code page 1250.
QString MapString(const MapText &text)
{
    // The length goes with the pointer, so exactly Length() bytes are converted.
    return CodePage::fromCp1250(QByteArrayView(text.c_str(), text.Length()));
}

} // namespace

// Forwards each route-dialog call to the panel or manager of the TMapPanelDialogs that holds it
// through m_navHost, so it lives no longer than that owner.
class TMapPanelDialogs::NavigationHost : public TNavigationMapHost
{
public:
    NavigationHost(TMapPanelDialogs *owner) : d(owner) {}
    void DisableDisplay() override { d->m_panel->DisableDisplay(); }
    void EnableDisplay() override { d->m_panel->EnableDisplay(); }
    void ClearNavTrace() override { d->m_manager->ClearNavTrace(); }
    void AddPointToNavTrace(MapPoint point) override { d->m_manager->AddPointToNavTrace(point); }
    MapPoint GetCenterGps() override { return d->m_panel->GetCenterGps(); }
    void SetCenterGps(MapPoint point, bool redraw) override { d->m_panel->SetCenterGps(point, redraw); }
    bool GetCenterCross() override { return d->m_manager->GetCenterCross(); }
    void SetCenterCross(bool on) override { d->m_manager->SetCenterCross(on); }
    TVclMapSearchDestForm *SearchDestForm() override { return d->m_searchDest; }

private:
    TMapPanelDialogs *d;
};

// m_navHost is declared, and so built, before the forms, and the route dialog receives it at
// construction. The categories dialog works through m_pushpins, the push-pin host over the
// manager.
TMapPanelDialogs::TMapPanelDialogs(QWidget *owner, TMapFramePanelBase *panel, MapManager *manager)
    : m_panel(panel), m_manager(manager), m_navHost(std::make_unique<NavigationHost>(this)), m_pushpins(manager)
{
    m_searchDest = new TVclMapSearchDestForm(owner);
    m_navigation = new TVclMapNavigationForm(owner, m_navHost.get());
    m_pushPin = new TVclMapPushPinForm(owner);
    m_categories = new TVclMapSetVisiblePushPinsForm(owner);
    m_categories->MapManager = &m_pushpins;
    m_searchText = new TVclMapSearchTextForm(owner);
    m_selectPlan = new TVclMapSelectPlanForm(owner);
    m_mapTree = new TVclMapTreeForm(owner);
    m_displaySettings = new TVclMapDisplaySettingsForm(owner);
}

TMapPanelDialogs::~TMapPanelDialogs()
{
    // The route dialog stops its worker first; it and the others go before
    // the host they call.
    delete m_navigation;
    // A deleted child QObject leaves its parent, so the owner widget does not delete these again.
    // m_navHost goes only after this body.
    delete m_displaySettings;
    delete m_mapTree;
    delete m_selectPlan;
    delete m_searchText;
    delete m_categories;
    delete m_pushPin;
    delete m_searchDest;
}

void TMapPanelDialogs::SetGeodecodeServer(const QString &host, int port)
{
    m_searchDest->AddServer(host, port);
}

void TMapPanelDialogs::SetNavigationServer(const QString &host, int port)
{
    m_navigation->AddServer(host, port);
}

bool TMapPanelDialogs::HasNavigationServer() const
{
    return m_navigation->ServerGiven();
}

void TMapPanelDialogs::SearchDestination()
{
    m_searchDest->exec();
    MapInterface *view = m_manager->GetMapInterface();
    // The dialog resets resultKind each time it is shown, so a cancelled search lands in the
    // default case, which clears the mark and redraws.
    switch (m_searchDest->resultKind) {
    case TVclMapSearchDestForm::ResultPosition: {
        // An empty latitude or longitude clears the marked point instead of marking one.
        if (m_searchDest->IsPositionEmpty()) {
            if (view)
                view->SetMarkedPointGps(0, 0);
        } else {
            const MapPoint position = m_searchDest->GetPosition();
            m_manager->CheckInMapGps(position, false);
            if (view)
                view->SetMarkedPointGps(position.x, position.y);
        }
        // -1 keeps the current scale; choosing 16 in the dialog gives index 4.
        const int scale = m_searchDest->GetScaleIndex();
        if (scale != -1)
            m_manager->SetScale(scale, true);
        break;
    }
    case TVclMapSearchDestForm::ResultText: {
        // The panel searches map text in code page 1250, so the typed text is converted and passed
        // with its byte length.
        const QByteArray text = CodePage::toCp1250(m_searchDest->searchText);
        m_panel->SearchMapText(MapText(text.constData(), int(text.size())));
        break;
    }
    case TVclMapSearchDestForm::ResultAddress: {
        const MapPoint point = m_searchDest->GetAddress().point;
        if (view)
            view->SetMarkedPointGps(point.x, point.y);
        break;
    }
    default:
        if (view)
            view->SetMarkedPointGps(0, 0);
        m_panel->MapRefresh();
        break;
    }
}

void TMapPanelDialogs::ShowFoundPlaces(const MapList<MapInterface::Place> &places, const MapText &text)
{
    // Zero or one place needs no choice, so no dialog appears.
    if (places.size() <= 1)
        return;
    std::vector<FindPointDesc> entries;
    entries.reserve(places.size());
    for (const MapInterface::Place &p : places)
        entries.push_back({MapString(p.city), MapString(p.region), p.point});
    m_searchText->SetFindPoints(entries, MapString(text));
    m_searchText->exec();
    MapInterface *view = m_manager->GetMapInterface();
    if (m_searchText->choice == TVclMapSearchTextForm::ChoiceChoose) {
        const int row = m_searchText->ChosenEntry();
        // A negative row means nothing was chosen. Entries follow places in order, so a row
        // indexes entries directly.
        if (row < 0 || !view)
            return;
        view->SetMarkedPoint(m_manager->GpsToMap(entries[size_t(row)].point));
        m_manager->SetScale(8, true);
    } else if (m_searchText->choice == TVclMapSearchTextForm::ChoiceView) {
        // Viewing all places limits drawing: the second argument is 1 for a map named Europa in
        // any letter case, 0 otherwise.
        const bool europe =
            MapString(m_manager->GetMapName()).compare(QStringLiteral("Europa"), Qt::CaseInsensitive) == 0;
        m_manager->SetDrawLayerLimit(true, europe ? 1 : 0);
    }
}

void TMapPanelDialogs::SearchRoute()
{
    m_navigation->show();
    m_navigation->raise();
}

void TMapPanelDialogs::ShowNavigationForm()
{
    m_navigation->exec();
}

void TMapPanelDialogs::PopupAddNavigationPoint(MapPoint pixel)
{
    // The dialog is shown first; the pixel is converted through the manager's current view.
    SearchRoute();
    const MapPoint g = m_manager->ScreenToGps(pixel);
    m_navigation->AddMapPoint(g.x, g.y);
}

void TMapPanelDialogs::PopupPushPin(MapPoint pixel)
{
    if (!m_manager->IsMapLoaded() || !MapGlobalPushpinDatabase)
        return;
    RunPushPinCommand(*m_pushPin, m_pushpins, *MapGlobalPushpinDatabase, pixel);
}

void TMapPanelDialogs::PutPushPin()
{
    if (!m_manager->IsMapLoaded())
        return;
    // Integer halves of the screen size: 800 by 600 gives the pixel (400, 300).
    const MapPoint size = m_manager->GetScreenSize();
    PopupPushPin(MapPoint(size.x / 2, size.y / 2));
}

void TMapPanelDialogs::PushPinCategoryForm()
{
    m_categories->exec();
}
