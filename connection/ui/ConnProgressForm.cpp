#include "connection/ui/ConnProgressForm.h"

#include "common/Translator.h"
#include "connection/ui/ScreenCenter.h"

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
    CSConnection::SetProgressSink(this);
}

TConnProgressForm::~TConnProgressForm()
{
    if (CSConnection::GetProgressSink() == this)
        CSConnection::SetProgressSink(nullptr);
    if (ConnProgressForm == this)
        ConnProgressForm = nullptr;
}

void TConnProgressForm::WaitStarted(CSConnection &connection)
{
    m_connection = &connection;
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    show();
}

void TConnProgressForm::WaitProgressChanged(const CSConnection::WaitProgress &progress)
{
    ProgressBar->setValue(progress.progress);
    OperationLabel->setText(progress.operation);
    SpeedLabel->setText(progress.speed);
    ReceivedLabel->setText(progress.received);
    ExpectedLabel->setText(progress.expected);
}

void TConnProgressForm::WaitEnded()
{
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
    m_connection = nullptr;
}

void TConnProgressForm::OtherWaitStarted(const QString &operation, std::function<void()> stop)
{
    m_otherStop = std::move(stop);
    WaitProgressChanged(CSConnection::DescribeProgress(0, operation, 0, 0, 0));
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    // Above the window that waits, a modal dialog included (the destination
    // search): Stop takes clicks, nothing else does until the wait ends.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void TConnProgressForm::OtherWaitEnded()
{
    m_otherStop = nullptr;
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
    setWindowModality(Qt::NonModal);
}

void TConnProgressForm::StopBClick()
{
    if (m_otherStop) {
        m_otherStop();
        return;
    }
    if (CSConnection *connection = m_connection ? m_connection.data() : CSConnection::Instance())
        connection->SetStopFlag();
}

void TConnProgressForm::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        CenterOnScreen(this);
    }
    QDialog::showEvent(event);
}

void TConnProgressForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
}
