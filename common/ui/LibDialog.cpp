#include "common/ui/LibDialog.h"

#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "common/ui/WindowPlacement.h"

#include <QApplication>
#include <QMainWindow>

LibDialog::LibDialog(QWidget *owner, QSize clientSize, const QString &fontFamily, Placement placement)
    : QDialog(owner), m_designSize(clientSize)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint
                   | Qt::CustomizeWindowHint);
    if (!fontFamily.isEmpty()) {
        QFont f(fontFamily);
        f.setPixelSize(11);
        setFont(f);
    }
    setFixedSize(clientSize);
    TitleWidth::Keep(this);
    // The frame centred, not the dialog's own area, and kept within the
    // screen, at every opening: centred over a main window near the screen's
    // edge, or as large as the screen (a size left on a larger one), the
    // dialog would reach off it, its title bar out of reach.
    ScreenFit::CentreAtEveryShowing(this, [placement] {
        if (placement == Placement::MainWindowCenter)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                    return ScreenFit::FrameGeometry(*w);
        return QRect();
    });
}

void LibDialog::MakeResizable(const QString &placementName)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(m_designSize);
    WindowPlacement::Track(this, placementName);
    // Its sizes are new: never narrower than its title all the same.
    TitleWidth::Keep(this);
}

void LibDialog::KeepDesignSize()
{
    DesignSize::Keep(this, m_designSize);
}

void LibDialog::reject()
{
    done(2);
}
