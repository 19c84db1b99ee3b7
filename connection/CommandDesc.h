#pragma once
// A command for a tracking unit as the server forwards it: a small
// little-endian record, sent as upper-case hexadecimal text inside the DATA
// element of a SENDCOMMAND request.
//
//   offset 0  int32  size of the whole record, this field included
//   offset 4  int32  channel: 1 over GPRS, 0 as an SMS
//   offset 8  int32  kind: 11 text command, 20 read out the recorder
//   offset 12 n + 1  kind 11 only: the command text (code page 1250) and a NUL
//
// The record is a value; it owns its bytes.

#include <QByteArray>
#include <QString>

class CommandDesc
{
public:
    enum Channel : qint32 { Sms = 0, Gprs = 1 };
    enum Kind : qint32 { TextCommand = 11, ReadRecorder = 20 };

    static CommandDesc CreateText(qint32 channel, const QString &text);
    static CommandDesc CreateReadRecorder();

    qint32 Size() const;
    qint32 GetChannel() const;
    qint32 GetKind() const;
    // The command text of a kind-11 record (without the NUL).
    QByteArray Text() const;

    // The record exactly as in memory.
    const QByteArray &Bytes() const { return m_bytes; }
    // The wire form: two upper-case hexadecimal digits per byte.
    QString ToHex() const;

private:
    explicit CommandDesc(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};
