#include "reports/RepChooseObjectsDlg.h"

#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "reports/ReportTexts.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

TRepChooseObjectsForm *RepChooseObjectsForm = nullptr;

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
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        edit->setText(dialog.selectedFiles().first());
}

namespace {

constexpr const char *kForm = "RepChooseObjectsForm";

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
}

} // namespace

TRepChooseObjectsForm::TRepChooseObjectsForm(QWidget *owner)
    : QDialog(owner)
{
    using ReportTexts::Caption;
    setObjectName(QStringLiteral("RepChooseObjectsForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ReportTexts::WindowCaption(kForm, QStringLiteral("Wybór pojazdów")));
    resize(420, 520);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAccessibleName(Caption(kForm, "Panel1", QStringLiteral("Panel1")));
    Label1 = new QLabel(Caption(kForm, "Label1", QStringLiteral("Pojazdy:")), Panel1);
    CarListBox = new QListWidget(Panel1);
    CarListBox->setObjectName(QStringLiteral("CarListBox"));
    CarListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *p1 = new QVBoxLayout(Panel1);
    p1->setContentsMargins(0, 0, 0, 0);
    p1->addWidget(Label1);
    p1->addWidget(CarListBox);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setAccessibleName(Caption(kForm, "Panel2", QStringLiteral("Panel2")));
    Label2 = new QLabel(Caption(kForm, "Label2", QStringLiteral("Grupy:")), Panel2);
    GroupListBox = new QListWidget(Panel2);
    GroupListBox->setObjectName(QStringLiteral("GroupListBox"));
    GroupListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *p2 = new QVBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    p2->addWidget(Label2);
    p2->addWidget(GroupListBox);

    Panel3 = new QWidget(this);
    Label3 = new QLabel(Caption(kForm, "Label3", QStringLiteral("Od:")), Panel3);
    From = dateEdit(Panel3, "From");
    Label4 = new QLabel(Caption(kForm, "Label4", QStringLiteral("Do:")), Panel3);
    To = dateEdit(Panel3, "To");
    auto *p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    p3->addWidget(Label3);
    p3->addWidget(From, 1);
    p3->addWidget(Label4);
    p3->addWidget(To, 1);

    Panel4 = new QWidget(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Label5 = new QLabel(Caption(kForm, "Label5", QStringLiteral("Plik .csv:")), Panel4);
    CsvFile = new QLineEdit(Panel4);
    CsvFile->setObjectName(QStringLiteral("CsvFile"));
    SpeedButton1 = new QToolButton(Panel4);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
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
    layout->addWidget(Panel1, 3);
    layout->addWidget(Panel2, 2);
    layout->addWidget(Panel3);
    layout->addWidget(Panel4);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
}

TRepChooseObjectsForm::~TRepChooseObjectsForm() = default;

void TRepChooseObjectsForm::FillLists()
{
    for (int32_t id : GroupDictionary.GetIdList())
        GroupListBox->addItem(GroupDictionary[id].name);
    QList<int> ids;
    ObjectDataStore.GetObjectIds(ids);
    for (int id : ids) {
        m_ids.append(id);
        CarListBox->addItem(ObjectDataStore.GetObject(id).Name);
    }
    QDate from;
    QDate to;
    PresetReportPeriod(Today.isValid() ? Today : QDate::currentDate(), from, to);
    From->setDate(from);
    To->setDate(to);
}

void TRepChooseObjectsForm::GetSelectedIds(QList<int> &ids) const
{
    std::set<int> chosen;
    const QList<int32_t> &groups = GroupDictionary.GetIdList();
    for (int row = 0; row < GroupListBox->count(); ++row) {
        if (!GroupListBox->item(row)->isSelected() || row >= groups.size())
            continue;
        for (const auto &[id, object] : ObjectDataStore.GetObjects())
            if (object.GroupId == groups[row])
                chosen.insert(id);
    }
    for (int row = 0; row < CarListBox->count(); ++row)
        if (CarListBox->item(row)->isSelected() && row < m_ids.size())
            chosen.insert(m_ids[row]);
    for (int id : chosen)
        ids.append(id);
}

void TRepChooseObjectsForm::SpeedButton1Click()
{
    ChooseReportCsvFile(this, CsvFile, QStringLiteral("csv"));
}
