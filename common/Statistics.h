#pragma once
// Named timings and text values used by the map engine's drawing code to
// time its steps. Each user owns its own Statistics; entries are created on
// first use and kept for the owner's lifetime. Nothing in the programs reads
// the figures back; they exist for diagnosis.
//
// Thread safety: the three operations run under the object's own lock (the
// map is drawn in a worker thread). They may log through LogManager while
// holding it: order is always Statistics lock, then log lock.

#include <QMutex>
#include <QString>
#include <cstdint>
#include <map>

// One named entry. The operations are only called under the owning
// Statistics' lock; the overloads taking a tick exist so that tick-counter
// wrap-around can be exercised.
struct StatTask
{
    enum State { New = 0, Timing = 1, TextValue = 2 };

    int32_t state = New;
    uint32_t maxDuration = 0;          // milliseconds
    uint32_t minDuration = 2147483647; // milliseconds
    double average = 0.0;              // exponential average of durations
    uint32_t sum = 0;                  // milliseconds, wraps
    uint32_t startTick = 0;            // tick when the last timing started
    int32_t inOut = 0;                 // starts minus ends
    double oldWeight = 0.9;
    double newWeight = 0.1;
    QString textValue;

    // A second start without an end logs "Timing: in-out error: <count>"
    // and restarts the timing.
    void StartTiming();
    void StartTiming(uint32_t tick);
    // Ends the timing and updates the figures; when the tick counter has
    // wrapped since the start (tick below the start tick) nothing changes.
    void EndTiming();
    void EndTiming(uint32_t tick);
    void SetTextValue(const QString &text);

    // Milliseconds of a monotonic clock, wrapping every 2^32 ms (~49.7 days).
    static uint32_t TickCount();
};

class Statistics
{
public:
    Statistics() = default;
    virtual ~Statistics() = default;
    Statistics(const Statistics &) = delete;
    Statistics &operator=(const Statistics &) = delete;

    // Each finds or creates the named entry and runs its operation. An
    // exception inside is logged ("ERROR: Exception: <message>") and passed
    // on; the lock is released on that path too.
    void StartTiming(const QString &name);
    void StopTiming(const QString &name);
    void SetTextValue(const QString &name, const QString &text);

    // A copy of the named entry (a new one when the name was never used).
    StatTask Task(const QString &name) const;

private:
    mutable QMutex m_lock;
    std::map<QString, StatTask> m_tasks;
};
