/*
 * A modal search dialog with a position page, a text page and, once a server is given, an address
 * page. The caller runs exec() and then reads resultKind with the matching getter: GetPosition and
 * GetScaleIndex, searchText, or chosenAddress. Each showing by the program resets resultKind to
 * cancelled. Address searches and the three field lookups go through m_client under a progress
 * wait. A single hit is taken at once, and several go to a chooser list. Enter is routed by
 * keyPressEvent rather than by a default button.
 */
#include "mapui/VclMapSearchDestForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "connection/ClientDataConnection.h"
#include "connection/ProgressWait.h"
#include "mapui/VclMapSearchTextForm.h"
#include "platform/Prompt.h"
#include "records/GeoCoord.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString Tr(const char *key, const char *text)
{
    return Translate(QString::fromLatin1(key), QString::fromUtf8(text));
}

// Builds translation keys such as "Libmap*VclMapSearchDestForm*OkButton*Caption" from an object
// name.
QString Key(const char *component)
{
    return QStringLiteral("Libmap*VclMapSearchDestForm*") + QLatin1String(component) + QStringLiteral("*Caption");
}

QLabel *Label(QWidget *parent, const char *name, const char *text)
{
    auto *label = new QLabel(Translate(Key(name), QString::fromUtf8(text)), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QToolButton *AskButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(Translate(Key(name), QStringLiteral("...")));
    return button;
}

// Puts an edit and its lookup button in one row without margins, reparenting both to that row.
QWidget *WithButton(QWidget *parent, QLineEdit *edit, QToolButton *button)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    button->setParent(row);
    layout->addWidget(edit);
    layout->addWidget(button);
    return row;
}

QString ErrorCaption()
{
    return Tr("Libmap*Message*Error", "Błąd");
}

} // namespace

TVclMapSearchDestForm::TVclMapSearchDestForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapSearchDestForm"));
    setWindowTitle(Tr("Libmap*VclMapSearchDestForm*Caption", "Szukaj"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Adres
    TabAddress = new QWidget(this);
    TabAddress->setObjectName(QStringLiteral("TabAddress"));
    Country = Edit(TabAddress, "Country");
    City = Edit(TabAddress, "City");
    Street = Edit(TabAddress, "Street");
    Number = Edit(TabAddress, "Number");
    Name = Edit(TabAddress, "Name");
    AskCountryButton = AskButton(TabAddress, "AskCountryButton");
    AskCityButton = AskButton(TabAddress, "AskCityButton");
    AskStreetButton = AskButton(TabAddress, "AskStreetButton");
    SearchButton = new QPushButton(Translate(Key("SearchButton"), QStringLiteral("Szukaj")), TabAddress);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    {
        auto *form = new QFormLayout(TabAddress);
        form->addRow(Label(TabAddress, "CountryLabel", "Państwo"), WithButton(TabAddress, Country, AskCountryButton));
        form->addRow(Label(TabAddress, "CityLabel", "Miasto"), WithButton(TabAddress, City, AskCityButton));
        form->addRow(Label(TabAddress, "StreetLabel", "Ulica"), WithButton(TabAddress, Street, AskStreetButton));
        form->addRow(Label(TabAddress, "BuildingLabel", "Numer"), Number);
        form->addRow(Label(TabAddress, "BuildingLabel1", "Budynek"), new QWidget(TabAddress));
        form->addRow(Label(TabAddress, "PoiLabel", "POI"), Name);
        form->addRow(QString(), SearchButton);
    }

    // Pozycja
    TabPosition = new QWidget(this);
    TabPosition->setObjectName(QStringLiteral("TabPosition"));
    ELat = Edit(TabPosition, "ELat");
    ELon = Edit(TabPosition, "ELon");
    CScale = new QComboBox(TabPosition);
    CScale->setObjectName(QStringLiteral("CScale"));
    CScale->setEditable(true);
    CScale->setInsertPolicy(QComboBox::NoInsert);
    // Items hold 1, 2, 4 ... 1024, so an item's index equals its exponent of two; the empty item
    // at index 11 lets the user clear the choice.
    for (int i = 0; i <= 10; ++i)
        CScale->addItem(QString::number(1 << i));
    CScale->addItem(QString());
    // No item is selected and the edit is empty, so by default GetScaleIndex answers -1 and the
    // scale stays.
    CScale->setCurrentIndex(-1);
    CScale->setEditText(QString());
    {
        auto *form = new QFormLayout(TabPosition);
        form->addRow(Label(TabPosition, "InsertPositionLabel", "Wprowadź pozycję w postaci:"));
        form->addRow(Label(TabPosition, "InsertPosFormatLabel", "[+/-] DDD,DDD"));
        form->addRow(Label(TabPosition, "LatitiudeLabel", "Szerokość geograficzna"), ELat);
        form->addRow(Label(TabPosition, "LongtiudeLabel", "Długość geograficzna"), ELon);
        form->addRow(Label(TabPosition, "ScaleLabel", "Powiększenie:"), CScale);
    }

    // Tekst
    TabText = new QWidget(this);
    TabText->setObjectName(QStringLiteral("TabText"));
    CText = new QComboBox(TabText);
    CText->setObjectName(QStringLiteral("CText"));
    CText->setEditable(true);
    CText->setInsertPolicy(QComboBox::NoInsert);
    {
        auto *form = new QFormLayout(TabText);
        form->addRow(Label(TabText, "TextLabel", "Szukany tekst"), CText);
    }

    // Only position and text are added here; AddServer inserts the address page at index 0 later.
    PageControl->addTab(TabPosition, Translate(Key("TabPosition"), QStringLiteral("Pozycja")));
    PageControl->addTab(TabText, Translate(Key("TabText"), QStringLiteral("Tekst")));
    // The address page stays out of the tabs until a server is known.
    TabAddress->hide();

    OkButton = new QPushButton(Translate(Key("OkButton"), QStringLiteral("OK")), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(Translate(Key("CancelButton"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Enter is handled by keyPressEvent (search in the address edits, OK
    // elsewhere), never by a default button.
    for (QPushButton *b : {SearchButton, OkButton, CancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
    resize(420, 330);

    connect(OkButton, &QPushButton::clicked, this, &TVclMapSearchDestForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TVclMapSearchDestForm::CancelButtonClick);
    connect(SearchButton, &QPushButton::clicked, this, &TVclMapSearchDestForm::SearchButtonClick);
    // The first field of the page on top; Enter stays with keyPressEvent.
    DialogFocus::ResetOnEveryShowing(this, Country, nullptr);
    connect(AskCountryButton, &QToolButton::clicked, this, &TVclMapSearchDestForm::AskCountryButtonClick);
    connect(AskCityButton, &QToolButton::clicked, this, &TVclMapSearchDestForm::AskCityButtonClick);
    connect(AskStreetButton, &QToolButton::clicked, this, &TVclMapSearchDestForm::AskStreetButtonClick);

    resultKind = ResultCancelled;
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

// Every call adds a server, but the address page is inserted only the first time; each call then
// makes it the current page.
void TVclMapSearchDestForm::AddServer(const QString &host, int port)
{
    m_client.AddServer(host, port);
    if (PageControl->indexOf(TabAddress) < 0)
        PageControl->insertTab(0, TabAddress, Translate(Key("TabAddress"), QStringLiteral("Adres")));
    PageControl->setCurrentWidget(TabAddress);
}

// x is the longitude and y the latitude. Both fields empty give (0, 0); a field that does not
// parse leaves its coordinate at 0.
MapPoint TVclMapSearchDestForm::GetPosition() const
{
    if (ELat->text().isEmpty() && ELon->text().isEmpty())
        return MapPoint{0, 0};
    int x = 0;
    int y = 0;
    GeoCoord::ParseDegrees(ELon->text(), x);
    GeoCoord::ParseDegrees(ELat->text(), y);
    return MapPoint{x, y};
}

// Empty if either field is empty, unlike GetPosition, which needs both empty to return (0, 0).
bool TVclMapSearchDestForm::IsPositionEmpty() const
{
    return ELat->text().isEmpty() || ELon->text().isEmpty();
}

// An exact item match returns its index, which is the exponent: "16" gives 4. Another typed number
// is rounded down to a power of two: "100" gives floor(log2 100) = 6. An empty text, or a value of
// zero or below, gives -1.
int TVclMapSearchDestForm::GetScaleIndex() const
{
    const QString text = CScale->currentText();
    if (text.isEmpty())
        return -1;
    const int item = CScale->findText(text, Qt::MatchExactly);
    if (item >= 0)
        return item;
    qsizetype pos = 0;
    // ReadInt reads from position 0 of the text with a ';' appended.
    const int32_t value = ClientNavServerInterface::ReadInt(text + QLatin1Char(';'), pos);
    if (value <= 0)
        return -1;
    return int(std::floor(std::log2(double(value))));
}

void TVclMapSearchDestForm::showEvent(QShowEvent *event)
{
    // Only programmatic showings (exec, show) reset the result; a spontaneous one, such as a
    // restore by the window system, leaves it.
    if (!event->spontaneous())
        resultKind = ResultCancelled;
    QDialog::showEvent(event);
}

void TVclMapSearchDestForm::keyPressEvent(QKeyEvent *event)
{
    // In any of the five address edits, Enter starts the search; anywhere else it acts as OK.
    // Returning here keeps QDialog's own Enter handling out.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget *focus = focusWidget();
        if (focus == Country || focus == City || focus == Street || focus == Number || focus == Name)
            SearchButtonClick();
        else
            OkButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TVclMapSearchDestForm::OkButtonClick()
{
    QWidget *page = PageControl->currentWidget();
    if (page == TabPosition) {
        int lat = 0;
        int lon = 0;
        // Both coordinates must parse with a positive result before the dialog closes; otherwise
        // it warns and stays open.
        if (GeoCoord::ParseDegrees(ELat->text(), lat) > 0 && GeoCoord::ParseDegrees(ELon->text(), lon) > 0) {
            resultKind = ResultPosition;
            accept();
            return;
        }
        ShowNavError(Tr("Libmap*VclMapSearchDestForm*BadGeographicalCoordinates",
                        "Błędnie wprowadzona współrzędna geograficzna!"),
                     true);
        return;
    }
    if (page == TabText) {
        resultKind = ResultText;
        const QString typed = CText->currentText();
        // The search gets the trimmed text, while the history keeps the text as typed.
        searchText = typed.trimmed();
        // A new text goes to the top unless it already is the top item. The list is cut to 10 by
        // dropping the last item. An empty text adds nothing but still closes with ResultText.
        if (!typed.isEmpty() && (CText->count() == 0 || CText->itemText(0) != typed)) {
            CText->insertItem(0, typed);
            if (CText->count() > 10)
                CText->removeItem(CText->count() - 1);
            CText->setCurrentIndex(0);
        }
        accept();
        return;
    }
    // The address page closes only through an address found now: an OK
    // after a failed or cancelled search keeps the dialog open rather than
    // answering an address from an earlier run.
    if (page == TabAddress)
        SearchButtonClick();
}

void TVclMapSearchDestForm::CancelButtonClick()
{
    // Set explicitly so reject() always reports a cancel, even after an earlier search set another
    // kind.
    resultKind = ResultCancelled;
    reject();
}

void TVclMapSearchDestForm::ShowNavError(const QString &message, bool warning)
{
    Prompt::Request request;
    request.icon = warning ? Prompt::Icon::Warning : Prompt::Icon::None;
    request.buttons = Prompt::Buttons::Ok;
    request.caption = ErrorCaption();
    request.text = message;
    // The message is owned by this dialog so it appears over it while the dialog is modal.
    request.owner = this;
    Prompt::show(request);
}

// A local modal chooser. Its ChosenEntry may be out of range or negative, so both callers check it
// against found.
int TVclMapSearchDestForm::ChooseAddress(const std::vector<ClientNavAddress> &found, int kind)
{
    TVclMapSearchTextForm list(this);
    list.SetAddresses(found, kind, QString());
    list.exec();
    return list.ChosenEntry();
}

bool TVclMapSearchDestForm::Find(const QString &country, const QString &city, const QString &street,
                                 const QString &number, const QString &name, std::vector<ClientNavAddress> &found,
                                 NavResult &result)
{
    // A silent server holds the search for up to two attempts of the
    // request's time limit, unless the user stops it.
    return ProgressWait::Run(CSConnection::GetProgressSink(), ClientDataConnection::WaitingForAnswerText(),
                             [&](HttpGet::Cancel *cancel) {
                                 // result is written through the reference inside the wait. When
                                 // Run returns false the callers return at once, leaving the
                                 // dialog as it was.
                                 result = m_client.FindLocation(country, city, street, number, name, found, cancel);
                             });
}

void TVclMapSearchDestForm::SearchButtonClick()
{
    std::vector<ClientNavAddress> found;
    NavResult result;
    if (!Find(Country->text(), City->text(), Street->text(), Number->text(), Name->text(), found, result))
        return;
    int chosen = -1;
    // A nonzero status is a success. One hit is taken without asking, several go to the chooser,
    // and status 0 shows the server's error text.
    if (found.size() == 1 && result.status != 0) {
        chosen = 0;
    } else if (result.status != 0) {
        chosen = ChooseAddress(found, result.status);
    } else {
        ShowNavError(ClientNavInterface::ErrorText(result));
        return;
    }
    // Nothing chosen, or an index outside found, keeps the dialog open with resultKind unchanged.
    if (chosen < 0 || chosen >= int(found.size()))
        return;
    chosenAddress = found[size_t(chosen)];
    // The address is stored before accept(), so SearchDestination reads it after exec() returns.
    resultKind = ResultAddress;
    accept();
}

void TVclMapSearchDestForm::Ask(AskField field)
{
    const QString none;
    // A country lookup sends only the country. A city lookup adds the city, and a street lookup
    // adds both city and street. Number and POI are never sent.
    const QString city = field == AskField::Country ? none : City->text();
    const QString street = field == AskField::Street ? Street->text() : none;
    std::vector<ClientNavAddress> found;
    NavResult result;
    if (!Find(Country->text(), city, street, none, none, found, result))
        return;
    int chosen = -1;
    if (found.size() == 1 && result.status != 0)
        chosen = 0;
    else if (result.status != 0)
        chosen = ChooseAddress(found, result.status);
    else {
        ShowNavError(ClientNavInterface::ErrorText(result));
        return;
    }
    // As in SearchButtonClick, a choice outside found changes nothing.
    if (chosen < 0 || chosen >= int(found.size()))
        return;
    const ClientNavAddress &a = found[size_t(chosen)];
    // Only the asked field is filled from the chosen address, and the dialog stays open for
    // further input.
    switch (field) {
    case AskField::Country:
        Country->setText(a.country);
        break;
    case AskField::City:
        City->setText(a.city);
        break;
    case AskField::Street:
        Street->setText(a.street);
        break;
    }
}

void TVclMapSearchDestForm::AskCountryButtonClick() { Ask(AskField::Country); }
void TVclMapSearchDestForm::AskCityButtonClick() { Ask(AskField::City); }
void TVclMapSearchDestForm::AskStreetButtonClick() { Ask(AskField::Street); }
