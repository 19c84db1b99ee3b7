#pragma once
// The display settings dialog of the own-engine map panel: how coordinates
// are written and how the map is drawn. The panel fills the public values,
// calls FormActivate to put them into the controls and runs the dialog; OK
// (Button1Click) reads the controls back into the values, Cancel leaves them
// as they were. Colours are Windows colour values (0x00BBGGRR), as the panel
// keeps them in the registry.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

class TVclMapDisplaySettingsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TVclMapDisplaySettingsForm(QWidget *owner = nullptr);

    // Values the owner puts in and reads back.
    int32_t coordStyle = 0;      // 0 degrees, 1 degrees and minutes, 2 degrees, minutes and seconds
    bool signedCoords = false;
    int32_t fontSize = 10;
    bool centerCross = false;
    bool labelBackground = false; // travels only between the owner and the dialog
    double colorFactor = 1.0;     // 0.0 to 1.0, 1 keeps the colours
    uint32_t traceColor = 0;
    uint32_t traceBorderColor = 0;

    void FormActivate();

    // The largest font size CFont takes: the panel keeps the size as one
    // character of its stored settings, "1" + size, read back as a signed
    // byte; a larger one would come back as another size.
    static constexpr int MaxFontSize = 78;
    // A colour factor in whole percent, truncated toward zero: the slider's
    // position, and the percent the panel stores.
    static int FactorPercent(double factor);
    void Button1Click();
    void Button3Click();
    void Button4Click();

    // The colour picker; tests replace it. Answers false when the user did
    // not confirm.
    static bool (*PickColor)(QWidget *parent, uint32_t &colour);

    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *Radio1 = nullptr;
    QRadioButton *Radio2 = nullptr;
    QRadioButton *Radio3 = nullptr;
    QCheckBox *DisplayPlusCheck = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *CFont = nullptr;
    QCheckBox *CCross = nullptr;
    QCheckBox *CFontBk = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Shape1 = nullptr;
    QPushButton *Button3 = nullptr;
    QFrame *Shape2 = nullptr;
    QPushButton *Button4 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QSlider *ColorsTrackBar = nullptr;

    // The colour a square shows.
    static uint32_t ShapeColor(const QFrame *shape);
    static void SetShapeColor(QFrame *shape, uint32_t colour);
};
