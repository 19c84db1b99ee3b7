#pragma once
// The vehicle table of the fuzz targets that feed it server answers and
// notifications: no sound, and a fleet of two listed objects (101 and 102,
// both with rows) for the readers that need one.
#include "client/FleetTable.h"

class FuzzFleetTable : public FleetTable
{
public:
    using FleetTable::FleetTable;

    // Lists objects 101 (named, 400-litre tank) and 102 and gives them rows.
    void ListTwoObjects()
    {
        QList<int> ids;
        ParseObjectList(Store().GetObjects(), ids,
                        QByteArray("<OBJ><ROW><OBJID>101</OBJID><OBJNAME>A</OBJNAME><OBJTANK>400</OBJTANK></ROW>"
                                   "<ROW><OBJID>102</OBJID></ROW></OBJ>"));
        for (int id : ids)
            AddObjectRow(id, false);
    }

protected:
    void SoundAlarm() override {}
};
