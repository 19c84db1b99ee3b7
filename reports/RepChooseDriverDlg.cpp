#include "reports/RepChooseDriverDlg.h"

#include "common/Translator.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TRepChooseDriverForm *RepChooseDriverForm = nullptr;

TRepChooseDriverForm::TRepChooseDriverForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("RepChooseDriverForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*RepChooseDriverForm*Caption"), QStringLiteral("Wybór kierowców")));
    auto *layout = new QFormLayout(this);
    From = new QDateEdit(this);
    From->setObjectName(QStringLiteral("From"));
    To = new QDateEdit(this);
    To->setObjectName(QStringLiteral("To"));
    CsvFile = new QLineEdit(this);
    CsvFile->setObjectName(QStringLiteral("CsvFile"));
    layout->addRow(QStringLiteral("Od:"), From);
    layout->addRow(QStringLiteral("Do:"), To);
    layout->addRow(QStringLiteral("Plik .csv:"), CsvFile);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    layout->addRow(buttons);
}

TRepChooseDriverForm::~TRepChooseDriverForm() = default;

void TRepChooseDriverForm::FillList()
{
}

void TRepChooseDriverForm::GetSelectedIds(QList<int> &) const
{
}
