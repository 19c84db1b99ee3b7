#include "offline/DriverTrackDlg.h"

#include "common/Translator.h"

TDriverTrackForm *DriverTrackForm = nullptr;

TDriverTrackForm::TDriverTrackForm(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("DriverTrackForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*DriverTrackForm*Caption"), QStringLiteral("Trasy kierowcy")));
}

TDriverTrackForm::~TDriverTrackForm() = default;

void TDriverTrackForm::FillTrackGrid()
{
}

void TDriverTrackForm::TrackGridDblClick(QObject *)
{
}
