#include "client/ViewObjDataDlg.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "records/DeviceVersion.h"

#include <QDomDocument>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

TViewObjDataForm *ViewObjDataForm = nullptr;

namespace {

QString text(const char *component, const char *polish)
{
    return Translate(QStringLiteral("OrvelClient*ViewObjDataForm*") + QLatin1String(component),
                     QString::fromUtf8(polish));
}

QLabel *label(const char *name, const char *polish, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text((QByteArray(name) + "*Caption").constData(), polish), parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(x, y, 120, 16);
    return l;
}

QLineEdit *field(const char *name, QWidget *parent, int x, int y, int width, bool readOnly = true)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, width, 21);
    e->setReadOnly(readOnly);
    return e;
}

} // namespace

TViewObjDataForm::TViewObjDataForm(QWidget *owner)
    : LibDialog(owner, QSize(393, 385), QString(), Placement::ScreenCenter)
{
    setObjectName(QStringLiteral("ViewObjDataForm"));
    setWindowTitle(text("Caption", "Dane obiektu"));

    NameL = label("NameL", "Nazwa:", this, 8, 12);
    EName = field("EName", this, 136, 8, 249);
    SerialNumL = label("SerialNumL", "Numer seryjny:", this, 8, 40);
    ESerial = field("ESerial", this, 136, 36, 249);
    GroupL = label("GroupL", "Grupa:", this, 8, 68);
    EGroup = field("EGroup", this, 136, 64, 249);
    Label1 = label("Label1", "Wersja", this, 8, 96);
    // The only field the user may edit; nothing reads it back.
    ObjVersionEdit = field("ObjVersionEdit", this, 136, 92, 249, false);

    ParamsG = new QGroupBox(text("ParamsG*Caption", " Parametry "), this);
    ParamsG->setObjectName(QStringLiteral("ParamsG"));
    ParamsG->setGeometry(8, 120, 377, 104);
    PhoneL = label("PhoneL", "Telefon", ParamsG, 8, 24);
    EPhone = field("EPhone", ParamsG, 128, 20, 241);
    ObjectTypeL = label("ObjectTypeL", "Typ obiektu:", ParamsG, 8, 52);
    EType = field("EType", ParamsG, 128, 48, 241);
    TankSizeL = label("TankSizeL", "Rozmiar baku:", ParamsG, 8, 80);
    ETankSize = field("ETankSize", ParamsG, 128, 76, 241);

    InfoL = label("InfoL", "Informacja dodatkowa:", this, 8, 232);
    InfoL->setFixedWidth(200);
    ERNote = new QTextEdit(this);
    ERNote->setObjectName(QStringLiteral("ERNote"));
    ERNote->setGeometry(8, 250, 377, 92);
    ERNote->setReadOnly(true);
    ERNote->setAcceptRichText(false);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setGeometry(159, 352, 75, 25);
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
}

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
    if (!doc.setContent(answer))
        return out;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("OBJDATA"))
        return out;

    for (QDomElement row = root.firstChildElement(QStringLiteral("ROW")); !row.isNull();
         row = row.nextSiblingElement(QStringLiteral("ROW"))) {
        const QDomElement idElement = row.firstChildElement(QStringLiteral("OBJID"));
        int id = 0;
        try {
            if (idElement.isNull())
                return out;
            id = TextUtil::ToInt(idElement.text());
        } catch (const EConvertError &) {
            return out;
        }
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
    if (!texts.filled)
        return;
    ESerial->setText(texts.serial);
    EName->setText(texts.name);
    ERNote->setPlainText(texts.note);
    m_mainTank = texts.mainTank;
    m_extraTank = texts.extraTank;
    ETankSize->setText(m_mainTank + QLatin1Char('/') + m_extraTank);
    EPhone->setText(texts.phone);
    EType->setText(texts.type);
    EGroup->setText(texts.group);
    ObjVersionEdit->setText(texts.version);
}

int TViewObjDataForm::TankLitres(const QString &text)
{
    try {
        return TextUtil::ToInt(text);
    } catch (const EConvertError &) {
        return 0;
    }
}
