#include "common/SettingsWriteNotice.h"

#include "common/FileFailure.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "platform/Prompt.h"

#include <QMetaObject>
#include <QMutex>

#include <optional>
#include <utility>

// Shared with the handler, which another thread may be running as the
// notice goes: target is cleared under the mutex first.
struct SettingsWriteNotice::State
{
    QMutex mutex;
    SettingsWriteNotice *target = nullptr;
    std::optional<RegistryHive::WriteError> pending;
    bool told = false;
    WinRegistry::WriteFailureHandler previous;
};

SettingsWriteNotice::SettingsWriteNotice(QObject *parent) : QObject(parent), m_state(std::make_shared<State>())
{
    m_state->target = this;
    const std::shared_ptr<State> state = m_state;
    m_state->previous = WinRegistry::SetWriteFailureHandler([state](const RegistryHive::WriteError &error) {
        QMutexLocker lock(&state->mutex);
        if (!state->target || state->told || state->pending)
            return;
        state->pending = error;
        // Told from the event loop: the write may be made in the middle of
        // a layout, a sign-in or a closing window, or on another thread.
        QMetaObject::invokeMethod(state->target, &SettingsWriteNotice::TellPending, Qt::QueuedConnection);
    });
}

SettingsWriteNotice::~SettingsWriteNotice()
{
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->target = nullptr;
    }
    WinRegistry::SetWriteFailureHandler(std::move(m_state->previous));
}

void SettingsWriteNotice::TellPending()
{
    tell(false);
}

void SettingsWriteNotice::TellBeforeEnd()
{
    tell(true);
}

void SettingsWriteNotice::tell(bool wait)
{
    RegistryHive::WriteError error;
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->told || !m_state->pending)
            return;
        error = *m_state->pending;
        m_state->pending.reset();
        m_state->told = true;
    }
    const QString caption = Translate(QStringLiteral("OrvelClient*CSGroupForm*Error"), QStringLiteral("Błąd"));
    if (wait)
        Prompt::message(Prompt::Icon::Error, caption, Text(error));
    else
        Prompt::notice(Prompt::Icon::Error, caption, Text(error));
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
