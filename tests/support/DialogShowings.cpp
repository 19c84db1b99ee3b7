/*
 * Drives modal dialogs from tests: Run starts a 10 ms timer before the blocking command, so its
 * handler runs inside the dialog's own event loop, records the starting focus and default button,
 * runs act and rejects a dialog left open.
 */
#include "tests/support/DialogShowings.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace DialogShowings {

Start Run(QDialog *dialog, const std::function<void()> &command, const std::function<void()> &act)
{
    Start start;
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    // The acted flag keeps the handler to one pass even if a timeout was already queued when stop
    // ran.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (acted || !dialog->isVisible())
            return;
        acted = true;
        poll.stop();
        QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitFor([&] { return dialog->isActiveWindow(); }, 1000);
        start.focusWidget = dialog->focusWidget();
        if (start.focusWidget)
            start.focus = start.focusWidget->objectName();
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isDefault() && b->window() == dialog)
                start.defaultButton = b->objectName();
        act();
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    command();
    return start;
}

void Click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void Key(QDialog *dialog, int key)
{
    // Keys go to the focused widget only when it lies in this dialog; otherwise the dialog itself
    // gets them.
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != dialog)
        target = dialog;
    QTest::keyClick(target, Qt::Key(key));
}

} // namespace DialogShowings
