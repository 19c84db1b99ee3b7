#pragma once
// Messages and data records between the map page and a map plug-in program.
// A plug-in is started with the host's window handle on its command line,
// announces its own window with the attach message, and is then driven with
// commands (code in wParam, no data) and data records (a code and a block of
// bytes). It reports its map centre back with a code 6 record. Integers are
// 32-bit little-endian signed values; texts are 256-byte fields of 8-bit
// characters (at most 255 of them, then zero bytes).
//
// Both the host panel and the demo plug-in (tools/map_plugin_demo) build and
// read the records with these functions.

#include "libwin/MapDefs.h"
#include "mapui/ViolateObjectStruct.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace MapPlugin {

constexpr uint32_t WM_MAPPLUGIN_ATTACH = 1024 + 111;  // 1135
constexpr uint32_t WM_MAPPLUGIN_DETACH = 1024 + 112;  // 1136
constexpr uint32_t WM_MAPPLUGIN_COMMAND = 1024 + 113; // 1137

enum Code : uint32_t {
    ZoomIn = 1,
    ZoomOut = 2,
    ZoomMax = 3,
    ZoomMin = 4,
    SetCenter = 5,
    Center = 6, // plug-in to host
    SetVisiblePoint = 7,
    SetVisiblePointEnabled = 8,
    SetIsVisiblePoint = 10,
    SetVisiblePointText = 12,
    SetVisiblePointStyle = 13,
    ClearViolateObjects = 15,
    AddViolateObject = 16,
    DelViolateObject = 17,
    SetViolateObjectText = 19,
    SetViolateObjectPoint = 20,
    SetViolateObjectPicture = 22,
    AddViolateObjectList = 24,
    LogTrace = 25,
    DisplayTrace = 26,
    ClearTrace = 27,
    AddPointToTrace = 28,
    AddPointToTraceList = 29,
};

constexpr int kTextSize = 256;
constexpr int kListEntrySize = 780;

// "<exe> /plugin 0x" + the handle in exactly 8 upper-case hex digits.
QString CommandLine(const QString &exeName, uint32_t hostHandle);
// The host handle of such a command line's arguments (the text after
// "/plugin"); false when absent or not "0x" + 8 hex digits.
bool ParseHostHandle(const QString &argument, uint32_t *handle);

// Record builders (the host side).
QByteArray Ints(std::initializer_list<int32_t> values);
QByteArray Text(const char *text);
QByteArray TextAndInts(const char *text, std::initializer_list<int32_t> values);
// n x 780 bytes: id, x, y, text, second text, picture.
QByteArray List(const ViolateObjectList &list);

// Readers (the plug-in side): a field beyond the record's end reads as 0 or
// an empty text; ReadList is false unless the size is a multiple of 780.
int32_t IntAt(const QByteArray &record, int offset);
MapText TextAt(const QByteArray &record, int offset);
bool ReadList(const QByteArray &record, ViolateObjectList *list);

} // namespace MapPlugin
