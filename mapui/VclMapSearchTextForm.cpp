/*
 * Fills and runs the list of found places. SetFindPoints takes ready-made entries, and
 * SetAddresses turns each server address into an entry through EntryOfAddress. Each
 * non-spontaneous showing rebuilds the grid from those entries and resets the answer to a cancel
 * with no row. The buttons and a double click end the run through End, which records the way out
 * and the current row. ChosenEntry then checks both against the entries.
 */
#include "mapui/VclMapSearchTextForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "records/GeoCoord.h"

#include <QHBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Tr(const char *key, const char *text)
{
    return Translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

// Empty parts are kept, so the parts "PL", "" and "Mazowieckie" give "PL;;Mazowieckie" rather than
// closing up the gap.
QString Joined(std::initializer_list<QString> parts)
{
    QStringList list;
    for (const QString &p : parts)
        list << p;
    return list.join(QLatin1Char(';'));
}

} // namespace

TVclMapSearchTextForm::TVclMapSearchTextForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapSearchTextForm"));
    setWindowTitle(Tr("Libmap*VclMapSearchTextForm*Caption", "Wybierz obiekt"));

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    // One row and three columns: the first text, the second text and the position; the row count
    // is set again at each showing.
    StringGrid = new QTableWidget(1, 3, group);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 3; ++c)
        StringGrid->setColumnWidth(c, 200);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(StringGrid);

    ChooselButton = new QPushButton(Tr("Libmap*VclMapSearchTextForm*ChooselButton*Caption", "Wybierz"), this);
    ChooselButton->setObjectName(QStringLiteral("ChooselButton"));
    ViewButton = new QPushButton(Tr("Libmap*VclMapSearchTextForm*ViewButton*Caption", "Przeglądaj"), this);
    ViewButton->setObjectName(QStringLiteral("ViewButton"));
    CancelButton = new QPushButton(Tr("Libmap*VclMapSearchTextForm*CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ChooselButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ChooselButton);
    buttons->addWidget(ViewButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(660, 320);

    connect(ChooselButton, &QPushButton::clicked, this, &TVclMapSearchTextForm::ChooselButtonClick);
    connect(ViewButton, &QPushButton::clicked, this, &TVclMapSearchTextForm::ViewButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TVclMapSearchTextForm::CancelButtonClick);
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, &TVclMapSearchTextForm::StringGridDblClick);
    DialogFocus::ResetOnEveryShowing(this, StringGrid, ChooselButton);

    // The translated caption is replaced by a placeholder until SetFindPoints or SetAddresses
    // gives the real one.
    setWindowTitle(QStringLiteral("?"));
    choice = ChoiceChoose;
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

void TVclMapSearchTextForm::SetFindPoints(const std::vector<FindPointDesc> &points, const QString &caption)
{
    setWindowTitle(caption);
    m_entries = points;
}

// The first text is the ';'-joined path above the level the server found, and the second is that
// level itself. For example, kind 9 with street "Długa" and number 12 gives the second text "Długa
// 12", while number 0 leaves just "Długa". Any other kind leaves both texts empty and keeps only
// the point.
FindPointDesc TVclMapSearchTextForm::EntryOfAddress(const ClientNavAddress &a, int kind)
{
    FindPointDesc e;
    e.point = a.point;
    switch (kind) {
    case 1:
        e.second = a.country;
        break;
    case 4:
        e.first = Joined({a.country, a.region, a.district});
        e.second = a.city;
        break;
    case 5:
        e.first = Joined({a.country, a.region, a.district, a.city});
        e.second = a.street;
        break;
    case 9:
        e.first = Joined({a.country, a.region, a.district, a.city});
        e.second = a.street;
        if (a.number != 0)
            e.second += QLatin1Char(' ') + QString::number(a.number);
        break;
    case 10:
        e.first = Joined({a.country, a.region, a.district, a.city, a.street});
        e.second = a.text;
        break;
    default:
        break;
    }
    return e;
}

void TVclMapSearchTextForm::SetAddresses(const std::vector<ClientNavAddress> &addresses, int kind,
                                         const QString &caption)
{
    setWindowTitle(caption);
    // Earlier entries are dropped; an empty address list leaves the grid with one blank row at the
    // next showing.
    m_entries.clear();
    m_entries.reserve(addresses.size());
    for (const ClientNavAddress &a : addresses)
        m_entries.push_back(EntryOfAddress(a, kind));
}

int TVclMapSearchTextForm::ChosenEntry() const
{
    // selectedRow is -1 when no row was current. Row 0 can be current with no entries, since the
    // grid always keeps one row; both cases give -1.
    if (choice != ChoiceChoose || selectedRow < 0 || selectedRow >= int(m_entries.size()))
        return -1;
    return selectedRow;
}

void TVclMapSearchTextForm::showEvent(QShowEvent *event)
{
    // A spontaneous show, such as a restore from minimised, keeps both the answer and the grid as
    // they are.
    if (!event->spontaneous()) {
        // A run that ends without a button is a cancel, whatever the last
        // run answered.
        choice = ChoiceCancel;
        selectedRow = -1;
        FormActivate();
    }
    QDialog::showEvent(event);
}

void TVclMapSearchTextForm::FormActivate()
{
    // At least one row, so setCurrentCell(0, 0) below always has a cell to land on, even with no
    // entries.
    const int rows = std::max<int>(1, int(m_entries.size()));
    StringGrid->clearContents();
    StringGrid->setRowCount(rows);
    QFont bold = StringGrid->font();
    bold.setBold(true);
    QFont italic = StringGrid->font();
    italic.setItalic(true);
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const FindPointDesc &e = m_entries[size_t(i)];
        const QString position = QStringLiteral("%1; %2").arg(GeoCoord::FormatLatitude(e.point),
                                                                GeoCoord::FormatLongitude(e.point));
        const QString texts[3] = {e.first, e.second, position};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == 1)
                item->setFont(bold);
            else if (c == 2)
                item->setFont(italic);
            StringGrid->setItem(i, c, item);
        }
    }
    StringGrid->setCurrentCell(0, 0);
}

void TVclMapSearchTextForm::End(int how)
{
    choice = how;
    // currentRow is -1 when the grid has no current cell. View also ends as Accepted, so callers
    // tell Choose from View by `choice`, not by the exec result.
    selectedRow = StringGrid->currentRow();
    done(how == ChoiceCancel ? QDialog::Rejected : QDialog::Accepted);
}
