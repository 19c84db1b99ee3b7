"""The map page with the demo map plug-in enabled, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/mapplugin_screenshots.py [FOLDER]

Enables the demo plug-in (tools/map_plugin_demo) in the sandbox registry,
signs in against the fake server, opens the fleet, and writes
own_engine.png (the first tab) and tab1.png, tab2.png ... (the other tabs after
they were chosen, a plug-in's after it
attached and got the markers; TABS names the tab positions) into FOLDER (default /tmp/orvel-shots).
"""

import os
import sys

import e2e_support as e2e
from mapplugin_e2e_test import DEMO, hives, marker_records

# The map page below the tool bar, whose clock changes every second.
MAP_PAGE = (340, 45, 1260, 955)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    if not os.access(DEMO, os.X_OK):
        raise e2e.E2EError("demo plug-in not built: %s" % DEMO)
    s = e2e.Session(server_options=("--push-interval", "0.5"))
    # The demo plug-in logs what it receives: a plug-in's tab is shown once
    # it attached and got markers.
    log = os.path.join(s.dir, "plugin.log")
    os.environ["ORVEL_MAP_PLUGIN_LOG"] = log

    def steps(main_window):
        s.close_server_page()
        # Markers move on every push: the picture is taken once what the
        # page covered is drawn again.
        e2e.settle(MAP_PAGE)
        s.screenshot(os.path.join(folder, "own_engine.png"))
        # TABS="x,y x,y": the tabs to click (screen points), one shot each.
        for n, tab in enumerate(os.environ.get("TABS", "").split()):
            x, y = (int(v) for v in tab.split(","))
            seen = len(marker_records(log))
            e2e.redraws(lambda: e2e.click(x, y), MAP_PAGE, "tab %d shown" % (n + 1))
            # A plug-in's tab: until it has markers (other back-ends log nothing).
            try:
                e2e.wait_for(lambda: len(marker_records(log)) > seen, timeout=5, what="markers at the plug-in")
            except e2e.E2EError:
                pass
            e2e.settle(MAP_PAGE)
            s.screenshot(os.path.join(folder, "tab%d.png" % (n + 1)))

    try:
        # PYXO=1 also switches the map-control back-end on (a third tab).
        s.run_steps(folder, steps, 1600, 1000, hives(), {"PyxoMapEnabled": 1} if os.environ.get("PYXO") else None,
                    fleet=True)
    finally:
        os.environ.pop("ORVEL_MAP_PLUGIN_LOG", None)


if __name__ == "__main__":
    main()
