/*
 * Holds the client's process-wide setting values with their starting defaults and builds vehicle
 * icon names from the icon kind and the state of two input bits.
 */
#include "client/GlobalSettings.h"

#include "common/SettingText.h"

double GpsTimeCorrection = 0.0;
double SampleDiffTime = 4.0;
int MinFuelFillings = 10;
int AnimationDelay = 50;
int MapVisualizeInput1 = -1;
int MapVisualizeInput2 = -1;
int MapIconType = 1;

namespace GlobalSettings {

int LeadingInt(const QString &text)
{
    return SettingText::LeadingInt(text);
}

QString IconNameWithSuffix(const QString &base, int iconType, int input1, int input2, quint32 sensorBin)
{
    if (iconType == 1)
        return base + QStringLiteral("_3D");
    // The input number is masked to 0..31 before the shift, so -1 tests bit 31 and a shift never
    // reaches the word's width.
    const auto isOn = [sensorBin](int input) { return (sensorBin >> (unsigned(input) & 31u)) & 1u; };
    QString letters;
    if (isOn(input1))
        letters += QLatin1Char('S');
    if (isOn(input2))
        letters += QLatin1Char('P');
    return letters.isEmpty() ? base : base + QLatin1Char('_') + letters;
}

} // namespace GlobalSettings
