// The record details window ("Opis rekordu") shows every line of the
// record's panel whole at its default size: the position line is the
// widest, and the window is as wide as it needs (within the screen).
#include "client/BrowseDetailsDlg.h"
#include "offline/VclIbRecord.h"
#include "records/CSObjectData.h"
#include "records/PrvOrvelProperties.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WithinScreen.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kDetailsObjectId = 9177;

// The labels of the panel that end beyond the scroll box's visible width.
QStringList CutLines(const TBrowseDetailsForm &form)
{
    QStringList cut;
    const QWidget *viewport = form.DetailsScrollBox->viewport();
    for (const QLabel *label : form.DetailsPanelContent()->findChildren<QLabel *>()) {
        const int right = label->mapTo(viewport, QPoint(label->sizeHint().width(), 0)).x();
        if (right > viewport->width())
            cut << label->text();
    }
    return cut;
}

} // namespace

TEST(RecordDetailsWindow, PositionLineReadsWholeAtTheDefaultSize)
{
    TestEnv::RegistrySandbox registry;
    ObjectDesc &object = ObjectDataStore.GetOrCreateObject(kDetailsObjectId);
    object.Name = QStringLiteral("Ciężarówka Łódź 1");
    for (int i = 0; i < PrvOrvelProperties::RowCount; ++i) {
        object.Variant.index = i;
        if (PrvOrvelProperties::SupportsInputs(object.Variant, 0x1))
            break;
    }
    DbRecData &rec = object.Rec;
    rec.OBJID = kDetailsObjectId;
    rec.RECTYPE = 0;
    rec.GPSSTATUS = 3;
    rec.GPSTIME = 46083.5;
    rec.GPSSPEED = 57;
    rec.GPSDIR = 90;
    rec.GPSSATNUM = 8;
    rec.GPSLONGITUDE = -121012346;
    rec.GPSLATITUDE = -52250001;

    TBrowseDetailsForm form;
    form.SetDetailsPanel(VclIbRecord::CreatePanel(object, rec, &form));
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(CutLines(form), QStringList());
    EXPECT_EQ(form.DetailsScrollBox->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(form.width(), form.screen()->availableGeometry().width());
    form.hide();
    form.ClearDetailsPanel();
    ObjectDataStore.GetObjects().erase(kDetailsObjectId);
}

// A panel wider than the screen widens the window as far as the screen's
// work area has room for it with its frame: the frame stays on the screen.
TEST(RecordDetailsWindow, APanelWiderThanTheScreenKeepsTheFrameOnIt)
{
    TestEnv::RegistrySandbox registry;
    TBrowseDetailsForm form;
    const QRect area = form.screen()->availableGeometry();
    auto *panel = new QLabel(QStringLiteral("Pozycja"));
    panel->setMinimumWidth(area.width() + 200);
    form.SetDetailsPanel(panel);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_GT(form.width(), area.width() / 2) << "widened";
    EXPECT_LE(WithinScreen::Frame(form).width(), area.width());
    EXPECT_TRUE(area.contains(WithinScreen::Frame(form)));
    form.hide();
    form.ClearDetailsPanel();
}

