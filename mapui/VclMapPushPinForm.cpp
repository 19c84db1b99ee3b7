#include "mapui/VclMapPushPinForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "common/ui/TypedText.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/PushpinMapHost.h"
#include "platform/Prompt.h"
#include "records/GeoCoord.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Key(const char *component)
{
    return QStringLiteral("Libmap*VclMapPushPinForm*") + QLatin1String(component) + QStringLiteral("*Caption");
}

// What the text and category boxes take when typed. A longer text or
// category name read from the file (an import, another program wrote it) is
// shown whole, so that an object saved with OK keeps it.
constexpr int kTextLength = 80;
constexpr int kCategoryLength = 40;

QLabel *Label(QWidget *parent, const char *name, const char *text)
{
    auto *label = new QLabel(Translate(Key(name), QString::fromUtf8(text)), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TVclMapPushPinForm::TVclMapPushPinForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapPushPinForm"));
    setWindowTitle(Translate(QStringLiteral("Libmap*VclMapPushPinForm*Caption"),
                             QString::fromUtf8("Obiekt użytkownika")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    DeleteButton = new QPushButton(Translate(Key("DeleteButton"), QString::fromUtf8("Usuń")), this);
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    OkButton = new QPushButton(Translate(Key("OkButton"), QStringLiteral("OK")), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(Translate(Key("CancelButton"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    ELat = new QLineEdit(group);
    ELat->setObjectName(QStringLiteral("ELat"));
    ELon = new QLineEdit(group);
    ELon->setObjectName(QStringLiteral("ELon"));
    for (QLineEdit *e : {ELat, ELon}) {
        e->setReadOnly(true);
        e->setBackgroundRole(QPalette::Button);
    }
    EText = new QLineEdit(group);
    EText->setObjectName(QStringLiteral("EText"));
    EText->setMaxLength(kTextLength);
    CCategory = new QComboBox(group);
    CCategory->setObjectName(QStringLiteral("CCategory"));
    CCategory->setEditable(true);
    CCategory->setInsertPolicy(QComboBox::NoInsert);
    CCategory->lineEdit()->setMaxLength(kCategoryLength);
    RComment = new QPlainTextEdit(group);
    RComment->setObjectName(QStringLiteral("RComment"));
    // What the boxes keep is what the push-pin file takes back: its reader
    // takes an element's text up to its limit in bytes of UTF-8, so the
    // comment is held to that (the text's 80 and the category's 40
    // characters are far within it), and no box keeps a control character.
    TypedText::Guard(EText);
    TypedText::Guard(CCategory);
    TypedText::Guard(RComment, MapPushpinDatabase::kMaxTextBytes);

    auto *form = new QFormLayout(group);
    form->addRow(Label(group, "LongitiudeLabel", "Długość"), ELon);
    form->addRow(Label(group, "LatitudeLabel", "Szerokość"), ELat);
    form->addRow(Label(group, "DescLabel", "Opis"), EText);
    form->addRow(Label(group, "CategoryLabel", "Kategoria"), CCategory);
    form->addRow(Label(group, "DetailsLabel", "Szczegółowy opis"));
    form->addRow(RComment);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(DeleteButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setTabOrder(OkButton, DeleteButton);
    setTabOrder(DeleteButton, CancelButton);
    resize(289, 360);

    connect(OkButton, &QPushButton::clicked, this, &TVclMapPushPinForm::OkButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TVclMapPushPinForm::DeleteButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TVclMapPushPinForm::CancelButtonClick);
    // The dialog serves one object after another: each showing starts at the
    // object's text with OK for Enter, and "Usuń" deletes only when clicked.
    DialogFocus::ResetOnEveryShowing(this, EText, OkButton, {DeleteButton});
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

void TVclMapPushPinForm::SetData(const QString &latitude, const QString &longitude, const QString &text)
{
    m_latitude = latitude;
    m_longitude = longitude;
    m_text = text;
    // Closing through the title bar's box is a cancel: nothing the user
    // typed is taken unless a button says so.
    m_result = ResultCancel;
}

void TVclMapPushPinForm::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormActivate();
    QDialog::showEvent(event);
}

void TVclMapPushPinForm::FormActivate()
{
    ELat->setText(m_latitude);
    ELon->setText(m_longitude);
    EText->setMaxLength(std::max(kTextLength, int(m_text.size())));
    EText->setText(m_text);
    const QString typed = CCategory->currentText();
    CCategory->clear();
    if (MapGlobalPushpinDatabase) {
        for (int i = 1; i < MapGlobalPushpinDatabase->GetCategoryCount(); ++i)
            CCategory->addItem(PushpinText(MapGlobalPushpinDatabase->GetCategoryName(i)));
    }
    CCategory->setCurrentIndex(-1);
    CCategory->setEditText(typed);
}

void TVclMapPushPinForm::End(int result)
{
    m_result = result;
    m_text = EText->text();
    done(result == ResultOk ? QDialog::Accepted : QDialog::Rejected);
}

TVclPushpinImportForm::TVclPushpinImportForm(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("VclPushpinImportForm"));
    setWindowTitle(QStringLiteral("Import"));
    ImportPanel = new QLabel(QString::fromUtf8("Import obiektów użytkownika"), this);
    ImportPanel->setObjectName(QStringLiteral("ImportPanel"));
    ImportPanel->setAlignment(Qt::AlignCenter);
    ImportPanel->setFrameShape(QFrame::Panel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(ImportPanel);
    resize(350, 58);
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

namespace {

// The database index of a record; -1 when it is no longer there.
int IndexOfRecord(MapPushpinDatabase &database, const MapPushpinRecord *record)
{
    int index = 0;
    for (const MapPushpinRecord &r : database.GetRecords()) {
        if (&r == record)
            return index;
        ++index;
    }
    return -1;
}

// Shows the category name in its box, whole however long it is.
void ShowCategory(TVclMapPushPinForm &form, const QString &name)
{
    form.CCategory->lineEdit()->setMaxLength(std::max(kCategoryLength, int(name.size())));
    form.CCategory->setEditText(name);
}

// Whether another record than `self` stands at the position with a text
// equal ignoring the case of a-z: the database keeps only one of such
// records (MapPushpinDatabase::Add), and its file reads back only the first.
bool TakenAt(MapPushpinDatabase &database, int32_t lon, int32_t lat, const MapText &text,
             const MapPushpinRecord *self)
{
    return database.FindRecord(lon, lat, text, self ? IndexOfRecord(database, self) : -1) != -1;
}

void TellTaken(TVclMapPushPinForm &form, const QString &text)
{
    Prompt::Request request;
    request.icon = Prompt::Icon::Warning;
    request.caption = Translate(QStringLiteral("Libmap*Message*Error"), QString::fromUtf8("Błąd"));
    request.text = Translate(QStringLiteral("Libmap*VclMapPushPinForm*SameText"),
                             QString::fromUtf8("W tym miejscu jest już obiekt o nazwie \"%1\" (wielkość liter "
                                               "nie ma znaczenia). Podaj inną nazwę."))
                       .arg(text);
    request.owner = form.parentWidget() ? form.parentWidget()->window() : nullptr;
    Prompt::show(request);
}

// Shows the dialog until it is closed without OK or with a text no other
// record at the position holds; the user's entries stay in the dialog while
// it is shown again. True for OK.
bool ExecUntilFree(TVclMapPushPinForm &form, MapPushpinDatabase &database, MapPoint g, const QString &text,
                   const MapPushpinRecord *self)
{
    form.SetData(GeoCoord::FormatLatitude(g), GeoCoord::FormatLongitude(g), text);
    for (;;) {
        form.exec();
        if (form.GetResult() != TVclMapPushPinForm::ResultOk)
            return false;
        if (!TakenAt(database, g.x, g.y, PushpinMapText(form.GetText()), self))
            return true;
        TellTaken(form, form.GetText());
        form.SetData(GeoCoord::FormatLatitude(g), GeoCoord::FormatLongitude(g), form.GetText());
    }
}

} // namespace

void RunPushPinCommand(TVclMapPushPinForm &form, TPushpinMapHost &map, MapPushpinDatabase &database,
                       MapPoint screen)
{
    const int32_t id = map.FindPushpinAtScreen(screen);
    if (id == -1) {
        // The pin goes where the dialog said it would: the map may move
        // while the dialog is open (a replay, a followed vehicle), so the
        // clicked pixel may no longer lie over that place.
        const MapPoint g = map.ScreenToGps(screen);
        ShowCategory(form, QString());
        form.RComment->clear();
        MapPushpinRecord record;
        record.lon = g.x;
        record.lat = g.y;
        QString text;
        for (;;) {
            if (!ExecUntilFree(form, database, g, text, nullptr))
                return;
            text = form.GetText();
            record.text = PushpinMapText(text);
            record.comment = PushpinMapText(TypedText::MemoText(form.RComment));
            record.category = database.GetCategoryIndex(PushpinMapText(form.CCategory->currentText()));
            if (map.AddPushpin(record))
                break;
            // Refused all the same (the database's own rule): told, and the
            // dialog comes back with what the user entered.
            TellTaken(form, form.GetText());
        }
        if (!map.IsPushpinCategoryVisible(record.category))
            Prompt::message(Prompt::Icon::None, QStringLiteral("Uwaga"),
                            QString::fromUtf8("Ta kategoria nie jest aktualnie wywyświetlana!"));
        database.modified = true;
        return;
    }

    MapPushpinRecord *record = map.GetPushpinRecord(id);
    if (!record)
        return;
    const MapPoint g(record->lon, record->lat);
    form.RComment->setPlainText(PushpinText(record->comment.c_str()));
    ShowCategory(form, record->category > 0 && record->category < database.GetCategoryCount()
                           ? PushpinText(database.GetCategoryName(record->category))
                           : QString());
    // A rename to the text of another push-pin at this position (letter
    // case aside) is refused: both would be saved, and only the first read.
    const bool ok = ExecUntilFree(form, database, g, PushpinText(record->text.c_str()), record);
    // The map may show another plan by now, its objects under new ids: the
    // record is found again by itself (and left alone if it is gone).
    const int index = IndexOfRecord(database, record);
    if (index < 0)
        return;
    if (!ok) {
        if (form.GetResult() == TVclMapPushPinForm::ResultDelete) {
            map.DeletePushpinRecord(index);
            database.modified = true;
        }
        return;
    }
    record->text = PushpinMapText(form.GetText());
    record->comment = PushpinMapText(TypedText::MemoText(form.RComment));
    record->category = database.GetCategoryIndex(PushpinMapText(form.CCategory->currentText()));
    map.UpdatePushpinRecord(index);
    if (!map.IsPushpinCategoryVisible(record->category))
        Prompt::message(Prompt::Icon::None, QStringLiteral("Uwaga"),
                        QString::fromUtf8("Ta kategoria nie jest aktualnie wyświetlana!"));
    database.modified = true;
}
