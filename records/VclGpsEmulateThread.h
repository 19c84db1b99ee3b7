#pragma once
// The GPS emulator: the client acts as a GPS receiver for a navigation
// device on a serial port. While sending is on, a worker thread writes one
// "$GPRMC" sentence about every second with the position, speed and course
// that the windows set (the main window's GpsEmulatorTimer from the current
// row, a history window from its replay).
//
// Data flow and locking: the windows (GUI thread) set the values between
// BeginRead and EndRead, which hold the shared side of the emulator's
// readers-writer lock; the worker takes the exclusive side to build a
// sentence, so a sentence never mixes two batches of values. OpenPort,
// ClosePort and PortName (when it stores a name) take the exclusive side;
// the worker writes to the port under the shared side, so the port is never
// closed under a write in progress.
//
// The sentence written is always the one built after the previous write:
// the first write after the port opens sends nothing, the second sends the
// first sentence built. The worker pauses about a second after every
// sentence it has sent.
//
// Times in the sentence are UTC and the course lies in 0..359, as NMEA 0183
// has it for RMC; the date is written day, month, year. No checksum and a
// magnetic variation of 000.0 east, always.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

class VclGpsEmulateThread
{
public:
    // The line settings of the emulation port.
    static constexpr const char *LineSettings = "4800,n,8,1";

    // What one sentence carries.
    struct Values
    {
        int longitude = 0; // millionths of a degree
        int latitude = 0;  // millionths of a degree
        int speed = 0;     // km/h
        int course = 0;    // degrees
    };

    // Port "COM1", closed; sending off; values 0. The worker does not run
    // until Resume.
    VclGpsEmulateThread();
    // Stops the worker (it notices within its current pause), then closes
    // the port when it is open.
    ~VclGpsEmulateThread();
    VclGpsEmulateThread(const VclGpsEmulateThread &) = delete;
    VclGpsEmulateThread &operator=(const VclGpsEmulateThread &) = delete;

    // Starts the worker (once).
    void Resume();

    // Opens the named port (empty: the stored name) for writing, exclusively,
    // with the line settings above; stores the name given. False, and nothing
    // changed, when the port is open already or cannot be opened or set up.
    bool OpenPort(const QString &portName = QString());
    // Closes the port; false when it was not open.
    bool ClosePort();
    bool IsPortOpen() const;
    // The port name; a name given while the port is closed is stored first.
    QString PortName(const QString &portName = QString());

    // Sending on or off.
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    bool IsEnabled() const { return m_enabled; }

    // The shared side of the lock, around a batch of the setters below.
    void BeginRead();
    void EndRead();
    void SetPosition(int longitude, int latitude);
    void SetSpeed(int speed);
    void SetCourse(int course);
    // Kept, but the sentence does not use it: the status is always 'A'.
    void SetValid(bool valid);

    // The sentence for these values at this UTC date and time.
    static QByteArray BuildSentence(const Values &values, const QDateTime &utc);
    // What is built while sending is off.
    static QByteArray EmptySentence();

    // Where the sentence's time comes from (the system's UTC clock unless a
    // test sets another), and the pause after a sentence has gone out.
    void SetClock(std::function<QDateTime()> utcNow);
    void SetPause(int milliseconds) { m_pauseMs = milliseconds; }

    // Parses a line-settings text such as "4800,n,8,1" (speed, parity
    // n/e/o, data bits 5..8, stop bits 1 or 2).
    struct Line
    {
        int baud = 0;
        char parity = 'n';
        int dataBits = 8;
        int stopBits = 1;
    };
    static bool ParseLineSettings(const QString &text, Line &line);

private:
    void Execute();
    // Builds the next sentence into the buffer (exclusive lock held).
    void BuildNext();
    // Sleeps up to ms; returns early when the worker is asked to stop.
    void Pause(int ms);

    mutable std::shared_mutex m_lock;
    QString m_portName = QStringLiteral("COM1");
    int m_port = -1;       // open file descriptor, -1 when closed
    unsigned m_portGeneration = 0; // counts openings, so a write never spans two
    QByteArray m_sentence; // at most 300 bytes; empty at the start
    std::atomic<bool> m_writePending{false};
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_ended{false};
    Values m_values;
    bool m_valid = false;
    std::function<QDateTime()> m_clock;
    std::atomic<int> m_pauseMs{1000};

    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
};
