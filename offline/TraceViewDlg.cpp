/*
 * Builds a read-only dialog with the details of one trip and fills it from a TrackDatabase. The
 * constructor lays out labelled read-only edits on a panel, plus three buttons. Each button closes
 * the dialog through done with its own Result code, and the caller tells the chosen action from
 * the value exec returns. ShowTrip writes the trip's places, local times, durations, distance and
 * speed into the edits. showEvent centres the dialog again at every showing.
 */
#include "offline/TraceViewDlg.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"
#include "records/TrackDatabase.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

// Starts null; nothing in this file sets it.
TTraceViewForm *TraceViewForm = nullptr;

namespace {

// Looks up "OrvelClient*TraceViewForm*<component>*Caption", with the design text as the fallback.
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

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);

    const auto label = [&](const char *name, const char *design) {
        auto *l = new QLabel(designText(name, design), Panel1);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto edit = [&](const char *name, int w) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QString::fromLatin1(name));
        // The figures can be read and selected but not edited.
        e->setReadOnly(true);
        e->setMinimumWidth(w);
        return e;
    };
    FromNameLabel = label("FromNameLabel", "Od");
    EFromName = edit("EFromName", 200);
    EFromTime = edit("EFromTime", 160);
    ToNameLabel = label("ToNameLabel", "Do:");
    EToName = edit("EToName", 200);
    EToTime = edit("EToTime", 160);
    WorkingTimeLabel = label("WorkingTimeLabel", "Czas pracy (silnik):");
    EWorkingTime = edit("EWorkingTime", 160);
    TimeTotalLabel = label("TimeTotalLabel", "Czas od początku do końca trasy");
    ETotalTime = edit("ETotalTime", 160);
    DistanceLabel = label("DistanceLabel", "Dystans");
    EDistance = edit("EDistance", 160);
    AvgSpeedLabel = label("AvgSpeedLabel", "Średnia predkość");
    ESpeed = edit("ESpeed", 160);

    const auto button = [&](const char *name, const char *design, int w, int result) {
        auto *b = new QPushButton(designText(name, design), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(w, 30);
        // result is captured by value; done closes the dialog and makes exec return it, so
        // SetFilterButton gives ResultRetry (4).
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    OkButton = button("OkButton", "Ok", 90, ResultOk);
    SetFilterButton = button("SetFilterButton", "Ustaw filtr na trasę", 160, ResultRetry);
    ClearFilterButton = button("ClearFilterButton", "Kasuj filtr daty", 160, ResultCancel);
    // Enter activates Ok.
    OkButton->setDefault(true);

    // On the panel the two places with their times, then the trip's figures
    // in a column of their own; below it "Ok" on the left and the filter
    // buttons on the right. Labels as wide as their texts need.
    auto *places = new QGridLayout;
    // A 60-pixel label column keeps the two place rows aligned, and the name column takes any
    // extra width.
    places->setColumnMinimumWidth(0, 60);
    places->setColumnStretch(1, 1);
    places->addWidget(FromNameLabel, 0, 0);
    places->addWidget(EFromName, 0, 1);
    places->addWidget(EFromTime, 0, 2);
    places->addWidget(ToNameLabel, 1, 0);
    places->addWidget(EToName, 1, 1);
    places->addWidget(EToTime, 1, 2);
    auto *figures = new QGridLayout;
    // Column 0 is at least 226 pixels wide. The stretch in the empty column 2 keeps the figure
    // edits at their minimum width, aligned on the left.
    figures->setColumnMinimumWidth(0, 226);
    figures->setColumnStretch(2, 1);
    int row = 0;
    for (const auto &[l, e] : {std::pair{WorkingTimeLabel, EWorkingTime}, std::pair{TimeTotalLabel, ETotalTime},
                               std::pair{DistanceLabel, EDistance}, std::pair{AvgSpeedLabel, ESpeed}}) {
        figures->addWidget(l, row, 0);
        figures->addWidget(e, row, 1);
        ++row;
    }
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(8, 8, 8, 8);
    panel->setSpacing(8);
    panel->addLayout(places);
    panel->addLayout(figures);
    panel->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 3, 0);
    buttons->addWidget(OkButton);
    buttons->addStretch(1);
    buttons->addWidget(SetFilterButton);
    buttons->addWidget(ClearFilterButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->setSpacing(8);
    // The panel takes any extra height, and the buttons stay at the bottom.
    layout->addWidget(Panel1, 1);
    layout->addLayout(buttons);
    DesignSize::Keep(this, QSize(585, 244));
}

void TTraceViewForm::showEvent(QShowEvent *event)
{
    // Centred on the screen at every showing, the frame as the window
    // system gives it by then.
    ScreenFit::CentreOnScreen(this);
    // The dialog is centred before the base class shows it.
    QDialog::showEvent(event);
}

TTraceViewForm::~TTraceViewForm() = default;

void TTraceViewForm::ShowTrip(const TrackDatabase &tracks, int i, double correctionDays)
{
    // i must be a valid trip index of tracks; it is passed on unchecked.
    const IbTrackRecord &trip = tracks.GetTrip(i);
    const double start = tracks.GetTripStart(i, correctionDays);
    const double end = tracks.GetTripEnd(i, correctionDays);
    EFromName->setText(trip.startPlace);
    EToName->setText(trip.endPlace);
    // The times are cut to whole seconds before formatting, as the grid's rows are, so both show
    // the same times.
    EFromTime->setText(TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(start)));
    EToTime->setText(TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(end)));
    // Up to 15 significant digits with no trailing zeros, so 12.5 shows as "12.5", not as the
    // grid's "12.500 km".
    EDistance->setText(QString::number(trip.distance, 'g', 15));
    EWorkingTime->setText(TextUtil::DurationText(trip.driveSeconds));
    // Measured from the corrected start to the corrected end, so it includes stops, unlike the
    // drive time above.
    ETotalTime->setText(TextUtil::DurationTextBetween(start, end));
    // 90 km in 5400 drive seconds gives 90 / 1.5 = "60.0 km/h"; with zero drive seconds the box
    // stays empty and no division takes place.
    ESpeed->setText(trip.driveSeconds > 0
                        ? QString::asprintf("%.1f", trip.distance / (trip.driveSeconds / 3600.0)) + QStringLiteral(" km/h")
                        : QString());
}
