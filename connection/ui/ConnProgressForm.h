#pragma once
// The small window shown while a blocking request waits for the server's
// answer: the link's state, the transfer speed and counters, a progress bar
// and a Stop button that drops the link. It also disables the main window for
// the length of the wait. A wait for another server (the server selector,
// the navigation server's address search) shows it application-modal, over
// the dialog that waits, with a Stop that ends that wait.
//
// Created once at program start and reached through ConnProgressForm; it
// installs itself as the connection's progress sink while it exists. The
// main window registers itself with SetMainWindow once it is built.

#include "connection/CSConnection.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

class TConnProgressForm : public QDialog, public CSConnection::ProgressSink
{
    Q_OBJECT
public:
    explicit TConnProgressForm(QWidget *owner = nullptr);
    ~TConnProgressForm() override;

    // The window that takes no input while a wait runs (null: none).
    void SetMainWindow(QWidget *window) { m_mainWindow = window; }
    QWidget *MainWindow() const { return m_mainWindow; }

    // CSConnection::ProgressSink
    void WaitStarted(CSConnection &connection) override;
    void WaitProgressChanged(const CSConnection::WaitProgress &progress) override;
    void WaitEnded() override;
    void OtherWaitStarted(const QString &operation, std::function<void()> stop) override;
    void OtherWaitEnded() override;

    void StopBClick();

    QLabel *OperationLabel;
    QLabel *Label2;
    QLabel *SpeedLabel;
    QLabel *Label5;
    QLabel *ReceivedLabel;
    QLabel *Label4;
    QLabel *ExpectedLabel;
    QProgressBar *ProgressBar;
    QPushButton *StopB;

public slots:
    // No way out but Stop: Escape does not hide the window.
    void reject() override {}

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    QPointer<CSConnection> m_connection;
    std::function<void()> m_otherStop;
    bool m_placed = false;
};

extern TConnProgressForm *ConnProgressForm;
