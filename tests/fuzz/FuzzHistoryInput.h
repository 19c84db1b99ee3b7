#pragma once
// The input layout shared by the history targets (historydb, exports), so
// their seeds serve both: tank size, the database settings, a filter word
// with three filter values, the length of the record block, the record block,
// then the trip answer.
#include "offline/AlarmDatabase.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>

struct FuzzHistoryInput
{
    int tank = 0;
    AlarmDatabaseSettings settings;
    quint32 filters = 0;
    int value = 0;
    double real = 0;
    double real2 = 0;
    QByteArray block;
    QByteArray trips;

    explicit FuzzHistoryInput(FuzzInput &in)
    {
        tank = in.Take<int32_t>();
        settings.minFuelFillings = in.Take<int32_t>();
        filters = in.Take<quint32>();
        settings.gpsTimeCorrection = (filters & 0x80000000u) ? in.Take<double>() : in.Take<int8_t>();
        value = in.Take<int32_t>();
        real = in.Take<double>();
        real2 = in.Take<double>();
        block = in.TakeBytes(in.Take<quint32>() % (160 * 400 + 1));
        trips = in.TakeRest();
    }
};
