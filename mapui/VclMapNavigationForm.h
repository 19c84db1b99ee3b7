#pragma once
// Route planning ("Nawigacja"): the user collects route points (addresses
// found by the navigation server, the map centre, a point picked on the map),
// orders them, chooses quickest or shortest and whether the server may
// reorder them, and asks for the route. The request runs on a
// ComputeRouteThread while a 500 ms timer polls it and moves a progress bar;
// the answer reorders the points (the selected point stays selected at its
// new place), shows the distance and becomes the map's
// navigation trace.
//
// Threads: the worker only runs ClientNavInterface::GetTspRoute and writes
// its own route, result and done flag. The GUI thread reads them after
// wait(). While a worker exists the dialog is busy: its commands are
// disabled, it refuses to close, and a map point added from the panel is
// refused, because its description request would share the navigation
// client with the worker and the finished route would not know the point.
// Destroying the dialog with a worker running stops the worker's request
// and waits for the thread. A map point's description is asked on the GUI
// thread and waits in the connection's progress window, whose Stop ends it
// (connection/ProgressWait.h).

#include "mapui/ClientNavInterface.h"

#include <QDialog>
#include <QThread>

#include <atomic>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TVclMapSearchDestForm;

// What the dialog needs of its map panel.
class TNavigationMapHost
{
public:
    virtual ~TNavigationMapHost() = default;
    virtual void DisableDisplay() = 0;
    virtual void EnableDisplay() = 0;
    virtual void ClearNavTrace() = 0;
    virtual void AddPointToNavTrace(MapPoint point) = 0;
    virtual MapPoint GetCenterGps() = 0;
    virtual void SetCenterGps(MapPoint point, bool redraw) = 0;
    virtual bool GetCenterCross() = 0;
    virtual void SetCenterCross(bool on) = 0;
    // The panel's destination search dialog (shown modally to pick an
    // address); may be null.
    virtual TVclMapSearchDestForm *SearchDestForm() = 0;
};

class ComputeRouteThread : public QThread
{
    Q_OBJECT

public:
    ComputeRouteThread(ClientNavInterface *client, std::vector<MapPoint> points, int32_t routeKind, bool optimise);
    ~ComputeRouteThread() override;

    // Ends the request that runs (its network wait returns at once, the
    // request fails) and waits for the thread.
    void Cancel();

    bool Done() const { return m_done.load(); }
    // Read only after the thread has finished.
    const NavigationRoute &Route() const { return m_route; }
    const NavResult &Result() const { return m_result; }

protected:
    void run() override;

private:
    ClientNavInterface *m_client;
    std::vector<MapPoint> m_points;
    int32_t m_routeKind;
    bool m_optimise;
    std::atomic<bool> m_done{false};
    NavigationRoute m_route;
    NavResult m_result;
};

class TVclMapNavigationForm : public QDialog
{
    Q_OBJECT

public:
    TVclMapNavigationForm(QWidget *owner, TNavigationMapHost *panel);
    ~TVclMapNavigationForm() override;

    void AddServer(const QString &host, int port);
    bool ServerGiven() const { return m_serverGiven; }
    // A route point for a geographic point, described by the server. False
    // (nothing added) while a route is being computed, or when the user
    // stopped the description's wait.
    bool AddMapPoint(int32_t x, int32_t y);
    void AddAddress(const ClientNavAddress &address);

    const std::vector<ClientNavAddress> &RoutePoints() const { return m_points; }
    int SelectedIndex() const;
    bool IsBusy() const { return m_worker != nullptr; }
    ClientNavInterface &NavClient() { return m_client; }

    // "12.3 km" of 12345 m.
    static QString DistanceText(int32_t metres);
    // Whether order holds each index 0..count-1 exactly once.
    static bool IsPermutation(const std::vector<int32_t> &order, size_t count);
    // The error box: caption "Błąd", the text, OK only.
    void ShowError(const QString &text);
    // The two list lines of a route point.
    static QString FirstLine(const ClientNavAddress &a);
    static QString SecondLine(const ClientNavAddress &a);

    QListWidget *NaviPointsList = nullptr;
    QToolButton *AddSpeedButton = nullptr;
    QToolButton *AddMapSpeedButton = nullptr;
    QToolButton *CloneNavigationPointButton = nullptr;
    QToolButton *DeleteNavigationPointButton = nullptr;
    QToolButton *MoveNavigationPointDownButton = nullptr;
    QToolButton *MoveNavigationPointUpButton = nullptr;
    QToolButton *NewNavigationButton = nullptr;
    QRadioButton *QuickestRouteRadioButton = nullptr;
    QRadioButton *ShortestRouteRadioButton = nullptr;
    QCheckBox *OptimiseCheckBox = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *DistanceEdit = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *SearchButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QTimer *Timer1 = nullptr;

    void NaviPointsListClick();
    void NaviPointsListDblClick();
    void NewNavigationButtonClick();
    void AddNavigationPointButtonClick();
    void AddNavigationPointFromMapButtonClick();
    void CloneNavigationPointButtonClick();
    void DeleteNavigationPointButtonClick();
    void MoveNavigationPointUpButtonClick();
    void MoveNavigationPointDownButtonClick();
    void SearchButtonClick();
    void CloseButtonClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void FormShow();
    void FinishRoute();
    void SetBusy(bool busy);
    void UpdateButtons();
    void RebuildList(int select);
    void ClearDistance();

    bool m_savedCenterCross = false;
    std::vector<ClientNavAddress> m_points;
    ComputeRouteThread *m_worker = nullptr;
    TNavigationMapHost *m_panel;
    ClientNavInterface m_client;
    bool m_serverGiven = false;
};
