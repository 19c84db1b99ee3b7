/*
 * Shows a list of map names given before the run and answers which one was picked. Every showing
 * rebuilds the rows from `names`, decoding each name from the 1250 code page. OK or a double click
 * stores the row in selectedIndex and ends the run with 1; Cancel ends it with 2 and leaves
 * selectedIndex as it was.
 */
#include "mapui/VclMapSelectPlanForm.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TitleWidth.h"
#include "platform/CodePage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TVclMapSelectPlanForm::TVclMapSelectPlanForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("VclMapSelectPlanForm"));
    // The frame has a title, a system menu and a close button only, with no minimise or maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(Translate(QStringLiteral("Libmap*VclMapSelectPlanForm*Caption"), QStringLiteral("Wybierz plan:")));
    resize(413, 245);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ListBox = new QListWidget(GroupBox1);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    // The rows use a small 9-pixel Arial drawn in the palette's Dark colour.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    ListBox->setFont(font);
    QPalette p = ListBox->palette();
    p.setColor(QPalette::Text, p.color(QPalette::Dark));
    ListBox->setPalette(p);
    (new QVBoxLayout(GroupBox1))->addWidget(ListBox);

    OkButton = new QPushButton(Translate(QStringLiteral("Libmap*VclMapSelectPlanForm*OkButton*Caption"), QStringLiteral("OK")), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(
        Translate(QStringLiteral("Libmap*VclMapSelectPlanForm*CancelButton*Caption"), QStringLiteral("Anuluj")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &TVclMapSelectPlanForm::OkButtonClick);
    // 2 is the cancel answer; owners read selectedIndex only after a result of 1.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { ListBoxDblClick(); });
    DialogFocus::ResetOnEveryShowing(this, ListBox, OkButton);
    TitleWidth::Keep(this);
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

void TVclMapSelectPlanForm::SetPlans(const MapList<MapText> &plans)
{
    names = plans;
}

void TVclMapSelectPlanForm::SetCharset(int value)
{
    // Map texts are stored in the map's 8-bit code page; the rows are
    // decoded from it, so the font needs no character set of its own.
    charset = value;
}

void TVclMapSelectPlanForm::FormActivate()
{
    ListBox->clear();
    for (const MapText &name : names)
        ListBox->addItem(CodePage::fromCp1250(name.c_str()));
}

void TVclMapSelectPlanForm::showEvent(QShowEvent *event)
{
    // The list is rebuilt on every show, spontaneous ones included, so a change to `names` between
    // runs always appears.
    FormActivate();
    QDialog::showEvent(event);
}

void TVclMapSelectPlanForm::OkButtonClick()
{
    // The current row counts only when its item is also selected. Otherwise the answer falls back
    // to 0, the first name: for example, when OK is pressed on a list where nothing was clicked.
    selectedIndex = ListBox->currentRow() >= 0 && ListBox->currentItem() && ListBox->currentItem()->isSelected()
                        ? ListBox->currentRow()
                        : 0;
    done(1);
}

void TVclMapSelectPlanForm::ListBoxDblClick()
{
    OkButtonClick();
}
