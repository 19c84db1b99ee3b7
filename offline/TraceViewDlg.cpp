#include "offline/TraceViewDlg.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/TitleWidth.h"
#include "records/TrackDatabase.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cmath>

TTraceViewForm *TraceViewForm = nullptr;

namespace {

QString designText(const char *component, const char *design)
{
    return Translate(QStringLiteral("OrvelClient*TraceViewForm*") + QLatin1String(component) + QStringLiteral("*Caption"),
                     QString::fromUtf8(design));
}

} // namespace

TTraceViewForm::TTraceViewForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TraceViewForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*TraceViewForm*Caption"), QStringLiteral("Szczegóły trasy")));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(585, 244);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(4, 4, 577, 190);

    const auto label = [&](const char *name, const char *design, int x, int y, int w) {
        auto *l = new QLabel(designText(name, design), Panel1);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, 21);
        return l;
    };
    const auto edit = [&](const char *name, int x, int y, int w) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setGeometry(x, y, w, 23);
        return e;
    };
    FromNameLabel = label("FromNameLabel", "Od", 8, 10, 60);
    EFromName = edit("EFromName", 70, 8, 330);
    EFromTime = edit("EFromTime", 408, 8, 160);
    ToNameLabel = label("ToNameLabel", "Do:", 8, 40, 60);
    EToName = edit("EToName", 70, 38, 330);
    EToTime = edit("EToTime", 408, 38, 160);
    WorkingTimeLabel = label("WorkingTimeLabel", "Czas pracy (silnik):", 8, 76, 230);
    EWorkingTime = edit("EWorkingTime", 240, 74, 160);
    TimeTotalLabel = label("TimeTotalLabel", "Czas od początku do końca trasy", 8, 104, 230);
    ETotalTime = edit("ETotalTime", 240, 102, 160);
    DistanceLabel = label("DistanceLabel", "Dystans", 8, 132, 230);
    EDistance = edit("EDistance", 240, 130, 160);
    AvgSpeedLabel = label("AvgSpeedLabel", "Średnia predkość", 8, 160, 230);
    ESpeed = edit("ESpeed", 240, 158, 160);

    const auto button = [&](const char *name, const char *design, int x, int w, int result) {
        auto *b = new QPushButton(designText(name, design), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 204, w, 30);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    OkButton = button("OkButton", "Ok", 8, 90, ResultOk);
    SetFilterButton = button("SetFilterButton", "Ustaw filtr na trasę", 250, 160, ResultRetry);
    ClearFilterButton = button("ClearFilterButton", "Kasuj filtr daty", 418, 160, ResultCancel);
    OkButton->setDefault(true);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    TitleWidth::Keep(this);
}

TTraceViewForm::~TTraceViewForm() = default;

void TTraceViewForm::ShowTrip(const TrackDatabase &tracks, int i, double correctionDays)
{
    const IbTrackRecord &trip = tracks.GetTrip(i);
    const double start = tracks.GetTripStart(i, correctionDays);
    const double end = tracks.GetTripEnd(i, correctionDays);
    EFromName->setText(trip.startPlace);
    EToName->setText(trip.endPlace);
    EFromTime->setText(TextUtil::DateTimeToStr(start));
    EToTime->setText(TextUtil::DateTimeToStr(end));
    EDistance->setText(QString::number(trip.distance, 'g', 15));
    EWorkingTime->setText(TextUtil::DurationText(trip.driveSeconds));
    ETotalTime->setText(TextUtil::DurationText(int32_t(TextUtil::WholeSeconds(end - start))));
    ESpeed->setText(trip.driveSeconds > 0
                        ? QString::asprintf("%.1f", trip.distance / (trip.driveSeconds / 3600.0)) + QStringLiteral(" km/h")
                        : QString());
}
