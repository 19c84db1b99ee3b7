#pragma once
// The map-control back-end's toolbar: zoom in and out, whole map, closest
// view, follow the vehicle and show the trace (the last two start pressed).

#include "mapui/VclMapFrameControlBarBase.h"

class TVclMapPyxoControlBar : public TVclMapFrameControlBarBase
{
    Q_OBJECT

public:
    explicit TVclMapPyxoControlBar(QWidget *owner = nullptr);

protected:
    void ButtonPressed(TMapControlBarBtn value) override;
};
