#include "common/SettingsWriteNotice.h"

#include "common/FileFailure.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "platform/Prompt.h"

#include <QEvent>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>

#include <optional>
#include <utility>

// Shared with the handler, which another thread may be running as the
// notice goes: target is cleared under the mutex first. A failure is
// pending until its box is made, shown while the box is open, and told
// once the user has closed it (or the box that waits has been answered).
struct SettingsWriteNotice::State
{
    QMutex mutex;
    SettingsWriteNotice *target = nullptr;
    std::optional<RegistryHive::WriteError> pending;
    std::optional<RegistryHive::WriteError> shown;
    // The box that does not wait while it is open (the prompt service's;
    // none where it shows no box of its own).
    QPointer<QObject> box;
    bool told = false;
    WinRegistry::WriteFailureHandler previous;
};

SettingsWriteNotice::SettingsWriteNotice(QObject *parent) : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->target = this;
    const std::shared_ptr<State> state = m_state;
    m_state->previous = WinRegistry::SetWriteFailureHandler([state](const RegistryHive::WriteError &error) {
        QMutexLocker lock(&state->mutex);
        if (!state->target || state->told || state->pending || state->shown)
            return;
        state->pending = error;
        // Told from the event loop: the write may be made in the middle of
        // a layout, a sign-in or a closing window, or on another thread.
        QMetaObject::invokeMethod(state->target, &SettingsWriteNotice::TellPending, Qt::QueuedConnection);
    });
    // A failure held back is told at the owner's next moment.
    if (parent)
        parent->installEventFilter(this);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &SettingsWriteNotice::TellPending);
}

SettingsWriteNotice::~SettingsWriteNotice()
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->target = nullptr;
    }
    WinRegistry::SetWriteFailureHandler(std::move(m_state->previous));
}

void SettingsWriteNotice::SetWhenToTell(std::function<bool()> canTell)
{
    m_canTell = std::move(canTell);
}

void SettingsWriteNotice::TellPending()
{
    if (m_canTell && !m_canTell()) {
        // Asked again a little later too: what keeps it back may end
        // without an event of the owner's (an answer that does not come).
        bool pending = false;
        {
            QMutexLocker lock(&m_state->mutex);
            pending = m_state->pending && !m_state->told;
        }
        if (pending && !m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    tell(false);
}

bool SettingsWriteNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowUnblocked:
        case QEvent::WindowActivate: {
            bool pending = false;
            {
                QMutexLocker lock(&m_state->mutex);
                pending = m_state->pending && !m_state->told;
            }
            // After the event: the window's own handling of it (a showing
            // that opens the sign-in) comes first.
            if (pending)
                QMetaObject::invokeMethod(this, &SettingsWriteNotice::TellPending, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SettingsWriteNotice::TellBeforeEnd()
{
    tell(true);
}

void SettingsWriteNotice::tell(bool wait)
{
    RegistryHive::WriteError error;
    QPointer<QObject> open;
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->told)
            return;
        if (m_state->pending) {
            error = *std::exchange(m_state->pending, std::nullopt);
        } else if (wait && m_state->shown) {
            // The box that does not wait is still open (unread, behind
            // another window, or not shown yet): told again in one that
            // waits, in its place.
            error = *std::exchange(m_state->shown, std::nullopt);
            open = std::exchange(m_state->box, nullptr);
        } else {
            return;
        }
        if (wait)
            m_state->told = true;
        else
            m_state->shown = error;
    }
    if (open) {
        QMetaObject::invokeMethod(open, "hide");
        open->deleteLater();
    }
    const QString caption = Translate(QStringLiteral("OrvelClient*CSGroupForm*Error"), QStringLiteral("Błąd"));
    Prompt::Request request{Prompt::Icon::Error, Prompt::Buttons::Ok, caption, Text(error), Prompt::Answer::Ok};
    request.modeless = !wait;
    request.owner = parent();
    if (!wait) {
        // Told once the user has closed it; a box taken back is not.
        const std::shared_ptr<State> state = m_state;
        request.opened = [state](QObject *box) {
            QMutexLocker lock(&state->mutex);
            if (state->shown)
                state->box = box;
        };
        request.closed = [state](Prompt::Answer) {
            QMutexLocker lock(&state->mutex);
            if (!state->shown)
                return;
            state->shown.reset();
            state->box = nullptr;
            state->told = true;
        };
    }
    Prompt::show(request);
}

bool SettingsWriteNotice::Told() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->told;
}

QString SettingsWriteNotice::Text(const RegistryHive::WriteError &error)
{
    return FileFailure::WithReason(
        Translate(QStringLiteral("OrvelClient*CSGroupForm*SettingsWriteError"),
                  QStringLiteral("Nie udało się zapisać ustawień programu: zmiany ustawień z tej sesji nie "
                                 "zostaną zachowane.")),
        FileFailure::FailureText(error.path, error.link, error.reason));
}
