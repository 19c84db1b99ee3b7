#include "offline/TraceViewDlg.h"

#include "common/Translator.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TTraceViewForm *TraceViewForm = nullptr;

TTraceViewForm::TTraceViewForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TraceViewForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*TraceViewForm*Caption"), QStringLiteral("Szczegóły trasy")));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    (new QVBoxLayout(this))->addWidget(buttons);
}

TTraceViewForm::~TTraceViewForm() = default;
