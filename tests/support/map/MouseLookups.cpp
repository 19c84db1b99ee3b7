/*
 * Drives the map panel with the mouse at a given zoom and checks what it finds under the pointer.
 * A right click that hits a push-pin should open its user-object dialog, and a resting pointer
 * over a named plan point should show that point's hint. CheckAtZoom picks the first named point
 * of the plan's first hint layer and centres the map on it. It then adds a push-pin in that
 * point's map unit and clicks and hovers at fixed pixel offsets from it. OnUserObjectDialog
 * answers, from a timer, the modal dialog that a menu choice opens, because the dialog's own event
 * loop holds the caller until the dialog closes.
 */
#include "tests/support/map/MouseLookups.h"

#include "libwin/MapData.h"
#include "libwin/MapDefs.h"
#include "libwin/MapInterface.h"
#include "libwin/MapManager.h"
#include "libwin/MapModule.h"
#include "libwin/MapObject.h"
#include "libwin/MapPushpinDatabase.h"
#include "libwin/MapPushpinManager.h"
#include "libwin/MapXMLLayerControl.h"
#include "mapui/VclMapFramePanel.h"
#include "mapui/VclMapPanel.h"
#include "mapui/VclMapPushPinForm.h"
#include "platform/CodePage.h"
#include "tests/support/MenuItems.h"
#include "tests/support/TestEnv.h"
#include "tests/support/map/SettleMapPanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace MouseLookups {

// Polls every 10 ms for a visible modal TVclMapPushPinForm and runs the step once, on the first
// one found. The timer is a child of scope, so polling ends when scope is destroyed, even if no
// dialog ever came.
void OnUserObjectDialog(QObject &scope, std::function<void(TVclMapPushPinForm &)> step)
{
    auto *timer = new QTimer(&scope);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step]() {
        auto *form = qobject_cast<TVclMapPushPinForm *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        timer->stop();
        step(*form);
    });
    timer->start();
}

namespace {

struct NamedPoint
{
    MapPoint unit{0, 0};
    QString name;
};

// The first point with a name in the first hint layer of the plan.
NamedPoint FirstNamedPoint(MapModule &module)
{
    const MapXMLLayerControl *control = module.GetLayerControl();
    // Returns an empty name when the plan has no layer control or no hint layers; the caller's
    // check on the name catches that.
    if (!control || control->hintLayers.empty())
        return {};
    const int layer = control->hintLayers.front();
    for (int c = 0; c < module.GetClusterNum(layer); ++c)
        for (int i = 0; i < module.GetObjectNum(layer, c); ++i) {
            const MapRecordPtr r = module.GetObject(layer, c, i);
            if (!r || MapObjectTypeOf(r.data()) != MAP_OBJECT_POINT)
                continue;
            const MapText text = module.GetText(MapReadInt32(r.data(), MapObjectLayout::Text));
            // Only a point with non-empty text counts; its text is decoded from code page 1250.
            if (text.Length() > 0)
                return {MapReadPoint(r.data(), 12), CodePage::fromCp1250(text.c_str())};
        }
    return {};
}

} // namespace

void CheckAtZoom(TMapFramePanel &panel, int zoom)
{
    MapManager &m = *panel.GetMapManager();
    ASSERT_TRUE(m.IsMapLoaded());
    ASSERT_NE(MapGlobalPushpinDatabase, nullptr);
    MapPushpinDatabase &db = *MapGlobalPushpinDatabase;
    const NamedPoint point = FirstNamedPoint(*m.GetMapModule());
    ASSERT_FALSE(point.name.isEmpty()) << "a named point of the plan's first hint layer";
    // The scale is set before centring and checked again after the panel settles, so the pixel
    // below is measured at the requested zoom.
    panel.SetScale(zoom);
    m.SetCenterMap(point.unit, true);
    SettleMapPanel(panel);
    ASSERT_EQ(panel.GetScale(), zoom);
    MapScreenInfo &view = m.GetMapInterface()->screen_info;
    const MapPoint pixel = view.MapToScreen(point.unit);
    TMapBitmap *bitmap = panel.GetMapPanel()->MapBitmap();
    // The point must lie at least 20 px inside the bitmap so that every offset tried below, up to
    // 19 px away, still falls on the map.
    ASSERT_TRUE(bitmap->rect().adjusted(20, 20, -20, -20).contains(QPoint(pixel.x, pixel.y)));

    // The push-pin, placed in the middle of the point's map unit: the
    // unit's corner may come back from micro-degrees as the unit beside.
    const MapPoint a = m.MapToGps(point.unit), b = m.MapToGps(point.unit + MapPoint(1, 1));
    MapPushpinRecord pin;
    pin.lon = a.x + (b.x - a.x) / 2;
    pin.lat = a.y + (b.y - a.y) / 2;
    pin.text = "Pinezka pod myszą";
    const int before = db.GetRecordCount();
    ASSERT_TRUE(m.AddPushpin(pin));
    // The pin must map back to the point's own unit; otherwise the clicks below would test the
    // unit beside it.
    ASSERT_EQ(m.GpsToMap(MapPoint(pin.lon, pin.lat)), point.unit);
    const struct
    {
        QPoint off;
        const char *button;
    } clicks[] = {{{0, 0}, "CancelButton"}, {{-19, 19}, "DeleteButton"}};
    // The first click cancels the dialog. The second, 19 px left and down, deletes the pin through
    // it, so after both the count is back to before.
    for (const auto &click : clicks) {
        SCOPED_TRACE(std::string("right click ") + std::to_string(click.off.x()) + "," + std::to_string(click.off.y())
                     + " off the push-pin, zoom " + std::to_string(zoom));
        // One scope per click: its polling timer goes with it, so a timer left waiting cannot
        // answer the next click's dialog.
        QObject scope;
        QString shown = QStringLiteral("(no dialog)");
        OnUserObjectDialog(scope, [&](TVclMapPushPinForm &form) {
            shown = form.EText->text();
            form.findChild<QPushButton *>(QLatin1String(click.button))->click();
        });
        QTest::mouseClick(bitmap, Qt::RightButton, {}, QPoint(pixel.x, pixel.y) + click.off);
        ASSERT_TRUE(panel.PopupMenu()->isVisible());
        ASSERT_TRUE(MenuItems::Choose(panel.PopupMenu(), QString::fromUtf8("Obiekt użytkownika")));
        EXPECT_EQ(shown, QString::fromUtf8("Pinezka pod myszą"));
    }
    EXPECT_EQ(db.GetRecordCount(), before) << "deleted through the dialog";
    // Removes any pin the dialog did not delete, so a failed check leaves the database with its
    // earlier count.
    while (db.GetRecordCount() > before)
        m.DeletePushpin(m.GetPushpinManager()->ShownIds().back());

    // The hint of the point under the resting mouse, 1 pixel up and left of
    // it (over the map unit beside the point's at a close scale) and 20
    // pixels away on a slant.
    for (const QPoint off : {QPoint(-1, -1), QPoint(14, -14)}) {
        const QPointF at(pixel.x + off.x(), pixel.y + off.y());
        // A Leave before each move starts the hint afresh, so a hint left over from the previous
        // offset cannot satisfy the wait; the Leave after clears it.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bitmap, &leave);
        QMouseEvent move(QEvent::MouseMove, at, bitmap->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(bitmap, &move);
        EXPECT_TRUE(TestEnv::waitFor([&] { return bitmap->HintText() == point.name; }, 3000))
            << "hint \"" << bitmap->HintText().toStdString() << "\" at " << off.x() << "," << off.y()
            << " off the point \"" << point.name.toStdString() << "\", zoom " << zoom;
        QCoreApplication::sendEvent(bitmap, &leave);
    }
}

} // namespace MouseLookups
