#pragma once
// The client writes its settings from many places (window layout, columns,
// sign-in, map and trace options), each ignoring the result. A hive that
// cannot be written (a link at its name, a read-only folder, a full disk)
// would lose every one of them without a word: this notice tells the user
// once per run, with the file and the reason. It takes the failures of
// every write while it lives (WinRegistry::SetWriteFailureHandler), on
// whatever thread they happen, and shows the first one from the event loop
// of its own thread, in a box that does not wait, so that no write is held
// up and no series of failures brings a series of boxes. The box stands
// over the window that owns the notice (its parent), and comes only when
// that window may take it (SetWhenToTell): a failure of a write made
// before the window shows, or while a modal window waits for the user (the
// sign-in), is told once the window is shown and no longer blocked; a box
// shown then would stand before any window of the program, or behind the
// modal one, out of the user's reach. The failure counts as told once the
// user has closed the box; for the writes made as the program ends,
// TellBeforeEnd() shows it at once, in a box that waits, also where the box
// that does not wait is still open (it then goes).

#include "platform/RegistryHive.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class SettingsWriteNotice : public QObject
{
public:
    explicit SettingsWriteNotice(QObject *parent = nullptr);
    ~SettingsWriteNotice() override;

    SettingsWriteNotice(const SettingsWriteNotice &) = delete;
    SettingsWriteNotice &operator=(const SettingsWriteNotice &) = delete;

    // Whether the owner may take the box now (shown, no modal window
    // before it); without one, always. Asked again as the owner shows, is
    // unblocked or activated, and every RetryMs while it says no.
    void SetWhenToTell(std::function<bool()> canTell);
    static constexpr int RetryMs = 250;

    // Shows a failure that came and was not shown yet, now, in a box that
    // does not wait, where the owner may take it.
    void TellPending();
    // A failure not told yet in a box that waits for the user (the window
    // is closing), in place of a box still open.
    void TellBeforeEnd();
    // Whether a failure was told: its box closed by the user.
    bool Told() const;

    // The message for a failed write.
    static QString Text(const RegistryHive::WriteError &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tell(bool wait);

    struct State;
    std::shared_ptr<State> m_state;
    std::function<bool()> m_canTell;
    QTimer m_retry;
};
