/*
 * Builds the map display settings dialog: coordinate style radios with a sign check, an editable
 * font size box, centre cross and label background checks, two trace colour swatches with pick
 * buttons, and a colour slider. FormActivate copies the stored fields (coordStyle, fontSize,
 * traceColor and the rest) into the controls. OK runs Button1Click, which reads the controls back
 * into those fields, then closes with result 1. Cancel closes with 2 and leaves the fields as they
 * were. Between opening and OK, the picked colours live only in the swatches' palettes, as
 * 0xBBGGRR values.
 */
#include "mapui/VclMapDisplaySettingsForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A font size text whose leading digits (what OK reads) stand for a size
// the panel's stored settings hold; letters after them are taken, as OK
// passes over them.
class FontSizeValidator : public QValidator
{
public:
    explicit FontSizeValidator(QObject *parent) : QValidator(parent) {}
    // Reads only the leading digits and stops at the first other character, so "12pt", an empty
    // text and a text starting with a letter are all Acceptable. Intermediate is never returned,
    // so a size over MaxFontSize is refused as it is typed.
    State validate(QString &input, int &) const override
    {
        int size = 0;
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                break;
            // The check after each digit ends the loop before size can grow past MaxFontSize * 10
            // + 9, so the sum never overflows.
            size = size * 10 + (c.unicode() - '0');
            if (size > TVclMapDisplaySettingsForm::MaxFontSize)
                return Invalid;
        }
        return Acceptable;
    }
};

QString Tr(const char *key, const char *text)
{
    return Translate(QString::fromUtf8(key), QString::fromUtf8(text));
}

QColor ToQColor(uint32_t c)
{
    // Red is the low byte, then green, then blue, and bits above 24 are ignored: 0x0000FF is pure
    // red.
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

uint32_t FromQColor(const QColor &c)
{
    // The top byte comes back as zero, so a stored colour with high bits set loses them on its way
    // through a swatch.
    return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

bool DialogPickColor(QWidget *parent, uint32_t &colour)
{
    const QColor chosen = QColorDialog::getColor(ToQColor(colour), parent);
    // An invalid colour means the user closed the chooser without choosing; the caller's colour is
    // left untouched and its swatch keeps its colour.
    if (!chosen.isValid())
        return false;
    colour = FromQColor(chosen);
    return true;
}

QFrame *NewShape(QWidget *parent, const char *name)
{
    auto *shape = new QFrame(parent);
    shape->setObjectName(QString::fromLatin1(name));
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setFixedSize(41, 21);
    // Without background filling, the palette's Window colour that SetShapeColor sets would not be
    // painted, and the swatch would show no colour.
    shape->setAutoFillBackground(true);
    return shape;
}

} // namespace

// The colour chooser is reached through this pointer, so it can be replaced without changing the
// pick buttons.
bool (*TVclMapDisplaySettingsForm::PickColor)(QWidget *, uint32_t &) = DialogPickColor;

TVclMapDisplaySettingsForm::TVclMapDisplaySettingsForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapDisplaySettingsForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(Tr("Libmap*VclMapDisplaySettingsForm*Caption", "Ustawienia wyświetlania"));
    resize(377, 243);

    GroupBox2 = new QGroupBox(Tr("Libmap*VclMapDisplaySettingsForm*GroupBox2*Caption", "Wyświetlanie współrzędnych"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Radio1 = new QRadioButton(Tr("Libmap*VclMapDisplaySettingsForm*Radio1*Caption", "??.????°"), GroupBox2);
    Radio1->setObjectName(QStringLiteral("Radio1"));
    Radio2 = new QRadioButton(Tr("Libmap*VclMapDisplaySettingsForm*Radio2*Caption", "??° ??.??’"), GroupBox2);
    Radio2->setObjectName(QStringLiteral("Radio2"));
    Radio3 = new QRadioButton(Tr("Libmap*VclMapDisplaySettingsForm*Radio3*Caption", "??° ??’ ??’’"), GroupBox2);
    Radio3->setObjectName(QStringLiteral("Radio3"));
    DisplayPlusCheck =
        new QCheckBox(Tr("Libmap*VclMapDisplaySettingsForm*DisplayPlusCheck*Caption", "± lub N-S, W-E"), GroupBox2);
    DisplayPlusCheck->setObjectName(QStringLiteral("DisplayPlusCheck"));
    auto *coords = new QVBoxLayout(GroupBox2);
    coords->addWidget(Radio1);
    coords->addWidget(Radio2);
    coords->addWidget(Radio3);
    coords->addWidget(DisplayPlusCheck);
    coords->addStretch();

    GroupBox1 = new QGroupBox(Tr("Libmap*VclMapDisplaySettingsForm*GroupBox1*Caption", "Wyświetlanie mapy"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new QLabel(Tr("Libmap*VclMapDisplaySettingsForm*Label1*Caption", "Rozmiar czcionki:"), GroupBox1);
    CFont = new QComboBox(GroupBox1);
    CFont->setObjectName(QStringLiteral("CFont"));
    CFont->setEditable(true);
    // The list offers 10 to 25, but any size the validator accepts can be typed in.
    for (int i = 10; i <= 25; ++i)
        CFont->addItem(QString::number(i));
    CFont->setEditText(QStringLiteral("10"));
    CFont->setValidator(new FontSizeValidator(CFont));
    CCross = new QCheckBox(Tr("Libmap*VclMapDisplaySettingsForm*CCross*Caption", "Krzyż na środku"), GroupBox1);
    CCross->setObjectName(QStringLiteral("CCross"));
    CFontBk = new QCheckBox(Tr("Libmap*VclMapDisplaySettingsForm*CFontBk*Caption", "Białe tło napisów"), GroupBox1);
    CFontBk->setObjectName(QStringLiteral("CFontBk"));
    // Although hidden, the check is still set by FormActivate and read by Button1Click, so
    // labelBackground passes through unchanged.
    CFontBk->setVisible(false);
    Label2 = new QLabel(Tr("Libmap*VclMapDisplaySettingsForm*Label2*Caption", "Kolor śladu:"), GroupBox1);
    Shape1 = NewShape(GroupBox1, "Shape1");
    Button3 = new QPushButton(Tr("Libmap*VclMapDisplaySettingsForm*Button3*Caption", "..."), GroupBox1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Shape2 = NewShape(GroupBox1, "Shape2");
    Button4 = new QPushButton(Tr("Libmap*VclMapDisplaySettingsForm*Button4*Caption", "..."), GroupBox1);
    Button4->setObjectName(QStringLiteral("Button4"));
    for (QPushButton *b : {Button3, Button4})
        b->setFixedWidth(25);
    auto *map = new QGridLayout(GroupBox1);
    map->addWidget(Label1, 0, 0);
    map->addWidget(CFont, 0, 1, 1, 4);
    map->addWidget(CCross, 1, 0, 1, 5);
    map->addWidget(CFontBk, 2, 0, 1, 5);
    map->addWidget(Label2, 3, 0);
    map->addWidget(Shape1, 3, 1);
    map->addWidget(Button3, 3, 2);
    map->addWidget(Shape2, 3, 3);
    map->addWidget(Button4, 3, 4);
    map->setRowStretch(4, 1);

    GroupBox3 = new QGroupBox(Tr("Libmap*VclMapDisplaySettingsForm*GroupBox3*Caption", "Kolory"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    ColorsTrackBar = new QSlider(Qt::Horizontal, GroupBox3);
    ColorsTrackBar->setObjectName(QStringLiteral("ColorsTrackBar"));
    // The position is a percent: OK stores it times 0.01 in colorFactor, and FactorPercent turns
    // the factor back into a position.
    ColorsTrackBar->setRange(0, 100);
    ColorsTrackBar->setSingleStep(1);
    (new QVBoxLayout(GroupBox3))->addWidget(ColorsTrackBar);

    Button1 = new QPushButton(Tr("Libmap*VclMapDisplaySettingsForm*Button1*Caption", "OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Tr("Libmap*VclMapDisplaySettingsForm*Button2*Caption", "Anuluj"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto *groups = new QHBoxLayout;
    groups->addWidget(GroupBox2);
    groups->addWidget(GroupBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);

    // Button1Click runs before done(1), so the fields already hold the new settings when the
    // caller sees the result.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        done(1);
    });
    // Cancel reads no control, so the stored fields keep the values FormActivate showed.
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
    connect(Button3, &QPushButton::clicked, this, &TVclMapDisplaySettingsForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TVclMapDisplaySettingsForm::Button4Click);
    DialogFocus::ResetOnEveryShowing(this, Radio1, Button1);
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

uint32_t TVclMapDisplaySettingsForm::ShapeColor(const QFrame *shape)
{
    return FromQColor(shape->palette().color(QPalette::Window));
}

void TVclMapDisplaySettingsForm::SetShapeColor(QFrame *shape, uint32_t colour)
{
    QPalette p = shape->palette();
    p.setColor(QPalette::Window, ToQColor(colour));
    shape->setPalette(p);
}

void TVclMapDisplaySettingsForm::FormActivate()
{
    // No radio for an unknown style: none is checked, and OK keeps the style.
    for (QRadioButton *r : {Radio1, Radio2, Radio3})
        r->setAutoExclusive(false), r->setChecked(false), r->setAutoExclusive(true);
    if (coordStyle == 0)
        Radio1->setChecked(true);
    else if (coordStyle == 1)
        Radio2->setChecked(true);
    else if (coordStyle == 2)
        Radio3->setChecked(true);
    DisplayPlusCheck->setChecked(signedCoords);
    CFont->setEditText(QString::number(fontSize));
    CCross->setChecked(centerCross);
    CFontBk->setChecked(labelBackground);
    SetShapeColor(Shape1, traceColor);
    SetShapeColor(Shape2, traceBorderColor);
    // A factor of 0.29 sets the slider to 29; a factor above 1 is clamped by the slider to 100.
    ColorsTrackBar->setValue(FactorPercent(colorFactor));
}

int TVclMapDisplaySettingsForm::FactorPercent(double factor)
{
    // A position times 0.01 is seldom exact (0.29 * 100 is 28.999...): a
    // value that far from a whole percent is that percent.
    const double percent = factor * 100;
    const double whole = std::round(percent);
    // Example: 0.29 * 100 is 28.999999999999996, within 1e-6 of 29, so the result is 29. For
    // 0.295, the value 29.5 is not near a whole number and is truncated to 29. Truncation goes
    // toward zero.
    return int(std::abs(percent - whole) < 1e-6 ? whole : std::trunc(percent));
}

void TVclMapDisplaySettingsForm::Button1Click()
{
    // With no radio checked, as after an unknown style, coordStyle keeps its value.
    if (Radio1->isChecked())
        coordStyle = 0;
    else if (Radio2->isChecked())
        coordStyle = 1;
    else if (Radio3->isChecked())
        coordStyle = 2;
    signedCoords = DisplayPlusCheck->isChecked();
    // The leading digits of the typed text; none gives 0.
    const QString text = CFont->currentText();
    int value = 0;
    // Stops at the first non-digit, or once the value reaches 100000000, so value * 10 + 9 stays
    // within an int. For example, "12pt" gives 12 and "" gives 0.
    for (int i = 0; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9') && value < 100000000; ++i)
        value = value * 10 + (text[i].unicode() - '0');
    fontSize = value;
    centerCross = CCross->isChecked();
    labelBackground = CFontBk->isChecked();
    traceColor = ShapeColor(Shape1);
    traceBorderColor = ShapeColor(Shape2);
    // The slider gives whole percents, so 29 is stored as 0.29.
    colorFactor = ColorsTrackBar->value() * 0.01;
}

void TVclMapDisplaySettingsForm::Button3Click()
{
    uint32_t c = ShapeColor(Shape1);
    // The chooser opens at the swatch's present colour; if it returns false, the swatch keeps that
    // colour.
    if (PickColor(this, c))
        SetShapeColor(Shape1, c);
}

void TVclMapDisplaySettingsForm::Button4Click()
{
    uint32_t c = ShapeColor(Shape2);
    // Same as the trace colour button, for the second swatch, whose colour OK stores in
    // traceBorderColor.
    if (PickColor(this, c))
        SetShapeColor(Shape2, c);
}
