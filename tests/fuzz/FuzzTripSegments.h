#pragma once
// The whole segments of a trip answer as LoadBinary reads them, each with
// its two place names, for the targets that reorder or repeat segments; and
// a fuel event to add to an answer.
#include "records/TrackDatabase.h"

#include <QByteArray>
#include <QtEndian>

#include <bit>
#include <vector>

inline std::vector<QByteArray> TripSegmentsOf(const QByteArray &answer)
{
    std::vector<QByteArray> out;
    qsizetype pos = 0;
    while (pos + DbTrackDataBase::Size <= answer.size()) {
        qsizetype end = answer.indexOf('\0', pos + DbTrackDataBase::Size);
        if (end >= 0)
            end = answer.indexOf('\0', end + 1);
        if (end < 0)
            break;
        out.push_back(answer.mid(pos, end + 1 - pos));
        pos = end + 1;
    }
    return out;
}

// A stop of no length at the moment a segment starts, of its object and
// driver, holding a filling or a drain.
inline QByteArray TripFuelEvent(const DbTrackDataBase &at, float filled, float drained)
{
    QByteArray b(DbTrackDataBase::Size, '\0');
    qToLittleEndian<qint32>(at.objId, b.data() + 8);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(at.startTime), b.data() + 16);
    qToLittleEndian<quint64>(std::bit_cast<quint64>(at.startTime), b.data() + 40);
    qToLittleEndian<quint32>(std::bit_cast<quint32>(filled), b.data() + 76);
    qToLittleEndian<quint32>(std::bit_cast<quint32>(drained), b.data() + 80);
    qToLittleEndian<qint32>(at.driverId, b.data() + 88);
    return b.append("S").append('\0').append("S").append('\0');
}
