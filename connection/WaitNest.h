#pragma once
// The waits a user sees in the progress window form one nest.
//
// A blocking request to the monitoring server (CSConnection::WaitForAnswer)
// and a request to another server (ProgressWait::Run: the server selector,
// the navigation server, the translation download) each run a nested event
// loop, and in that loop timers, socket events and the link's login callback
// go on. So waits start inside each other, in either order: a re-login during
// a route point's description re-subscribes the table's objects through the
// link; a table refresh during a history download may ask the navigation
// server for a street. Each wait enters a Scope for its length:
//
//   - the progress window (a WaitProgressSink) is told once when the
//     outermost wait begins and once when it ends, whatever the inner ones
//     do, so it stays on screen, with its Stop, for the whole nest;
//   - Stop (StopAll) ends every wait under way, innermost first: each scope
//     gives the function that ends its own wait;
//   - the figures shown are those of the innermost wait.
//
// GUI thread only.

#include <QString>

#include <functional>

// What the progress window shows of a wait.
struct WaitProgress
{
    int progress = 0;    // progress bar, 0..100; -1: busy, no figure
    QString operation;   // the link's state text, or the other wait's text
    QString speed;       // "12.5kB/sec"
    QString received;    // "100.0kB"
    QString expected;    // "250.0kB"
};

// The visible side of the waits (the progress window). WaitStarted and
// WaitEnded come once around a nest; WaitProgressChanged whenever the
// innermost wait has new figures.
class WaitProgressSink
{
public:
    virtual ~WaitProgressSink() = default;
    virtual void WaitStarted() = 0;
    virtual void WaitProgressChanged(const WaitProgress &progress) = 0;
    virtual void WaitEnded() = 0;
};

namespace WaitNest {

enum class Kind {
    Link,  // a request to the monitoring server; stopping it drops the link
    Other, // a request to another server; stopping it cancels that request
};

class Scope
{
public:
    // sink shows the nest when this is its outermost wait (null: nothing
    // shows it). stop ends this wait; it may be called more than once. The
    // wait then gives its first figures through Progress.
    Scope(WaitProgressSink *sink, Kind kind, std::function<void()> stop);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    // New figures of this wait; shown when it is the innermost one.
    void Progress(const WaitProgress &progress);

private:
    friend void StopAll();
    friend void Progress(const WaitProgress &);
    friend bool Running(Kind);
    Scope *m_outer;
    WaitProgressSink *m_sink;
    Kind m_kind;
    std::function<void()> m_stop;
};

// Number of waits under way (0: none).
int Depth();
// Whether a wait of this kind is under way.
bool Running(Kind kind);
// The Stop button: every wait under way ends, the innermost first.
void StopAll();
// New figures for the innermost wait (the translation download counts its
// files this way).
void Progress(const WaitProgress &progress);

} // namespace WaitNest
