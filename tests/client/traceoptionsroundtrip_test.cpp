// The trace options as their dialog stores them and as they come back: the
// replay delay that OK takes from its box is the delay the client reads from
// the stored text at its next start (CSGroupSettings), and the one the
// dialog shows when it is opened again; the caption buttons and the zoom box
// likewise.
#include "client/CSGroupSettings.h"
#include "client/GlobalSettings.h"
#include "common/WinRegistry.h"
#include "offline/TraceOptionsDlg.h"
#include "tests/support/EnteredTexts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// What the client makes of the delay when its box's text is what is stored.
int DelayTheClientReads()
{
    return CSGroupSettings::Read(ClientRegistryKey, 0).AnimationDelay;
}

} // namespace

TEST(TraceOptionsRoundTrip, TheDelayOkTakesIsTheOneTheClientAndTheDialogReadBack)
{
    TestEnv::RegistrySandbox registry;
    QVector<EnteredTexts::Text> rows = EnteredTexts::Numbers();
    rows += EnteredTexts::Texts();
    QStringList faults;
    for (const EnteredTexts::Text &row : rows) {
        // The delay the text stands for: what the client reads from it.
        ASSERT_TRUE(WinRegistry::WriteString(ClientRegistryKey, QStringLiteral("AnimationDelay"), row.text));
        const int meant = DelayTheClientReads();

        int delay = 50;
        TTraceOptionsForm form(nullptr, &delay);
        form.AnimEdit->setText(row.text);
        form.Button1->click();
        const int read = DelayTheClientReads();
        int shownDelay = read;
        TTraceOptionsForm again(nullptr, &shownDelay);
        if (delay != meant || read != meant || again.AnimEdit->text() != QString::number(meant))
            faults << QStringLiteral("%1 \"%2\": stands for %3; OK took %4, the client reads %5, the dialog shows %6")
                          .arg(QLatin1String(row.what), row.text.left(20))
                          .arg(meant)
                          .arg(delay)
                          .arg(read)
                          .arg(again.AnimEdit->text());
    }
    EXPECT_EQ(faults, QStringList{}) << faults.size() << " delays did not come back";
}

TEST(TraceOptionsRoundTrip, CaptionAndZoomComeBack)
{
    TestEnv::RegistrySandbox registry;
    for (int caption = 0; caption < 4; ++caption) {
        for (const bool zoom : {true, false}) {
            SCOPED_TRACE(testing::Message() << "caption " << caption << (zoom ? ", zoom" : ", no zoom"));
            // A delay of the test's own: the process-wide one stays as it is.
            int delay = 50;
            {
                TTraceOptionsForm form(nullptr, &delay);
                QRadioButton *buttons[] = {form.NoCaption, form.DateCaption, form.TimeCaption, form.Number};
                buttons[caption]->setChecked(true);
                form.AutoScale->setChecked(zoom);
                form.Button1->click();
            }
            TTraceOptionsForm again(nullptr, &delay);
            QRadioButton *buttons[] = {again.NoCaption, again.DateCaption, again.TimeCaption, again.Number};
            EXPECT_TRUE(buttons[caption]->isChecked());
            EXPECT_EQ(again.AutoScale->isChecked(), zoom);
        }
    }
}
