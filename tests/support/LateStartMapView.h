#pragma once
// A map view whose drawing thread, once started, waits before it draws
// anything while the test holds it, as a thread kept off a busy processor
// does; a request to stop lets it go on (and end at once). The test then
// knows a build is in progress, with nothing drawn yet, when it acts.
#include "libwin/MapInterfaceWindowsNT.h"

#include <atomic>
#include <chrono>
#include <thread>

class LateStartView : public MapInterfaceWindowsNT
{
public:
    void LockBuild() override
    {
        if (std::this_thread::get_id() != m_windowThread)
            while (m_holding.load() && !m_abort.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        MapInterfaceWindowsNT::LockBuild();
    }
    std::atomic<bool> m_holding{false};

private:
    const std::thread::id m_windowThread = std::this_thread::get_id();
};
