/*
 * Wraps a serial port for reading and feeds its bytes, one chunk at a time under the mutex, into
 * the NMEA parser. The RMC queries read the parser's RMC template under that same mutex. Open
 * installs the readyRead handler. Stop raises the stop flag, which ReadAvailable checks between
 * chunks and between sentences, waits for the busy flag to fall, and only then closes the port.
 */
#include "records/GpsReader.h"

#include <algorithm>
#include <cstdint>

#include <QSerialPort>
#include <QThread>

TVclGpsSerial::TVclGpsSerial() = default;

TVclGpsSerial::~TVclGpsSerial()
{
    Close();
}

bool TVclGpsSerial::Open(int baudRate)
{
    Close();
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(portName);
    if (!m_port->open(QIODevice::ReadOnly)) {
        m_error = m_port->errorString();
        m_port.reset();
        return false;
    }
    // The line settings are applied only after the open succeeds; a failed open leaves m_port
    // empty and its reason in m_error.
    m_port->setBaudRate(baudRate);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_error.clear();
    return true;
}

void TVclGpsSerial::Close()
{
    if (!m_port)
        return;
    if (m_port->isOpen()) {
        m_port->setDataTerminalReady(false);
        m_port->setRequestToSend(false);
        m_port->close();
    }
    m_port.reset();
}

bool TVclGpsSerial::IsOpen() const
{
    return m_port && m_port->isOpen();
}

GpsReader::GpsReader() = default;

GpsReader::~GpsReader()
{
    Stop();
}

bool GpsReader::Open(const QString &portName, int baudRate)
{
    Stop();
    m_serial.portName = portName;
    if (!m_serial.Open(baudRate))
        return false;
    // Clears the flag a previous Stop left raised; otherwise ReadAvailable would return 0 at once.
    m_stop = false;
    // The port is the connection's context object, so the connection ends when Close destroys the
    // port.
    QObject::connect(m_serial.Port(), &QSerialPort::readyRead, m_serial.Port(),
                     [this] { ReadAvailable(); });
    return true;
}

int GpsReader::ReadAvailable()
{
    QSerialPort *port = m_serial.Port();
    if (!port || !port->isOpen() || m_stop)
        return 0;
    // Stop sleeps while this is set, so it cannot close the port in the middle of a read.
    m_busy = true;
    int parsed = 0;
    char chunk[256];
    while (!m_stop) {
        const qint64 n = port->read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        // Locked per chunk, so the RMC queries can run between chunks.
        QMutexLocker lock(&m_lock);
        m_parser.Append(chunk, int(n));
        // Every complete sentence; one that matches no template is skipped
        // and the next one tried.
        while (m_parser.Buffer().contains('\n') && !m_stop) {
            const qsizetype before = m_parser.Buffer().size();
            if (m_parser.ParseNext()) {
                ++parsed;
                if (m_parser.LastParsed() == GpsNmea::RMC)
                    ++m_rmcCount;
            } else if (m_parser.Buffer().size() == before) {
                break; // nothing left that can be parsed yet
            }
        }
    }
    m_busy = false;
    return parsed;
}

void GpsReader::Stop()
{
    if (!m_serial.IsOpen())
        return;
    m_stop = true;
    while (m_busy)
        QThread::msleep(100);
    m_serial.Close();
}

bool GpsReader::HasRmcPosition() const
{
    QMutexLocker lock(&m_lock);
    const GpsNmea::Template &rmc = m_parser.GetTemplate(GpsNmea::RMC);
    return rmc.values[GpsNmea::RmcLatitude] != -1 && rmc.values[GpsNmea::RmcLongitude] != -1;
}

bool GpsReader::RmcHasFix() const
{
    QMutexLocker lock(&m_lock);
    return m_parser.GetTemplate(GpsNmea::RMC).values[GpsNmea::RmcStatus] == 'A';
}

MapPoint GpsReader::GetRmcPosition() const
{
    QMutexLocker lock(&m_lock);
    const GpsNmea::Template &rmc = m_parser.GetTemplate(GpsNmea::RMC);
    // ddmm.mmmmmm x 10^6: whole degrees and millionths of a minute. Worked
    // in 64 bits: a field with too many degree digits must not overflow;
    // such a position is held at the edge of the 32-bit range.
    const int64_t lat = rmc.fine[GpsNmea::RmcLatitude];
    const int64_t lon = rmc.fine[GpsNmea::RmcLongitude];
    const auto micro = [](int64_t v) {
        // Example "4807.038": fine is 4807038000, so degrees are 48 and minutes x 10^6 are
        // 7038000; dividing by 60 gives 117300, so the result is 48117300. The lower bound is
        // INT32_MIN + 1 so that the negation below still fits.
        return std::clamp<int64_t>((v / 100000000) * 1000000 + (v % 100000000) / 60, INT32_MIN + 1, INT32_MAX);
    };
    int64_t x = micro(lon);
    int64_t y = micro(lat);
    // Any value other than 'E', including a missing field (-1), gives a western longitude; the
    // latitude is handled the same way with 'N'.
    if (rmc.values[GpsNmea::RmcEastWest] != 'E')
        x = -x;
    if (rmc.values[GpsNmea::RmcNorthSouth] != 'N')
        y = -y;
    return MapPoint(int32_t(x), int32_t(y));
}
