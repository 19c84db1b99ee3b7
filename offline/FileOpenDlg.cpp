/*
 * Builds a modal chooser of one object and a period from three tabs, each with its own object
 * list, and reads the choice back. The three lists always hold the same sorted entries in the same
 * order, so one index means one object in every list; SelectObject, SelectObjectId and the two
 * sync lambdas depend on that. The caller fills the lists with SetObjects or SetObjectList, may
 * preselect with SelectObject or SelectObjectId, runs the dialog, then asks GetObjectId,
 * GetObjectName and GetPeriod, which all read whichever tab is current. The day edit keeps its
 * date as a widget property as well as in its text, so GetPeriod and the date picker read the
 * exact date rather than reparsing a short locale text.
 */
#include "offline/FileOpenDlg.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/ChooseDateForm.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>
#include <cmath>

TFileOpenForm *FileOpenForm = nullptr;

namespace {

// Start of every translation key: the object name follows, then "*Caption" or "*Hint", and the
// design text is the default when the key has no translation.
const QString KeyPrefix = QStringLiteral("OrvelClient*FileOpenForm*");

// Leading digits of a text; none gives 0.
int leadingNumber(const QString &text)
{
    // Reads digits only while value is below 100000, so at most six digits are taken and the int
    // cannot overflow; "2024x" gives 2024, "" or "abc" gives 0, which dateOf then rejects.
    int value = 0;
    const QString t = text.trimmed();
    for (int i = 0; i < t.size() && t.at(i).isDigit() && value < 100000; ++i)
        value = value * 10 + t.at(i).digitValue();
    return value;
}

double dateOf(int year, int month, int day)
{
    // Only the year and month are checked; each caller passes day 1 or a day taken from a valid
    // QDate. Example: an empty month field gives m = 0 and throws here.
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        throw EConvertError(QStringLiteral("'%1-%2-%3' is not a valid date").arg(year).arg(month).arg(day));
    return TextUtil::ToDateTime(uint16_t(year), uint16_t(month), uint16_t(day), 0, 0, 0, 0);
}

QComboBox *objectList(const char *name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // This tooltip is the default text for the list's "*Hint" translation key.
    list->setToolTip(QStringLiteral("Nazwa obiektu"));
    list->setMinimumWidth(220);
    return list;
}

QLabel *label(const char *name, const char *text, QWidget *parent)
{
    // UTF-8 because the design captions hold Polish letters.
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// What the three period tabs share: the tab's sheet, the box that fills it,
// and the object row (label and list, the list spanning listColumns) at the
// top of the box's grid, which is returned. Each tab puts its own period row
// below and is added to the tab control once filled.
struct PeriodTabNames
{
    const char *sheet, *box, *label, *list;
};

QGridLayout *periodTab(QTabWidget *tabs, const PeriodTabNames &names, int listColumns, QWidget *&sheet,
                       QGroupBox *&box, QLabel *&objectLabel, QComboBox *&list)
{
    // The sheet is not added to the tab control here; the caller adds it only after putting its
    // period row in row 1 of the returned grid.
    sheet = new QWidget(tabs);
    sheet->setObjectName(QString::fromLatin1(names.sheet));
    box = new QGroupBox(QStringLiteral("Dane dla obiektu z bazy danych "), sheet);
    box->setObjectName(QString::fromLatin1(names.box));
    (new QVBoxLayout(sheet))->addWidget(box);
    auto *grid = new QGridLayout(box);
    objectLabel = label(names.label, "Obiekt", box);
    list = objectList(names.list, box);
    grid->addWidget(objectLabel, 0, 0);
    grid->addWidget(list, 0, 1, 1, listColumns);
    return grid;
}

// The date edit shows the short date text; the date it stands for rides
// along, since a two-digit year in that text cannot be read back safely.
void showDate(QLineEdit *edit, const QDate &date)
{
    edit->setText(QLocale().toString(date, QLocale::ShortFormat));
    edit->setProperty("date", date);
}

QDate shownDate(const QLineEdit *edit)
{
    // Falls back to parsing the text only when it no longer matches the kept date, so the kept
    // date wins over a two-digit-year parse.
    const QDate kept = edit->property("date").toDate();
    if (kept.isValid() && edit->text() == QLocale().toString(kept, QLocale::ShortFormat))
        return kept;
    return QLocale().toDate(edit->text(), QLocale::ShortFormat);
}

} // namespace

TFileOpenForm::TFileOpenForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FileOpenForm"));
    setWindowTitle(QStringLiteral("Otwórz dane"));
    // Title, system menu and close button only: no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *layout = new QVBoxLayout(this);
    OpenTypePageControl = new QTabWidget(this);
    OpenTypePageControl->setObjectName(QStringLiteral("OpenTypePageControl"));
    OpenTypePageControl->setUsesScrollButtons(false);
    layout->addWidget(OpenTypePageControl);

    // One day.
    QGridLayout *g = periodTab(OpenTypePageControl, {"DayTabSheet", "DayGroupBox", "ObjectDayLabel", "DayObjectList"}, 2,
                               DayTabSheet, DayGroupBox, ObjectDayLabel, DayObjectList);
    DateLabel = label("DateLabel", "Dane tylko dla dnia:", DayGroupBox);
    DateEdit = new QLineEdit(DayGroupBox);
    showDate(DateEdit, QDate::currentDate());
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setReadOnly(true);
    DateButton = new QPushButton(QStringLiteral("..."), DayGroupBox);
    DateButton->setObjectName(QStringLiteral("DateButton"));
    DateButton->setMaximumWidth(30);
    g->addWidget(DateLabel, 1, 0);
    g->addWidget(DateEdit, 1, 1);
    g->addWidget(DateButton, 1, 2);
    OpenTypePageControl->addTab(DayTabSheet, QStringLiteral("Baza danych (dzień)"));

    // The last days.
    g = periodTab(OpenTypePageControl, {"NumDaysTabSheet", "DaysGroupBox", "ObjectDaysLabel", "DaysObjectList"}, 2,
                  NumDaysTabSheet, DaysGroupBox, ObjectDaysLabel, DaysObjectList);
    LengthLabel = label("LengthLabel", "Ostatnie", DaysGroupBox);
    DayNumSpinBox = new CSpinEdit(DaysGroupBox);
    DayNumSpinBox->setObjectName(QStringLiteral("DayNumSpinBox"));
    DayNumSpinBox->SetLimits(1, 360);
    DayNumSpinBox->SetValue(7);
    DayNumSpinBox->installEventFilter(this);
    DayLabel = label("DayLabel", "dni.", DaysGroupBox);
    g->addWidget(LengthLabel, 1, 0);
    g->addWidget(DayNumSpinBox, 1, 1);
    g->addWidget(DayLabel, 1, 2);
    OpenTypePageControl->addTab(NumDaysTabSheet, QStringLiteral("Baza danych (ostatnie dni)"));

    // One month.
    g = periodTab(OpenTypePageControl, {"TwoMonthTabSheet", "GroupBox1", "Label1", "TwoMonthObjectList"}, 4,
                  TwoMonthTabSheet, GroupBox1, Label1, TwoMonthObjectList);
    Label4 = label("Label4", "Dane za miesiąc", GroupBox1);
    Label5 = label("Label5", "rok", GroupBox1);
    Label6 = label("Label6", "miesiąc", GroupBox1);
    TwoMonthFromYear = new QComboBox(GroupBox1);
    TwoMonthFromYear->setObjectName(QStringLiteral("TwoMonthFromYear"));
    TwoMonthFromYear->setEditable(true);
    TwoMonthFromYear->setToolTip(QStringLiteral("Rok"));
    TwoMonthFromMonth = new QComboBox(GroupBox1);
    TwoMonthFromMonth->setObjectName(QStringLiteral("TwoMonthFromMonth"));
    TwoMonthFromMonth->setEditable(true);
    TwoMonthFromMonth->setToolTip(QStringLiteral("Miesiąc"));
    ExtraMonthCheckBox = new QCheckBox(QStringLiteral("i miesiąc poprzedni"), GroupBox1);
    ExtraMonthCheckBox->setObjectName(QStringLiteral("ExtraMonthCheckBox"));
    g->addWidget(Label4, 1, 0);
    g->addWidget(Label5, 1, 1);
    g->addWidget(TwoMonthFromYear, 1, 2);
    g->addWidget(Label6, 1, 3);
    g->addWidget(TwoMonthFromMonth, 1, 4);
    g->addWidget(ExtraMonthCheckBox, 2, 1, 1, 4);
    OpenTypePageControl->addTab(TwoMonthTabSheet, QStringLiteral("Baza danych (miesiąc)"));

    // The month-range tab is never shown; its relabelled box stays hidden.
    MonthGroupBox = new QGroupBox(QStringLiteral("Dane dla obiektu z bazy danych "), this);
    MonthGroupBox->setObjectName(QStringLiteral("MonthGroupBox"));
    ObjectMonthLabel = label("ObjectMonthLabel", "Obiekt", MonthGroupBox);
    MonthGroupBox->hide();

    auto *buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    // Texts: every caption and hint by its key, the design text as default.
    setWindowTitle(Translate(KeyPrefix + QStringLiteral("Caption"), windowTitle()));
    for (int i = 0; i < OpenTypePageControl->count(); ++i)
        OpenTypePageControl->setTabText(
            i, Translate(KeyPrefix + OpenTypePageControl->widget(i)->objectName() + QStringLiteral("*Caption"),
                         OpenTypePageControl->tabText(i)));
    for (QLabel *l : findChildren<QLabel *>())
        l->setText(Translate(KeyPrefix + l->objectName() + QStringLiteral("*Caption"), l->text()));
    for (QGroupBox *g : findChildren<QGroupBox *>())
        g->setTitle(Translate(KeyPrefix + g->objectName() + QStringLiteral("*Caption"), g->title()));
    // Listed by hand because the check box and the "..." button are not QLabels; each button's
    // design text is its default.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{OkButton, CancelButton, DateButton, ExtraMonthCheckBox})
        b->setText(Translate(KeyPrefix + b->objectName() + QStringLiteral("*Caption"), b->text()));
    for (QComboBox *c : findChildren<QComboBox *>())
        c->setToolTip(Translate(KeyPrefix + c->objectName() + QStringLiteral("*Hint"), c->toolTip()));

    // Presets.
    const QDate today = QDate::currentDate();
    for (int m = 1; m <= 12; ++m)
        TwoMonthFromMonth->addItem(QString::number(m));
    // Five years ending with the current one; the box is editable, so any year can be typed and
    // GetPeriod reads it with leadingNumber.
    for (int y = today.year() - 4; y <= today.year(); ++y)
        TwoMonthFromYear->addItem(QString::number(y));
    TwoMonthFromYear->setCurrentText(QString::number(today.year()));
    TwoMonthFromMonth->setCurrentText(QString::number(today.month()));
    // The dialog opens on the one-day tab, and the getters read the tab that is current when they
    // are called.
    OpenTypePageControl->setCurrentWidget(DayTabSheet);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    // Cancel ends with 2 and OK with QDialog::Accepted (1), the codes the caller tells apart.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(DateButton, &QPushButton::clicked, this, [this] { DateButtonClick(); });
    // The one-day and last-days lists move the other two along; a choice
    // in the one-month list stays there.
    connect(DayObjectList, &QComboBox::currentIndexChanged, this, [this](int index) {
        DaysObjectList->setCurrentIndex(index);
        TwoMonthObjectList->setCurrentIndex(index);
    });
    connect(DaysObjectList, &QComboBox::currentIndexChanged, this, [this](int index) {
        DayObjectList->setCurrentIndex(index);
        TwoMonthObjectList->setCurrentIndex(index);
    });
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

TFileOpenForm::~TFileOpenForm() = default;

QList<QComboBox *> TFileOpenForm::lists() const
{
    return {DayObjectList, DaysObjectList, TwoMonthObjectList};
}

QComboBox *TFileOpenForm::activeList() const
{
    QWidget *tab = OpenTypePageControl->currentWidget();
    if (tab == DayTabSheet)
        return DayObjectList;
    if (tab == NumDaysTabSheet)
        return DaysObjectList;
    if (tab == TwoMonthTabSheet)
        return TwoMonthObjectList;
    // Only for a page other than the three tabs; the getters then give an empty name, id -1 and no
    // period.
    return nullptr;
}

void TFileOpenForm::SetObjectList(const QStringList &names)
{
    QList<std::pair<int, QString>> objects;
    objects.reserve(names.size());
    for (const QString &name : names)
        objects.append({-1, name});
    SetObjects(objects);
}

void TFileOpenForm::SetObjects(const QList<std::pair<int, QString>> &objects)
{
    // The lists keep their items sorted, letter case aside; each item keeps
    // its id.
    QList<std::pair<int, QString>> sorted = objects;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort keeps entries of equal names, such as two objects of one name, in the order
    // given, so each keeps its own id at a fixed index.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto &a, const auto &b) { return collator.compare(a.second, b.second) < 0; });
    for (QComboBox *list : lists()) {
        // Blocks the sync lambdas while clearing and refilling, so a half-filled list cannot move
        // the others to an index they lack yet.
        const QSignalBlocker block(list);
        list->clear();
        for (const auto &[id, name] : sorted)
            list->addItem(name, id);
        list->setCurrentIndex(sorted.isEmpty() ? -1 : 0);
    }
}

void TFileOpenForm::SelectObject(const QString &name)
{
    // Searches one list only, which is enough because all three hold the same order;
    // MatchFixedString compares whole texts ignoring case, and with duplicate names the first
    // entry is taken.
    const int k = TwoMonthObjectList->findText(name, Qt::MatchFixedString);
    if (k < 0)
        return;
    for (QComboBox *list : lists()) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(k);
    }
}

void TFileOpenForm::SelectObjectId(int id)
{
    // A negative id is never searched, since entries added without an id carry -1 and would match
    // it.
    const int k = id < 0 ? -1 : TwoMonthObjectList->findData(id);
    if (k < 0)
        return;
    for (QComboBox *list : lists()) {
        const QSignalBlocker block(list);
        list->setCurrentIndex(k);
    }
}

QString TFileOpenForm::GetObjectName() const
{
    QComboBox *list = activeList();
    return list ? list->currentText() : QString();
}

int TFileOpenForm::GetObjectId() const
{
    QComboBox *list = activeList();
    if (!list || list->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int id = list->currentData().toInt(&ok);
    return ok ? id : -1;
}

void TFileOpenForm::GetPeriod(double &from, double &to) const
{
    // Leaves from and to as the caller set them when the active list has no selection.
    if (GetObjectName().isEmpty())
        return;
    QWidget *tab = OpenTypePageControl->currentWidget();
    if (tab == DayTabSheet) {
        const QDate d = shownDate(DateEdit);
        if (!d.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(DateEdit->text()));
        from = dateOf(d.year(), d.month(), d.day());
        // Day-based values: one unit is one day, so from is that day's midnight and to the next
        // midnight.
        to = from + 1;
    } else if (tab == NumDaysTabSheet) {
        const double now = TextUtil::Now();
        // Example: N = 7 and now = 45000.6 give from = floor(44994.6) = 44994, six whole days
        // before today's midnight, and to = 45001.6.
        from = std::floor(now - DayNumSpinBox->Value() + 1);
        to = now + 1;
    } else if (tab == TwoMonthTabSheet) {
        const int y = leadingNumber(TwoMonthFromYear->currentText());
        const int m = leadingNumber(TwoMonthFromMonth->currentText());
        // to is assigned before from, so when from's date throws, to already holds the new end.
        // Example: y = 2024, m = 12 gives to = 2025-01-01; with the check box, from = 2024-11-01.
        to = m == 12 ? dateOf(y + 1, 1, 1) : dateOf(y, m + 1, 1);
        if (ExtraMonthCheckBox->isChecked())
            from = m == 1 ? dateOf(y - 1, 12, 1) : dateOf(y, m - 1, 1);
        else
            from = dateOf(y, m, 1);
    }
}

void TFileOpenForm::OkButtonClick()
{
    done(QDialog::Accepted);
}

void TFileOpenForm::DateButtonClick()
{
    TChooseDateForm chooser(nullptr);
    chooser.SetDate(TextUtil::Now());
    const QDate shown = shownDate(DateEdit);
    // Opens on the shown date at midnight when there is one, otherwise on the current date and
    // time.
    if (!DateEdit->text().isEmpty() && shown.isValid())
        chooser.SetDate(TextUtil::FromQDateTime(QDateTime(shown, QTime(0, 0))));
    if (chooser.exec() == 1)
        showDate(DateEdit, TextUtil::ToQDateTime(chooser.GetDate()).date());
}

bool TFileOpenForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the days field closes the dialog with OK.
    if (watched == DayNumSpinBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OkButtonClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
