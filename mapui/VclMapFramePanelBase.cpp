/*
 * Gives the abstract map back-end its default operations, plus a few operations built from other
 * virtual calls. Each default gives a fixed answer or does nothing: point tests return true,
 * points come back as (0, 0), nearest-object lookups return -1 and texts are empty.
 * AddViolateObjectList and GetPointDesc are built from single-marker and single-part virtual
 * calls, so they follow whatever a back-end overrides. The parameterless trace save and read ask
 * for a file name through one shared dialog and pass it to the named, overridable forms.
 */
#include "mapui/VclMapFramePanelBase.h"

#include <QFile>
#include <QFileDialog>

TMapFramePanelBase::TMapFramePanelBase(QWidget *owner)
    : QFrame(owner)
{
    // Border width 0, no bevels, no border style.
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    // Zero margins as well, so a derived map surface can fill the whole frame.
    setContentsMargins(0, 0, 0, 0);
}

TMapFramePanelBase::~TMapFramePanelBase() = default;

// The point tests default to true, so on a back-end that does not override them every point counts
// as on the map and in the screen.
bool TMapFramePanelBase::SetGpsInScreen(MapPoint) { return true; }
bool TMapFramePanelBase::GetGpsInScreen(MapPoint, double) { return true; }
bool TMapFramePanelBase::CheckInMapGps(MapPoint) { return true; }
bool TMapFramePanelBase::IsOnMap(MapPoint) { return true; }
// Without an override the centre and both corners are all (0, 0), so the visible area has no
// extent.
MapPoint TMapFramePanelBase::GetCenterGps() { return {0, 0}; }
MapPoint TMapFramePanelBase::GetLeftTopGps() { return {0, 0}; }
MapPoint TMapFramePanelBase::GetRightBottomGps() { return {0, 0}; }
void TMapFramePanelBase::ZoomIn() {}
void TMapFramePanelBase::ZoomMax() {}
void TMapFramePanelBase::ZoomOut() {}
void TMapFramePanelBase::ZoomMin() {}
void TMapFramePanelBase::ViewArea(MapPoint, MapPoint) {}
void TMapFramePanelBase::SetScale(int) {}
// Scale 0, and neither zoom limit is reported, while the zoom operations above do nothing.
int TMapFramePanelBase::GetScale() { return 0; }
bool TMapFramePanelBase::IsMaxZoom() { return false; }
bool TMapFramePanelBase::IsMinZoom() { return false; }
void TMapFramePanelBase::SearchMapText(MapText) {}
void TMapFramePanelBase::SetVisiblePoint(MapPoint) {}
void TMapFramePanelBase::SetVisiblePointEnabled(bool) {}
void TMapFramePanelBase::SetIsVisiblePoint(bool) {}
bool TMapFramePanelBase::GetVisiblePointEnabled() { return true; }
bool TMapFramePanelBase::GetIsVisiblePoint() { return true; }
void TMapFramePanelBase::SetVisiblePointText(const char *) {}
void TMapFramePanelBase::SetVisiblePointHint(const char *, bool) {}
void TMapFramePanelBase::SetVisiblePointStyle(const char *, bool) {}
// A string literal has static storage, so the pointer stays valid; the caller must not free or
// write through it.
const char *TMapFramePanelBase::GetVisiblePointStyle() { return ""; }
bool TMapFramePanelBase::LogTrace() { return false; }
void TMapFramePanelBase::LogTrace(bool) {}
bool TMapFramePanelBase::DisplayTrace() { return false; }
void TMapFramePanelBase::DisplayTrace(bool) {}
void TMapFramePanelBase::ClearTrace() {}
void TMapFramePanelBase::SaveTraceToFile(const MapText &) {}
void TMapFramePanelBase::ReadTraceFromFile(const MapText &) {}
void TMapFramePanelBase::AddPointToTrace(MapPoint, const MapText &, int) {}
void TMapFramePanelBase::SetTracePointType(int) {}
void TMapFramePanelBase::SetTracePointText(int, const MapText &) {}
void TMapFramePanelBase::SetTracePointPosition(int, MapPoint) {}
void TMapFramePanelBase::SetTracePointPicture(int, const MapText &) {}
// -1 stands for no trace point near the given pixel; GetNearestViolateObject answers the same way
// by default.
int TMapFramePanelBase::GetNearestTracePoint(MapPoint) { return -1; }
MapText TMapFramePanelBase::GetTraceObjectPicture(int) { return MapText(); }
void TMapFramePanelBase::AddPointToTraceList(const ViolateObjectList &) {}
void TMapFramePanelBase::ReserveTrace(size_t) {}
void TMapFramePanelBase::ClearViolateObjects() {}
void TMapFramePanelBase::AddViolateObject(MapPoint, const MapText &, int) {}
void TMapFramePanelBase::DelViolateObject(int) {}
void TMapFramePanelBase::SetViolateObjectType(int) {}
void TMapFramePanelBase::SetViolateObjectText(int, const MapText &) {}
void TMapFramePanelBase::SetViolateObjectPoint(int, MapPoint) {}
int TMapFramePanelBase::GetNearestViolateObject(MapPoint) { return -1; }
void TMapFramePanelBase::SetViolateObjectPicture(int, const MapText &) {}
MapText TMapFramePanelBase::GetViolateObjectPicture(int) { return MapText(); }
void TMapFramePanelBase::SetBestScale(MapPoint) {}
void TMapFramePanelBase::SetTheSameScale(MapPoint) {}
MapPoint TMapFramePanelBase::Gps2Screen(MapPoint) { return {0, 0}; }
MapText TMapFramePanelBase::GetMapName() { return MapText(); }
void TMapFramePanelBase::DisableDisplay() {}
void TMapFramePanelBase::EnableDisplay() {}
void TMapFramePanelBase::MapRefresh() {}
// With these three parts empty by default, GetPointDesc returns an empty text unless a back-end
// overrides at least one part.
QString TMapFramePanelBase::GetPointCity(MapPoint) { return QString(); }
QString TMapFramePanelBase::GetPointStreet(MapPoint) { return QString(); }
QString TMapFramePanelBase::GetPointRegion(MapPoint) { return QString(); }

// Entries are added in list order; for a repeated Id, the later entry's calls come after the
// earlier's, and the result depends on the back-end.
void TMapFramePanelBase::AddViolateObjectList(const ViolateObjectList &list)
{
    // Both calls are virtual: a back-end with only the single-marker
    // operations gets the list operation for free. Text2 is not used.
    for (const ViolateObjectStruct &v : list) {
        AddViolateObject(v.Point, v.Text, v.Id);
        // The picture is set only after the object has been added under the same Id.
        SetViolateObjectPicture(v.Id, v.Picture);
    }
}

// Region "A", empty city, street "S" gives "A" and then "A,S"; empty region, city "C", street "S"
// gives "C" and then "C,S"; all three empty gives "".
QString TMapFramePanelBase::GetPointDesc(MapPoint point)
{
    // No blank after the comma; an empty part adds nothing.
    QString result = GetPointRegion(point);
    const QString city = GetPointCity(point);
    // The comma is added only when both sides are non-empty, so the result never starts with a
    // comma or holds two in a row.
    if (!result.isEmpty() && !city.isEmpty())
        result += QLatin1Char(',') + city;
    else
        result += city;
    const QString street = GetPointStreet(point);
    if (!result.isEmpty() && !street.isEmpty())
        result += QLatin1Char(',') + street;
    else
        result += street;
    return result;
}

QString TMapFramePanelBase::AskTraceFileName(const QString &title)
{
    // An open-file dialog serves for saving too; the name is taken exactly as
    // chosen, with no overwrite question and no existence test.
    QFileDialog dialog(this, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // AnyFile accepts a name that does not exist yet, which saving a new trace needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets ".gps" added.
    dialog.setDefaultSuffix(QStringLiteral("gps"));
    dialog.setNameFilter(QStringLiteral("GPS files (*.gps *.GPS)"));
    dialog.setSizeGripEnabled(false);
    // A cancel, or an accepted dialog with no selection, gives an empty text, which both callers
    // treat as nothing to do.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Only the first selected file is used.
    return dialog.selectedFiles().constFirst();
}

void TMapFramePanelBase::SaveTraceToFile()
{
    const QString name = AskTraceFileName(QStringLiteral("Zapisz ślad"));
    // An empty name, from a cancelled dialog, leaves the trace untouched.
    if (!name.isEmpty())
        SaveTraceToFile(MapText(QFile::encodeName(name).constData()));
}

void TMapFramePanelBase::ReadTraceFromFile()
{
    const QString name = AskTraceFileName(QStringLiteral("Czytaj ślad"));
    if (!name.isEmpty())
        ReadTraceFromFile(MapText(QFile::encodeName(name).constData()));
}
