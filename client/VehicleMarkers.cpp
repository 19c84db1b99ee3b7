/*
 * Builds the names of the vehicle marker pictures and keeps the map page's markers in step with
 * the object store. IconName puts together a colour prefix (SMS, live, GPRS or none), a body that
 * shows the heading of a moving live GPRS unit, and the suffix the global icon settings add. It
 * then drops a raised suffix that no resource carries. ViolateObjectManager turns store objects
 * into page markers, one at a time (Place, Move, Remove, RefreshIcon) or all at once in Rebuild.
 * Its marker operations do nothing while the page is null.
 */
#include "client/VehicleMarkers.h"

#include "client/GlobalSettings.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPageControlPanel.h"
#include "platform/CodePage.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

// The picture resources live in this static library; nothing else refers to
// their object file, so they are registered by hand before the first look-up.
static void RegisterMarkerPictures()
{
    // A function-local static is initialised only once, even when several threads arrive together,
    // so the resources are registered a single time per process. The bool exists only to carry
    // that initialisation.
    static const bool once = [] {
        Q_INIT_RESOURCE(VehicleMarkers);
        return true;
    }();
    (void)once;
}

namespace VehicleMarkers {

namespace {

// Suffix of the raised pictures. IconName strips it when the resources hold no picture under the
// raised name.
const QString kRaised = QStringLiteral("_3D");

// Marker bodies by compass sector, GPSDIR / 45 truncated toward zero.
const char *const kHeadingBodies[8] = {"CAR_NN", "CAR_NE", "CAR_EE", "CAR_SE",
                                       "CAR_SS", "CAR_SW", "CAR_WW", "CAR_NW"};

// A heading is shown at 7 km/h and more.
constexpr int kMovingSpeed = 7;

} // namespace

QString PicturePath(const QString &name)
{
    // Registers the resources first, so a path asked for before any manager exists still resolves.
    RegisterMarkerPictures();
    return QStringLiteral(":/bitmaps/") + name;
}

bool PictureExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    // The pictures are built into the program and never change: each name is
    // looked up once (per thread).
    thread_local QHash<QString, bool> known;
    const auto it = known.constFind(name);
    if (it != known.constEnd())
        return *it;
    // Misses are cached too, so an absent raised name costs one QFile look-up per thread.
    const bool exists = QFile::exists(PicturePath(name));
    known.insert(name, exists);
    return exists;
}

QString IconName(int id, const ObjectDesc &o, int64_t now, int iconType, int input1, int input2)
{
    if (id < 0)
        return QString();
    // Prefix precedence: SMS wins over live, and live wins over a GPRS connection. An SMS unit
    // with fresh data is still B_.
    const bool sms = PrvOrvelProperties::IsSms(o.Variant);
    const bool live = o.IsLive(now); // live age of at most 119 s

    QString name;
    if (sms)
        name = QStringLiteral("B_");
    else if (live)
        name = QStringLiteral("G_");
    else if (o.Gprs)
        name = QStringLiteral("Y_");
    else
        name = QStringLiteral("R_");

    const DbRecData &rec = o.Rec;
    QString body = QStringLiteral("CAR");
    // The heading shows only for a live GPRS unit with a valid position moving at kMovingSpeed or
    // more. Direction 100 at 30 km/h gives sector 2, CAR_EE. A direction of 360 or more gives
    // sector 8 or above and keeps the plain CAR.
    if (o.Gprs && live && rec.IsPositionValid() && rec.GetSpeed() >= kMovingSpeed) {
        const int sector = rec.GetDirection() / 45;
        if (sector >= 0 && sector < 8)
            body = QLatin1String(kHeadingBodies[sector]);
    }
    name += body;

    // SMS names get the settings' suffix only under icon type 1. Every other unit always goes
    // through IconNameWithSuffix.
    if (iconType == 1 || !sms)
        name = GlobalSettings::IconNameWithSuffix(name, iconType, input1, input2, quint32(rec.SENSORBIN));

    // SMS units have no raised pictures: draw the plain one rather than a
    // name the map cannot show.
    if (name.endsWith(kRaised) && !PictureExists(name))
        name.chop(kRaised.size());
    return name;
}

MapText ToMapText(const QString &text)
{
    // MapText is built from the converted bytes and their explicit length, not from the QString.
    const QByteArray bytes = CodePage::toCp1250(text);
    return MapText(bytes.constData(), int(bytes.size()));
}

} // namespace VehicleMarkers

ViolateObjectManager::ViolateObjectManager(CSObjectData &store)
    : m_store(store)
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // Registers the resources here as well, so they exist before the first marker asks for a
    // picture.
    RegisterMarkerPictures();
}

void ViolateObjectManager::SetClock(Clock clock)
{
    // An empty function would make Now() throw std::bad_function_call, so passing none restores
    // the system clock.
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentSecsSinceEpoch(); });
}

void ViolateObjectManager::MoveObject(int id, int longitude, int latitude)
{
    if (!m_page)
        return;
    m_page->SetViolateObjectPoint(id, MapPoint(longitude, latitude));
    // RefreshIcon recomputes the name from the store's current record and the clock, so the colour
    // and heading follow the move.
    RefreshIcon(id);
}

void ViolateObjectManager::PlaceObject(const ObjectDesc &object)
{
    if (!m_page)
        return;
    // When names are off the label is an empty MapText, so the marker carries no text.
    const MapText label = m_showNames ? VehicleMarkers::ToMapText(object.Name) : MapText();
    m_page->AddViolateObject(object.Rec.GetPosition(), label, object.Id);
    RefreshIcon(object.Id);
    if (m_panel)
        m_panel->SetIdHint(object.Id, object.Name);
}

void ViolateObjectManager::RemoveObject(int id)
{
    if (m_page)
        m_page->DelViolateObject(id);
}

void ViolateObjectManager::Rebuild(int currentRow)
{
    if (!m_page)
        return;
    // The clear and the bulk add happen between DisableDisplay and EnableDisplay, so the page is
    // switched back on only once every marker is in place.
    m_page->DisableDisplay();
    m_page->ClearViolateObjects();
    ViolateObjectList list;
    for (const auto &[id, o] : m_store.GetObjects()) {
        // Row -1 means the object has no table row. The current row's object is skipped because it
        // is drawn as the followed icon.
        if (o.Row == -1 || o.Row == currentRow)
            continue;
        ViolateObjectStruct marker;
        marker.Id = id;
        marker.Point = o.MapPosition();
        if (m_showNames)
            marker.Text = VehicleMarkers::ToMapText(o.Name);
        // GetIconName looks the id up in the store again and reads the clock for each object.
        marker.Picture = VehicleMarkers::ToMapText(GetIconName(id));
        list.push_back(marker);
        if (m_panel)
            m_panel->SetIdHint(id, o.Name);
    }
    m_page->AddViolateObjectList(list);
    m_page->EnableDisplay();
}

QString ViolateObjectManager::GetIconName(int id)
{
    if (id < 0)
        return QString();
    return VehicleMarkers::IconName(id, m_store.GetObject(id), Now(), MapIconType, MapVisualizeInput1,
                                    MapVisualizeInput2);
}

void ViolateObjectManager::RefreshIcon(int id)
{
    const QString name = GetIconName(id);
    // An empty name, from a negative id, leaves the marker's picture as it was.
    if (!name.isEmpty() && m_page)
        m_page->SetViolateObjectPicture(id, VehicleMarkers::ToMapText(name));
}

void ViolateObjectManager::ToggleNamesOnMap(int currentRow, int currentRowObjectId)
{
    // The flag flips before Rebuild, so the rebuilt markers carry labels only when names are now
    // on. Without a page the flag still flips, and nothing else happens.
    ToggleNames();
    Rebuild(currentRow);
    if (!m_page)
        return;
    QString label;
    if (m_showNames && currentRowObjectId >= 0)
        label = m_store.GetObject(currentRowObjectId).Name;
    // An empty label clears the followed point's text.
    m_page->SetVisiblePointText(VehicleMarkers::ToMapText(label).c_str());
}
