#include "connection/ui/ConnProgressForm.h"

#include "common/Translator.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/StandsOver.h"
#include "common/ui/TitleWidth.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TConnProgressForm *ConnProgressForm = nullptr;

namespace {

QString caption(const char *component, const char *defaultText)
{
    return Translate(QStringLiteral("OrvelClient*ConnProgressForm*%1*Caption").arg(QLatin1String(component)),
                     QString::fromUtf8(defaultText));
}

// A window that closes right after a wait (a search that has found its
// place closes with it) leaves the keyboard with no window of the program:
// the window manager gives it on as this window goes and the program asks
// it back for the window that waited, which is gone by the time it comes.
// While it lives (up to the program's next round of its events), the
// window's closing hands the keyboard on to the window it came from.
class HandOnAtClose : public QObject
{
public:
    explicit HandOnAtClose(QWidget *window) : m_window(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous()) {
            if (QWidget *source = ScreenFit::Source(*m_window))
                source->activateWindow();
            m_window->removeEventFilter(this);
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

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
    // Where the keyboard is, before the main window is disabled (which
    // takes the focus out of it and out of the windows it owns: a dialog of
    // its map) and this window takes it.
    m_before = QApplication::activeWindow();
    m_focus.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->focusWidget() && w != this)
            m_focus.append(w->focusWidget());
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
    // The keyboard back where it was: the focus where it was in each window
    // (one that was disabled lost it; it has it when it is the active one
    // again), the window that had it active again.
    for (const QPointer<QWidget> &focus : std::as_const(m_focus))
        if (focus && focus->isVisible() && focus->isEnabled())
            focus->setFocus(Qt::OtherFocusReason);
    m_focus.clear();
    if (m_before && m_before != this && m_before->isVisible()) {
        m_before->activateWindow();
        new HandOnAtClose(m_before);
    }
    m_before = nullptr;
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
