#pragma once
// The real own-engine map panel for every map panel created while it lives;
// the recording double the other tests use comes back when it ends, also
// when a test stops early on a failed assertion.

#include "mapui/VclMapFramePanel.h"

class RealMapPanels
{
public:
    RealMapPanels() = default;
    ~RealMapPanels() { TMapFramePanel::SetCreator(m_recording); }
    RealMapPanels(const RealMapPanels &) = delete;
    RealMapPanels &operator=(const RealMapPanels &) = delete;

private:
    const TMapFramePanel::Creator m_recording = TMapFramePanel::SetCreator(nullptr);
};
