#include "platform/ui/MessageBoxPrompt.h"

#include "platform/ui/TitleBar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace MessageBoxPrompt {

namespace {

QMessageBox::Icon iconOf(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::None: return QMessageBox::NoIcon;
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(Prompt::Buttons buttons)
{
    switch (buttons) {
    case Prompt::Buttons::Ok: return QMessageBox::Ok;
    case Prompt::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Prompt::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompt::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(Prompt::Answer answer)
{
    switch (answer) {
    case Prompt::Answer::Ok: return QMessageBox::Ok;
    case Prompt::Answer::Cancel: return QMessageBox::Cancel;
    case Prompt::Answer::Yes: return QMessageBox::Yes;
    case Prompt::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

Prepare &prepared()
{
    static Prepare prepare;
    return prepare;
}

// The window the box stands over: the request's owner's, else the active
// one.
QWidget *OwnerOf(const Prompt::Request &request)
{
    if (auto *owner = qobject_cast<QWidget *>(request.owner))
        return owner->window();
    return QApplication::activeWindow();
}

// A message box sizes itself as it shows, and again whenever its layout
// changes: as wide as its texts and buttons need, its title counted alone
// (without the program's name the frame adds, the frame's icon and
// buttons). A short text under "Błąd" gives a box whose title bar shows
// "B…". The row of buttons, which spans the box, is kept as wide as the
// title bar needs, so that the box's own sizing leaves its title whole.
void KeepTitleWhole(QMessageBox &box)
{
    auto *buttons = box.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    const QLayout *layout = box.layout();
    if (!buttons || !layout)
        return;
    const QMargins around = layout->contentsMargins() + box.contentsMargins();
    buttons->setMinimumWidth(std::max(0, TitleBar::Needed(box) - around.left() - around.right()));
}

// Prepares a box made for a request: where it opens, and its title whole.
void PrepareBox(QMessageBox &box)
{
    if (prepared())
        prepared()(&box);
    KeepTitleWhole(box);
}

} // namespace

Prompt::Answer show(const Prompt::Request &request)
{
    if (request.modeless) {
        auto *box = new QMessageBox(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons),
                                    OwnerOf(request));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        PrepareBox(*box);
        box->show();
        return request.defaultAnswer;
    }
    QMessageBox box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons),
                    OwnerOf(request));
    PrepareBox(box);
    if (auto *b = qobject_cast<QPushButton *>(box.button(buttonOf(request.defaultAnswer))))
        box.setDefaultButton(b);
    switch (box.exec()) {
    case QMessageBox::Ok: return Prompt::Answer::Ok;
    case QMessageBox::Cancel: return Prompt::Answer::Cancel;
    case QMessageBox::Yes: return Prompt::Answer::Yes;
    case QMessageBox::No: return Prompt::Answer::No;
    default: return request.defaultAnswer;
    }
}

Prompt::Handler install(Prepare prepare)
{
    prepared() = std::move(prepare);
    return Prompt::setHandler(&show);
}

} // namespace MessageBoxPrompt
