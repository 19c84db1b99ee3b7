#include "offline/DriverTrackDlg.h"

#include "common/Exception.h"
#include "common/ClientStartup.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/ScreenFit.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/NavigationServerSettings.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/AlarmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSize>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

TDriverTrackForm *DriverTrackForm = nullptr;

namespace {

const QString &kClientKey = ClientStartup::ClientKey;
const QString kDrive = QStringLiteral("jazda");
// The columns' design widths: the two mark columns, then the texts.
constexpr int kColumnWidths[TDriverTrackForm::ColumnCount] = {21, 23, 122, 253, 47, 53, 64, 64, 64};

QColor fromClassLibrary(unsigned value)
{
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

QString K(const QString &key, const QString &defaultText)
{
    return Translate(QStringLiteral("OrvelClient*DriverTrackForm*") + key, defaultText);
}

MapText mapText(const QString &text)
{
    const QByteArray bytes = CodePage::toCp1250(text);
    return MapText(bytes.constData(), int(bytes.size()));
}

// The font of a cell: times in italics, places and fuel in bold (the drive
// rows' text in italics).
QFont CellFont(QFont font, int column, const QString &text)
{
    font.setBold(false);
    font.setItalic(false);
    if (column == 2)
        font.setItalic(true);
    else if (column == 3)
        (text == kDrive ? font.setItalic(true) : font.setBold(true));
    else if (column == 7 || column == 8)
        font.setBold(true);
    return font;
}

// The grid paints every cell itself: the row's colour, per-column fonts,
// losses white on red, the selection white on blue.
class TrackGridDrawCell : public QStyledItemDelegate
{
public:
    explicit TrackGridDrawCell(TDriverTrackForm *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int row = index.row() + 1;   // grid row below the header
        const int column = index.column();
        const QString text = index.data().toString();
        QColor background = row < int(m_form->RowColours.size()) ? fromClassLibrary(m_form->RowColours[size_t(row)])
                                                                   : QColor(Qt::white);
        QColor foreground = Qt::black;
        const QFont font = CellFont(option.font, column, text);
        if (column == 8 && !text.isEmpty()) {
            foreground = Qt::white;
            background = fromClassLibrary(255);
        }
        if (option.state & QStyle::State_Selected) {
            foreground = Qt::white;
            background = fromClassLibrary(16711680);
        }
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(foreground);
        painter->setFont(font);
        painter->drawText(option.rect.adjusted(2, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
    }

private:
    TDriverTrackForm *m_form;
};

} // namespace

TDriverTrackForm::TDriverTrackForm(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("DriverTrackForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*DriverTrackForm*Caption"), QStringLiteral("Trasy kierowcy")));
    // Restored from maximised, the window comes back to this size, as far
    // as the screen has room for it with the window's frame.
    ScreenFit::Fit(this, QSize(1000, 700));
    setWindowState(Qt::WindowMaximized);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(42);
    auto *top = new QHBoxLayout(Panel2);
    Label1 = new QLabel(K(QStringLiteral("Label1*Caption"), QStringLiteral("Łączny czas pracy")), Panel2);
    EWorking = new QLineEdit(Panel2);
    EWorking->setObjectName(QStringLiteral("EWorking"));
    EWorking->setReadOnly(true);
    Label2 = new QLabel(K(QStringLiteral("Label2*Caption"), QStringLiteral("Łączny dystans")), Panel2);
    EDist = new QLineEdit(Panel2);
    EDist->setObjectName(QStringLiteral("EDist"));
    EDist->setReadOnly(true);
    top->addWidget(Label1);
    top->addWidget(EWorking);
    top->addSpacing(20);
    top->addWidget(Label2);
    top->addWidget(EDist);
    top->addStretch(1);
    layout->addWidget(Panel2);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Panel1 = new QFrame(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAccessibleName(K(QStringLiteral("Panel1*Caption"), QStringLiteral("Panel1")));
    auto *left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    TrackGrid = new QTableWidget(Panel1);
    TrackGrid->setObjectName(QStringLiteral("TrackGrid"));
    TrackGrid->setColumnCount(ColumnCount);
    TrackGrid->verticalHeader()->hide();
    TrackGrid->verticalHeader()->setDefaultSectionSize(18);
    TrackGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    TrackGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    TrackGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TrackGrid->setShowGrid(true);
    TrackGrid->setItemDelegate(new TrackGridDrawCell(this));
    for (int c = 0; c < ColumnCount; ++c)
        TrackGrid->setColumnWidth(c, kColumnWidths[c]);
    // The columns the user sizes keep their widths through the fits.
    m_userWidths = new ColumnFit::UserWidths(TrackGrid->horizontalHeader());
    left->addWidget(TrackGrid);
    Panel3 = new QFrame(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setAccessibleName(K(QStringLiteral("Panel3*Caption"), QStringLiteral("Panel3")));
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({600, 400});
    layout->addWidget(Splitter1, 1);

    connect(TrackGrid, &QTableWidget::cellClicked, this, [this] { TrackGridClick(TrackGrid); });
    connect(TrackGrid, &QTableWidget::currentCellChanged, this, [this] { TrackGridClick(TrackGrid); });
    connect(TrackGrid, &QTableWidget::cellDoubleClicked, this, [this] { TrackGridDblClick(TrackGrid); });

    SetupMapPanel();

    // The map side keeps the room its info strip needs for the centre and
    // the scale; where the window is too narrow for the table and the whole
    // strip, the place name gives way.
    Panel3->setMinimumWidth(MapPanel->GetInfoPanel()->minimumSizeHint().width());
}

TDriverTrackForm::~TDriverTrackForm() = default;

void TDriverTrackForm::SetupMapPanel()
{
    MapPanel = TMapFramePanel::Create(this);
    MapPanel->setParent(Panel3);
    auto *fill = new QVBoxLayout(Panel3);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(MapPanel);
    MapPanel->SetVisiblePointStyle("RED_CAR", true);

    switch (WinRegistry::ReadInteger(kClientKey, QStringLiteral("MapControlAlign"), 1)) {
    case 2: MapPanel->SetButtonsAlign(Qt::LeftEdge); break;
    case 3: MapPanel->SetButtonsAlign(Qt::RightEdge); break;
    case 4: MapPanel->SetButtonsAlign(Qt::BottomEdge); break;
    default: break;
    }
    if (WinRegistry::ReadInteger(kClientKey, QStringLiteral("MapVisibleBars"), 1) == 0)
        MapPanel->SetVisibleBars(0);
    MapPanel->SetTracePointType(WinRegistry::ReadInteger(kClientKey, QStringLiteral("MapTracePointType"), 0));

    const QString mapFile = WinRegistry::ReadString(kClientKey, QStringLiteral("MapFile"), QStringLiteral("warszawa.map"));
    const QString mapDir = WinRegistry::ReadString(kClientKey, QStringLiteral("MapDir"), QStringLiteral("maps"));
    // The push-pins are the shared database, read only when no window has
    // read them yet; a broken file is reported and the window opens all the
    // same.
    LoadSharedPushpinFile(WinRegistry::ReadString(kClientKey, QStringLiteral("PushpinFile"), QString()));

    MapPanel->RegistryKey = mapText(kClientKey);
    MapPanel->DisableDisplay();
    if (WinRegistry::ReadBool(kClientKey, QStringLiteral("ServerGeocoder"), false)) {
        // The main window's server (NavigationServerHost, NavigationServerPort).
        const NavigationServerSettings navigation = NavigationServerSettings::Read(kClientKey);
        MapPanel->SetGeodecodeServer(navigation.Host, navigation.Port);
    }
    MapPanel->SetMapPath(MapPathText(mapDir));
    MapPanel->SetMainMap(MapPathText(mapFile));
    MapPanel->SetViolateObjectType(3);
    MapPanel->SetTraceObjectType(3);
    MapPanel->DisplayTrace(true);
    MapPanel->LogTrace(true);
    MapPanel->SetCenterGps(MapPoint(19946110, 52131942), true);
    MapPanel->SetScale(2);
    MapPanel->EnableDisplay();
}

QString TDriverTrackForm::timeText(double dateTime) const
{
    // To the whole second the durations beside it are counted from.
    return TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(dateTime));
}

int TDriverTrackForm::RowCount() const
{
    return TrackGrid->rowCount() + 1;
}

QString TDriverTrackForm::Cell(int column, int row) const
{
    if (row == 0) {
        const QTableWidgetItem *h = TrackGrid->horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem *item = TrackGrid->item(row - 1, column);
    return item ? item->text() : QString();
}

int TDriverTrackForm::Row() const
{
    return TrackGrid->currentRow() + 1;
}

void TDriverTrackForm::SetRow(int row)
{
    TrackGrid->setCurrentCell(row - 1, 0);
}

void TDriverTrackForm::setCell(int column, int row, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // The font the cell is drawn in, for the columns' fit to measure it by.
    item->setFont(CellFont(TrackGrid->font(), column, text));
    TrackGrid->setItem(row - 1, column, item);
}

void TDriverTrackForm::addRow(unsigned colour, MapPoint point, int object)
{
    RowColours.push_back(colour);
    RowPoints.push_back(point);
    RowObjects.push_back(object);
    const int row = int(RowColours.size()) - 1;
    if (row >= 1 && TrackGrid->rowCount() < row)
        TrackGrid->setRowCount(row);
}

void TDriverTrackForm::markStop(int row)
{
    const MapPoint point = RowPoints[size_t(row)];
    MapPanel->AddPointToTrace(point, MapText(""), row);
    MapPanel->SetTracePointPicture(row, MapText("PARKING"));
}

void TDriverTrackForm::FillTrackGrid()
{
    static const char *const headers[ColumnCount][2] = {
        {nullptr, nullptr},
        {nullptr, nullptr},
        {"ToTime", "Do czas:"},
        {"ToPlace", "Do miejsce:"},
        {"Time", "Czas"},
        {"Distance", "Dystans"},
        {"VAvg", "V. średnie"},
        {"Filling", "Tankowanie"},
        {"Empting", "Ubytek paliwa"},
    };
    TrackGrid->clear();
    TrackGrid->setRowCount(0);
    TrackGrid->setColumnCount(ColumnCount);
    QStringList labels;
    for (const auto &h : headers)
        labels << (h[0] ? K(QStringLiteral("Trace*") + QLatin1String(h[0]), QString::fromUtf8(h[1])) : QString());
    TrackGrid->setHorizontalHeaderLabels(labels);
    RowColours.clear();
    RowPoints.clear();
    RowObjects.clear();

    const int trips = Tracks.GetTripCount();
    if (trips == 0) {
        addRow(ColourHeader, MapPoint(0, 0), -1);
        addRow(ColourStop, MapPoint(0, 0), -1);
        FitColumns();
        return;
    }

    const double correction = AlarmDatabase::GetSettings().gpsTimeCorrection / 24.0;
    addRow(ColourHeader, MapPoint(0, 0), Tracks.GetTrip(0).objId);
    int current = -1;
    bool firstOfVehicle = false;
    double distance = 0;
    double seconds = 0;
    for (int i = 0; i < trips; ++i) {
        const IbTrackRecord &trip = Tracks.GetTrip(i);
        if (trip.objId != current) {
            if (i > 0) {
                // The closing stop of the previous vehicle; its place is
                // already in (step 4 of the trip before).
                RowPoints.back() = Tracks.GetTripEndPosition(i - 1);
                RowObjects.back() = current;
                markStop(int(RowPoints.size()) - 1);
            }
            addRow(ColourVehicle, MapPoint(0, 0), trip.objId);
            setCell(2, int(RowColours.size()) - 1, ObjectDataStore.GetObject(trip.objId).Name);
            current = trip.objId;
            firstOfVehicle = true;
            // The stop row before this trip comes next.
            addRow(ColourStop, MapPoint(0, 0), trip.objId);
        }
        const int stop = int(RowColours.size()) - 1;
        if (trip.fuelFilled > 0)
            setCell(7, stop, QString::asprintf("%.2f", double(trip.fuelFilled)) + QStringLiteral(" l."));
        if (trip.fuelDrained > 0)
            setCell(8, stop, QString::asprintf("%.2f", double(trip.fuelDrained)) + QStringLiteral(" l."));
        if (firstOfVehicle) {
            setCell(2, stop, timeText(Tracks.GetTripStart(i, correction)));
            setCell(3, stop, trip.startPlace);
            RowPoints[size_t(stop)] = Tracks.GetTripStartPosition(i);
        } else {
            setCell(4, stop,
                    TextUtil::DurationTextBetween(Tracks.GetTripEnd(i - 1, correction), Tracks.GetTripStart(i, correction)));
            RowPoints[size_t(stop)] = Tracks.GetTripEndPosition(i - 1);
        }
        RowObjects[size_t(stop)] = trip.objId;
        markStop(stop);
        firstOfVehicle = false;

        addRow(ColourDrive, MapPoint(0, 0), trip.objId);
        const int drive = stop + 1;
        setCell(2, drive, timeText(Tracks.GetTripEnd(i, correction)));
        setCell(3, drive, kDrive);
        setCell(4, drive, TextUtil::DurationText(trip.driveSeconds));
        setCell(5, drive, QString::asprintf("%.1f", trip.distance) + QStringLiteral(" km."));
        if (trip.driveSeconds > 0)
            setCell(6, drive, QString::asprintf("%.1f", trip.distance / (trip.driveSeconds / 3600.0))
                                  + QStringLiteral(" km/h"));

        // The next stop row, with the place where this trip ended; a later
        // trip of the same vehicle fills in the rest.
        addRow(ColourStop, MapPoint(0, 0), trip.objId);
        setCell(3, drive + 1, trip.endPlace);
        distance += trip.distance;
        seconds += trip.driveSeconds;
    }
    // The last row is the final stop: its place only, no mark.

    FitColumns();
    EDist->setText(QString::asprintf("%.1f", distance) + QStringLiteral(" km."));
    EWorking->setText(TextUtil::DurationText(int32_t(std::min(seconds, 2147483647.0))));
    SetRow(1);
    showMarkedStops();
}

void TDriverTrackForm::FitColumns()
{
    // Each column is as wide as its design width, its heading and its
    // widest cell in the cell's own font need, whichever is most: the grid
    // scrolls rather than cut a text. The text is drawn 2 pixels in from the
    // left and 1 from the right.
    ColumnFit::Options options;
    options.padding = 6;
    options.whole = true;
    m_userWidths->Fit(TrackGrid, std::vector<int>(std::begin(kColumnWidths), std::end(kColumnWidths)), options);
}

void TDriverTrackForm::showMarkedStops()
{
    // The window opens on the driver's stops rather than on the default
    // centre, where the map may show nothing of them.
    bool any = false;
    MapPoint low(0, 0);
    MapPoint high(0, 0);
    for (const MapPoint &p : RowPoints) {
        if (p == MapPoint(0, 0))
            continue;
        low = any ? MapPoint(std::min(low.x, p.x), std::min(low.y, p.y)) : p;
        high = any ? MapPoint(std::max(high.x, p.x), std::max(high.y, p.y)) : p;
        any = true;
    }
    if (!any)
        return;
    MapPanel->DisableDisplay();
    if (low == high)
        MapPanel->SetCenterGps(low, true);
    else
        MapPanel->ViewArea(low, high);
    MapPanel->EnableDisplay();
}

void TDriverTrackForm::TrackGridClick(QObject *)
{
    const int row = Row();
    if (row < 1 || row >= int(RowPoints.size()))
        return;
    const MapPoint point = RowPoints[size_t(row)];
    if (point == MapPoint(0, 0)) {
        MapPanel->SetIsVisiblePoint(false);
        return;
    }
    MapPanel->DisableDisplay();
    MapPanel->SetVisiblePointStyle("GREEN_CAR_00_S", false);
    MapPanel->SetVisiblePoint(point);
    MapPanel->SetIsVisiblePoint(true);
    MapPanel->CheckInMapGps(point);
    MapPanel->EnableDisplay();
}

void TDriverTrackForm::TrackGridDblClick(QObject *)
{
    const int row = Row();
    if (row < 1 || row >= int(RowObjects.size()) || RowObjects[size_t(row)] < 0 || !OnShowHistory)
        return;
    OnShowHistory(RowObjects[size_t(row)], From, To);
}
