/*
 * Builds the fixed-size progress window: a bordered panel holding a caption and a 0 to 100
 * progress bar, with no border icons, so the window cannot be closed from its frame. The caption
 * and the title come from the translator with built-in defaults. The window recentres itself on
 * the screen each time it is shown, after the window system has given it its frame.
 */
#include "offline/GenerProgressDlg.h"

#include "common/Translator.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

TGenerProgressForm *GenerProgressForm = nullptr;

TGenerProgressForm::TGenerProgressForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("GenerProgressForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*GenerProgressForm*Caption"), QStringLiteral("Informacja...")));
    // A fixed border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A fixed size; TitleWidth::Keep below is what may widen the window for a long title.
    setFixedSize(320, 120);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    ProgressLabel = new QLabel(Translate(QStringLiteral("OrvelClient*GenerProgressForm*ProgressLabel*Caption"),
                                         QStringLiteral("Generacja danych...")),
                               Panel1);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setFixedHeight(20);

    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    // The bar starts at half its range; the code that shows the window sets the actual value.
    ProgressBar->setValue(50);
    ProgressBar->setFixedHeight(22);

    // The panel fills the window (wider than designed for a long title).
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(16, 20, 16, 16);
    panel->setSpacing(16);
    panel->addWidget(ProgressLabel);
    panel->addWidget(ProgressBar);
    panel->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel1);

    TitleWidth::Keep(this);
}

void TGenerProgressForm::showEvent(QShowEvent *event)
{
    // Centred on the screen at every showing, the frame as the window
    // system gives it by then.
    ScreenFit::CentreOnScreen(this);
    // Centring happens before the base class handles the show event.
    QDialog::showEvent(event);
}

TGenerProgressForm::~TGenerProgressForm() = default;
