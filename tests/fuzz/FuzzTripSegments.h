#pragma once
// The whole segments of a trip answer as LoadBinary reads them, each with
// its two place names, for the targets that reorder or repeat segments.
#include "records/TrackDatabase.h"

#include <QByteArray>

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
