#include "offline/GenerProgressDlg.h"

#include "common/Translator.h"
#include "common/ui/TitleWidth.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

TGenerProgressForm *GenerProgressForm = nullptr;

TGenerProgressForm::TGenerProgressForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("GenerProgressForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*GenerProgressForm*Caption"), QStringLiteral("Informacja...")));
    // A fixed border without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(320, 120);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(4, 4, width() - 8, height() - 8);

    ProgressLabel = new QLabel(Translate(QStringLiteral("OrvelClient*GenerProgressForm*ProgressLabel*Caption"),
                                         QStringLiteral("Generacja danych...")),
                               Panel1);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(16, 20, Panel1->width() - 32, 20);

    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(50);
    ProgressBar->setGeometry(16, 56, Panel1->width() - 32, 22);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TitleWidth::Keep(this);
}

TGenerProgressForm::~TGenerProgressForm() = default;
