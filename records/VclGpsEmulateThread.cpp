/*
 * Feeds a serial port with $GPRMC sentences built from a position, speed and course set by the
 * caller, emulating a GPS receiver. A worker thread started by Resume loops in Execute: it writes
 * the current sentence to the open port, waits the pause, then builds the next sentence from the
 * current values and clock. OpenPort, ClosePort, SetClock and the rebuild take m_lock exclusively,
 * while the writer and BeginRead/EndRead callers hold it shared, so the descriptor cannot be
 * closed in the middle of a write. Each opening bumps a generation counter so that a half-written
 * sentence is never continued on a new port.
 */
#include "records/VclGpsEmulateThread.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Room for one sentence: about 75 bytes at most with the widest figures, well below this.
constexpr qsizetype kSentenceCapacity = 300;
constexpr int kClosedPortPauseMs = 1000;
constexpr int kSendingOffPauseMs = 500;
constexpr int kWritePollMs = 10;
// km/h to knots, the factor the emulator has always used.
constexpr double kKnotsPerKmh = 0.5396118248376848;

// Degrees and minutes of |v| millionths of a degree: "DDMM.mmmm" (lat) or
// "DDDMM.mmmm" (lon), in integer arithmetic.
QByteArray degreesMinutes(int value, int degreeDigits)
{
    const long long a = std::llabs(static_cast<long long>(value));
    const long long degrees = a / 1000000;
    // Example: 48123456 gives degrees 48 and 123456 * 60 = 7407360 millionths of a minute, printed
    // as "4807.4073", with the last two digits cut off.
    const long long minutes = (a % 1000000) * 60; // millionths of a minute
    char text[32];
    // The sign is dropped here; the caller writes it as N/S or E/W.
    std::snprintf(text, sizeof text, degreeDigits == 2 ? "%02lld%02lld.%04lld" : "%03lld%02lld.%04lld", degrees,
                  minutes / 1000000, minutes % 1000000 / 100);
    return QByteArray(text);
}

speed_t speedConstant(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// Raw output with the line settings: nothing is translated on the way out
// (a "\n" stays one byte), no modem control lines waited for.
bool configureLine(int fd, const VclGpsEmulateThread::Line &line)
{
    const speed_t speed = speedConstant(line.baud);
    // Only the eight rates listed map to a constant, so any other baud that parsing accepted fails
    // here and the port is not opened.
    if (speed == B0)
        return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // dataBits is 5..8 because ParseLineSettings checked it, which keeps this index within the
    // four entries.
    tio.c_cflag |= sizes[line.dataBits - 5] | CLOCAL | CREAD;
    if (line.parity != 'n')
        tio.c_cflag |= PARENB | (line.parity == 'o' ? PARODD : 0);
    if (line.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (::cfsetospeed(&tio, speed) != 0 || ::cfsetispeed(&tio, speed) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// "COM1"-style names and the port list's "ttyS0" live under /dev.
QByteArray devicePath(const QString &name)
{
    return QFile::encodeName(name.contains(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name);
}

} // namespace

VclGpsEmulateThread::VclGpsEmulateThread()
    : m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
}

VclGpsEmulateThread::~VclGpsEmulateThread()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        // m_stop is set under the sleep mutex so that a Pause already checking its predicate
        // cannot miss the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // The worker has been joined, so nothing is writing to the descriptor when it is closed.
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (m_port >= 0) {
        ::close(m_port);
        m_port = -1;
    }
}

void VclGpsEmulateThread::Resume()
{
    if (!m_worker.joinable())
        m_worker = std::thread([this] { Execute(); });
}

bool VclGpsEmulateThread::ParseLineSettings(const QString &text, Line &line)
{
    // Expects "baud,parity,data bits,stop bits", such as "9600,n,8,1"; line is left untouched on
    // any error.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    Line l;
    l.baud = parts[0].trimmed().toInt(&ok);
    if (!ok || l.baud <= 0)
        return false;
    const QString parity = parts[1].trimmed().toLower();
    if (parity != QLatin1String("n") && parity != QLatin1String("e") && parity != QLatin1String("o"))
        return false;
    l.parity = parity.at(0).toLatin1();
    l.dataBits = parts[2].trimmed().toInt(&ok);
    if (!ok || l.dataBits < 5 || l.dataBits > 8)
        return false;
    l.stopBits = parts[3].trimmed().toInt(&ok);
    if (!ok || (l.stopBits != 1 && l.stopBits != 2))
        return false;
    line = l;
    return true;
}

bool VclGpsEmulateThread::OpenPort(const QString &portName)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    // A second open fails while a port is open; it does not reopen.
    if (m_port >= 0)
        return false;
    Line line;
    if (!ParseLineSettings(QString::fromLatin1(LineSettings), line))
        return false;
    // An empty argument reuses the stored name, and a new name is stored only once the open
    // succeeds.
    const QString name = portName.isEmpty() ? m_portName : portName;
    // Non-blocking, so a write made under the shared lock returns at once instead of holding off
    // OpenPort and ClosePort.
    const int fd = ::open(devicePath(name).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Exclusive: nobody else may open the device while we write to it.
    if (::isatty(fd) != 1 || ::ioctl(fd, TIOCEXCL) != 0 || !configureLine(fd, line)) {
        ::close(fd);
        return false;
    }
    m_port = fd;
    // Execute compares this with the generation of its partial write and restarts the sentence
    // from byte 0 when they differ.
    ++m_portGeneration;
    m_writePending = false;
    if (!portName.isEmpty())
        m_portName = portName;
    return true;
}

bool VclGpsEmulateThread::ClosePort()
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    if (m_port < 0)
        return false;
    ::close(m_port);
    m_port = -1;
    m_writePending = false;
    return true;
}

bool VclGpsEmulateThread::IsPortOpen() const
{
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_port >= 0;
}

QString VclGpsEmulateThread::PortName(const QString &portName)
{
    if (!portName.isEmpty()) {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        // The name cannot change while a port is open; the current name is returned either way.
        if (m_port < 0)
            m_portName = portName;
        return m_portName;
    }
    std::shared_lock<std::shared_mutex> lock(m_lock);
    return m_portName;
}

void VclGpsEmulateThread::BeginRead()
{
    // Holds the shared lock until EndRead, so no open, close or clock change happens in between;
    // the two calls must be paired on one thread.
    m_lock.lock_shared();
}

void VclGpsEmulateThread::EndRead()
{
    m_lock.unlock_shared();
}

void VclGpsEmulateThread::SetPosition(int longitude, int latitude)
{
    m_values.longitude = longitude;
    m_values.latitude = latitude;
}

void VclGpsEmulateThread::SetSpeed(int speed)
{
    m_values.speed = speed;
}

void VclGpsEmulateThread::SetCourse(int course)
{
    m_values.course = course;
}

void VclGpsEmulateThread::SetValid(bool valid)
{
    m_valid = valid;
}

void VclGpsEmulateThread::SetClock(std::function<QDateTime()> utcNow)
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    m_clock = std::move(utcNow);
}

QByteArray VclGpsEmulateThread::BuildSentence(const Values &values, const QDateTime &utc)
{
    const QDateTime t = utc.toUTC();
    // Negative speeds count as 0 and the result is at least 0.1 knots; 100 km/h gives 53.96,
    // printed "54.0".
    double knots = (values.speed < 0 ? 0 : values.speed) * kKnotsPerKmh;
    if (knots < 0.1)
        knots = 0.1;
    char speed[32];
    std::snprintf(speed, sizeof speed, "%03.1f", knots);
    // Degrees from north, 0 up to 359.
    const int course = (values.course % 360 + 360) % 360;
    char courseText[16];
    std::snprintf(courseText, sizeof courseText, "%03i.0", course);

    char sentence[kSentenceCapacity];
    std::snprintf(sentence, sizeof sentence, "$GPRMC,%s,%c,%s,%c,%s,%c,%s,%s,%s,000.0,E\r\n",
                  t.time().toString(QStringLiteral("hhmmss")).toLatin1().constData(), 'A',
                  degreesMinutes(values.latitude, 2).constData(), values.latitude > 0 ? 'N' : 'S',
                  degreesMinutes(values.longitude, 3).constData(), values.longitude > 0 ? 'E' : 'W', speed, courseText,
                  t.date().toString(QStringLiteral("ddMMyy")).toLatin1().constData());
    return QByteArray(sentence);
}

QByteArray VclGpsEmulateThread::EmptySentence()
{
    return QByteArrayLiteral("$GPRMC,,,,,,,,,,,\r\n");
}

void VclGpsEmulateThread::BuildNext()
{
    // Runs only under the exclusive lock taken in Execute, so m_clock and m_sentence do not change
    // beneath a writer.
    m_sentence = m_enabled ? BuildSentence(m_values, m_clock()) : EmptySentence();
}

void VclGpsEmulateThread::Pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_sleepLock);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void VclGpsEmulateThread::Execute()
{
    qsizetype written = 0;     // of the sentence being written
    unsigned generation = 0;   // the port opening that write belongs to
    while (!m_stop) {
        // The shared lock is held across the write so that ClosePort waits for it to end before
        // closing the descriptor.
        std::shared_lock<std::shared_mutex> lock(m_lock);
        if (m_port < 0) {
            lock.unlock();
            Pause(kClosedPortPauseMs);
            continue;
        }
        if (!m_enabled) {
            m_writePending = false;
            lock.unlock();
            Pause(kSendingOffPauseMs);
            continue;
        }
        // A cleared pending flag (by OpenPort, ClosePort, disabling or a failure) or a new port
        // generation restarts the whole sentence.
        if (!m_writePending || generation != m_portGeneration) {
            // A new write of the whole sentence.
            written = 0;
            generation = m_portGeneration;
            m_writePending = true;
        }
        const qsizetype length = m_sentence.size();
        bool failed = false;
        if (written < length) {
            // May write only part of the sentence; the count carries over to the next pass.
            const ssize_t n = ::write(m_port, m_sentence.constData() + written, size_t(length - written));
            if (n > 0)
                written += n;
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                failed = true;
        }
        lock.unlock();

        if (failed) {
            // The same sentence is written anew after a pause.
            m_writePending = false;
            Pause(m_pauseMs);
            continue;
        }
        if (written < length) {
            Pause(kWritePollMs); // the device takes the rest when it can
            continue;
        }
        m_writePending = false;
        // An empty sentence skips the pause, so the next one is built at once.
        if (length > 0)
            Pause(m_pauseMs);
        if (m_stop)
            break;
        // Exclusive, so no writer or reader holding the shared lock sees the sentence half
        // replaced.
        std::unique_lock<std::shared_mutex> exclusive(m_lock);
        BuildNext();
    }
    // Reached only once m_stop is seen, after the current pause or write pass.
    m_ended = true;
}
