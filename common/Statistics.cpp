/*
 * Keeps per-name timing figures and text values for diagnosis, guarding every change with the
 * owning Statistics object's mutex. Statistics looks an entry up in its map, creating it on first
 * use, and forwards to the StatTask operation inside guarded(), which logs any exception with the
 * calling function's name and rethrows it. A timing is a StartTiming followed by an EndTiming on
 * the same entry; EndTiming folds the elapsed tick difference into the minimum, maximum, sum and
 * exponential average. Reading goes through Task, which returns a copy so the figures can be
 * inspected after the lock is released.
 */
#include "common/Statistics.h"

#include "common/Exception.h"
#include "common/LogManager.h"

#include <QMutexLocker>

#include <chrono>
#include <exception>

namespace {

const QString kSource = QStringLiteral("Statistics");

// Every message gets an "ERROR: " prefix and is logged under the "Statistics" source, with the
// source line number passed as text.
void logError(int line, const char *function, const QString &message)
{
    LogManager::Instance().Log(kSource, QString::number(line), QLatin1String(function),
                               QLatin1String("ERROR: ") + message);
}

// Runs one operation; an exception is logged under the operation's name and
// passed on.
template <typename F>
void guarded(int line, const char *function, F &&operation)
{
    try {
        operation();
    } catch (const Exception &e) {
        logError(line, function, QLatin1String("Exception: ") + e.Message());
        // Rethrowing keeps the failure visible to the caller; logging alone would swallow it.
        throw;
    } catch (const std::exception &e) {
        logError(line, function, QLatin1String("Exception: ") + QString::fromLocal8Bit(e.what()));
        throw;
    } catch (...) {
        logError(line, function, QStringLiteral("Exception: ?"));
        throw;
    }
}

} // namespace

uint32_t StatTask::TickCount()
{
    using namespace std::chrono;
    // Keeping only the low 32 bits of the millisecond count is what makes the tick wrap, which
    // EndTiming has to allow for.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void StatTask::StartTiming()
{
    StartTiming(TickCount());
}

void StatTask::StartTiming(uint32_t tick)
{
    guarded(__LINE__, "StatTask::StartTiming", [&] {
        startTick = tick;
        state = Timing;
        // inOut counts starts not yet matched by an end, so a second start without an end brings
        // it to 2 and is logged; the earlier startTick is already overwritten by then.
        ++inOut;
        if (inOut >= 2)
            logError(__LINE__, "StatTask::StartTiming",
                     QLatin1String("Timing: in-out error: ") + QString::number(inOut));
    });
}

void StatTask::EndTiming()
{
    EndTiming(TickCount());
}

void StatTask::EndTiming(uint32_t tick)
{
    guarded(__LINE__, "StatTask::EndTiming", [&] {
        // A wrapped tick leaves every figure and inOut unchanged, so that start stays counted as
        // open.
        if (tick < startTick)
            return; // the tick counter wrapped since the start
        const uint32_t d = tick - startTick;
        maxDuration = std::max(maxDuration, d);
        minDuration = std::min(minDuration, d);
        sum += d;
        // Example: a previous average of 100 and a new duration of 200 give 0.1 * 200 + 0.9 * 100
        // = 110. Because the average starts at 0, a first timing of 50 gives 5.
        average = d * newWeight + average * oldWeight;
        state = Timing;
        --inOut;
    });
}

void StatTask::SetTextValue(const QString &text)
{
    guarded(__LINE__, "StatTask::SetTextValue", [&] {
        textValue = text;
        state = TextValue;
    });
}

void Statistics::StartTiming(const QString &name)
{
    QMutexLocker locker(&m_lock);
    // operator[] inserts a default StatTask when the name is new, so a stop or text value for an
    // unseen name also creates an entry.
    guarded(__LINE__, "Statistics::StartTiming", [&] { m_tasks[name].StartTiming(); });
}

void Statistics::StopTiming(const QString &name)
{
    QMutexLocker locker(&m_lock);
    guarded(__LINE__, "Statistics::StopTiming", [&] { m_tasks[name].EndTiming(); });
}

void Statistics::SetTextValue(const QString &name, const QString &text)
{
    QMutexLocker locker(&m_lock);
    guarded(__LINE__, "Statistics::SetTextValue", [&] { m_tasks[name].SetTextValue(text); });
}

StatTask Statistics::Task(const QString &name) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_tasks.find(name);
    // find rather than operator[] means reading an unknown name returns a default entry without
    // adding it to the map.
    return it == m_tasks.end() ? StatTask() : it->second;
}
