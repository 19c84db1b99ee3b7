#pragma once
// While it lives, every map surface made (TMapPanel, so every own-engine map
// panel) gets a LateStartView, whose builds the test can hold before they
// draw anything. The views made come back through ViewOf.

#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPanel.h"
#include "tests/support/LateStartMapView.h"

#include <memory>

struct LateStartSurfaces
{
    const TMapPanel::ViewCreator previous =
        TMapPanel::SetViewCreator([] { return std::make_unique<LateStartView>(); });

    LateStartSurfaces() = default;
    ~LateStartSurfaces() { TMapPanel::SetViewCreator(previous); }
    LateStartSurfaces(const LateStartSurfaces &) = delete;
    LateStartSurfaces &operator=(const LateStartSurfaces &) = delete;

    // The view of a panel made while this lived.
    static LateStartView &ViewOf(TMapFramePanel &panel)
    {
        return static_cast<LateStartView &>(*panel.GetMapPanel()->GetMapInterface());
    }
};
