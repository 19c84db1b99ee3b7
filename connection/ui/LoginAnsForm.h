#pragma once
// The window that shows the server's answer to LOGIN: the status text, the
// server's message and the server version. Created once at program start
// (reached through LoginAnsForm) and reused for every answer; the main
// window fills the components and shows it modally.

#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;

class TLoginAnsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginAnsForm(QWidget *owner = nullptr);

    QLabel *InfoLabel;
    QLabel *ServerVersionLabel;
    QLabel *LoginStatusPanel;
    QTextEdit *LoginMessageEdit;
    QPushButton *OkButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
};

extern TLoginAnsForm *LoginAnsForm;
