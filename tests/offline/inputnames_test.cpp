// Input names and state texts of an object: its own configured texts where
// its configuration has an entry, else the inputs table's defaults.
#include "offline/FilterDlg.h"
#include "offline/VclIbRecord.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(InputNames, OwnNamesWinWhereTheConfigurationHasThem)
{
    ObjectDesc o;
    o.InputNames = {QStringLiteral("Drzwi"), QString(), QString(), QStringLiteral("Napad")};
    o.InputOnTexts = {QStringLiteral("otwarte")};
    o.InputOffTexts = {QStringLiteral("zamknięte"), QStringLiteral("wył.")};

    struct Case { unsigned input; QString name; };
    const Case cases[] = {
        {0, QStringLiteral("Drzwi")},
        {1, QString()},                     // listed, but empty: the object's own (empty) name
        {3, QStringLiteral("Napad")},
        {4, DeviceInputs::GetInputName(4)}, // beyond the list: the table's default
        {22, DeviceInputs::GetInputName(22)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FilterDlg::GetInputName(o, c.input), c.name) << c.input;

    // Shown, an empty or blank own name gives way to the default.
    o.InputNames[2] = QStringLiteral(" \t ");
    const QString shown[] = {QStringLiteral("Drzwi"), DeviceInputs::GetInputName(1), DeviceInputs::GetInputName(2),
                             QStringLiteral("Napad"), DeviceInputs::GetInputName(4)};
    for (unsigned n = 0; n < std::size(shown); ++n)
        EXPECT_EQ(FilterDlg::ShownInputName(o, n), shown[n]) << n;
    for (const QString &own : {QString(), QStringLiteral(" \t ")})
        EXPECT_EQ(DeviceInputs::NameOrDefault(own, 1), DeviceInputs::GetInputName(1));
    EXPECT_EQ(DeviceInputs::NameOrDefault(QStringLiteral(" Drzwi "), 1), QStringLiteral(" Drzwi "));

    EXPECT_EQ(VclIbRecord::GetInputStateText(o, 0, true), QStringLiteral("otwarte"));
    EXPECT_EQ(VclIbRecord::GetInputStateText(o, 0, false), QStringLiteral("zamknięte"));
    EXPECT_EQ(VclIbRecord::GetInputStateText(o, 1, false), QStringLiteral("wył."));
    EXPECT_EQ(VclIbRecord::GetInputStateText(o, 1, true), DeviceInputs::GetInputStateText(1, 1));
    EXPECT_EQ(VclIbRecord::GetInputStateText(o, 5, false), DeviceInputs::GetInputStateText(5, 0));
}
