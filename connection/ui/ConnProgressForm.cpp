#include "connection/ui/ConnProgressForm.h"

#include "common/Translator.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/StandsOver.h"
#include "common/ui/TitleWidth.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TConnProgressForm *ConnProgressForm = nullptr;

namespace {

QString caption(const char *component, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelClient*ConnProgressForm*%1*Caption").arg(QLatin1String(component)),
                     QString::fromUtf8(defaultText));
}

} // namespace

TConnProgressForm::TConnProgressForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ConnProgressForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(437, 260);
    setWindowTitle(Translate(QStringLiteral("OrvelClient*ConnProgressForm*Caption"), QStringLiteral("Komunikacja")));

    OperationLabel = new QLabel(caption("OperationLabel", "?"), this);
    Label2 = new QLabel(caption("Label2", "Prędkość przesyłu danych:"), this);
    SpeedLabel = new QLabel(caption("SpeedLabel", "?"), this);
    Label5 = new QLabel(caption("Label5", "Ilość przesłanych danych:"), this);
    ReceivedLabel = new QLabel(caption("ReceivedLabel", "?"), this);
    Label4 = new QLabel(caption("Label4", "Ilość danych do przesłania:"), this);
    ExpectedLabel = new QLabel(caption("ExpectedLabel", "?"), this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    StopB = new QPushButton(caption("StopB", "Stop"), this);

    auto *figures = new QGridLayout;
    figures->addWidget(Label2, 0, 0);
    figures->addWidget(SpeedLabel, 0, 1);
    figures->addWidget(Label5, 1, 0);
    figures->addWidget(ReceivedLabel, 1, 1);
    figures->addWidget(Label4, 2, 0);
    figures->addWidget(ExpectedLabel, 2, 1);
    figures->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(OperationLabel);
    layout->addLayout(figures);
    layout->addWidget(ProgressBar);
    layout->addWidget(StopB, 0, Qt::AlignHCenter);

    connect(StopB, &QPushButton::clicked, this, &TConnProgressForm::StopBClick);
    m_closeGuard = new WaitCloseGuard(this);
    CSConnection::SetProgressSink(this);
    TitleWidth::Keep(this);
    // Centred on the screen at every wait, wherever the last one was moved
    // to.
    ScreenFit::CentreAtEveryShowing(this);
}

TConnProgressForm::~TConnProgressForm()
{
    if (CSConnection::GetProgressSink() == this)
        CSConnection::SetProgressSink(nullptr);
    if (ConnProgressForm == this)
        ConnProgressForm = nullptr;
}

void TConnProgressForm::WaitStarted()
{
    if (m_mainWindow) {
        m_mainWasEnabled = m_mainWindow->isEnabled();
        m_mainWindow->setEnabled(false);
    }
    // Over every window, the one that waits included (a modal dialog such
    // as the destination search): Stop takes clicks, nothing else does
    // until the wait ends. The window stands over the one that waits, also
    // where that one stays on top of the others (route planning).
    if (isVisible())
        hide();
    QWidget *waiting = QApplication::activeModalWidget();
    if (!waiting)
        waiting = QApplication::activeWindow();
    if (waiting && waiting != this)
        m_over = std::make_unique<StandsOver>(this, waiting);
    setWindowModality(Qt::ApplicationModal);
    m_closeGuard->Begin();
    show();
    raise();
    activateWindow();
}

void TConnProgressForm::WaitProgressChanged(const CSConnection::WaitProgress &progress)
{
    // A wait that cannot say how far it is shows a busy bar.
    if (progress.progress < 0) {
        ProgressBar->setRange(0, 0);
    } else {
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(progress.progress);
    }
    OperationLabel->setText(progress.operation);
    SpeedLabel->setText(progress.speed);
    ReceivedLabel->setText(progress.received);
    ExpectedLabel->setText(progress.expected);
}

void TConnProgressForm::WaitEnded()
{
    hide();
    m_over.reset();
    setWindowModality(Qt::NonModal);
    if (m_mainWindow)
        m_mainWindow->setEnabled(m_mainWasEnabled);
    m_closeGuard->End();
}

void TConnProgressForm::StopBClick()
{
    WaitNest::StopAll();
}

void TConnProgressForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
