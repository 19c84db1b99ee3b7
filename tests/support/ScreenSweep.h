#pragma once
// A sweep of a program's windows on one screen framed by a real window
// manager (FramingWindowManager, in a run of OnScreen::Run). Each window of a
// list is opened as its program opens it and taken through the user's
// actions that change a size: opened; maximised and restored (where its frame
// offers it); made as small as it lets the user drag it (its least size,
// through the window manager); minimised and restored (where its frame
// offers it); each splitter dragged to either end, maximised and at its
// normal size; each column's border of each grid shown dragged wider,
// narrower and double-clicked; in each other arrangement its entry names
// (a panel hidden), and at its least size so; closed and opened again;
// opened with what a
// 2560x1440 screen left (a size the user left there as its saved placement,
// each splitter it keeps dragged to the middle there, and what the window's
// entry writes, say columns widened). After every action it is checked:
// - its frame lies in the screen's available area (the window's own area,
//   maximised); the area has room for the least size the user can give it
//   and its layout needs; the user cannot make it smaller than its layout
//   needs (unless its contents scroll);
// - every panel lies within its window: each widget shown lies inside its
//   parent (the contents of a scroll area inside what it scrolls over), and
//   the widgets a layout places beside each other do not overlap;
// - every button shown as the window opened is still shown, enabled as it
//   was, whole inside the window or inside contents that scroll to it, and
//   large enough to be clicked; a pane that the user closed with a splitter
//   takes its buttons with it;
// - every column the user never narrowed shows its texts whole as the grid
//   draws them, where the grid has room for them (CutTexts::CutAsDrawn);
// - what the program adds (AddCheck: its charts' axis texts);
// - opened after the larger screen, each splitter's panes have the shares
//   of its room they were left with, as far as each keeps its least size;
//   closed again with no size or split of the user's changed (maximised
//   and restored at most), it leaves what the larger screen left as it
//   was: the size it could not show, each splitter's panes and what the
//   window keeps beside them (readLargerScreen).
// The actions are found from the window's widgets (the handles of its
// QSplitters and any bar that shows a splitter's cursor, the headers of its
// table and tree views), so a new window needs only its entry. A finding
// names the window, the screen and the action.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAbstractButton;
class QWidget;

namespace ScreenSweep {

// Called with a window once it is shown.
using Up = std::function<void(QWidget &window)>;

struct Window
{
    // Another arrangement of the window the user may choose once it is open
    // (a panel hidden, say): after the first opening's actions each is set
    // up in turn, the window checked so and at its least size, and put back.
    struct Arrangement
    {
        // As the findings name it ("the records hidden").
        QString name;
        // Sets the arrangement up in the open window; answers what puts it
        // back.
        std::function<std::function<void()>(QWidget &window)> arrange;
    };

    Window(QString name, std::function<void(const Up &up)> open, std::function<void()> largerScreen = {},
           QString placement = {}, bool centredOnScreen = false, std::vector<Arrangement> arrangements = {},
           std::function<QStringList()> readLargerScreen = {})
        : name(std::move(name)), open(std::move(open)), largerScreen(std::move(largerScreen)),
          placement(std::move(placement)), centredOnScreen(centredOnScreen), arrangements(std::move(arrangements)),
          readLargerScreen(std::move(readLargerScreen))
    {
    }

    // As the findings name it.
    QString name;
    // Opens the window as its program does, with the entry's data, calls up
    // with it once it is shown (a modal dialog from inside its own run) and
    // closes it when up returns, as a user would (a dialog's close box,
    // Escape).
    std::function<void(const Up &up)> open;
    // What the window finds at an opening after a larger screen besides its
    // saved placement (say the width of a panel): written before that
    // opening. None when empty.
    std::function<void()> largerScreen;
    // The name under which the window keeps its placement (WindowPlacement),
    // when that is not its object name.
    QString placement;
    // A window its code centres on the screen as it shows it: at each
    // opening its frame is centred in the work area (as far as the frame
    // the window manager was to give it could be told before).
    bool centredOnScreen = false;
    // The arrangements it is checked in besides the one it opens in.
    std::vector<Arrangement> arrangements;
    // What largerScreen wrote, read back as the window's program reads it
    // (a text each): an opening that leaves them alone writes them back
    // unchanged. None when empty.
    std::function<QStringList()> readLargerScreen;
};

struct Finding
{
    QString window;
    QString screen;
    QString action;
    QString what;
};

class Sweep
{
public:
    // screen: as the findings name it ("1280x720"); placementKey: the
    // registry key under which windows keep their placements.
    Sweep(QString screen, QString placementKey);

    // A check of the program's own beside those above (its charts' axis
    // texts, say), after every action: what it found in the window, each a
    // text.
    void AddCheck(std::function<QStringList(const QWidget &window)> check) { m_checks.push_back(std::move(check)); }

    // How far Run takes a window: through every action, or only opened,
    // maximised and restored and at its least size (for a second look in
    // another setting: a language, a map bar's edge).
    enum class Depth { Every, Least };

    // Opens the window, takes it through the actions and checks it after
    // each; answers what the checks found.
    std::vector<Finding> Run(const Window &window, Depth depth = Depth::Every);
    // The actions the last Run checked the window after, in their order.
    const QStringList &Actions() const { return m_actions; }

    // A window that keeps its placement, left as a user leaves it and
    // opened again: once at a size and place of the user's, each splitter
    // dragged to a third of its room, once maximised with each splitter
    // dragged to two thirds; at the next opening it is to come back as it
    // was left (maximised or not, its size, its frame where the user put it
    // unless its code centres it, each splitter's panes), and restored from
    // maximised at the size the user gave it before. A window of a fixed
    // size, or one that keeps no placement, is left out; answers the
    // findings, none for those.
    std::vector<Finding> ReopenedAsLeft(const Window &window);

private:
    // A button shown as the window opened, and whether it was enabled.
    struct Button
    {
        QPointer<QAbstractButton> button;
        QString name;
        bool enabled = false;
    };
    void Opening(QWidget &window, const QString &action, bool everyAction);
    // The buttons shown now, which every check after expects still shown.
    void TakeButtons(QWidget &window);
    void Check(QWidget &window, const QString &action);
    QStringList SplitFindings(const QWidget &window) const;
    // As small as the user can drag it; when names the arrangement.
    void AtItsLeast(QWidget &window, const QString &when = QString());
    void Arranged(QWidget &window);
    void MinimisedAndRestored(QWidget &window);
    void DragSplitters(QWidget &window, const QString &when);
    void DragColumns(QWidget &window);
    bool StoreLargerScreen(const QStringList &placements);
    // What a larger screen left as the window's program keeps it, a text
    // each: each placement's size and whether maximised, each splitter's
    // panes, what readLargerScreen reads.
    QStringList LargerScreenLeft(QStringList placements) const;
    void Add(const QString &action, const QStringList &what);
    // What the user left a window with: whether maximised, its own area
    // (its normal one), its frame's corner, each named splitter's panes.
    struct Left
    {
        bool maximised = false;
        QSize size;
        QPoint corner;
        std::map<QString, QList<int>> splits;
    };
    static Left LeftAs(const QWidget &window);
    QStringList NotAsLeft(const QWidget &window, const Left &left, bool wherePut) const;

    QString m_screen;
    QString m_placementKey;
    const Window *m_window = nullptr;
    Depth m_depth = Depth::Every;
    std::vector<Finding> m_findings;
    std::vector<Button> m_buttons;
    QStringList m_actions;
    QStringList m_narrowed;      // "<grid>/<column>": the user made it narrower
    QStringList m_doubleClicked; // "<grid>/<column>": its border was double-clicked
    QStringList m_splitters;     // the names of the window's splitters
    // Each splitter's panes as the larger screen left them, by its name.
    std::map<QString, QList<int>> m_largerSplits;
    std::map<QString, Qt::Orientation> m_orientations;
    std::vector<std::function<QStringList(const QWidget &)>> m_checks;
};

// The checks on their own, each finding a text.
QStringList FrameFindings(const QWidget &window);
QStringList PanelFindings(const QWidget &window);
// Every grid shown in the window, its cut texts (CutTexts::CutAsDrawn);
// narrowed answers for a grid (by its WidgetPath) and a column whether
// the user made that column narrower, remark what to add to a finding in
// it.
QStringList ColumnFindings(const QWidget &window,
                           const std::function<bool(const QString &grid, int column)> &narrowed = {},
                           const std::function<QString(const QString &grid, int column)> &remark = {});

// A widget's name in the findings: its object name, else its class's, after
// those of its named ancestors up to the window ("PanelTrack/TrackGrid").
QString WidgetPath(const QWidget &widget);

} // namespace ScreenSweep
