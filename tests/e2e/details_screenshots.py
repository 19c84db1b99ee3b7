"""Screenshots of the record details and the driver trip window of the
running client, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/details_screenshots.py [FOLDER]

Signs in against the fake server, selects the first object of the table and
writes into FOLDER (default /tmp/orvel-details): details.png (the record
details of its last record, Ctrl+D), chooser.png (the chooser relabelled for
drivers), drivertrips.png (the driver trip window of the row's driver for
the last days) and drivertrips_stop.png (after a click on its first stop
row). ORVEL_BUILD_DIR names the build.
"""

import os
import sys
import time

import e2e_support as e2e
from take_screenshots import HEADER_BOTTOM, ROW_HEIGHT, TABLE_X, click


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-details"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()
    try:
        port = s.start_server()
        s.start_client(port)
        s.press(s.window("^Logowanie"), "Return")
        s.press(s.window("^Login"), "Escape")
        s.server.wait_for_request("GET_GROUPS")
        main = s.window("^OrvelClient$")
        e2e.xdotool("windowmove", "--sync", main, 0, 0)
        e2e.xdotool("windowsize", "--sync", main, 1280, 1000)
        time.sleep(1.5)
        s.press(main, "ctrl+o")
        s.server.wait_for_request("SUBSCRIBE")
        time.sleep(1.0)
        row = (TABLE_X, HEADER_BOTTOM + ROW_HEIGHT // 2)
        click(*row)

        # The record details of the first row.
        s.press(main, "ctrl+d")
        time.sleep(1.5)
        s.screenshot(os.path.join(folder, "details.png"))
        e2e.xdotool("key", "Escape")
        time.sleep(0.8)

        # The driver history from the row menu: the fourth item.
        click(*row, 3)
        for key in ("Down", "Down", "Down", "Down", "Return"):
            e2e.xdotool("key", key)
            time.sleep(0.3)
        chooser = s.window("^Otw")
        time.sleep(0.5)
        s.press(chooser, "ctrl+Tab")
        time.sleep(0.5)
        s.screenshot(os.path.join(folder, "chooser.png"))
        s.press(chooser, "Return")
        s.server.wait_for_request("TRACKDATA")
        trips = s.window("^Trasy kierowcy")
        e2e.xdotool("windowmove", "--sync", trips, 0, 0)
        e2e.xdotool("windowsize", "--sync", trips, 1600, 1000)
        time.sleep(2.0)
        s.screenshot(os.path.join(folder, "drivertrips.png"))
        e2e.xdotool("windowfocus", "--sync", trips)
        e2e.xdotool("key", "Down")
        time.sleep(1.0)
        s.screenshot(os.path.join(folder, "drivertrips_stop.png"))
    except Exception:
        print("client output:\n" + s.client_output())
        s.screenshot(os.path.join(folder, "failure.png"))
        raise
    finally:
        s.close()
        s.remove()


if __name__ == "__main__":
    main()
