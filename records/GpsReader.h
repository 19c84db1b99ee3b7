#pragma once
// A GPS receiver on a serial port: the port holder feeds what arrives into
// an NMEA parser and the reader turns the last RMC sentence into a position.
//
// The reader has no thread of its own. Bytes are read when the port reports
// them (the event loop of the thread that opened it) or when ReadAvailable
// is called. Stop may be called from another thread: it raises the stop
// flag, waits in 100 ms steps while a read is still feeding the parser, and
// then closes the port.

#include "libwin/MapDefs.h"
#include "records/GpsNmea.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QSerialPort;

// The serial-port holder: a port name (default "COM1") and the open port.
class TVclGpsSerial
{
public:
    TVclGpsSerial();
    ~TVclGpsSerial();
    TVclGpsSerial(const TVclGpsSerial &) = delete;
    TVclGpsSerial &operator=(const TVclGpsSerial &) = delete;

    QString portName = QStringLiteral("COM1");

    // Opens portName for reading at the given speed, 8 data bits, no parity,
    // one stop bit. False (and closed) when it cannot be opened.
    bool Open(int baudRate = 4800);
    // Clears DTR and RTS and closes the port, when it is open.
    void Close();
    bool IsOpen() const;
    QSerialPort *Port() const { return m_port.get(); }
    QString ErrorText() const { return m_error; }

private:
    std::unique_ptr<QSerialPort> m_port;
    QString m_error;
};

class GpsReader
{
public:
    GpsReader();
    ~GpsReader();
    GpsReader(const GpsReader &) = delete;
    GpsReader &operator=(const GpsReader &) = delete;

    // Opens the port and starts feeding the parser whenever bytes arrive.
    bool Open(const QString &portName, int baudRate = 4800);

    // Reads what the port holds, feeds the parser and parses every complete
    // sentence. Returns the number of sentences that matched a template.
    int ReadAvailable();

    // When the port is open: raise the stop flag, wait in 100 ms sleeps while
    // busy, close the port. Nothing when it is not open.
    void Stop();

    // Position of the last RMC sentence, in millionths of a degree, from
    // every decimal of its minutes that a millionth of a degree needs.
    MapPoint GetRmcPosition() const;
    // Whether the last RMC sentence gave a latitude and a longitude: false
    // before any and when either field was empty or not a number (the
    // position is then meaningless).
    bool HasRmcPosition() const;
    // Whether the last RMC sentence said its position is a fix (status "A").
    // With status "V" the receiver has none: its latitude and longitude are
    // whatever it fills in (zeros, the last fix, a pole) and mean nothing.
    bool RmcHasFix() const;
    // How many RMC sentences have been parsed since the reader was made.
    int RmcCount() const { return m_rmcCount.load(); }

    // The reader owns its parser for its whole life.
    GpsNmea &Parser() { return m_parser; }
    TVclGpsSerial &Serial() { return m_serial; }
    bool IsBusy() const { return m_busy.load(); }

private:
    GpsNmea m_parser;
    TVclGpsSerial m_serial;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_rmcCount{0};
    mutable QMutex m_lock; // guards the parser between a read and GetRmcPosition
};
