#include "connection/WaitNest.h"

#include <vector>

namespace WaitNest {

namespace {

// The innermost scope; each scope links to the one it runs in.
Scope *g_innermost = nullptr;
int g_depth = 0;

} // namespace

Scope::Scope(WaitProgressSink *sink, Kind kind, std::function<void()> stop)
    : m_outer(g_innermost)
    , m_sink(nullptr)
    , m_kind(kind)
    , m_stop(std::move(stop))
{
    // Only the first sink of a nest shows it; an inner wait that brings one
    // of its own is shown in the same window.
    bool shown = false;
    for (Scope *s = m_outer; s && !shown; s = s->m_outer)
        shown = s->m_sink != nullptr;
    if (!shown)
        m_sink = sink;
    g_innermost = this;
    ++g_depth;
    if (m_sink)
        m_sink->WaitStarted();
}

Scope::~Scope()
{
    // Scopes live on the stack of their waits, so they end innermost first.
    g_innermost = m_outer;
    --g_depth;
    if (m_sink)
        m_sink->WaitEnded();
}

void Scope::Progress(const WaitProgress &progress)
{
    if (g_innermost != this)
        return;
    WaitNest::Progress(progress);
}

int Depth()
{
    return g_depth;
}

bool Running(Kind kind)
{
    for (Scope *s = g_innermost; s; s = s->m_outer)
        if (s->m_kind == kind)
            return true;
    return false;
}

void StopAll()
{
    // A stop function may run events (an aborted HTTP reply finishes at
    // once), so the list is taken first; the scopes themselves stay until
    // their waits return.
    std::vector<std::function<void()>> stops;
    for (Scope *s = g_innermost; s; s = s->m_outer)
        if (s->m_stop)
            stops.push_back(s->m_stop);
    for (const auto &stop : stops)
        stop();
}

void Progress(const WaitProgress &progress)
{
    WaitProgressSink *sink = nullptr;
    for (Scope *s = g_innermost; s; s = s->m_outer)
        if (s->m_sink)
            sink = s->m_sink;
    if (sink)
        sink->WaitProgressChanged(progress);
}

} // namespace WaitNest
