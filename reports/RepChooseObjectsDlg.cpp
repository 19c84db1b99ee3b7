/*
 * Builds the vehicle report's parameter dialog: a vehicle list and a group list, both
 * multi-select, over the base form's period, CSV and button rows. FillLists adds group names in
 * the order of the group dictionary's id list, and vehicle names with their ids kept in m_ids.
 * GetSelectedIds maps the selected rows of both lists back to ids from those two sources and
 * merges them into one ascending list.
 */
#include "reports/RepChooseObjectsDlg.h"

#include "records/CSObjectData.h"
#include "records/DriverDatabase.h"
#include "reports/ReportTexts.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <set>

TRepChooseObjectsForm *RepChooseObjectsForm = nullptr;

namespace {
constexpr const char *kForm = "RepChooseObjectsForm";
}

TRepChooseObjectsForm::TRepChooseObjectsForm(QWidget *owner)
    : TReportParamsForm(owner, kForm)
{
    using ReportTexts::Caption;
    setObjectName(QStringLiteral("RepChooseObjectsForm"));
    // Replaces the window flags as a whole, so the frame carries only a title, the system menu and
    // a close button.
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

    CreatePeriodRow();

    auto *layout = new QVBoxLayout(this);
    // Stretches 3 and 2: of the spare height, the vehicle list gets three fifths and the group
    // list two fifths.
    layout->addWidget(Panel1, 3);
    layout->addWidget(Panel2, 2);
    layout->addWidget(Panel3);
    CreateCsvAndButtonRows(layout);
}

TRepChooseObjectsForm::~TRepChooseObjectsForm() = default;

void TRepChooseObjectsForm::FillLists()
{
    // Group rows follow GetIdList's order; GetSelectedIds reads group ids by row from the same
    // list, so both must see it unchanged.
    for (int32_t id : GroupDictionary.GetIdList())
        GroupListBox->addItem(GroupDictionary[id].name);
    QList<int> ids;
    ObjectDataStore.GetObjectIds(ids);
    for (int id : ids) {
        // m_ids grows with the rows, so m_ids[r] is the object id of CarListBox row r.
        m_ids.append(id);
        CarListBox->addItem(ObjectDataStore.GetObject(id).Name);
    }
    PresetPeriod();
}

void TRepChooseObjectsForm::GetSelectedIds(QList<int> &ids) const
{
    // The set drops a vehicle chosen both directly and through its group, and yields the ids in
    // ascending order.
    std::set<int> chosen;
    const QList<int32_t> &groups = GroupDictionary.GetIdList();
    // Each selected group scans every object in the store and keeps those whose GroupId matches; a
    // group with no members adds nothing.
    for (int group : SelectedRowIds(GroupListBox, groups))
        for (const auto &[id, object] : ObjectDataStore.GetObjects())
            if (object.GroupId == group)
                chosen.insert(id);
    for (int id : SelectedRowIds(CarListBox, m_ids))
        chosen.insert(id);
    // Appended after whatever ids the caller's list already holds.
    for (int id : chosen)
        ids.append(id);
}
