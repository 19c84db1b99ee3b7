#pragma once
// Base of the shared small dialogs: a fixed-size dialog frame with title bar
// and close box, modal results 1 for OK and 2 for cancel (the close box and
// Escape give 2 as well), opened centred on the screen or on the program's
// main window.

#include <QDialog>

class LibDialog : public QDialog
{
public:
    enum class Placement { ScreenCenter, MainWindowCenter };

    // clientSize: the fixed client area; fontFamily empty keeps the
    // application's font.
    LibDialog(QWidget *owner, QSize clientSize, const QString &fontFamily, Placement placement);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Placement m_placement;
    bool m_placed = false;
};
