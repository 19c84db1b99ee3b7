"""Screenshots of the two reports of a history window, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/history_report_screenshots.py [FOLDER]

Opens a history window as history_screenshots.py does (the client started
in its build folder with no InstallDir, as a default installation), then
"Raporty" > "Informacja zbiorcza" and "Raporty" > "Raport tras", and writes
into FOLDER (default /tmp/orvel-history-reports): summary.png and trips.png
(each report window shown through its installed stylesheet). Fails when the
client left temporary report files in its own folder. ORVEL_BUILD_DIR names
the build; ORVEL_E2E_PORT fixes the fake server's port (default: a free one).
"""

import os
import sys

import e2e_support as e2e
import history_screenshots as hs

REPORT = (0, 0, 1000, 800)  # a report window, as placed below


def show_report(s, item, path):
    """Opens the history window's "Raporty" menu with a click on its title,
    clicks the item at its row, places the report window and takes its
    picture; then closes it."""
    s.opens(lambda: e2e.click(*RAPORTY), "the Raporty menu")
    report = s.opens(lambda: e2e.click(RAPORTY[0] + 30, RAPORTY[1] + 19 + 22 * item), "the report window")
    e2e.xdotool("windowmove", "--sync", report, *REPORT[:2])
    e2e.xdotool("windowsize", "--sync", report, *REPORT[2:])
    e2e.settle(REPORT)
    s.screenshot(path)
    s.press(report, "Escape")
    e2e.wait_gone("^Raport zbiorczy")


# "Raporty" in the history window's menu bar (window at 0,0).
RAPORTY = (int(os.environ.get("ORVEL_E2E_RAPORTY_X", "229")), 10)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-history-reports"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()
    port = int(os.environ.get("ORVEL_E2E_PORT", "0"))
    if port:
        start = s.start_server
        s.start_server = lambda p=0: start(port)
    before = set(os.listdir(e2e.CLIENT_DIR))

    def steps():
        hs.open_history_window(s)
        s.screenshot(os.path.join(folder, "history.png"))
        show_report(s, 0, os.path.join(folder, "summary.png"))
        show_report(s, 1, os.path.join(folder, "trips.png"))
        left = sorted(set(os.listdir(e2e.CLIENT_DIR)) - before)
        if left:
            raise e2e.E2EError("files left in the program's folder: %s" % ", ".join(left))

    s.run(folder, steps)


if __name__ == "__main__":
    main()
