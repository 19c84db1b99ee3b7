#pragma once
// Lets a real map panel finish drawing: handles pending events, waits for the
// engine's drawing thread (at most about eight seconds), stops it and handles
// the events its end posted.

class TMapFramePanel;

void SettleMapPanel(TMapFramePanel &panel);
