#include "offline/GenerProgressDlg.h"

#include "common/Translator.h"

#include <QProgressBar>
#include <QVBoxLayout>

TGenerProgressForm *GenerProgressForm = nullptr;

TGenerProgressForm::TGenerProgressForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("GenerProgressForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*GenerProgressForm*Caption"), QStringLiteral("Informacja...")));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(50);
    (new QVBoxLayout(this))->addWidget(ProgressBar);
}

TGenerProgressForm::~TGenerProgressForm() = default;
