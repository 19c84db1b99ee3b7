/*
 * Modal dialog that lists the vehicle groups of GroupDictionary and returns the id of the one
 * picked. Each showing refills the list in GetIdList order through FormShow, so list row i stands
 * for ids[i]. The Ok button stores the current row's id through OkButtonClick before closing with
 * result 1, and ChooseGroup returns whatever that left in m_chosenGroupId.
 */
#include "client/ChooseGroupDlg.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"
#include "common/ui/DialogFocus.h"
#include "records/DriverDatabase.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TChooseGroupForm *ChooseGroupForm = nullptr;

namespace {

QString text(const char *key, const char *polish)
{
    // The translation key is the form's prefix plus the given key; the built-in text is passed
    // alongside it.
    return Translate(QStringLiteral("OrvelClient*ChooseGroupForm*") + QLatin1String(key), QString::fromUtf8(polish));
}

} // namespace

TChooseGroupForm::TChooseGroupForm(QWidget *owner)
    : LibDialog(owner, QSize(265, 327), QString(), Placement::MainWindowCenter)
{
    setObjectName(QStringLiteral("ChooseGroupForm"));
    setWindowTitle(text("Caption", "Wybór grupy pojazdów"));

    GroupListBox = new QListWidget(this);
    GroupListBox->setObjectName(QStringLiteral("GroupListBox"));

    OkButton = new QPushButton(text("OkButton*Caption", "Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(text("CancelButton*Caption", "Anuluj"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    // The list above, the two buttons centred below it.
    QHBoxLayout *buttons = DesignSize::CentredButtons({OkButton, CancelButton}, 17);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 10);
    layout->setSpacing(11);
    layout->addWidget(GroupListBox, 1);
    layout->addLayout(buttons);
    KeepDesignSize();

    // OkButtonClick runs before done(1), so the id is stored before exec returns in ChooseGroup.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        OkButtonClick();
        done(1);
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });
    DialogFocus::ResetOnEveryShowing(this, GroupListBox, OkButton);
}

void TChooseGroupForm::showEvent(QShowEvent *event)
{
    // The list is rebuilt before the base class handles the show, so it reflects the dictionary as
    // it is at each showing.
    FormShow();
    LibDialog::showEvent(event);
}

void TChooseGroupForm::FormShow()
{
    GroupListBox->clear();
    for (int32_t id : GroupDictionary.GetIdList())
        GroupListBox->addItem(GroupDictionary[id].name);
}

void TChooseGroupForm::OkButtonClick()
{
    const int index = GroupListBox->currentRow();
    const QList<int32_t> &ids = GroupDictionary.GetIdList();
    // Row and id line up only while the dictionary's id list is the one FormShow walked; a current
    // row that is not selected counts as no choice.
    if (index < 0 || index >= ids.size() || !GroupListBox->item(index)->isSelected())
        return;
    m_chosenGroupId = ids[index];
}

int TChooseGroupForm::ChooseGroup()
{
    // Reset first, so Cancel, closing the window or Ok with nothing selected all return -1.
    m_chosenGroupId = -1;
    exec();
    return m_chosenGroupId;
}
