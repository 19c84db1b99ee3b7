#pragma once
// Records pushed to the main window as the server sends them: a new-record
// notification of an object at a position, as the link hands it over, and
// a batch of them handed to the window as its notification timer does.
#include "client/CSGroupDlg.h"
#include "common/TextUtil.h"
#include "connection/DataConnection.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// A new-record notification of the object at the position.
inline QByteArray RecordMessage(int id, int64_t recordId, double gpsTime, int lon, int lat)
{
    const QString xml = QStringLiteral("<REC_DATA><OBJID>%1</OBJID><RECID>%2</RECID><RECTYPE>0</RECTYPE>"
                                       "<GPSTIME>%3</GPSTIME><GPSSTATUS>3</GPSSTATUS><GPSSATNUM>9</GPSSATNUM>"
                                       "<GPSSPEED>42</GPSSPEED><SENSORFUEL>30</SENSORFUEL><SENSORTEMP>-128</SENSORTEMP>"
                                       "<GPSLONGITUDE>%4</GPSLONGITUDE><GPSLATITUDE>%5</GPSLATITUDE></REC_DATA>")
                            .arg(id)
                            .arg(recordId)
                            .arg(TextUtil::FormatDateTime(gpsTime))
                            .arg(lon)
                            .arg(lat);
    PacketList packets;
    DataConnection::MakePackets(packets, MsgNewRecord, 0, xml.toUtf8(), false);
    return packets.first();
}

// Hands the notifications to the window as its notification timer does
// with a batch: each to its handler, then the changed rows announced.
inline void PushRecords(TCSGroupForm &form, const QList<QByteArray> &batch)
{
    for (const QByteArray &message : batch)
        form.DispatchNotification(message);
    form.FlushTable();
    QApplication::processEvents();
}
