/*
 * Runs one map plug-in as a separate process and talks to it through a message window. The
 * constructor reads the plug-in's Name and ExeName and creates the window. Peers are accepted only
 * from the started process or its descendants. Initialize starts the process with the window's
 * handle and pumps events until the plug-in attaches, is refused, ends or times out. WndProc
 * handles attach, detach and copy-data. After the attach, each map operation goes to
 * m_pluginWindow as a command (code in wParam) or a data record, and the plug-in's reported centre
 * is kept for GetCenterGps.
 */
#include "mapui/VclMapAppFramePanel.h"

#include "common/LogManager.h"
#include "common/SysUtil.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "mapui/MapPluginProtocol.h"
#include "platform/Prompt.h"
#include "platform/ui/NativeWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

using namespace WindowMessages;

namespace {

// Ends in a backslash so the plug-in name is appended directly.
const QString kDescriptionKey = QStringLiteral("\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Dalvostrem\\Plugin\\Map\\")
                                + QString::number(1) + QLatin1Char('\\');

} // namespace

VclMapAppFramePanel::VclMapAppFramePanel(QWidget *owner, const QString &pluginName)
    : TMapFramePanelBase(owner), m_pluginName(pluginName)
{
    const QString key = kDescriptionKey + pluginName;
    m_name = WinRegistry::ReadString(key, QStringLiteral("Name"), QString());
    m_exeName = WinRegistry::ReadString(key, QStringLiteral("ExeName"), QString());
    // Only the started process (or its children) may talk to this window.
    m_window.AcceptPeer = [this](int64_t pid) {
        // Before Initialize has started a process, every peer is refused.
        return m_processId > 0 && IsProcessOrDescendant(pid, m_processId);
    };
    m_window.OnMessage = [this](const Message &m) { return WndProc(m); };
    // The panel is still built; Initialize then starts nothing while Handle() is 0.
    if (!m_window.Create())
        LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(__LINE__), QStringLiteral("VclMapAppFramePanel"),
                                   QStringLiteral("no local socket for the plug-in window of ") + pluginName);
}

VclMapAppFramePanel::~VclMapAppFramePanel()
{
    // Nothing reaches the panel any more; a plug-in that is just sending
    // something still gets its answer, so it is free to end.
    m_window.OnMessage = {};
    if (m_pluginWindow != 0) {
        m_window.PostMessage(m_pluginWindow, MapPlugin::WM_MAPPLUGIN_DETACH, 0, 0);
        // Pumping lets the plug-in's last messages be answered while it shuts down. At 30 ms a
        // round, DetachWaitMs 20000 allows at most 667 rounds. A process that has already ended
        // stops the wait at once.
        for (int waited = 0; waited < DetachWaitMs && SysUtil::IsProcessAlive(m_processId); waited += 30) {
            m_window.Pump();
            QThread::msleep(30);
        }
    }
}

bool VclMapAppFramePanel::Initialize(QWidget *, TInitializeFramePanelEvent onReady)
{
    // Stored before the checks, so a repeated call replaces the callback even when it returns
    // false.
    m_onReady = std::move(onReady);
    // Started once only: a second call starts nothing.
    if (m_processId != 0)
        return false;
    if (m_window.Handle() == 0)
        return false;
    // A plug-in may put its window into ours where the display allows it.
    m_window.SetNativeWindow(NativeWindow::ShareableId(this));
    m_processId = SysUtil::StartProcess(MapPlugin::CommandLine(m_exeName, m_window.Handle()));
    if (m_processId == 0)
        return false;
    // The attach message arrives through the event loop. The wait is bounded:
    // a plug-in that runs without ever attaching must not keep the main
    // window disabled for good. It ends at once when the plug-in answers
    // with something the panel cannot take (a malformed frame, which closes
    // its connection, or an attach naming no window of its own).
    m_attachRefused = false;
    // Only peers found malformed during this wait count as a refusal, not ones from before.
    const int malformedBefore = m_window.MalformedPeers();
    const auto refused = [&] { return m_attachRefused || m_window.MalformedPeers() != malformedBefore; };
    QElapsedTimer waited;
    waited.start();
    // The attach is delivered by processEvents through WndProc, which sets m_pluginWindow. The 1
    // ms sleep keeps the loop from spinning.
    while (m_pluginWindow == 0 && !refused() && SysUtil::IsProcessAlive(m_processId) && waited.elapsed() < AttachWaitMs) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // A refusal is reported before a timeout. A process that ended without attaching gets no
    // message, yet the call still returns true.
    if (m_pluginWindow == 0 && refused()) {
        LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(__LINE__), QStringLiteral("Initialize"),
                                   QStringLiteral("map plug-in %1 answered with a malformed frame or attach").arg(m_pluginName));
        Prompt::message(Prompt::Icon::Warning,
                        Translate(QStringLiteral("Libmap*Message*Error"), QStringLiteral("Błąd")),
                        Translate(QStringLiteral("Libmap*VclMapAppFramePanel*BadAttach"),
                                  QStringLiteral("Program mapy \"%1\" nie zgłosił się poprawnie."))
                            .arg(m_name));
    } else if (m_pluginWindow == 0 && SysUtil::IsProcessAlive(m_processId)) {
        LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(__LINE__), QStringLiteral("Initialize"),
                                   QStringLiteral("map plug-in %1 has not attached within %2 ms").arg(m_pluginName).arg(AttachWaitMs));
        Prompt::message(Prompt::Icon::Warning,
                        Translate(QStringLiteral("Libmap*Message*Error"), QStringLiteral("Błąd")),
                        Translate(QStringLiteral("Libmap*VclMapAppFramePanel*NoAttach"),
                                  QStringLiteral("Program mapy \"%1\" nie zgłosił się."))
                            .arg(m_name));
    }
    // True whenever a process was started, attached or not; onReady runs only from an attach.
    return true;
}

uint32_t VclMapAppFramePanel::WndProc(const Message &m)
{
    switch (m.msg) {
    // wParam carries the plug-in's window.
    case MapPlugin::WM_MAPPLUGIN_ATTACH: WMPluginAttach(m.wParam); break;
    case MapPlugin::WM_MAPPLUGIN_DETACH: WMPluginDetach(m.wParam); break;
    case WM_COPYDATA: WMCopyData(m); break;
    default: break;
    }
    return 0;
}

void VclMapAppFramePanel::WMPluginAttach(uint32_t pluginWindow)
{
    // Checked against the windows of connected peers, so a handle sent by the plug-in cannot point
    // the panel at another program's window.
    if (!m_window.IsPeer(pluginWindow)) {
        LogManager::Instance().Log(QStringLiteral(__FILE__), QString::number(__LINE__), QStringLiteral("WMPluginAttach"),
                                   QStringLiteral("map plug-in %1 attached window %2, no window of a connected plug-in; refused")
                                       .arg(m_pluginName)
                                       .arg(pluginWindow));
        m_attachRefused = true;
        return;
    }
    m_pluginWindow = pluginWindow;
    // Sized to the panel before onReady, so the plug-in's map fills the tab at once.
    PanelResize();
    if (m_onReady)
        m_onReady(this, this);
}

void VclMapAppFramePanel::WMPluginDetach(uint32_t pluginWindow)
{
    // A detach naming some other window leaves the attached one in place.
    if (pluginWindow == m_pluginWindow)
        m_pluginWindow = 0;
}

void VclMapAppFramePanel::WMCopyData(const Message &m)
{
    // A Center record is two 4-byte integers, x at offset 0 and y at 4. Any other length or code
    // is ignored.
    if (m.code == MapPlugin::Center && m.data.size() == 8)
        m_pluginCenter = MapPoint(MapPlugin::IntAt(m.data, 0), MapPlugin::IntAt(m.data, 4));
}

void VclMapAppFramePanel::resizeEvent(QResizeEvent *event)
{
    TMapFramePanelBase::resizeEvent(event);
    PanelResize();
}

void VclMapAppFramePanel::PanelResize()
{
    // Only a native window of the connected plug-in is moved; a plug-in not embedded in the panel
    // keeps its own size.
    if (m_pluginWindow != 0 && m_window.IsNativePeer(m_pluginWindow))
        NativeWindow::Move(m_pluginWindow, 0, 0, width(), height());
}

void VclMapAppFramePanel::Command(uint32_t code)
{
    // The command code goes in wParam, with lParam 0.
    m_window.SendMessage(m_pluginWindow, MapPlugin::WM_MAPPLUGIN_COMMAND, code, 0);
}

void VclMapAppFramePanel::Data(uint32_t code, const QByteArray &record)
{
    // The panel's own handle goes as the sender of the record.
    m_window.SendCopyData(m_pluginWindow, m_window.Handle(), code, record);
}

void VclMapAppFramePanel::SetCenterGps(MapPoint point, bool)
{
    // The redraw flag is not passed on; only x and y are sent.
    Data(MapPlugin::SetCenter, MapPlugin::Ints({point.x, point.y}));
}

void VclMapAppFramePanel::ZoomIn() { Command(MapPlugin::ZoomIn); }
void VclMapAppFramePanel::ZoomMax() { Command(MapPlugin::ZoomMax); }
void VclMapAppFramePanel::ZoomOut() { Command(MapPlugin::ZoomOut); }
void VclMapAppFramePanel::ZoomMin() { Command(MapPlugin::ZoomMin); }

void VclMapAppFramePanel::SetVisiblePoint(MapPoint point)
{
    Data(MapPlugin::SetVisiblePoint, MapPlugin::Ints({point.x, point.y}));
}

void VclMapAppFramePanel::SetVisiblePointEnabled(bool enabled)
{
    Data(MapPlugin::SetVisiblePointEnabled, MapPlugin::Ints({enabled ? 1 : 0}));
}

void VclMapAppFramePanel::SetIsVisiblePoint(bool visible)
{
    Data(MapPlugin::SetIsVisiblePoint, MapPlugin::Ints({visible ? 1 : 0}));
}

void VclMapAppFramePanel::SetVisiblePointText(const char *text)
{
    Data(MapPlugin::SetVisiblePointText, MapPlugin::Text(text));
}

void VclMapAppFramePanel::SetVisiblePointStyle(const char *picture, bool redraw)
{
    // Kept so GetVisiblePointStyle returns the last style set; a null picture is kept as an empty
    // string.
    m_visiblePointStyle = QByteArray(picture ? picture : "");
    Data(MapPlugin::SetVisiblePointStyle, MapPlugin::TextAndInts(picture, {redraw ? 1 : 0}));
}

void VclMapAppFramePanel::LogTrace(bool on)
{
    Data(MapPlugin::LogTrace, MapPlugin::Ints({on ? 1 : 0}));
}

void VclMapAppFramePanel::DisplayTrace(bool on)
{
    Data(MapPlugin::DisplayTrace, MapPlugin::Ints({on ? 1 : 0}));
}

void VclMapAppFramePanel::ClearTrace()
{
    Command(MapPlugin::ClearTrace);
}

void VclMapAppFramePanel::AddPointToTrace(MapPoint point, const MapText &text, int id)
{
    // While m_skipTrace is set, trace points are dropped here and never reach the plug-in.
    if (!m_skipTrace)
        Data(MapPlugin::AddPointToTrace, MapPlugin::TextAndInts(text.c_str(), {point.x, point.y, id}));
}

void VclMapAppFramePanel::AddPointToTraceList(const ViolateObjectList &list)
{
    // An empty list still goes out (as an empty record).
    if (!m_skipTrace)
        Data(MapPlugin::AddPointToTraceList, MapPlugin::List(list));
}

void VclMapAppFramePanel::ClearViolateObjects()
{
    Command(MapPlugin::ClearViolateObjects);
}

void VclMapAppFramePanel::AddViolateObject(MapPoint point, const MapText &text, int id)
{
    Data(MapPlugin::AddViolateObject, MapPlugin::TextAndInts(text.c_str(), {point.x, point.y, id}));
}

void VclMapAppFramePanel::DelViolateObject(int id)
{
    Data(MapPlugin::DelViolateObject, MapPlugin::Ints({id}));
}

void VclMapAppFramePanel::SetViolateObjectText(int id, const MapText &text)
{
    Data(MapPlugin::SetViolateObjectText, MapPlugin::TextAndInts(text.c_str(), {id}));
}

void VclMapAppFramePanel::SetViolateObjectPoint(int id, MapPoint point)
{
    Data(MapPlugin::SetViolateObjectPoint, MapPlugin::Ints({point.x, point.y, id}));
}

void VclMapAppFramePanel::SetViolateObjectPicture(int id, const MapText &picture)
{
    Data(MapPlugin::SetViolateObjectPicture, MapPlugin::TextAndInts(picture.c_str(), {id}));
}

void VclMapAppFramePanel::AddViolateObjectList(const ViolateObjectList &list)
{
    // Unlike the trace list, an empty list is not sent.
    if (!list.empty())
        Data(MapPlugin::AddViolateObjectList, MapPlugin::List(list));
}
