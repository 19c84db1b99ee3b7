/*
 * Lets the user choose between three-dimensional vehicle icons and icons lettered with the state
 * of two chosen inputs, and keeps that choice in MapIconType, MapVisualizeInput1 and
 * MapVisualizeInput2 and under the client's registry key. On every showing, FormActivate refills
 * both input lists with a "none" entry followed by the listed input names, selects the current
 * globals, and records each value as shown next to its stored one in m_shown. OK passes the same
 * values, produced in the same order by storedValues, to m_shown.Write, then copies them into the
 * globals and closes with 1. Cancel closes with 2 and changes nothing.
 */
#include "client/InputMapVisualizerDlg.h"

#include "client/GlobalSettings.h"
#include "common/Translator.h"
#include "platform/RegistryHive.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "records/DeviceInputs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

TInputMapVisualizerForm *InputMapVisualizerForm = nullptr;

namespace {

// Every caption's translation key is this prefix followed by the control's key, and the design
// text is passed along with it.
const QString kKeyPrefix = QStringLiteral("OrvelClient*InputMapVisualizerForm*");

QString text(const char *key, const char *design)
{
    return Translate(kKeyPrefix + QLatin1String(key), QString::fromUtf8(design));
}

} // namespace

TInputMapVisualizerForm::TInputMapVisualizerForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("InputMapVisualizerForm"));
    // With CustomizeWindowHint, Qt shows only the title-bar hints listed here, so the dialog has
    // close and maximise buttons but no minimise button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(text("Caption", "Wizualizacja wybranych wejść na mapie"));

    CheckBoxIconsType = new QCheckBox(text("CheckBoxIconsType*Caption", "Duże ikony z zaznaczonymi aktywnymi wejściami"), this);
    CheckBoxIconsType->setObjectName(QStringLiteral("CheckBoxIconsType"));
    InputDescriptionLabel = new QLabel(
        text("InputDescriptionLabel*Caption", "Stan podanych dwóch wejść będzie zaznaczany na mapie"), this);
    InputDescriptionLabel->setObjectName(QStringLiteral("InputDescriptionLabel"));
    auto *rows = new QGridLayout;
    rows->setColumnStretch(1, 1);
    // The label and list are taken by reference so that the member pointers are assigned; the list
    // goes into column 1, the stretched column.
    const auto inputRow = [this, rows](QLabel *&label, QComboBox *&list, const char *name, const char *key,
                                       const char *design, int row) {
        label = new QLabel(text(key, design), this);
        label->setObjectName(QString::fromLatin1(name));
        list = new QComboBox(this);
        list->setMinimumWidth(207);
        rows->addWidget(label, row, 0);
        rows->addWidget(list, row, 1);
    };
    inputRow(Input1Label, Input1ComboBox, "Input1Label", "Input1Label*Caption", "Wejście pierwsze:", 0);
    Input1ComboBox->setObjectName(QStringLiteral("Input1ComboBox"));
    inputRow(Input2Label, Input2ComboBox, "Input2Label", "Input2Label*Caption", "Wejście drugie:", 1);
    Input2ComboBox->setObjectName(QStringLiteral("Input2ComboBox"));

    OKButton = new QPushButton(text("OKButton*Caption", "Ok"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setMinimumWidth(75);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(text("CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setMinimumWidth(75);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 15);
    layout->addWidget(CheckBoxIconsType);
    layout->addSpacing(6);
    layout->addWidget(InputDescriptionLabel);
    layout->addLayout(rows);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // The design size; the layout widens it to what the texts need.
    resize(345, 190);

    // clicked fires only on user clicks, not on setChecked, so FormActivate calls the handler
    // itself.
    connect(CheckBoxIconsType, &QCheckBox::clicked, this, [this] { CheckBoxIconsTypeClick(CheckBoxIconsType); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(OKButton); });
    // Cancel ends with 2, not QDialog::Rejected; the close box ends with 0. Neither touches the
    // globals or the registry.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    DialogFocus::ResetOnEveryShowing(this, CheckBoxIconsType, OKButton);
    TitleWidth::Keep(this);
}

void TInputMapVisualizerForm::showEvent(QShowEvent *event)
{
    // Refilled before the base handler runs, so each showing picks up the current input names and
    // the current globals.
    FormActivate(this);
    ScreenFit::CentreOnScreen(this);
    QDialog::showEvent(event);
}

void TInputMapVisualizerForm::FormActivate(QObject *)
{
    const QString none = text("None", "Brak");
    for (QComboBox *list : {Input1ComboBox, Input2ComboBox}) {
        // Entry 0 is "none" and entry n+1 is input n, so a list index minus one gives the stored
        // input number.
        list->clear();
        list->addItem(none);
        for (int n = 0; n < ListedInputs; ++n)
            list->addItem(DeviceInputs::GetInputName(n));
    }
    // -1 (none) selects "Brak"; a value past the list selects nothing.
    Input1ComboBox->setCurrentIndex(::MapVisualizeInput1 + 1 < Input1ComboBox->count() ? ::MapVisualizeInput1 + 1 : -1);
    // With value 3 and 8 listed inputs, the count is 9, so index 4 is selected; with value 8, 9 is
    // not below 9, and nothing is selected.
    Input2ComboBox->setCurrentIndex(::MapVisualizeInput2 + 1 < Input2ComboBox->count() ? ::MapVisualizeInput2 + 1 : -1);
    // Any value other than 1 means lettered icons, just as only 1 gives "_3D" in
    // IconNameWithSuffix.
    CheckBoxIconsType->setChecked(::MapIconType != 1);
    // Sets the enabled state of the input controls for the tick just set.
    CheckBoxIconsTypeClick(CheckBoxIconsType);
    // Cleared so that only this showing's values are recorded.
    m_shown.Clear();
    storedValues([this](const QString &name, int value) {
        // An int is stored as its 32-bit pattern, so -1 becomes 4294967295.
        const RegistryHive::Value shown = RegistryHive::Value::fromDWord(quint32(value));
        // A stored icon kind other than 1 reads as the icons with letters
        // the box shows ticked: OK writes it as 0. Any other value stays
        // as stored unless its box is changed.
        const std::optional<RegistryHive::Value> stored = ShownSettings::Stored(ClientRegistryKey, name);
        // Stored 5 and shown 0 are both "not 1", so the stored value is recorded as the shown one
        // is taken to stand in for.
        if (name == QLatin1String("MapIconType") && stored && stored->type == RegistryHive::Value::Type::DWord
            && (stored->dword == 1) == (value == 1))
            m_shown.ShownInPlaceOf(ClientRegistryKey, name, shown, stored);
        else
            m_shown.Shown(ClientRegistryKey, name, shown, stored);
    });
}

// Used both when recording the shown values and when writing on OK, so both sides see the same
// names and values in the same order.
void TInputMapVisualizerForm::storedValues(const std::function<void(const QString &, int)> &each) const
{
    // A list without a selection (a stored value past the list) keeps its value.
    each(QStringLiteral("MapVisualizeInput1"),
         Input1ComboBox->currentIndex() >= 0 ? Input1ComboBox->currentIndex() - 1 : ::MapVisualizeInput1);
    each(QStringLiteral("MapVisualizeInput2"),
         Input2ComboBox->currentIndex() >= 0 ? Input2ComboBox->currentIndex() - 1 : ::MapVisualizeInput2);
    // A ticked box always gives 0, whatever other non-1 value was stored before.
    each(QStringLiteral("MapIconType"), CheckBoxIconsType->isChecked() ? 0 : 1);
}

// The input lists and their labels matter only for lettered icons, so they are enabled only while
// the box is ticked.
void TInputMapVisualizerForm::CheckBoxIconsTypeClick(QObject *)
{
    const bool large = CheckBoxIconsType->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{Input1ComboBox, Input2ComboBox, Input1Label, Input2Label,
                                                       InputDescriptionLabel})
        w->setEnabled(large);
}

void TInputMapVisualizerForm::OKButtonClick(QObject *)
{
    storedValues([this](const QString &name, int value) {
        // Each value is handed to m_shown together with the registry key, as a DWord.
        m_shown.Write(ClientRegistryKey, name, RegistryHive::Value::fromDWord(quint32(value)));
    });
    // A list without a selection (a stored value past the list) keeps its value.
    if (Input1ComboBox->currentIndex() >= 0)
        ::MapVisualizeInput1 = Input1ComboBox->currentIndex() - 1;
    if (Input2ComboBox->currentIndex() >= 0)
        ::MapVisualizeInput2 = Input2ComboBox->currentIndex() - 1;
    ::MapIconType = CheckBoxIconsType->isChecked() ? 0 : 1;
    // Result 1 equals QDialog::Accepted. The globals are already updated here, so a caller of exec
    // sees the new values.
    done(1);
}
