#pragma once
// The small window shown while a blocking request waits for the server's
// answer: the link's state, the transfer speed and counters, a progress bar
// and a Stop button that drops the link. A wait for another server (the
// server selector, the navigation server's address search) shows in it the
// same way, with a Stop that ends that request.
//
// Waits nest (WaitNest): the window opens with the outermost one and stays,
// application-modal and above the window that waits, until that one ends;
// the main window takes no input meanwhile. Its Stop ends every wait under
// way. Closes asked of the windows under it are kept until the waiting code
// has returned (WaitCloseGuard). As it closes, the window that had the
// keyboard before the wait has it again, with the focus where it was.
//
// Created once at program start and reached through ConnProgressForm; it
// installs itself as the connection's progress sink while it exists. The
// main window registers itself with SetMainWindow once it is built.

#include "connection/CSConnection.h"
#include "connection/ui/WaitCloseGuard.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class QLabel;
class StandsOver;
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

    // CSConnection::ProgressSink: around the outermost wait of a nest
    void WaitStarted() override;
    void WaitProgressChanged(const CSConnection::WaitProgress &progress) override;
    void WaitEnded() override;

    // The closes kept while the waits run.
    const WaitCloseGuard &CloseGuard() const { return *m_closeGuard; }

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
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
    // Whether the main window took input before the nest began.
    bool m_mainWasEnabled = true;
    WaitCloseGuard *m_closeGuard;
    // Over the window that waits, while the waits run.
    std::unique_ptr<StandsOver> m_over;
    // The window that had the keyboard before the wait, and the widget with
    // the focus in each window then shown.
    QPointer<QWidget> m_before;
    QList<QPointer<QWidget>> m_focus;
};

extern TConnProgressForm *ConnProgressForm;
