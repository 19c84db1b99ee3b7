#pragma once
// The login dialog: company, user name and password, and whether the
// password is to be remembered. OrvelCSGroupLogger fills and reads it.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The translator's text for the key, the default when the language file
// lacks it.
QString TranslatedText(const QString &key, const QString &defaultText);

class TOrvelLoginForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOrvelLoginForm(QWidget *owner = nullptr);

    QLabel *CompanyL;
    QLabel *UserL;
    QLabel *PasswdL;
    QLineEdit *ECompany;
    QLineEdit *EUser;
    QLineEdit *EPasswd;
    QCheckBox *CSavePasswd;
    QPushButton *OkButton;
    QPushButton *CancelButton;

    // Asked when the dialog is to close with OK: false keeps it open with
    // what the user typed (the check has told why). None: OK closes it.
    std::function<bool()> AcceptCheck;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_sized = false;
};
