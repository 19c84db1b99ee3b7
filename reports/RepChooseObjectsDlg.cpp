#include "reports/RepChooseObjectsDlg.h"

#include "common/Translator.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

TRepChooseObjectsForm *RepChooseObjectsForm = nullptr;

TRepChooseObjectsForm::TRepChooseObjectsForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("RepChooseObjectsForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*RepChooseObjectsForm*Caption"), QStringLiteral("Wybór pojazdów")));
    auto *layout = new QFormLayout(this);
    From = new QDateEdit(this);
    From->setObjectName(QStringLiteral("From"));
    To = new QDateEdit(this);
    To->setObjectName(QStringLiteral("To"));
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    CsvFile = new QLineEdit(Panel4);
    CsvFile->setObjectName(QStringLiteral("CsvFile"));
    layout->addRow(QStringLiteral("Od:"), From);
    layout->addRow(QStringLiteral("Do:"), To);
    layout->addRow(QStringLiteral("Plik .csv:"), Panel4);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    layout->addRow(buttons);
}

TRepChooseObjectsForm::~TRepChooseObjectsForm() = default;

void TRepChooseObjectsForm::FillLists()
{
}

void TRepChooseObjectsForm::GetSelectedIds(QList<int> &) const
{
}
