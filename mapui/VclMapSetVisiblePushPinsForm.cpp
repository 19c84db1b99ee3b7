/*
 * Lets the user edit the push-pin categories of the global push-pin database: whether each one is
 * shown, which bitmap draws it, and the global show switch. It also adds the records of a UAM file
 * as push-pins. Each non-spontaneous showing copies the database and MapManager state into a grid
 * whose row 0 is a header and whose row i+1 is category i. Double clicks change only the grid. OK
 * writes the grid back and redraws this map and the others, while Cancel drops the edits. Without
 * a database or MapManager the grid is not filled and OK writes nothing.
 */
#include "mapui/VclMapSetVisiblePushPinsForm.h"

#include "common/SXMLParcer.h"
#include "common/Translator.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/FileDialogs.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "mapui/PushpinMapHost.h"
#include "mapui/UamFile.h"
#include "platform/Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Key("OK") gives "Libmap*VclMapSetVisiblePushPinsForm*OK*Caption", the translation key of that
// control's caption.
QString Key(const char *component)
{
    return QStringLiteral("Libmap*VclMapSetVisiblePushPinsForm*") + QLatin1String(component) +
           QStringLiteral("*Caption");
}

// Visibility cells: a check mark for "1", an empty cell otherwise.
class CheckMarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Row 0 holds the column's header text, drawn as ordinary text.
        if (index.row() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The selection highlight is drawn here because the base paint is skipped for these cells.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        if (index.data().toString() != QLatin1String("1"))
            return;
        // A square mark in the middle of the cell, as tall as the row less
        // a small margin: stretched to a cell wider than high it would read
        // as a dash.
        const QRect inner = option.rect.adjusted(2, 2, -2, -2);
        // For example, in a 30 by 18 cell the inner rectangle is 26 by 14, so the mark is a
        // 14-pixel square centred in it.
        const int side = std::min(inner.width(), inner.height());
        QRect r(0, 0, side, side);
        r.moveCenter(inner.center());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::black, 2));
        // Three points inside the square make the tick: a short stroke down from a to b, then a
        // longer one up to c.
        const QPointF a(r.left() + r.width() * 0.15, r.top() + r.height() * 0.55);
        const QPointF b(r.left() + r.width() * 0.42, r.bottom() - r.height() * 0.1);
        const QPointF c(r.right() - r.width() * 0.1, r.top() + r.height() * 0.1);
        painter->drawLine(a, b);
        painter->drawLine(b, c);
        painter->restore();
    }
};

QFileDialog *FileDialog(QWidget *owner, const char *name, const QString &suffix, const QString &filter)
{
    // The dialog is parented to owner and created once per form; each pick runs the same object
    // again.
    auto *dialog = new QFileDialog(owner);
    dialog->setObjectName(QLatin1String(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilter(filter);
    FileDialogs::KeepOnScreen(dialog);
    // A name typed with its completion list open and taken with Return
    // closes the dialog under the list: the list goes with it (left open,
    // it would take the user's next click).
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter *completer : dialog->findChildren<QCompleter *>())
            if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
                list->hide();
    });
    return dialog;
}

} // namespace

TVclMapSetVisiblePushPinsForm::TVclMapSetVisiblePushPinsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapSetVisiblePushPinsForm"));
    setWindowTitle(Translate(QStringLiteral("Libmap*VclMapSetVisiblePushPinsForm*Caption"),
                             QString::fromUtf8("Kategorie obiektów użytkownika")));

    OK = new QPushButton(Translate(Key("OK"), QStringLiteral("OK")), this);
    OK->setObjectName(QStringLiteral("OK"));
    CancelButton = new QPushButton(Translate(Key("CancelButton"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    PuhspinNumLabel = new QLabel(
        Translate(Key("PuhspinNumLabel"), QString::fromUtf8("Liczba zdefiniowanych obiektów użytkownika:")), group);
    PuhspinNumLabel->setObjectName(QStringLiteral("PuhspinNumLabel"));
    Label2 = new QLabel(Translate(Key("Label2"), QString()), group);
    Label2->setObjectName(QStringLiteral("Label2"));
    StringGrid = new QTableWidget(1, 3, group);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    // Rows are 18 pixels high, and the check mark is sized from this height.
    StringGrid->verticalHeader()->setDefaultSectionSize(18);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // There is no horizontal scroll bar, since FitColumns fits the three columns into the width
    // instead.
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the visibility column draws marks; the names and bitmap files show their text.
    StringGrid->setItemDelegateForColumn(2, new CheckMarkDelegate(StringGrid));
    // The viewport is watched in eventFilter so the columns are refitted on every resize.
    StringGrid->viewport()->installEventFilter(this);
    CDisplayAll = new QCheckBox(Translate(Key("CDisplayAll"), QString::fromUtf8("Wyświetlaj obiekty użytkownika")), group);
    CDisplayAll->setObjectName(QStringLiteral("CDisplayAll"));
    UAMButton = new QPushButton(Translate(Key("UAMButton"), QStringLiteral("UAM")), group);
    UAMButton->setObjectName(QStringLiteral("UAMButton"));

    auto *count = new QHBoxLayout;
    count->addWidget(PuhspinNumLabel);
    count->addWidget(Label2);
    count->addStretch();
    auto *lower = new QHBoxLayout;
    lower->addWidget(CDisplayAll);
    lower->addStretch();
    lower->addWidget(UAMButton);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(count);
    groupLayout->addWidget(StringGrid);
    groupLayout->addLayout(lower);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(409, 352);

    OpenPictureDialog = FileDialog(this, "OpenPictureDialog", QStringLiteral("bmp"), QStringLiteral("Bitmaps (*.bmp)"));
    OpenUAMDialog = FileDialog(this, "OpenUAMDialog", QStringLiteral("uam"), QStringLiteral("*.uam (*.uam)"));

    connect(OK, &QPushButton::clicked, this, &TVclMapSetVisiblePushPinsForm::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &TVclMapSetVisiblePushPinsForm::CancelButtonClick);
    connect(UAMButton, &QPushButton::clicked, this, &TVclMapSetVisiblePushPinsForm::UAMButtonClick);
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this, &TVclMapSetVisiblePushPinsForm::StringGridDblClick);
    DialogFocus::ResetOnEveryShowing(this, StringGrid, OK);
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

void TVclMapSetVisiblePushPinsForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TVclMapSetVisiblePushPinsForm::FormActivate()
{
    // Without a database or MapManager, the labels and grid keep whatever an earlier filled
    // showing put there.
    MapPushpinDatabase *db = MapGlobalPushpinDatabase;
    if (!db || !MapManager)
        return;
    Label2->setText(QString::number(db->GetRecordCount()));
    CDisplayAll->setChecked(MapManager->GetShowPushpins());

    const int count = db->GetCategoryCount();
    StringGrid->clearContents();
    // One header row sits above the categories: category i is in row i + 1, the mapping that
    // StringGridDblClick and OKClick rely on.
    StringGrid->setRowCount(count + 1);
    QFont headerFont = StringGrid->font();
    QFont italic = StringGrid->font();
    italic.setItalic(true);
    // Header cells get the button background so that row 0 reads as a header; the other rows keep
    // the grid's own background.
    auto set = [this](int row, int column, const QString &text, const QFont *font = nullptr) {
        auto *item = new QTableWidgetItem(text);
        if (font)
            item->setFont(*font);
        if (row == 0)
            item->setBackground(palette().button());
        StringGrid->setItem(row, column, item);
    };
    set(0, 0, Translate(QStringLiteral("Libmap*Category"), QStringLiteral("Kategoria")), &headerFont);
    set(0, 1, Translate(QStringLiteral("Libmap*Bitmap"), QStringLiteral("Bitmapa")), &headerFont);
    set(0, 2, Translate(QStringLiteral("Libmap*PushPin*Visible"), QStringLiteral("Wid.")), &headerFont);
    for (int i = 0; i < count; ++i) {
        set(i + 1, 0, PushpinText(db->GetCategoryName(i)));
        set(i + 1, 2, MapManager->IsPushpinCategoryVisible(i) ? QStringLiteral("1") : QStringLiteral("0"));
        set(i + 1, 1, PushpinText(db->GetCategoryBitmap(i).c_str()), &italic);
    }
    // Category 0 always shows the translated default-category name instead of its stored name.
    if (count > 0)
        StringGrid->item(1, 0)->setText(
            Translate(QStringLiteral("Libmap*PushPin*DefaultCategory"), QString::fromUtf8("Kategoria domyślna.")));
    FitColumns();
}

void TVclMapSetVisiblePushPinsForm::FitColumns()
{
    // The category names and the check column as wide as their texts; the
    // bitmap files take the rest of the grid's width (cut when long).
    ColumnFit::Options options;
    options.stretch = 1;
    ColumnFit::Fit(StringGrid, {20, 20, 30}, options);
}

bool TVclMapSetVisiblePushPinsForm::eventFilter(QObject *watched, QEvent *event)
{
    // The grid grows with the dialog (maximised as well): the columns follow.
    if (watched == StringGrid->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QDialog::eventFilter(watched, event);
}

void TVclMapSetVisiblePushPinsForm::StringGridDblClick()
{
    const int row = StringGrid->currentRow();
    const int column = StringGrid->currentColumn();
    // Row 0 is the header and is never edited; category names in column 0 are not edited here
    // either.
    if (row > 0 && StringGrid->item(row, column)) {
        QTableWidgetItem *cell = StringGrid->item(row, column);
        if (column == 2) {
            // The cell toggles between "1" and "0"; the delegate draws the mark for "1" only.
            cell->setText(cell->text() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
        } else if (column == 1) {
            // The current file is preselected, with a relative name resolved against the working
            // directory.
            const QFileInfo current(cell->text());
            if (!cell->text().isEmpty())
                OpenPictureDialog->selectFile(current.absoluteFilePath());
            // A cancelled dialog, or one that returns no file, empties the cell, and OK then
            // stores an empty bitmap for that category.
            if (OpenPictureDialog->exec() == QDialog::Accepted && !OpenPictureDialog->selectedFiles().isEmpty())
                cell->setText(OpenPictureDialog->selectedFiles().constFirst());
            else
                cell->setText(QString());
        }
    }
    if (MapGlobalPushpinDatabase)
        MapGlobalPushpinDatabase->modified = true;
}

void TVclMapSetVisiblePushPinsForm::OKClick()
{
    MapPushpinDatabase *db = MapGlobalPushpinDatabase;
    if (db && MapManager) {
        MapManager->SetShowPushpins(CDisplayAll->isChecked());
        // Reading stops at whichever ends first, the database's categories or the grid's rows, so
        // a category added since the last filling keeps its settings.
        const int count = std::min(db->GetCategoryCount(), StringGrid->rowCount() - 1);
        for (int i = 0; i < count; ++i) {
            const QTableWidgetItem *visible = StringGrid->item(i + 1, 2);
            const QTableWidgetItem *bitmap = StringGrid->item(i + 1, 1);
            // A missing cell counts as hidden and gives an empty bitmap name.
            MapManager->SetPushpinCategoryVisible(i, visible && visible->text() == QLatin1String("1"));
            db->SetCategoryBitmap(i, PushpinMapText(bitmap ? bitmap->text() : QString()));
        }
        // The push-pins are hidden, shown again and then refreshed, in this order, so this map
        // redraws them from the settings just written.
        MapManager->HidePushpins();
        MapManager->ShowPushpins();
        MapManager->Refresh();
        // The bitmaps belong to the database: every other open map draws
        // its push-pins anew too.
        MapPushpinManager::RefreshAll();
    }
    // The dialog is accepted even when nothing could be written because the database or MapManager
    // is missing.
    accept();
}

void TVclMapSetVisiblePushPinsForm::CancelButtonClick()
{
    reject();
}

void TVclMapSetVisiblePushPinsForm::UAMButtonClick()
{
    // A cancelled pick imports nothing; the result of the import is not used here.
    if (OpenUAMDialog->exec() != QDialog::Accepted || OpenUAMDialog->selectedFiles().isEmpty())
        return;
    ImportUamFile(OpenUAMDialog->selectedFiles().constFirst());
}

bool TVclMapSetVisiblePushPinsForm::ImportUamFile(const QString &fileName)
{
    MapPushpinDatabase *db = MapGlobalPushpinDatabase;
    if (!db || !MapManager)
        return false;
    // Maps the category numbers in the file's records to their built-in names, which become the
    // push-pin texts.
    const UamBuiltInCategories names;
    std::vector<UamRecord> records;
    try {
        // The whole file is read before any push-pin is added, so a read error adds none.
        ReadUamFile(fileName, records);
    } catch (const UamException &e) {
        Prompt::Request request;
        request.text = e.Message();
        request.buttons = Prompt::Buttons::Ok;
        Prompt::show(request);
        // A file that cannot be read leaves the categories as they were.
        return false;
    }
    // The file's texts are code page bytes, control characters among them:
    // what goes into the push-pin file is kept to what its readers (the
    // report's stylesheet included) take, as the user-object dialog keeps it.
    const int category = db->GetCategoryIndex(PushpinMapText(XMLParcer::XmlCharsOnly(QFileInfo(fileName).fileName())));
    // Every record of the file goes into the one category found for the file's name; the record's
    // x becomes the latitude and its y the longitude.
    for (const UamRecord &r : records) {
        MapPushpinRecord record;
        record.lon = r.position.y;
        record.lat = r.position.x;
        record.category = category;
        record.text = PushpinMapText(names.GetName(r.category));
        record.comment = PushpinMapText(XMLParcer::XmlCharsOnly(r.secondText));
        MapManager->AddPushpin(record);
    }
    // The database is marked modified, and the grid is refilled so the record count label and the
    // categories show the import at once.
    db->modified = true;
    FormActivate();
    return true;
}
