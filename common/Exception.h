#pragma once
// The program's exception classes. `Exception` is the base whose message is
// shown to the user in an error box when it reaches a handler; conversions
// throw `EConvertError` with the converting function's name as message.

#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &Message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
