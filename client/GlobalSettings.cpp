#include "client/GlobalSettings.h"

#include <limits>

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
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    const qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        if (value > limit)
            value = limit;
    }
    if (negative)
        return int(-value);
    return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(value);
}

QString IconNameWithSuffix(const QString &base, int iconType, int input1, int input2, quint32 sensorBin)
{
    if (iconType == 1)
        return base + QStringLiteral("_3D");
    const auto isOn = [sensorBin](int input) { return (sensorBin >> (unsigned(input) & 31u)) & 1u; };
    QString letters;
    if (isOn(input1))
        letters += QLatin1Char('S');
    if (isOn(input2))
        letters += QLatin1Char('P');
    return letters.isEmpty() ? base : base + QLatin1Char('_') + letters;
}

} // namespace GlobalSettings
