#pragma once
// The process-wide log writer shared by the map engine and the navigation
// client. A line is
//     <short date> <long time> - [<file>:<line> - <function> -> ]<message>\r\n
// where the bracketed part is present unless file, line and function are all
// empty, and <file> is the given path without its directories.
//
// Nothing opens a log file by default, so Log() normally takes its lock and
// writes nothing. On this platform setting the environment variable ORVEL_LOG
// (to anything non-empty) sends the lines to standard error; OpenFile()
// appends them to a file instead. Never pass secrets (passwords, keys) in a
// message.
//
// Thread safety: every call runs under one lock, so lines never interleave.
// Lock order: a Statistics lock may be held while logging, never the reverse.

#include <QDateTime>
#include <QMutex>
#include <QString>

class LogManager
{
public:
    LogManager();
    ~LogManager();
    LogManager(const LogManager &) = delete;
    LogManager &operator=(const LogManager &) = delete;

    // The one global log writer.
    static LogManager &Instance();

    // Appends one line when a sink is open. Never fails towards the caller.
    void Log(const QString &sourceFile, const QString &line, const QString &function,
             const QString &message);

    // Appends to the file from now on (closing any previous sink); false
    // when it cannot be opened. CloseFile() returns to writing nothing.
    bool OpenFile(const QString &path);
    void CloseFile();
    bool IsOpen() const;

    // The line Log() writes at the given local time, CR LF included.
    static QString FormatLine(const QDateTime &when, const QString &sourceFile,
                              const QString &line, const QString &function,
                              const QString &message);

private:
    void CloseLocked();

    mutable QMutex m_lock;
    int m_handle = -1;        // -1 while no sink is open
    bool m_ownsHandle = false;
};
