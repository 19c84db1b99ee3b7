/*
 * Builds the read-only object data window and turns an OBJDATA answer into its texts. ReadObjData
 * parses the answer into an ObjDataTexts value without touching any widget, and LoadObjData
 * empties the fields, calls it and copies the result into the widgets. The two tank texts are also
 * kept in members so callers can read them without showing the window, and TankLitres turns such a
 * text into a number. The window pointer below is shared by the whole program.
 */
#include "client/ViewObjDataDlg.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ui/DesignSize.h"
#include "records/DeviceVersion.h"

#include <QDomDocument>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <initializer_list>
#include <utility>

// Starts null; the constructor does not assign it, so whoever creates the window must set it.
TViewObjDataForm *ViewObjDataForm = nullptr;

namespace {

// The translation key is the form prefix plus the component, so text("Caption", ...) looks up
// "OrvelClient*ViewObjDataForm*Caption", with the Polish text passed alongside it.
QString text(const char *component, const char *polish)
{
    return Translate(QStringLiteral("OrvelClient*ViewObjDataForm*") + QLatin1String(component),
                     QString::fromUtf8(polish));
}

QLabel *label(const char *name, const char *polish, QWidget *parent)
{
    // A label named "NameL" gets its caption from the key ending in "NameL*Caption", and the
    // widget takes the same name.
    auto *l = new QLabel(text((QByteArray(name) + "*Caption").constData(), polish), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Fields are read-only unless the caller passes false.
QLineEdit *field(const char *name, QWidget *parent, bool readOnly = true)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

// Labels in a column at least labelWidth wide, each field beside its label.
QGridLayout *fieldGrid(int labelWidth, std::initializer_list<std::pair<QLabel *, QLineEdit *>> rows)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(7);
    // Column 0 keeps the labels at least labelWidth wide, and the stretch on column 1 gives every
    // extra pixel of width to the fields.
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[l, e] : rows) {
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        ++row;
    }
    return grid;
}

} // namespace

TViewObjDataForm::TViewObjDataForm(QWidget *owner)
    : LibDialog(owner, QSize(393, 385), QString(), Placement::ScreenCenter)
{
    setObjectName(QStringLiteral("ViewObjDataForm"));
    setWindowTitle(text("Caption", "Dane obiektu"));

    NameL = label("NameL", "Nazwa:", this);
    EName = field("EName", this);
    SerialNumL = label("SerialNumL", "Numer seryjny:", this);
    ESerial = field("ESerial", this);
    GroupL = label("GroupL", "Grupa:", this);
    EGroup = field("EGroup", this);
    Label1 = label("Label1", "Wersja", this);
    // The only field the user may edit; nothing reads it back.
    ObjVersionEdit = field("ObjVersionEdit", this, false);

    ParamsG = new QGroupBox(text("ParamsG*Caption", " Parametry "), this);
    ParamsG->setObjectName(QStringLiteral("ParamsG"));
    PhoneL = label("PhoneL", "Telefon", ParamsG);
    EPhone = field("EPhone", ParamsG);
    ObjectTypeL = label("ObjectTypeL", "Typ obiektu:", ParamsG);
    EType = field("EType", ParamsG);
    TankSizeL = label("TankSizeL", "Rozmiar baku:", ParamsG);
    ETankSize = field("ETankSize", ParamsG);

    InfoL = label("InfoL", "Informacja dodatkowa:", this);
    ERNote = new QTextEdit(this);
    ERNote->setObjectName(QStringLiteral("ERNote"));
    ERNote->setReadOnly(true);
    ERNote->setAcceptRichText(false);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);

    // Top to bottom as designed: the object's fields, its parameters in a
    // frame, the note and the button centred below; the labels' column as
    // wide as its longest text needs.
    QGridLayout *params = fieldGrid(112, {{PhoneL, EPhone}, {ObjectTypeL, EType}, {TankSizeL, ETankSize}});
    params->setContentsMargins(8, 8, 8, 8);
    ParamsG->setLayout(params);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(fieldGrid(120, {{NameL, EName}, {SerialNumL, ESerial}, {GroupL, EGroup}, {Label1, ObjVersionEdit}}));
    layout->addWidget(ParamsG);
    layout->addWidget(InfoL);
    // Stretch 1 makes the note the only part that grows when the window is taller than designed.
    layout->addWidget(ERNote, 1);
    layout->addLayout(DesignSize::CentredButtons({OkButton}, 6));
    KeepDesignSize();
    // OK always closes with result 1; the window has no other way to set a result.
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
}

// The tank members are left alone here, which is why they keep the previous load's values when a
// new answer fills no row.
void TViewObjDataForm::ClearFields()
{
    for (QLineEdit *e : {ESerial, EName, ETankSize, EPhone, EType, EGroup, ObjVersionEdit})
        e->clear();
    ERNote->clear();
}

ObjDataTexts ReadObjData(const QString &answer)
{
    ObjDataTexts out;
    QDomDocument doc;
    // A text that does not parse gives the default value, with filled false and every text empty.
    if (!doc.setContent(answer))
        return out;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("OBJDATA"))
        return out;

    // Only ROW children are visited; any other element under OBJDATA is skipped.
    for (QDomElement row = root.firstChildElement(QStringLiteral("ROW")); !row.isNull();
         row = row.nextSiblingElement(QStringLiteral("ROW"))) {
        const QDomElement idElement = row.firstChildElement(QStringLiteral("OBJID"));
        int id = 0;
        try {
            // This return needs no exception; it shares the try block only so both ways of ending
            // give back what earlier rows filled.
            if (idElement.isNull())
                return out;
            id = TextUtil::ToInt(idElement.text());
        } catch (const EConvertError &) {
            return out;
        }
        // A negative id skips just this row; later rows are still read.
        if (id < 0)
            continue;

        auto value = [&row](const char *name) { return row.firstChildElement(QLatin1String(name)).text(); };
        out.filled = true;
        out.serial = value("OBJSERIAL");
        out.name = value("OBJNAME");
        out.note = value("OBJNOTE");
        out.mainTank = value("OBJTANK");
        out.extraTank = value("OBJSUPPTANK");
        out.phone = value("OBJPHONE");
        // Only the exact text "S" means SMS, and anything else, including a missing element, reads
        // as GPRS.
        out.type = value("OBJTYPE") == QLatin1String("S") ? QStringLiteral("SMS") : QStringLiteral("GPRS");
        out.group = value("GROUPNAME");
        out.version = DeviceVersion::FormatVersionText(value("OBJVERSION"));
    }
    return out;
}

void TViewObjDataForm::LoadObjData(const QString &answer)
{
    ClearFields();
    const ObjDataTexts texts = ReadObjData(answer);
    // When no row filled anything, the fields stay as ClearFields left them.
    if (!texts.filled)
        return;
    ESerial->setText(texts.serial);
    EName->setText(texts.name);
    ERNote->setPlainText(texts.note);
    m_mainTank = texts.mainTank;
    m_extraTank = texts.extraTank;
    // Shows both sizes as main/extra, for example "60" and "20" give "60/20"; if both elements are
    // missing the field shows just "/".
    ETankSize->setText(m_mainTank + QLatin1Char('/') + m_extraTank);
    EPhone->setText(texts.phone);
    EType->setText(texts.type);
    EGroup->setText(texts.group);
    ObjVersionEdit->setText(texts.version);
}

int TViewObjDataForm::TankLitres(const QString &text)
{
    try {
        // For example "60" gives 60, and a text whose conversion throws EConvertError gives 0.
        return TextUtil::ToInt(text);
    } catch (const EConvertError &) {
        return 0;
    }
}
