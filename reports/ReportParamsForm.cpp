/*
 * Helpers and base-class steps shared by the report parameter dialogs. One free function presets
 * the previous whole month, and another fills a line edit from a save dialog. TReportParamsForm
 * builds the period row, and the CSV and button rows into a caller's layout. It wires OK, Anuluj
 * and the file chooser, and maps selected list rows to ids. A subclass calls CreatePeriodRow and
 * CreateCsvAndButtonRows while it lays itself out, and only then PresetPeriod, because From and To
 * stay null until CreatePeriodRow has run.
 */
#include "reports/ReportParamsForm.h"

#include "common/TextUtil.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "reports/ReportTexts.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

// Both ends come from the first of today's month. Any day in March gives from as the first of
// February and to as the last of February. In January, addMonths(-1) and addDays(-1) step back
// into December of the previous year.
void PresetReportPeriod(const QDate &today, QDate &from, QDate &to)
{
    const QDate firstOfMonth(today.year(), today.month(), 1);
    from = firstOfMonth.addMonths(-1);
    to = firstOfMonth.addDays(-1);
}

void ChooseReportCsvFile(QWidget *parent, QLineEdit *edit, const QString &defaultSuffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.csv"));
    dialog.setDefaultSuffix(defaultSuffix);
    // Only an accepted dialog with at least one chosen file changes the edit. The dialog adds the
    // default suffix when the typed name has none.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().first());
}

namespace {

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    // The program's dates, as every other date field shows them.
    e->setDisplayFormat(TextUtil::ShortDateFormat());
    return e;
}

} // namespace

TReportParamsForm::TReportParamsForm(QWidget *owner, const char *form)
    : QDialog(owner)
    , m_form(form)
{
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

TReportParamsForm::~TReportParamsForm() = default;

void TReportParamsForm::CreatePeriodRow()
{
    using ReportTexts::Caption;
    Panel3 = new QWidget(this);
    Label3 = new QLabel(Caption(m_form, "Label3", QStringLiteral("Od:")), Panel3);
    From = dateEdit(Panel3, "From");
    Label4 = new QLabel(Caption(m_form, "Label4", QStringLiteral("Do:")), Panel3);
    To = dateEdit(Panel3, "To");
    auto *p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(Label3);
    p3->addWidget(From, 1);
    p3->addWidget(Label4);
    p3->addWidget(To, 1);
}

void TReportParamsForm::CreateCsvAndButtonRows(QBoxLayout *layout)
{
    using ReportTexts::Caption;
    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Label5 = new QLabel(Caption(m_form, "Label5", QStringLiteral("Plik .csv:")), Panel4);
    CsvFile = new QLineEdit(Panel4);
    CsvFile->setObjectName(QStringLiteral("CsvFile"));
    SpeedButton1 = new QToolButton(Panel4);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(Caption(m_form, "SpeedButton1", QStringLiteral("...")));
    auto *p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addWidget(Label5);
    p4->addWidget(CsvFile, 1);
    p4->addWidget(SpeedButton1);

    Button1 = new QPushButton(Caption(m_form, "Button1", QStringLiteral("OK")), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Caption(m_form, "Button2", QStringLiteral("Anuluj")), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    layout->addWidget(Panel4);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Anuluj ends the dialog with result 2, not Rejected, so a caller that compares exec() with
    // Accepted treats it as a cancel.
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

void TReportParamsForm::PresetPeriod()
{
    QDate from;
    QDate to;
    // A valid Today set by the caller takes the place of the clock.
    PresetReportPeriod(Today.isValid() ? Today : QDate::currentDate(), from, to);
    From->setDate(from);
    To->setDate(to);
}

QList<int> TReportParamsForm::SelectedRowIds(const QListWidget *list, const QList<int> &rowIds)
{
    QList<int> ids;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected() && row < rowIds.size())
            ids.append(rowIds[row]);
    return ids;
}

void TReportParamsForm::SpeedButton1Click()
{
    ChooseReportCsvFile(this, CsvFile, QStringLiteral("csv"));
}
