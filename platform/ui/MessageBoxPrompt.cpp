#include "platform/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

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

} // namespace

Prompt::Answer show(const Prompt::Request &request)
{
    if (request.modeless) {
        auto *box = new QMessageBox(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons),
                                    OwnerOf(request));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        if (prepared())
            prepared()(box);
        box->show();
        return request.defaultAnswer;
    }
    QMessageBox box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons),
                    OwnerOf(request));
    if (prepared())
        prepared()(&box);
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
