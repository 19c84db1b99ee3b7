#pragma once
// One vehicle marker or trace point handed to a map back-end, alone or in a
// list. The main window's marker layer and the history trace fill it; the
// back-ends read the id, the point, the text and the picture, and only the
// plug-in back-end also passes the second text on to its plug-in program.
//
// It lives beside the back-end interface (not with the main window) because
// every back-end library reads it and none of them may depend on the client.

#include "libwin/MapDefs.h"

#include <vector>

struct ViolateObjectStruct
{
    int Id = 0;          // the marker's or point's key in the back-end
    MapPoint Point{0, 0}; // geographic: x longitude, y latitude, millionths of a degree
    MapText Text;        // label
    MapText Text2;       // second text, for plug-in programs only
    MapText Picture;     // picture name, e.g. a vehicle icon
};

using ViolateObjectList = std::vector<ViolateObjectStruct>;
