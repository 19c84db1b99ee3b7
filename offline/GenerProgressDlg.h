#pragma once
// The progress window that the build of a history window shows while it
// fills its charts, lists and trace. One instance exists for the program.

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;

class TGenerProgressForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGenerProgressForm(QWidget *owner = nullptr);
    ~TGenerProgressForm() override;

    QFrame *Panel1 = nullptr;
    QLabel *ProgressLabel = nullptr;
    QProgressBar *ProgressBar = nullptr; // range 0 to 100

protected:
    void showEvent(QShowEvent *event) override;
};

extern TGenerProgressForm *GenerProgressForm;
