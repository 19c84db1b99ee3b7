#include "reports/RepChooseDriverDlg.h"

#include "records/DriverDatabase.h"
#include "reports/RepChooseObjectsDlg.h"
#include "reports/ReportTexts.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TRepChooseDriverForm *RepChooseDriverForm = nullptr;

namespace {
constexpr const char *kForm = "RepChooseDriverForm";
}

TRepChooseDriverForm::TRepChooseDriverForm(QWidget *owner)
    : QDialog(owner)
{
    using ReportTexts::Caption;
    setObjectName(QStringLiteral("RepChooseDriverForm"));
    setWindowTitle(ReportTexts::WindowCaption(kForm, QStringLiteral("Wybór kierowców")));
    resize(380, 440);

    Panel3 = new QWidget(this);
    Label3 = new QLabel(Caption(kForm, "Label3", QStringLiteral("Od:")), Panel3);
    From = new QDateEdit(Panel3);
    From->setObjectName(QStringLiteral("From"));
    Label4 = new QLabel(Caption(kForm, "Label4", QStringLiteral("Do:")), Panel3);
    To = new QDateEdit(Panel3);
    To->setObjectName(QStringLiteral("To"));
    for (QDateEdit *e : {From, To}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto *p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(Label3);
    p3->addWidget(From, 1);
    p3->addWidget(Label4);
    p3->addWidget(To, 1);

    Panel1 = new QWidget(this);
    Panel1->setAccessibleName(Caption(kForm, "Panel1", QStringLiteral("Panel1")));
    Label1 = new QLabel(Caption(kForm, "Label1", QStringLiteral("Kierowcy:")), Panel1);
    DriversListBox = new QListWidget(Panel1);
    DriversListBox->setObjectName(QStringLiteral("DriversListBox"));
    DriversListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(Label1);
    p1->addWidget(DriversListBox);

    Panel4 = new QWidget(this);
    Label5 = new QLabel(Caption(kForm, "Label5", QStringLiteral("Plik .csv:")), Panel4);
    CsvFile = new QLineEdit(Panel4);
    CsvFile->setObjectName(QStringLiteral("CsvFile"));
    SpeedButton1 = new QToolButton(Panel4);
    SpeedButton1->setText(Caption(kForm, "SpeedButton1", QStringLiteral("...")));
    auto *p4 = new QHBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    p4->addWidget(Label5);
    p4->addWidget(CsvFile, 1);
    p4->addWidget(SpeedButton1);

    Button1 = new QPushButton(Caption(kForm, "Button1", QStringLiteral("OK")), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Caption(kForm, "Button2", QStringLiteral("Anuluj")), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel3);
    layout->addWidget(Panel1, 1);
    layout->addWidget(Panel4);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TRepChooseDriverForm::~TRepChooseDriverForm() = default;

void TRepChooseDriverForm::FillList()
{
    QList<std::pair<int32_t, QString>> drivers;
    DriverDictionary.GetSortedDrivers(drivers);
    for (const auto &[id, name] : drivers) {
        m_ids.append(id);
        DriversListBox->addItem(name);
    }
    QDate from;
    QDate to;
    PresetReportPeriod(Today.isValid() ? Today : QDate::currentDate(), from, to);
    From->setDate(from);
    To->setDate(to);
}

void TRepChooseDriverForm::GetSelectedIds(QList<int> &ids) const
{
    for (int row = 0; row < DriversListBox->count(); ++row)
        if (DriversListBox->item(row)->isSelected() && row < m_ids.size())
            ids.append(m_ids[row]);
}

void TRepChooseDriverForm::SpeedButton1Click()
{
    ChooseReportCsvFile(this, CsvFile, QStringLiteral("csv"));
}
