#pragma once
// The firmware variants of the tracking units and what each can do. The
// server names an object's variant by a device code, version x 10000 + kind
// (1030200: version 1.03, kind 200); every object keeps a DeviceVariant
// handle to its row and everything that depends on the unit asks the
// handle through the static operations below.

#include <cstdint>

// Handle to one row of PrvOrvelPropertiesTable. A new handle refers to the
// terminator row ("???", no capability) and has no type letter. The letter,
// 'G' or 'S', overrides the row's kind in IsGprs and IsSms.
struct DeviceVariant
{
    int index;
    char letter = 0;

    DeviceVariant();
};

class PrvOrvelProperties
{
public:
    // Kinds of unit.
    enum Kind : int {
        KindTerminator = -1,
        KindDevAduz = 0,
        KindSms = 100,
        KindGprs = 200,
        KindSmsS = 300,
        KindSim = 400,
    };

    // Capability flags, by position in the row.
    enum Flag : int {
        FlagFuelSensor = 0,
        FlagAnalogInput = 1,
        FlagReadRecorderSms = 3,
        FlagReadRecorderGprs = 4,
        FlagArmAlarm = 5,
        FlagOutput1 = 6,
        FlagOutput2 = 7,
        FlagCall = 8,
        FlagConfigure = 9,
        FlagTemperature = 11,
        FlagDriverId = 12,
        FlagSupplyVoltage = 13,
        FlagMonitor = 14,
        FlagQueryPosition = 15,
        FlagRecorder = 20,
        FlagSleep = 21,
        FlagCount = 22,
    };

    // The alarm inputs 0, 1, 2, 3, 4, 7, 18 and 19.
    static constexpr uint32_t AlarmInputMask = 0xC009F;
    static constexpr int RowCount = 41;

    int version;        // firmware version x 100; -1 in the terminator row
    int kind;           // Kind
    const char *name;   // label such as "GPRS-1.03"
    uint32_t inputMask; // bit n: the unit has digital input n
    uint8_t flags[FlagCount];

    static DeviceVariant &GetUnknownIndex(DeviceVariant &handle);
    // First row whose version is code / 10000 and kind code % 10000, the
    // code taken as unsigned 32-bit; the terminator row when none matches.
    static DeviceVariant &FindByCode(DeviceVariant &handle, uint32_t code);
    static DeviceVariant &SetTypeLetter(DeviceVariant &handle, char letter);

    static bool HasFuelSensor(const DeviceVariant &h) { return flag(h, FlagFuelSensor); }
    static bool HasAnalogInput(const DeviceVariant &h) { return flag(h, FlagAnalogInput); }
    static bool CanReadRecorderSms(const DeviceVariant &h) { return flag(h, FlagReadRecorderSms); }
    static bool CanReadRecorderGprs(const DeviceVariant &h) { return flag(h, FlagReadRecorderGprs); }
    static bool CanArmAlarm(const DeviceVariant &h) { return flag(h, FlagArmAlarm); }
    static bool HasOutput1(const DeviceVariant &h) { return flag(h, FlagOutput1); }
    static bool HasOutput2(const DeviceVariant &h) { return flag(h, FlagOutput2); }
    static bool CanCall(const DeviceVariant &h) { return flag(h, FlagCall); }
    static bool CanConfigure(const DeviceVariant &h) { return flag(h, FlagConfigure); }
    static bool HasTemperature(const DeviceVariant &h) { return flag(h, FlagTemperature); }
    static bool HasDriverId(const DeviceVariant &h) { return flag(h, FlagDriverId); }
    static bool HasSupplyVoltage(const DeviceVariant &h) { return flag(h, FlagSupplyVoltage); }
    static bool CanMonitor(const DeviceVariant &h) { return flag(h, FlagMonitor); }
    static bool CanQueryPosition(const DeviceVariant &h) { return flag(h, FlagQueryPosition); }
    static bool HasRecorder(const DeviceVariant &h) { return flag(h, FlagRecorder); }
    static bool CanSleep(const DeviceVariant &h) { return flag(h, FlagSleep); }

    // True when the row's input mask shares a bit with bits (pass 1 << n to
    // ask for input n).
    static bool SupportsInputs(const DeviceVariant &h, uint32_t bits);
    static bool IsGprs(const DeviceVariant &h);
    static bool IsSms(const DeviceVariant &h);
    static bool IsAlarmInputMask(uint32_t bits) { return (bits & AlarmInputMask) != 0; }

private:
    static const PrvOrvelProperties &row(const DeviceVariant &h);
    static bool flag(const DeviceVariant &h, Flag f) { return row(h).flags[f] != 0; }
};
