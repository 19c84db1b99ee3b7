/*
 * Builds the drivers report's parameter dialog: the base form's period row, a multi-select list of
 * drivers, then the base form's CSV and button rows, stacked top to bottom. FillList pairs each
 * list row with a driver id as it adds it, and GetSelectedIds maps the selected rows back to ids
 * through that pairing.
 */
#include "reports/RepChooseDriverDlg.h"

#include "records/DriverDatabase.h"
#include "reports/ReportTexts.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TRepChooseDriverForm *RepChooseDriverForm = nullptr;

namespace {
constexpr const char *kForm = "RepChooseDriverForm";
}

TRepChooseDriverForm::TRepChooseDriverForm(QWidget *owner)
    : TReportParamsForm(owner, kForm)
{
    using ReportTexts::Caption;
    setObjectName(QStringLiteral("RepChooseDriverForm"));
    setWindowTitle(ReportTexts::WindowCaption(kForm, QStringLiteral("Wybór kierowców")));
    resize(380, 440);

    // Runs before the layout below is built, which puts the base form's Panel3 at the top.
    CreatePeriodRow();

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

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Panel3);
    // Stretch 1: the driver list takes the height the other rows leave.
    layout->addWidget(Panel1, 1);
    CreateCsvAndButtonRows(layout);
}

TRepChooseDriverForm::~TRepChooseDriverForm() = default;

void TRepChooseDriverForm::FillList()
{
    QList<std::pair<int32_t, QString>> drivers;
    DriverDictionary.GetSortedDrivers(drivers);
    // The id and the name are appended in the same step, so m_ids[r] stays the id of list row r.
    for (const auto &[id, name] : drivers) {
        m_ids.append(id);
        DriversListBox->addItem(name);
    }
    PresetPeriod();
}

void TRepChooseDriverForm::GetSelectedIds(QList<int> &ids) const
{
    // The selected rows are read through m_ids, so the ids do not depend on the names shown.
    ids.append(SelectedRowIds(DriversListBox, m_ids));
}
