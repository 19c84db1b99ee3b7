#pragma once
// Places a top-level window in the middle of the primary screen's work area.

class QWidget;

void CenterOnScreen(QWidget *window);
