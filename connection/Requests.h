#pragma once
// The bodies of every request the client sends, byte for byte, each built by
// one named function. A body goes out as one packet of its message type (see
// ClientDataConnection, which queues them).
//
// LOGIN and CHECKALARM are XML documents serialised in UTF-8; every other body
// is assembled by concatenation and sent in code page 1250, with texts from
// the caller (report parameters, configuration and object fields) inserted
// unchanged: they are XML fragments the callers build. Time stamps are
// day-based date-times written "yyyy/mm/dd hh:nn:ss".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

namespace Requests {

struct Message
{
    quint8 type = 0;
    QByteArray body;
};

// The client version sent in LOGIN (common/Version.h): "5.09.061".
QString ClientVersionText();

struct LoginData
{
    QString company;
    QString user;
    QString password;
    QString distribution;
    QString language;
};

// The LOGIN document without its XML declaration.
Message Login(const LoginData &data);
// The same body with the password element's text replaced by asterisks, for
// diagnostics that must never show the secret.
Message LoginMasked(const LoginData &data);
// The fixed text that stands for a non-empty password in LoginMasked.
inline constexpr char MaskedPassword[] = "********";

Message RequestObjects();
Message Subscribe(const QList<int> &objectIds);
Message Unsubscribe(const QList<int> &objectIds);
// commandHex: the upper-case hexadecimal form of a CommandDesc.
Message SendCommand(int objectId, const QString &commandHex);
Message CheckAlarm(int objectId, qint64 recordId, const QString &description, const QString &status);
Message RequestAlarmList(int objectId);
Message RequestGprsObjects();
Message SetDelStatus(qint64 recordId, int status);
Message RequestObjData(int objectId);
Message RequestDrivers();
Message RequestGroups();
Message GetObjectConfig(int objectId);
Message GetCompanyConfig();
Message SetObjectConfig(int objectId, const QString &first, const QString &second);
Message SetCompanyConfig(const QString &first, const QString &second);
Message RequestReport(const QString &reportType, const QVector<int> &objectIds, double from, double to,
                      const QString &extraParams);
Message RequestGeneralReport(const QVector<int> &objectIds, double from, double to, int timeCorrection);
Message RequestDriversReport(const QVector<int> &driverIds, double from, double to);
// The escaped text of a DATA write is limited to this many bytes; a longer
// one is cut at the last whole character or entity that fits.
inline constexpr qsizetype MaxAlarmText = 9999;
Message RequestAlarmData(qint64 recordId, const QString &text, bool write);
Message RequestObjInfo(int objectId, const QString &fields, bool write);
Message SubscribeAll();
Message RequestRecData(int objectId, double from, double to);
Message RequestTrackData(int objectId, double from, double to);
// Object id 10000000 asks for one driver's trips over all vehicles.
Message RequestDriverTrackData(int driverId, double from, double to);

// The server's refusal of a request it could not take (a body that is not
// well-formed, an element it cannot read): an answer whose text starts
// with "ERROR", its reason after it. Empty for any other answer.
QString Refusal(const QByteArray &answer);

} // namespace Requests
