#include "client/BrowseDetailsDlg.h"

#include "common/Translator.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "offline/VclIbRecord.h"
#include "records/CSObjectData.h"
#include "records/DbRecData.h"

#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TBrowseDetailsForm *BrowseDetailsForm = nullptr;

namespace {

QString text(const char *key, const char *polish)
{
    return Translate(QStringLiteral("OrvelClient*BrowseDetailsForm*") + QLatin1String(key), QString::fromUtf8(polish));
}

} // namespace

TBrowseDetailsForm::TBrowseDetailsForm(QWidget *owner)
    : LibDialog(owner, QSize(420, 480), QString(), Placement::MainWindowCenter)
{
    setObjectName(QStringLiteral("BrowseDetailsForm"));
    setWindowTitle(text("Caption", "Opis rekordu"));

    DetailsPanel = new QFrame(this);
    DetailsPanel->setObjectName(QStringLiteral("DetailsPanel"));
    auto *layout = new QVBoxLayout(DetailsPanel);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    DetailsScrollBox = new QScrollArea(DetailsPanel);
    DetailsScrollBox->setObjectName(QStringLiteral("DetailsScrollBox"));
    DetailsScrollBox->setWidgetResizable(true);
    DetailsScrollBox->setAlignment(Qt::AlignTop);
    layout->addWidget(DetailsScrollBox, 1);

    InfoPanel = new QFrame(DetailsPanel);
    InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
    InfoPanel->setFixedHeight(130);
    auto *info = new QVBoxLayout(InfoPanel);
    info->setContentsMargins(4, 4, 4, 4);
    info->setSpacing(4);
    DescriptionLabel = new QLabel(text("DescriptionLabel*Caption", "Opis rekordu:"), InfoPanel);
    DescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    info->addWidget(DescriptionLabel);
    DescMemo = new QPlainTextEdit(InfoPanel);
    DescMemo->setObjectName(QStringLiteral("DescMemo"));
    info->addWidget(DescMemo, 1);
    ChangeButton = new QPushButton(text("ChangeButton*Caption", "Zmień"), InfoPanel);
    ChangeButton->setObjectName(QStringLiteral("ChangeButton"));
    ChangeButton->setMinimumWidth(75);
    info->addWidget(ChangeButton, 0, Qt::AlignRight);
    ChangeButton->hide();
    InfoPanel->hide();
    layout->addWidget(InfoPanel);
    SetMemoReadOnly(true);

    OkButton = new QPushButton(text("OkButton*Caption", "OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setMinimumWidth(75);
    OkButton->setDefault(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(DetailsPanel, 1);
    outer->addWidget(OkButton, 0, Qt::AlignHCenter);
    MakeResizable(QStringLiteral("BrowseDetailsForm"));
    connect(OkButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeButtonClick(); });
    // The description when it shows, OK otherwise.
    DialogFocus::ResetOnEveryShowing(this, DescMemo, OkButton);
}

void TBrowseDetailsForm::SetMemoReadOnly(bool readOnly)
{
    DescMemo->setReadOnly(readOnly);
    QPalette p = DescMemo->palette();
    p.setColor(QPalette::Base, readOnly ? palette().color(QPalette::Button) : QColor(Qt::white));
    DescMemo->setPalette(p);
}

void TBrowseDetailsForm::ChangeButtonClick()
{
    SetMemoReadOnly(false);
}

void TBrowseDetailsForm::ApplyAlarmDescription(const CSConnection::AlarmDescriptionView &view)
{
    using Panel = CSConnection::AlarmDescriptionView::Panel;
    switch (view.panel) {
    case Panel::Unchanged:
        break;
    case Panel::Hidden:
        InfoPanel->hide();
        break;
    case Panel::Shown:
        SetMemoReadOnly(true);
        InfoPanel->show();
        DescMemo->setPlainText(view.memoText);
        DescMemo->document()->setModified(false);
        break;
    }
}

void TBrowseDetailsForm::SetDetailsPanel(QWidget *panel)
{
    ClearDetailsPanel();
    m_panel = panel;
    if (!panel)
        return;
    if (auto *frame = qobject_cast<QFrame *>(panel))
        frame->setFrameShape(QFrame::NoFrame);
    DetailsScrollBox->setWidget(panel);
    WidenForPanel();
}

void TBrowseDetailsForm::WidenForPanel()
{
    // The panel is as wide as its longest line (the position with its
    // coordinates); the window grows so that the scroll box shows it whole
    // beside the vertical scroll bar, as far as the screen's work area has
    // room for it with its frame. From the size the window is to have: a
    // height a smaller screen cut stays whole for a larger one.
    const QMargins inner = DetailsPanel->layout()->contentsMargins();
    const QMargins outer = layout()->contentsMargins();
    const int bar = DetailsScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DetailsScrollBox);
    const int wanted = m_panel->minimumWidth() + 2 * DetailsScrollBox->frameWidth() + bar + inner.left() + inner.right()
        + outer.left() + outer.right();
    const QSize size = ScreenFit::Wanted(*this);
    const int width = std::min(std::max(size.width(), wanted), ScreenFit::Room(*this).width());
    if (width > size.width())
        ScreenFit::Fit(this, QSize(width, size.height()));
}

void TBrowseDetailsForm::ClearDetailsPanel()
{
    // Taken back from the scroll area, so that the panel is freed here and
    // now, also when no new one follows.
    if (DetailsScrollBox->widget())
        delete DetailsScrollBox->takeWidget();
    m_panel = nullptr;
}

void TBrowseDetailsForm::ShowObjectDetails(int objectId)
{
    if (!ObjectDataStore.HasObject(objectId))
        return;
    CSConnection *connection = CSConnection::Instance();
    if (connection) {
        connection->LoadObjectInputs(objectId);
        connection->LoadObjectData(objectId);
    }
    // One record is shown, with its own alarm description: a record that
    // comes in while the description is asked for does not take its place.
    const DbRecData record = ObjectDataStore.GetObject(objectId).Rec;
    if (connection)
        ApplyAlarmDescription(connection->ShowAlarmDescription(record));
    // Read the description again: the loads above may have changed it.
    const ObjectDesc &object = ObjectDataStore.GetObject(objectId);
    SetDetailsPanel(VclIbRecord::CreatePanel(object, record, this));
    exec();
    if (CSConnection *instance = CSConnection::Instance())
        instance->AlarmDetailsClosed(record.RECID);
    ClearDetailsPanel();
}
