/*
 * Provides the route-planning dialog and the worker thread that asks the navigation server for a
 * route. The dialog keeps the route points in m_points and rebuilds the list widget from them
 * after each edit. SearchButtonClick hands the points' coordinates to a ComputeRouteThread and
 * starts Timer1, which animates the progress bar until the thread's done flag is set. FinishRoute
 * then reorders m_points by the server's visiting order and draws the returned line on the map
 * host. While a computation runs, SetBusy disables the controls, and closing, Escape and adding
 * points from the map are refused.
 */
#include "mapui/VclMapNavigationForm.h"

#include "common/LogManager.h"
#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/StandsOver.h"
#include "common/ui/TitleWidth.h"
#include "connection/ClientDataConnection.h"
#include "connection/ProgressWait.h"
#include "mapui/VclMapSearchDestForm.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Reads the key as Latin-1 and the fallback text as UTF-8, since the fallbacks hold non-ASCII
// letters.
QString Tr(const char *key, const char *text)
{
    return Translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

// For example, Key("SearchButton", "Caption") gives
// "Libmap*VclMapNavigationForm*SearchButton*Caption".
QString Key(const char *component, const char *what)
{
    return QStringLiteral("Libmap*VclMapNavigationForm*") + QLatin1String(component) + QLatin1Char('*') +
           QLatin1String(what);
}

// The tool tip is translated under the key name*Hint, the glyph becomes the button's text, and the
// size is at least 28 by 28.
QToolButton *PointButton(QWidget *parent, const char *name, const char *hint, const char *glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(Translate(Key(name, "Hint"), QString::fromUtf8(hint)));
    button->setText(QString::fromUtf8(glyph));
    button->setMinimumSize(28, 28);
    return button;
}

// The first navigation dialog shown in this run goes to the left edge.
bool g_firstActivation = true;

} // namespace

// ---------------------------------------------------------------------------

ComputeRouteThread::ComputeRouteThread(ClientNavInterface *client, std::vector<MapPoint> points, int32_t routeKind,
                                       bool optimise)
    : m_client(client), m_points(std::move(points)), m_routeKind(routeKind), m_optimise(optimise)
{
}

// Destroying a running worker first stops and joins it, so the thread never runs on a destroyed
// object.
ComputeRouteThread::~ComputeRouteThread()
{
    Cancel();
}

void ComputeRouteThread::Cancel()
{
    requestInterruption();
    // Ends every event loop of the thread, the network wait of the request
    // included; loops started afterwards return at once.
    quit();
    // wait blocks until run has returned, so after Cancel the thread no longer touches m_client or
    // its own members.
    wait();
}

void ComputeRouteThread::run()
{
    // If an interruption was requested before this point, the request is skipped and m_result and
    // m_route keep whatever they held.
    if (!isInterruptionRequested())
        m_result = m_client->GetTspRoute(m_points, m_routeKind, m_optimise, m_route);
    // Set last, after the result and route have been written; Timer1Timer still calls wait before
    // it reads them.
    m_done.store(true);
}

// ---------------------------------------------------------------------------

TVclMapNavigationForm::TVclMapNavigationForm(QWidget *owner, TNavigationMapHost *panel)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint), m_panel(panel)
{
    setObjectName(QStringLiteral("VclMapNavigationForm"));
    setWindowTitle(Tr("Libmap*VclMapNavigationForm*Caption", "Nawigacja"));

    auto *top = new QHBoxLayout;
    AddSpeedButton = PointButton(this, "AddSpeedButton", "Dodaj punkt", "+");
    AddMapSpeedButton = PointButton(this, "AddMapSpeedButton", "Dodaj punkt z mapy", "⊕");
    CloneNavigationPointButton = PointButton(this, "CloneNavigationPointButton", "Klonuj punkt", "++");
    DeleteNavigationPointButton = PointButton(this, "DeleteNavigationPointButton", "Usun punkt", "−");
    MoveNavigationPointDownButton = PointButton(this, "MoveNavigationPointDownButton", "Przesun w dol", "↓");
    MoveNavigationPointUpButton = PointButton(this, "MoveNavigationPointUpButton", "Przesun do gory", "↑");
    NewNavigationButton = PointButton(this, "NewNavigationButton", "Nowa trasa", "✕");
    // The tool buttons sit left to right in this order; the stretch after them keeps them packed
    // to the left.
    for (QToolButton *b : {AddSpeedButton, AddMapSpeedButton, CloneNavigationPointButton, DeleteNavigationPointButton,
                           MoveNavigationPointDownButton, MoveNavigationPointUpButton, NewNavigationButton})
        top->addWidget(b);
    top->addStretch();

    NaviPointsList = new QListWidget(this);
    NaviPointsList->setObjectName(QStringLiteral("NaviPointsList"));
    // At most one point is selected, though SelectedIndex would still take the lowest row if
    // several were.
    NaviPointsList->setSelectionMode(QAbstractItemView::SingleSelection);

    QuickestRouteRadioButton =
        new QRadioButton(Translate(Key("QuickestRouteRadioButton", "Caption"), QStringLiteral("Najszybsza")), this);
    QuickestRouteRadioButton->setObjectName(QStringLiteral("QuickestRouteRadioButton"));
    ShortestRouteRadioButton = new QRadioButton(
        Translate(Key("ShortestRouteRadioButton", "Caption"), QString::fromUtf8("Najkrótsza")), this);
    ShortestRouteRadioButton->setObjectName(QStringLiteral("ShortestRouteRadioButton"));
    // Quickest is the default; SearchButtonClick sends kind 1 for it and 0 for shortest.
    QuickestRouteRadioButton->setChecked(true);
    OptimiseCheckBox = new QCheckBox(Translate(Key("OptimiseCheckBox", "Caption"), QStringLiteral("Optymalizuj")), this);
    OptimiseCheckBox->setObjectName(QStringLiteral("OptimiseCheckBox"));
    Label1 = new QLabel(Translate(Key("Label1", "Caption"), QStringLiteral("Dystans:")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DistanceEdit = new QLineEdit(this);
    DistanceEdit->setObjectName(QStringLiteral("DistanceEdit"));
    // Read-only: it only shows the length of the last route found.
    DistanceEdit->setReadOnly(true);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    SearchButton = new QPushButton(Translate(Key("SearchButton", "Caption"), QStringLiteral("Szukaj")), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    QFont bold = SearchButton->font();
    bold.setBold(true);
    SearchButton->setFont(bold);
    CloseButton = new QPushButton(Translate(Key("CloseButton", "Caption"), QStringLiteral("Zamknij")), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Hidden from the start; nothing in this file shows it.
    CloseButton->setVisible(false);

    auto *options = new QGridLayout;
    options->addWidget(QuickestRouteRadioButton, 0, 0);
    options->addWidget(ShortestRouteRadioButton, 1, 0);
    options->addWidget(OptimiseCheckBox, 0, 1);
    options->addWidget(Label1, 2, 0);
    options->addWidget(DistanceEdit, 2, 1);
    options->addWidget(ProgressBar1, 3, 0, 1, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(SearchButton);
    bottom->addWidget(CloseButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(NaviPointsList, 1);
    layout->addLayout(options);
    layout->addLayout(bottom);
    resize(330, 460);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 500 ms, Timer1Timer either finishes the route or moves the progress bar on by 10.
    Timer1->setInterval(500);

    // itemSelectionChanged is used rather than a click signal, so moving through the list with the
    // keyboard also updates the buttons.
    connect(NaviPointsList, &QListWidget::itemSelectionChanged, this, &TVclMapNavigationForm::NaviPointsListClick);
    connect(NaviPointsList, &QListWidget::itemDoubleClicked, this, &TVclMapNavigationForm::NaviPointsListDblClick);
    connect(NewNavigationButton, &QToolButton::clicked, this, &TVclMapNavigationForm::NewNavigationButtonClick);
    connect(AddSpeedButton, &QToolButton::clicked, this, &TVclMapNavigationForm::AddNavigationPointButtonClick);
    connect(AddMapSpeedButton, &QToolButton::clicked, this,
            &TVclMapNavigationForm::AddNavigationPointFromMapButtonClick);
    connect(CloneNavigationPointButton, &QToolButton::clicked, this,
            &TVclMapNavigationForm::CloneNavigationPointButtonClick);
    connect(DeleteNavigationPointButton, &QToolButton::clicked, this,
            &TVclMapNavigationForm::DeleteNavigationPointButtonClick);
    connect(MoveNavigationPointUpButton, &QToolButton::clicked, this,
            &TVclMapNavigationForm::MoveNavigationPointUpButtonClick);
    connect(MoveNavigationPointDownButton, &QToolButton::clicked, this,
            &TVclMapNavigationForm::MoveNavigationPointDownButtonClick);
    connect(SearchButton, &QPushButton::clicked, this, &TVclMapNavigationForm::SearchButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TVclMapNavigationForm::CloseButtonClick);
    connect(Timer1, &QTimer::timeout, this, &TVclMapNavigationForm::Timer1Timer);
    // "Szukaj" is what Enter means here: the route points stay as they are.
    DialogFocus::ResetOnEveryShowing(this, NaviPointsList, SearchButton);

    // Starts with no distance, and with buttons that match an empty list: nothing is selected, so
    // clone, delete and both moves are disabled.
    ClearDistance();
    UpdateButtons();
    TitleWidth::Keep(this);
}

TVclMapNavigationForm::~TVclMapNavigationForm()
{
    // The worker must not outlive the navigation client it uses.
    Timer1->stop();
    // Deleting the worker cancels and joins it, before m_client, a member of this form, is
    // destroyed.
    delete m_worker;
    m_worker = nullptr;
}

void TVclMapNavigationForm::AddServer(const QString &host, int port)
{
    m_client.AddServer(host, port);
    m_serverGiven = true;
}

// Whole kilometres and one truncated tenth: 12345 m gives "12.3 km", 999 m gives "0.9 km" and 50 m
// gives "0.0 km".
QString TVclMapNavigationForm::DistanceText(int32_t metres)
{
    return QStringLiteral("%1.%2 km").arg(metres / 1000).arg((metres % 1000) / 100);
}

// True only when order holds each index from 0 to count-1 exactly once. For count 3, {2,0,1}
// passes, {0,0,1} fails on the repeat and {0,1,3} fails on the range; for count 0, an empty order
// passes.
bool TVclMapNavigationForm::IsPermutation(const std::vector<int32_t> &order, size_t count)
{
    if (order.size() != count)
        return false;
    std::vector<bool> seen(count, false);
    for (int32_t i : order) {
        if (i < 0 || size_t(i) >= count || seen[size_t(i)])
            return false;
        seen[size_t(i)] = true;
    }
    return true;
}

// Each part is followed by a semicolon: country "A", region "B" and district "C" give "A;B;C;"; a
// point from the map gives "(x, y);;;".
QString TVclMapNavigationForm::FirstLine(const ClientNavAddress &a)
{
    return a.country + QLatin1Char(';') + a.region + QLatin1Char(';') + a.district + QLatin1Char(';');
}

// A house number of 1 or more follows the street after a blank; otherwise the free text follows
// after a semicolon. City "C", street "S" and number 7 give "C;S 7"; number 0 with text "T" gives
// "C;S;T".
QString TVclMapNavigationForm::SecondLine(const ClientNavAddress &a)
{
    QString line = a.city + QLatin1Char(';') + a.street;
    if (a.number >= 1)
        line += QLatin1Char(' ') + QString::number(a.number);
    else
        line += QLatin1Char(';') + a.text;
    return line;
}

// Returns the lowest selected row, or -1 when nothing is selected.
int TVclMapNavigationForm::SelectedIndex() const
{
    const QList<QListWidgetItem *> selected = NaviPointsList->selectedItems();
    if (selected.isEmpty())
        return -1;
    int first = -1;
    for (QListWidgetItem *item : selected) {
        const int row = NaviPointsList->row(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void TVclMapNavigationForm::RebuildList(int select)
{
    // Signals are blocked so that clearing and refilling do not call NaviPointsListClick for each
    // change; UpdateButtons runs once at the end instead.
    QSignalBlocker block(NaviPointsList);
    NaviPointsList->clear();
    QFont bold = NaviPointsList->font();
    bold.setBold(true);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const ClientNavAddress &a = m_points[i];
        // Each item shows two lines, hence the 32-pixel height hint.
        auto *item = new QListWidgetItem(FirstLine(a) + QLatin1Char('\n') + SecondLine(a), NaviPointsList);
        item->setSizeHint(QSize(0, 32));
        // The start and end of the route are bold; a single point is both.
        if (i == 0 || i + 1 == m_points.size())
            item->setFont(bold);
    }
    // A select value out of range, such as -1, leaves nothing selected.
    if (select >= 0 && select < NaviPointsList->count())
        NaviPointsList->setCurrentRow(select);
    UpdateButtons();
}

void TVclMapNavigationForm::UpdateButtons()
{
    // While busy, SetBusy decides the enabled state and this method leaves it alone.
    if (IsBusy())
        return;
    const int index = SelectedIndex();
    const int last = int(m_points.size()) - 1;
    // With an empty list, last and index are both -1, so all four buttons are disabled; up is
    // disabled on the first point and down on the last.
    CloneNavigationPointButton->setEnabled(index >= 0);
    DeleteNavigationPointButton->setEnabled(index >= 0);
    MoveNavigationPointUpButton->setEnabled(index > 0);
    MoveNavigationPointDownButton->setEnabled(index >= 0 && index < last);
}

void TVclMapNavigationForm::ClearDistance()
{
    DistanceEdit->clear();
}

void TVclMapNavigationForm::AddAddress(const ClientNavAddress &address)
{
    const int index = SelectedIndex();
    const int last = int(m_points.size()) - 1;
    int select;
    // The new point goes after the selected one unless that one is the last. With points 0 to 3:
    // point 1 selected, the new point becomes row 2 and is selected; point 3 selected, it becomes
    // row 4 and is selected; nothing selected, it is appended and row 0 is selected.
    if (index >= 0 && index < last) {
        m_points.insert(m_points.begin() + index + 1, address);
        select = index + 1;
    } else {
        m_points.push_back(address);
        select = index >= 0 ? int(m_points.size()) - 1 : 0;
    }
    RebuildList(select);
}

bool TVclMapNavigationForm::AddMapPoint(int32_t x, int32_t y)
{
    if (IsBusy()) {
        // The finished route reorders only the points that were sent.
        ShowError(Tr("Libmap*VclMapNavigationForm*BusyPointNotAdded",
                     "Trwa wyznaczanie trasy. Punkt nie został dodany - dodaj go ponownie po jej wyznaczeniu."));
        return false;
    }
    ClientNavAddress a;
    // A point from the map has no address: its country field shows the coordinates, for example
    // "(1, 2)", and its city field holds the server's description if one came back.
    a.country = QStringLiteral("(%1, %2)").arg(x).arg(y);
    std::vector<QString> texts;
    bool described = false;
    // The description waits in the progress window; stopped, the point is
    // not added.
    if (!ProgressWait::Run(CSConnection::GetProgressSink(), ClientDataConnection::WaitingForAnswerText(),
                           [&](HttpGet::Cancel *cancel) {
                               // The lambda runs while the progress window waits, and writes
                               // described and texts by reference.
                               described = m_client.GetDescriptions({MapPoint{x, y}}, texts, cancel);
                           }))
        return false;
    // A failed or empty description still adds the point, with an empty city.
    if (described && !texts.empty())
        a.city = texts.front();
    a.point = MapPoint{x, y};
    AddAddress(a);
    return true;
}

void TVclMapNavigationForm::NaviPointsListClick()
{
    UpdateButtons();
}

void TVclMapNavigationForm::NaviPointsListDblClick()
{
    const int index = SelectedIndex();
    // A double-click centres the map on the point and redraws it.
    if (index >= 0 && m_panel)
        m_panel->SetCenterGps(m_points[size_t(index)].point, true);
}

void TVclMapNavigationForm::NewNavigationButtonClick()
{
    ClearDistance();
    m_points.clear();
    RebuildList(-1);
    // The navigation trace is cleared between DisableDisplay and EnableDisplay, the same bracket
    // FinishRoute puts around drawing a new one.
    if (m_panel) {
        m_panel->DisableDisplay();
        m_panel->ClearNavTrace();
        m_panel->EnableDisplay();
    }
}

void TVclMapNavigationForm::AddNavigationPointButtonClick()
{
    TVclMapSearchDestForm *search = m_panel ? m_panel->SearchDestForm() : nullptr;
    // Without a map host or a search form, nothing happens.
    if (!search)
        return;
    // The search is the map panel's, its window's own; from here it stands
    // over this window, which stays on top of the others.
    const StandsOver over(search, this);
    search->exec();
    // Only an address result adds a point; any other result kind is ignored.
    if (search->resultKind == TVclMapSearchDestForm::ResultAddress)
        AddAddress(search->GetAddress());
}

void TVclMapNavigationForm::AddNavigationPointFromMapButtonClick()
{
    if (!m_panel)
        return;
    // The point added is the centre of the map view.
    const MapPoint centre = m_panel->GetCenterGps();
    AddMapPoint(centre.x, centre.y);
}

void TVclMapNavigationForm::CloneNavigationPointButtonClick()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    // Copied first, because inserting may reallocate m_points and leave a reference into it
    // dangling.
    const ClientNavAddress copy = m_points[size_t(index)];
    m_points.insert(m_points.begin() + index + 1, copy);
    RebuildList(index + 1);
}

void TVclMapNavigationForm::DeleteNavigationPointButtonClick()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    m_points.erase(m_points.begin() + index);
    // Selects the point that took the deleted one's place, or the new last point; deleting the
    // only point gives -1 and so no selection.
    RebuildList(std::min(index, int(m_points.size()) - 1));
}

void TVclMapNavigationForm::MoveNavigationPointUpButtonClick()
{
    const int index = SelectedIndex();
    // The first point cannot move up, and -1 means nothing is selected.
    if (index <= 0)
        return;
    std::swap(m_points[size_t(index)], m_points[size_t(index - 1)]);
    RebuildList(index - 1);
}

void TVclMapNavigationForm::MoveNavigationPointDownButtonClick()
{
    const int index = SelectedIndex();
    if (index < 0 || index + 1 >= int(m_points.size()))
        return;
    std::swap(m_points[size_t(index)], m_points[size_t(index + 1)]);
    RebuildList(index + 1);
}

// Clears the old line and distance, then hands a copy of the coordinates to a new worker, so later
// list edits cannot reach the thread; SetBusy blocks such edits anyway until FinishRoute runs.
void TVclMapNavigationForm::SearchButtonClick()
{
    if (IsBusy())
        return;
    if (m_panel) {
        m_panel->DisableDisplay();
        m_panel->ClearNavTrace();
        m_panel->EnableDisplay();
    }
    ClearDistance();
    const int32_t kind = QuickestRouteRadioButton->isChecked() ? 1 : 0;
    std::vector<MapPoint> points;
    points.reserve(m_points.size());
    for (const ClientNavAddress &a : m_points)
        points.push_back(a.point);
    SetBusy(true);
    m_worker = new ComputeRouteThread(&m_client, std::move(points), kind, OptimiseCheckBox->isChecked());
    m_worker->start();
    Timer1->start();
}

void TVclMapNavigationForm::Timer1Timer()
{
    if (m_worker && m_worker->Done()) {
        // Done only reports the flag; wait then joins the thread, which at most still has to
        // return from run.
        m_worker->wait();
        FinishRoute();
        return;
    }
    // The bar steps 0, 10, up to 100 and then wraps to 0; it shows activity, not how far the
    // computation has got.
    ProgressBar1->setValue(ProgressBar1->value() >= 100 ? 0 : ProgressBar1->value() + 10);
}

void TVclMapNavigationForm::FinishRoute()
{
    // Stopped first, so that no further tick can call FinishRoute again while this call is still
    // working with the worker.
    Timer1->stop();
    ProgressBar1->setValue(0);
    if (!m_worker)
        return;
    // A hidden form discards the result: the list, the distance and the map stay as they are, and
    // no error is shown.
    if (isVisible()) {
        const NavResult result = m_worker->Result();
        const NavigationRoute &route = m_worker->Route();
        // A nonzero status means the server returned a route; a zero status is an error, whose
        // text comes from ErrorText.
        if (result.status != 0 && !IsPermutation(route.order, m_points.size())) {
            // The server must send each index once; any other order would
            // lose or repeat points, and its line and distance belong to no
            // order the list could show. Nothing of it is taken.
            LogManager::Instance().Log(QStringLiteral("VclMapNavigationForm"), QString(),
                                       QStringLiteral("TVclMapNavigationForm::FinishRoute"),
                                       QStringLiteral("visiting order of the route is not a permutation of "
                                                      "the %1 points; route dropped")
                                           .arg(m_points.size()));
            ShowError(Tr("Libmap*VclMapNavigationForm*BadRouteOrder",
                         "Serwer nawigacji zwrócił błędną kolejność punktów trasy. Trasa nie została wyznaczona."));
        } else if (result.status != 0) {
            // The point selected stays selected at its new place: a command
            // on the selection then takes the point the user chose.
            const int selected = SelectedIndex();
            int reselect = -1;
            std::vector<ClientNavAddress> ordered;
            ordered.reserve(m_points.size());
            // route.order[k] is the m_points index of the k-th point to visit: with order {2,0,1}
            // and point 0 selected, the list becomes old 2, 0, 1 and row 1 is selected again.
            for (int32_t i : route.order) {
                if (i == selected)
                    reselect = int(ordered.size());
                ordered.push_back(m_points[size_t(i)]);
            }
            m_points = std::move(ordered);
            RebuildList(reselect);
            DistanceEdit->setText(DistanceText(route.length));
            if (m_panel) {
                m_panel->DisableDisplay();
                m_panel->ClearNavTrace();
                // The line drawn is route.route as returned, point by point.
                for (const MapPoint &p : route.route)
                    m_panel->AddPointToNavTrace(p);
                m_panel->EnableDisplay();
            }
        } else {
            ShowError(ClientNavInterface::ErrorText(result));
        }
    }
    // The worker is deleted whether or not its result was used; it has already finished, so the
    // Cancel in its destructor returns at once.
    delete m_worker;
    m_worker = nullptr;
    // A hidden form stays disabled here; on its next showing, FormShow calls SetBusy(IsBusy()) to
    // set the controls again.
    if (isVisible()) {
        SetBusy(false);
        UpdateButtons();
    }
}

void TVclMapNavigationForm::ShowError(const QString &text)
{
    Prompt::Request request;
    request.caption = Tr("Libmap*Message*Error", "Błąd");
    request.text = text;
    request.buttons = Prompt::Buttons::Ok;
    // Over this window, which stays on top, also when the map's window is
    // the active one (a point added from the map's menu).
    request.owner = this;
    Prompt::show(request);
}

void TVclMapNavigationForm::SetBusy(bool busy)
{
    // The list and every button and option are switched together; the progress bar, distance field
    // and label are not in the list, so the bar keeps moving while busy.
    for (QWidget *w : std::initializer_list<QWidget *>{
             NaviPointsList, SearchButton, QuickestRouteRadioButton, ShortestRouteRadioButton, OptimiseCheckBox,
             CloseButton, NewNavigationButton, AddSpeedButton, AddMapSpeedButton, CloneNavigationPointButton,
             DeleteNavigationPointButton, MoveNavigationPointUpButton, MoveNavigationPointDownButton})
        w->setEnabled(!busy);
}

void TVclMapNavigationForm::showEvent(QShowEvent *event)
{
    // Only showings that the program asks for run the placement; a spontaneous show from the
    // window system leaves the window as it is.
    if (!event->spontaneous()) {
        // Where it was left, on the screen of the window it comes from. A
        // size left on a larger screen is cut to the room of this one, and
        // comes back whole on a larger one; a window that has its size
        // stays where it was put.
        // Left maximised, it opens maximised there and restores to the
        // size it is to have, not to its maximised size.
        ScreenFit::PlaceNormal(this, [this] {
            // Only a window that already has an explicit position is moved to the source screen
            // and resized.
            if (!testAttribute(Qt::WA_Moved))
                return;
            setGeometry(ScreenFit::OnSourceScreen(*this, geometry()));
            const QSize wanted = ScreenFit::Wanted(*this);
            // The window is fitted only when the wanted size, cut to the screen's room, differs
            // from its current size.
            if (wanted.boundedTo(ScreenFit::Room(*this)) != size())
                ScreenFit::Fit(this, wanted);
        });
        FormShow();
    }
    QDialog::showEvent(event);
    if (g_firstActivation) {
        g_firstActivation = false;
        // Left at 50 on the screen it opens on, that of the window it comes
        // from (the desktop's 50 is on the leftmost monitor).
        move(ScreenFit::Area(*this).left() + 50, y());
    }
}

void TVclMapNavigationForm::FormShow()
{
    // Saves the map's centre-cross setting and turns the cross on while the dialog is shown;
    // CloseButtonClick puts the saved setting back.
    if (m_panel) {
        m_savedCenterCross = m_panel->GetCenterCross();
        m_panel->SetCenterCross(true);
    }
    // Applies the busy state again, so a form hidden during a computation opens disabled, and one
    // whose route finished while it was hidden opens enabled.
    SetBusy(IsBusy());
    if (!IsBusy())
        UpdateButtons();
}

void TVclMapNavigationForm::closeEvent(QCloseEvent *event)
{
    // Closing is refused while busy, and reject below refuses Escape in the same way, so the form
    // stays up until FinishRoute has run.
    if (IsBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TVclMapNavigationForm::reject()
{
    if (IsBusy())
        return;
    QDialog::reject();
}

void TVclMapNavigationForm::CloseButtonClick()
{
    // Only this path restores the centre-cross setting saved by FormShow; closeEvent and reject
    // leave the cross as it is.
    if (m_panel)
        m_panel->SetCenterCross(m_savedCenterCross);
    close();
}
