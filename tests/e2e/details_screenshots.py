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

import e2e_support as e2e

TRIPS = (0, 0, 1600, 1000)  # the driver trip window, as placed below
FIRST_STOP = (250, 86)      # its first stop row, below the driver's row


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-details"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()

    def steps(main_window):
        row = e2e.row_point(1)
        e2e.click(*row)

        # The record details of the first row.
        s.press(main_window, "ctrl+d")
        details = s.window("^Opis rekordu")
        e2e.settle(e2e.window_rect(details))
        s.screenshot(os.path.join(folder, "details.png"))
        s.press(details, "Escape")
        e2e.wait_gone("^Opis rekordu")

        # The driver history from the row menu: the fourth item.
        s.opens(lambda: e2e.click(*row, 3), "the row menu")
        e2e.xdotool("key", "Down", "Down", "Down", "Down", "Return")
        chooser = s.window("^Otw")
        e2e.redraws(lambda: s.press(chooser, "ctrl+Tab"), e2e.window_rect(chooser), "the last-days tab")
        s.screenshot(os.path.join(folder, "chooser.png"))
        s.press(chooser, "Return")
        s.server.wait_for_request("TRACKDATA")
        trips = s.window("^Trasy kierowcy")
        e2e.xdotool("windowmove", "--sync", trips, 0, 0)
        e2e.xdotool("windowsize", "--sync", trips, *TRIPS[2:])
        e2e.settle(TRIPS)
        s.screenshot(os.path.join(folder, "drivertrips.png"))
        e2e.redraws(lambda: e2e.click(*FIRST_STOP), TRIPS, "the first stop chosen")
        s.screenshot(os.path.join(folder, "drivertrips_stop.png"))

    s.run_steps(folder, steps, fleet=True)


if __name__ == "__main__":
    main()
