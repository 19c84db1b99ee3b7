#pragma once
// What the mouse finds on a shown map panel, checked as the user meets it at
// one zoom level: a push-pin under a right click, for the popup's "Obiekt
// użytkownika", and the name of a point of the plan under the resting mouse,
// as its hint. Every map panel (the main window's, the history window's, the
// driver trip window's, the alarm-rules editor's) finds them alike at every
// scale, also the close ones, where one map unit covers more pixels than
// either tolerance.

#include <functional>

class QObject;
class TMapFramePanel;
class TVclMapPushPinForm;

namespace MouseLookups {

// Runs `step` on the user-object dialog once it shows modally.
void OnUserObjectDialog(QObject &scope, std::function<void(TVclMapPushPinForm &)> step);

// At zoom level `zoom`, with the view on a named point of the first hint
// layer of the panel's plan (a point of interest of the generated towns): a
// push-pin put there, in the global push-pin database, is the one the
// popup's "Obiekt użytkownika" opens the dialog for after a right click on
// its pixel and 19 pixels off it on both axes, and "Usuń" deletes it; the
// mouse resting 1 pixel off the point, and 20 on a slant, shows the point's
// name. Failures are the calling test's; the database is left as it was.
void CheckAtZoom(TMapFramePanel &panel, int zoom);

} // namespace MouseLookups
