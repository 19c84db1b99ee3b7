// The record-kind and input texts once a language file is loaded. The
// process-wide translator is never cleared, so these cases live in their own
// test program.
#include "records/DeviceInputs.h"
#include "records/RecordType.h"
#include "tests/support/QtPrinters.h"

#include "common/Translator.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test starts with the language file loaded and the record table rebuilt from its defaults,
// because TearDown runs BuildTable after every test and undoes any Retranslate.
class Translated : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The directory is static, so it and the file written into it last for the whole program
        // instead of being removed when this function returns.
        static QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("orvelclient_de.trs"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written in code page 1250 and uses "key := text" lines; the "?" line defines
        // the terminator's key, which the first test expects to stay untranslated.
        file.write(CodePage::toCp1250(QString::fromUtf8(
            "# record kinds\n"
            "Vuredivu*RecDesc*Break := Pause\n"
            "? := Fragezeichen\n"
            "Vuredivu*InputState*Exists := Vorhanden\n"
            "Vuredivu*Input*Ingnition := Zündung\n")));
        file.close();
        ASSERT_TRUE(LoadLanguageFile(path));
    }

    void TearDown() override { RecordType::BuildTable(); }
};

TEST_F(Translated, RetranslateChangesOnlyTheRowsTheFileNames)
{
    // Every row's text is recorded before Retranslate, so the loop below can check that only row
    // 27, whose key is the file's Break entry, changes.
    QStringList before;
    for (int k = 0; k < RecordType::KindCount; ++k)
        before.append(RecordTypeTable[k].text);
    RecordType::Retranslate();
    for (int k = 0; k < RecordType::KindCount; ++k)
        EXPECT_EQ(RecordTypeTable[k].text, k == 27 ? QStringLiteral("Pause") : before[k]) << k;
    // Row 13 has no key in the file, so it keeps its built-in text.
    EXPECT_EQ(RecordType::Text(13), QStringLiteral("Błąd urządzenia - dane mogły być utracone"));
    // The terminator is left alone, even though the file defines its key.
    EXPECT_EQ(RecordTypeTable[RecordType::KindCount].text, QStringLiteral("?"));
}

TEST_F(Translated, BuildTableGoesBackToTheDefaults)
{
    RecordType::Retranslate();
    RecordType::BuildTable();
    EXPECT_EQ(RecordType::Text(27), QStringLiteral("Przerwa"));
}

TEST_F(Translated, SharedStateKeyGivesEveryInputTheSameText)
{
    // A single InputState*Exists key gives state 1 of inputs 4, 5 and 6 the same text, while their
    // state 0 texts have no key and stay distinct.
    for (int n : {4, 5, 6})
        EXPECT_EQ(DeviceInputs::GetInputStateText(n, 1), QStringLiteral("Vorhanden")) << n;
    EXPECT_EQ(DeviceInputs::GetInputStateText(4, 0), QStringLiteral("Prawidłowe"));
    EXPECT_EQ(DeviceInputs::GetInputStateText(5, 0), QStringLiteral("Wyłączona"));
    EXPECT_EQ(DeviceInputs::GetInputStateText(6, 0), QStringLiteral("Wyłączony"));
    // Input 5's name comes from the file's Input*Ingnition key; input 6 has no entry and keeps its
    // default name.
    EXPECT_EQ(DeviceInputs::GetInputName(5), QStringLiteral("Zündung"));
    EXPECT_EQ(DeviceInputs::GetInputName(6), QStringLiteral("Silnik"));
}

} // namespace
