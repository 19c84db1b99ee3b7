/*
 * Builds and manages the single waiting window shown while user objects load. A function-local
 * QPointer holds the one instance. ShowWhileLoading creates the window when needed, centres, shows
 * and repaints it, then lets pending non-input events run so it is drawn before the caller blocks.
 * HideAfterLoading hides and deletes it, the QPointer turns null, and the next showing creates a
 * fresh window.
 */
#include "mapui/VclMapInformationForm.h"

#include "common/Translator.h"
#include "common/ui/DesignSize.h"
#include "common/ui/ScreenFit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<TVclMapInformationForm> &LoadingWindow()
{
    // QPointer clears itself when the window is destroyed, so a deleted window is never reused.
    static QPointer<TVclMapInformationForm> window;
    return window;
}

} // namespace

TVclMapInformationForm::TVclMapInformationForm(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("VclMapInformationForm"));
    setWindowTitle(Translate(QStringLiteral("Libmap*VclMapInformationForm*Caption"), QStringLiteral("Informacja")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    MainPanel = new QLabel(
        Translate(QStringLiteral("Libmap*VclMapInformationForm*MainPanel*Caption"),
                  QStringLiteral("Ładowanie obiektów użytkownika...")),
        this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setAlignment(Qt::AlignCenter);
    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    layout->addWidget(MainPanel);
    DesignSize::Keep(this, QSize(264 + 10, 41 + 10));
}

void TVclMapInformationForm::FormShow()
{
    // User input stays queued, so clicks made during the wait are not handled before the loading
    // starts.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FormResize();
}

void TVclMapInformationForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TVclMapInformationForm::ShowWhileLoading()
{
    QPointer<TVclMapInformationForm> &window = LoadingWindow();
    if (!window)
        window = new TVclMapInformationForm;
    ScreenFit::CentreOnScreen(window);
    window->show();
    window->raise();
    window->repaint();
    window->FormShow();
}

void TVclMapInformationForm::HideAfterLoading()
{
    QPointer<TVclMapInformationForm> &window = LoadingWindow();
    if (!window)
        return;
    window->hide();
    delete window.data();
}
