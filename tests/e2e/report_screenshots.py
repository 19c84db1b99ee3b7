"""Screenshots of server reports in the running client, for a look.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tests/e2e/report_screenshots.py [FOLDER]

Signs in to the fake server, runs "Raporty" > "Dane pojazdów" and
"Dzienne przebiegi" > "Pelny" for every vehicle with the dialog's preset
period, and writes the parameter dialog (dialog.png) and each report window
shown through its installed stylesheet (vehicles.png, days.png) into FOLDER
(default /tmp/orvel-report-shots). ORVEL_BUILD_DIR names the build.
"""

import os
import sys
import time

import e2e_support as e2e

REPORTS_MENU = (66, 8)      # "Raporty" in the menu bar (window at 0,0)


def open_report(s, main, keys):
    """Opens the Reports menu and walks to an item with the keys."""
    e2e.xdotool("mousemove", "--sync", *REPORTS_MENU)
    e2e.xdotool("click", 1)
    time.sleep(0.5)
    for key in keys:
        e2e.xdotool("key", key)
        time.sleep(0.3)


def choose_all_vehicles(s, folder, shot=None):
    """The vehicles dialog has the keyboard focus on its vehicle list."""
    time.sleep(1.0)
    e2e.xdotool("key", "ctrl+a")
    time.sleep(0.3)
    if shot:
        s.screenshot(os.path.join(folder, shot))
    e2e.xdotool("key", "Return")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-report-shots"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()

    def steps(main):
        # "Dane pojazdów": the fourth item.
        open_report(s, main, ["Down"] * 4 + ["Return"])
        choose_all_vehicles(s, folder, "dialog.png")
        s.server.wait_for_request("GET_REPORT")
        show_report(s, os.path.join(folder, "vehicles.png"))
        # "Dzienne przebiegi" > "Pelny": the third item, its second entry.
        open_report(s, main, ["Down", "Down", "Down", "Right", "Down", "Return"])
        choose_all_vehicles(s, folder)
        s.server.wait_for_request("GET_REPORT", count=2)
        show_report(s, os.path.join(folder, "days.png"))

    s.run_steps(folder, steps)


def show_report(s, path):
    """The report window, enlarged, on the picture; then closed."""
    report = s.window("^Raport zbiorczy")
    e2e.xdotool("windowsize", "--sync", report, 1000, 700)
    time.sleep(1.0)
    s.screenshot(path)
    s.press(report, "Escape")
    time.sleep(0.5)


if __name__ == "__main__":
    main()
