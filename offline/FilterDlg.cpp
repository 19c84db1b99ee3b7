/*
 * Builds the record filter dialog and turns the states of its controls into filter settings. The
 * constructor makes one bordered panel per filter; each holds a check box that switches the filter
 * on and the controls that hold its value, and each panel's design row and column is kept so that
 * every showing can re-lay the panels in two columns or one (setVisible, then ArrangePanels).
 * GetSettings reads every control into a RecordFilterSettings and ApplyFilter hands that to
 * ApplyRecordFilter. The FilterDlg functions name an object's inputs and read the numeric edits'
 * text as numbers.
 */
#include "offline/FilterDlg.h"

#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "offline/AlarmBasicDatabase.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/DriverDatabase.h"
#include "records/RecordType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

TFilterForm *FilterForm = nullptr;

namespace {

// The size the dialog is first resized to; ArrangePanels later widens it to what the panels need
// and lets ScreenFit cut it to the screen.
constexpr QSize kDesignSize(798, 447);

// A time of day as a fraction of a day, from its milliseconds since midnight: 06:00 gives 21600000
// / 86400000 = 0.25, and 12:00 gives 0.5.
double fractionOf(const QTime &t)
{
    return t.msecsSinceStartOfDay() / 86400000.0;
}

// The day number TextUtil gives for the date at midnight, so that adding fractionOf a time yields
// the full date-time value that GetFrom and GetTo return.
double wholeDays(const QDate &d)
{
    return TextUtil::FromQDateTime(QDateTime(d, QTime(0, 0)));
}

} // namespace

TFilterForm::TFilterForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FilterForm"));
    setWindowTitle(QStringLiteral("Filtr"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kDesignSize);

    // One bordered panel per filter, in two columns where the screen has
    // room for them (ArrangePanels); they scroll on a screen too small.
    m_panels = new QWidget;
    auto *grid = new QGridLayout(m_panels);
    grid->setContentsMargins(0, 0, 0, 0);
    // Records each frame with its design row and column in m_panelCells, so that ArrangePanels can
    // take the frames out of the grid and put them back in either layout.
    const auto panel = [&](int row, int column, const char *name = nullptr) {
        auto *frame = new QFrame(m_panels);
        frame->setFrameShape(QFrame::StyledPanel);
        if (name)
            frame->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(frame);
        grid->addWidget(frame, row, column);
        m_panelCells.push_back({frame, row, column});
        return std::make_pair(frame, layout);
    };
    const auto check = [this](const char *name, const char *caption, QHBoxLayout *layout) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        layout->addWidget(box);
        return box;
    };
    const auto label = [this](const char *name, const char *caption, QHBoxLayout *layout) {
        auto *l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
        return l;
    };
    // Every numeric edit reports its text changes to SpeedEditChange, which strips anything but
    // digits, '.' and ','.
    const auto edit = [this](const char *name, int maxLength, QHBoxLayout *layout) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setMaximumWidth(60);
        connect(e, &QLineEdit::textChanged, this, [this, e] { SpeedEditChange(e); });
        layout->addWidget(e);
        return e;
    };
    // Starts at today's date; a date limit only takes effect while its check box is ticked.
    const auto dateEdit = [this](const char *name, QHBoxLayout *layout) {
        auto *d = new QDateEdit(QDate::currentDate(), this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        // The program's dates, the year whole also where the short date
        // has two digits of it.
        d->setDisplayFormat(TextUtil::ShortDateFormat());
        layout->addWidget(d);
        return d;
    };
    const auto timeEdit = [this](const char *name, const QString &format, QTime value, QHBoxLayout *layout) {
        auto *t = new QTimeEdit(value, this);
        t->setObjectName(QString::fromLatin1(name));
        t->setDisplayFormat(format);
        layout->addWidget(t);
        return t;
    };
    // Stretch factor 1 on the add below lets the list take the spare width of its panel.
    const auto combo = [this](const char *name, QHBoxLayout *layout) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        // As wide as its items from the start: the panels' columns are
        // chosen before the dialog is first shown.
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(c, 1);
        return c;
    };

    {
        auto [f, l] = panel(0, 0);
        DateFilterFrom = check("DateFilterFrom", "Filtr daty od", l);
        FromDate = dateEdit("FromDate", l);
        FromTime = timeEdit("FromTime", QStringLiteral("HH:mm:ss"), QTime(0, 0), l);
    }
    {
        auto [f, l] = panel(0, 1);
        DateFilterTo = check("DateFilterTo", "Filtr daty do", l);
        ToDate = dateEdit("ToDate", l);
        ToTime = timeEdit("ToTime", QStringLiteral("HH:mm:ss"), QTime(0, 0), l);
    }
    {
        auto [f, l] = panel(1, 0);
        SpeedFilter = check("SpeedFilter", "Prędkość", l);
        SpeedSignLabel = label("SpeedSignLabel", ">", l);
        SpeedEdit = edit("SpeedEdit", 4, l);
        SpeedUnitLabel = label("SpeedUnitLabel", "km/h", l);
        l->addStretch();
    }
    {
        auto [f, l] = panel(1, 1);
        BreakCheckBox = check("BreakCheckBox", "Postój ", l);
        BreakSignLabel = label("BreakSignLabel", ">", l);
        BreakEdit = edit("BreakEdit", 5, l);
        TimeUnitLabel = label("TimeUnitLabel", "h", l);
        l->addStretch();
    }
    {
        auto [f, l] = panel(2, 0);
        FillingsCheckBox = check("FillingsCheckBox", "Tankowanie", l);
    }
    {
        auto [f, l] = panel(2, 1);
        AlarmsCheckBox = check("AlarmsCheckBox", "Alarmy", l);
        WarningCheckBox = check("WarningCheckBox", "Ostrzeżenie", l);
        OutOfTraceCheckBox = check("OutOfTraceCheckBox", "Po za trasą", l);
    }
    {
        auto [f, l] = panel(3, 0);
        InputsCheckBox = check("InputsCheckBox", "Wejścia", l);
        Inputs = combo("Inputs", l);
        NotInputCB = check("NotInputCB", "Brak", l);
    }
    {
        auto [f, l] = panel(3, 1);
        EventsCheckBox = check("EventsCheckBox", "Zdarzenia", l);
        Events = combo("Events", l);
    }
    {
        auto [f, l] = panel(4, 0);
        HoursOfDayCheckBox = check("HoursOfDayCheckBox", "Godziny dnia", l);
        FromLabel = label("FromLabel", "od", l);
        HoursOfDayFromP = timeEdit("HoursOfDayFromP", QStringLiteral("H:mm"), QTime(16, 0), l);
        ToLabel = label("ToLabel", "do", l);
        HoursOfDayToP = timeEdit("HoursOfDayToP", QStringLiteral("H:mm"), QTime(21, 0), l);
        l->addStretch();
    }
    {
        auto [f, l] = panel(4, 1, "Panel12");
        Panel12 = f;
        DriversCheckBox = check("DriversCheckBox", "Kierowcy", l);
        Drivers = combo("Drivers", l);
    }
    {
        auto [f, l] = panel(5, 0);
        // The "selected days" box spans the four columns of row 0; day i goes to row 1 + i / 4 and
        // column i % 4, so Monday to Thursday fill row 1 and Friday to Sunday row 2 (Friday: i =
        // 4, row 2, column 0).
        auto *days = new QGridLayout;
        DayOfWeekCheckBox = new QCheckBox(QStringLiteral("Tylko wybrane dni tygodnia"), this);
        DayOfWeekCheckBox->setObjectName(QStringLiteral("DayOfWeekCheckBox"));
        days->addWidget(DayOfWeekCheckBox, 0, 0, 1, 4);
        const char *names[] = {"D1C", "D2C", "D3C", "D4C", "D5C", "D6C", "D7C"};
        const char *captions[] = {"Poniedziałek", "Wtorek", "Środa", "Czwartek", "Piątek", "Sobota", "Niedziela"};
        QCheckBox **boxes[] = {&D1C, &D2C, &D3C, &D4C, &D5C, &D6C, &D7C};
        // The day boxes start disabled; DayOfWeekCheckBoxClick enables them while
        // DayOfWeekCheckBox is ticked.
        for (int i = 0; i < 7; ++i) {
            *boxes[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
            (*boxes[i])->setObjectName(QString::fromLatin1(names[i]));
            (*boxes[i])->setEnabled(false);
            days->addWidget(*boxes[i], 1 + i / 4, i % 4);
        }
        l->addLayout(days);
    }
    {
        auto [f, l] = panel(5, 1);
        MaxSpeedFilter = check("MaxSpeedFilter", "Prędkość    V", l);
        Label1 = label("Label1", "<=", l);
        MaxSpeedEdit = edit("MaxSpeedEdit", 4, l);
        Label2 = label("Label2", "km/h", l);
        l->addStretch();
    }
    {
        auto [f, l] = panel(6, 0);
        OnlyNotDeletedCheckBox = check("OnlyNotDeletedCheckBox", "Tylko nie usunięte", l);
        OnlyValidPositionCheckBox = check("OnlyValidPositionCheckBox", "Tylko z ważną pozycją", l);
    }
    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    ClearButton = new QPushButton(QStringLiteral("Czyść"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(ClearButton);
    auto *form = new QVBoxLayout(this);
    form->addWidget(ScreenFit::Scrolled(m_panels), 1);
    form->addLayout(buttons);

    // Captions in their language keys' order, each defaulting to its design
    // text.
    setWindowTitle(Translate(QStringLiteral("OrvelClient*FilterForm*Caption"), windowTitle()));
    // Each key is the fixed prefix, the control's object name and "*Caption", so renaming a
    // control's object name changes the key its caption is looked up under.
    for (QWidget *w : std::initializer_list<QWidget *>{
             DateFilterFrom, SpeedSignLabel, SpeedUnitLabel, SpeedFilter, BreakSignLabel, TimeUnitLabel, BreakCheckBox,
             FillingsCheckBox, D1C, D6C, D2C, D7C, D3C, D4C, D5C, DayOfWeekCheckBox, FromLabel, ToLabel,
             HoursOfDayCheckBox, DateFilterTo, EventsCheckBox, InputsCheckBox, NotInputCB, AlarmsCheckBox,
             WarningCheckBox, OutOfTraceCheckBox, DriversCheckBox, Label1, Label2, MaxSpeedFilter,
             OnlyNotDeletedCheckBox, OnlyValidPositionCheckBox, OkButton, ClearButton}) {
        const QString key = QStringLiteral("OrvelClient*FilterForm*") + w->objectName() + QStringLiteral("*Caption");
        // Check boxes and buttons take the caption as button text, labels as label text; a widget
        // of neither kind is left as it is.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(Translate(key, b->text()));
        else if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(Translate(key, l->text()));
    }

    // Until SetObject is called the inputs list shows the default names of 16 inputs; both lists
    // start with nothing selected.
    for (int kind = 0; kind < RecordType::KindCount; ++kind)
        Events->addItem(RecordType::Text(kind));
    Events->setCurrentIndex(-1);
    for (int i = 0; i < 16; ++i)
        Inputs->addItem(DeviceInputs::GetInputName(i));
    Inputs->setCurrentIndex(-1);
    // The drivers panel stays in the layout but hidden, so GetSettings still reads its controls.
    Panel12->hide();

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });
    // "Czyść" takes back every choice: only a click does that, never Enter.
    DialogFocus::ResetOnEveryShowing(this, DateFilterFrom, OkButton, {ClearButton});
    // Ticking from code acts as a click would (ClearButtonClick relies on it).
    connect(DayOfWeekCheckBox, &QCheckBox::toggled, this, [this] { DayOfWeekCheckBoxClick(); });
    connect(EventsCheckBox, &QCheckBox::toggled, this, [this] { EventsCheckBoxClick(); });
    connect(DriversCheckBox, &QCheckBox::toggled, this, [this] { EventsCheckBoxClick(); });
    connect(InputsCheckBox, &QCheckBox::toggled, this, [this] { InputsCheckBoxClick(); });
    // Within the screen it opens on, as wide as its title.
    ScreenFit::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

// Arranges only on the change from hidden to shown, so a call for a dialog already visible leaves
// its layout alone; the arrangement is done before the base class shows the window.
void TFilterForm::setVisible(bool visible)
{
    // Each showing lays the panels out for the screen the dialog opens on.
    if (visible && !isVisible())
        ArrangePanels();
    QDialog::setVisible(visible);
}

// Tries two columns first and falls back to one only when the dialog's minimum width in two
// columns exceeds the room ScreenFit gives on the dialog's screen.
void TFilterForm::ArrangePanels()
{
    auto *grid = static_cast<QGridLayout *>(m_panels->layout());
    const auto arrange = [&](int columns) {
        // Every frame is removed before any is re-added, so a frame never holds two grid cells at
        // once.
        for (const PanelCell &cell : m_panelCells)
            grid->removeWidget(cell.frame);
        // One column keeps the pairs of the two in their order.
        for (const PanelCell &cell : m_panelCells) {
            // In one column a design cell (row, column) goes to row row * 2 + column: the panel at
            // (3, 1) lands in row 7, directly below its partner from (3, 0) in row 6.
            if (columns == 2)
                grid->addWidget(cell.frame, cell.row, cell.column);
            else
                grid->addWidget(cell.frame, cell.row * 2 + cell.column, 0);
        }
        // The texts as they are now, in a dialog not shown yet.
        ScreenFit::Remeasure(this);
        // Every panel whole (a drop-down list would give way first), or the
        // panels scroll.
        m_panels->setMinimumSize(0, 0);
        m_panels->setMinimumSize(m_panels->sizeHint());
    };
    arrange(2);
    if (layout()->totalMinimumSize().width() > ScreenFit::Room(*this).width())
        arrange(1);
    // The size it is to have (at first the design's; one a smaller screen
    // cut it to comes back whole), or what the panels need whole;
    // ScreenFit then cuts it to the screen.
    resize(ScreenFit::Wanted(*this).expandedTo(layout()->totalSizeHint()));
    ScreenFit::Keep(this);
}

TFilterForm::~TFilterForm() = default;

// Keeps the id for GetObjectId and replaces the 16 names in the inputs list with the object's
// shown names; GetObject is assumed to know the id.
void TFilterForm::SetObject(int objectId)
{
    m_objectId = objectId;
    const ObjectDesc &object = ObjectDataStore.GetObject(objectId);
    Inputs->clear();
    for (unsigned i = 0; i < 16; ++i)
        Inputs->addItem(FilterDlg::ShownInputName(object, i));
    // Unlike the constructor, which leaves nothing selected, an object's list always has its first
    // input selected.
    Inputs->setCurrentIndex(0);
}

// The ids are kept in the order of the list's items, so GetDriverId can map the selected index
// back to an id.
void TFilterForm::SetDrivers(const QList<int> &driverIds)
{
    m_driverIds = driverIds;
    Drivers->clear();
    for (int id : driverIds)
        Drivers->addItem(DriverDictionary.GetNameById(id));
    Drivers->setCurrentIndex(-1);
}

double TFilterForm::GetFrom() const
{
    // Example: a date whose day number is D and a time of 18:00 give D + 0.75.
    return wholeDays(FromDate->date()) + fractionOf(FromTime->time());
}

double TFilterForm::GetTo() const
{
    return wholeDays(ToDate->date()) + fractionOf(ToTime->time());
}

void TFilterForm::SetFrom(double dateTime)
{
    // The inverse of GetFrom: the value is split into the date picker's day and the time picker's
    // time of day.
    const QDateTime dt = TextUtil::ToQDateTime(dateTime);
    FromDate->setDate(dt.date());
    FromTime->setTime(dt.time());
}

void TFilterForm::SetTo(double dateTime)
{
    const QDateTime dt = TextUtil::ToQDateTime(dateTime);
    ToDate->setDate(dt.date());
    ToTime->setTime(dt.time());
}

double TFilterForm::GetHoursFrom() const
{
    return fractionOf(HoursOfDayFromP->time());
}

double TFilterForm::GetHoursTo() const
{
    return fractionOf(HoursOfDayToP->time());
}

// The day boxes run Monday (D1C) to Sunday (D7C); this reorders them so that element 0 is Sunday
// and element 6 Saturday.
std::array<unsigned char, 7> TFilterForm::GetWeekdays() const
{
    const QCheckBox *sundayFirst[] = {D7C, D1C, D2C, D3C, D4C, D5C, D6C};
    std::array<unsigned char, 7> days{};
    for (int i = 0; i < 7; ++i)
        days[size_t(i)] = sundayFirst[i]->isChecked() ? 1 : 0;
    return days;
}

int TFilterForm::GetEventIndex() const
{
    return Events->currentIndex();
}

int TFilterForm::GetInputIndex() const
{
    return Inputs->currentIndex();
}

int TFilterForm::GetDriverId() const
{
    // QList::value returns -1 for an index outside the list, which covers both no selection (-1)
    // and an index past the ids.
    return m_driverIds.value(Drivers->currentIndex(), -1);
}

// The result copies control states only; the edits' texts are passed on unparsed.
RecordFilterSettings TFilterForm::GetSettings() const
{
    RecordFilterSettings s;
    s.dateFrom = DateFilterFrom->isChecked();
    s.from = GetFrom();
    s.dateTo = DateFilterTo->isChecked();
    s.to = GetTo();
    s.minSpeed = SpeedFilter->isChecked();
    s.minSpeedText = SpeedEdit->text();
    s.maxSpeed = MaxSpeedFilter->isChecked();
    s.maxSpeedText = MaxSpeedEdit->text();
    s.minBreak = BreakCheckBox->isChecked();
    s.breakText = BreakEdit->text();
    s.fillings = FillingsCheckBox->isChecked();
    s.weekdays = DayOfWeekCheckBox->isChecked();
    s.days = GetWeekdays();
    s.hours = HoursOfDayCheckBox->isChecked();
    s.hoursFrom = GetHoursFrom();
    s.hoursTo = GetHoursTo();
    s.event = EventsCheckBox->isChecked();
    s.eventIndex = GetEventIndex();
    s.input = InputsCheckBox->isChecked();
    s.notInput = NotInputCB->isChecked();
    s.inputIndex = GetInputIndex();
    s.alarms = AlarmsCheckBox->isChecked();
    s.warnings = WarningCheckBox->isChecked();
    s.outOfTrace = OutOfTraceCheckBox->isChecked();
    // The driver list is never shown; a ticked box without a driver filters
    // nothing rather than on a made-up id.
    s.driver = DriversCheckBox->isChecked() && Drivers->currentIndex() >= 0;
    s.driverId = GetDriverId();
    s.onlyNotDeleted = OnlyNotDeletedCheckBox->isChecked();
    s.onlyValidPosition = OnlyValidPositionCheckBox->isChecked();
    return s;
}

void TFilterForm::ApplyFilter(AlarmBasicDatabase &db) const
{
    // The database receives the settings as they are at the moment of the call, ticked or not,
    // whether or not the dialog was accepted.
    ApplyRecordFilter(db, GetSettings());
}

void TFilterForm::OkButtonClick()
{
    // Closes the dialog with the Accepted result.
    done(QDialog::Accepted);
}

void TFilterForm::ClearButtonClick()
{
    // Only these boxes are unticked and every value control keeps its value; unticking
    // DayOfWeekCheckBox fires its toggled signal, which disables the day boxes again.
    for (QCheckBox *box : {DateFilterFrom, DateFilterTo, SpeedFilter, BreakCheckBox, FillingsCheckBox,
                           DayOfWeekCheckBox, HoursOfDayCheckBox, EventsCheckBox, InputsCheckBox})
        box->setChecked(false);
}

// Keeps digits, '.' and ',' and moves the caret one place to the left, never below 0, for each
// character dropped: "12a" with the caret at 3 becomes "12" with the caret at 2.
void TFilterForm::SpeedEditChange(QLineEdit *edit)
{
    const QString text = edit->text();
    QString kept;
    int caret = edit->cursorPosition();
    for (const QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(','))
            kept.append(c);
        else if (caret > 0)
            --caret;
    }
    // setText below fires textChanged again, which comes back here; the filtered text then equals
    // itself and this return ends that second call.
    if (kept == text)
        return;
    edit->setText(kept);
    edit->setCursorPosition(caret);
}

// Enables or disables all seven day boxes together with the master box; their ticks are kept
// either way.
void TFilterForm::DayOfWeekCheckBoxClick()
{
    const bool on = DayOfWeekCheckBox->isChecked();
    for (QCheckBox *day : {D1C, D2C, D3C, D4C, D5C, D6C, D7C})
        day->setEnabled(on);
}

void TFilterForm::EventsCheckBoxClick()
{
    // Ticking the filter selects the first item when nothing is selected, so a ticked filter has a
    // value; an empty list is left as it is.
    if (Events->currentIndex() < 0 && Events->count() > 0)
        Events->setCurrentIndex(0);
}

void TFilterForm::InputsCheckBoxClick()
{
    if (Inputs->currentIndex() < 0 && Inputs->count() > 0)
        Inputs->setCurrentIndex(0);
}

namespace FilterDlg {

QString GetInputName(const ObjectDesc &object, unsigned input)
{
    // The object's own name when its configuration lists one at that index.
    if (input < object.InputNames.size())
        return object.InputNames[input];
    return DeviceInputs::GetInputName(int(input));
}

QString ShownInputName(const ObjectDesc &object, unsigned input)
{
    return DeviceInputs::NameOrDefault(GetInputName(object, input), int(input));
}

int LeadingNumber(const QString &text)
{
    int value = 0;
    // Reads leading digits only and stops before an int could overflow: once the value reaches
    // 10,000,000 no more digits are taken, so "123456789" gives 12345678 and "12h" gives 12.
    for (int i = 0; i < text.size() && text.at(i).isDigit() && value < 10000000; ++i)
        value = value * 10 + text.at(i).digitValue();
    return value;
}

double LeadingDecimal(const QString &text)
{
    // The number as C reads it, the decimal comma made a point; the box
    // itself keeps the text as typed.
    QString number;
    bool point = false;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // Any script's digits, as the box keeps them and the whole
            // numbers are read.
            number += QLatin1Char(char('0' + c.digitValue()));
        } else if (!point && (c == QLatin1Char('.') || c == QLatin1Char(','))) {
            point = true;
            number += QLatin1Char('.');
        } else {
            break;
        }
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // A failed conversion, or a result that is not finite, gives 0, so callers always get a finite
    // number.
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace FilterDlg
