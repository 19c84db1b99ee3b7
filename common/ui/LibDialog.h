#pragma once
// Base of the shared small dialogs: a fixed-size dialog frame with title bar
// and close box, modal results 1 for OK and 2 for cancel (the close box and
// Escape give 2 as well), opened centred on the screen or on the program's
// main window. The frame is never narrower than its title (TitleWidth).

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
    // For a dialog whose contents follow Qt layouts: from then on it opens
    // at its design size (or at the size the user last left it, kept under
    // placementName) and can be resized and maximised, down to what its
    // layout needs.
    void MakeResizable(const QString &placementName);

    // For a dialog whose contents follow Qt layouts and whose frame stays of
    // fixed size: it opens at its design size, grown to what its layout
    // needs (DesignSize).
    void KeepDesignSize();

private:
    QSize m_designSize;
};
