#pragma once
// The small waiting window shown while the push-pin file is read. Reading
// blocks the message loop, so the window is painted before the reading
// starts. The client installs ShowWhileLoading/HideAfterLoading as the
// push-pin database's loading notice.

#include <QWidget>

class QLabel;

class TVclMapInformationForm : public QWidget
{
    Q_OBJECT

public:
    explicit TVclMapInformationForm(QWidget *owner = nullptr);

    QLabel *MainPanel = nullptr;

    // Lets the application handle its pending events once, so that the
    // window reaches the screen before the caller's long work.
    void FormShow();
    void FormResize() {}

    // One window at a time: created, centred and shown by the first, hidden
    // and destroyed by the second.
    static void ShowWhileLoading();
    static void HideAfterLoading();

protected:
    void resizeEvent(QResizeEvent *event) override;
};
