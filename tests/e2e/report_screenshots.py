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

import e2e_support as e2e

REPORTS_MENU = (106, 8)     # "Raporty" in the menu bar (window at 0,0)


def open_report(s, keys, submenu_keys=()):
    """Opens the Reports menu and walks to an item with the keys; Right then
    opens its submenu, where submenu_keys choose. The report's dialog."""
    s.opens(lambda: e2e.click(*REPORTS_MENU), "the Reports menu")
    if submenu_keys:
        s.opens(lambda: e2e.xdotool("key", *keys, "Right"), "a Reports submenu")
        keys = submenu_keys
    return s.opens(lambda: e2e.xdotool("key", *keys), "the report's dialog")


def choose_all_vehicles(s, dialog, folder, shot=None):
    """The vehicles dialog has the keyboard focus on its vehicle list."""
    e2e.redraws(lambda: s.press(dialog, "ctrl+a"), e2e.window_rect(dialog), "every vehicle chosen")
    if shot:
        s.screenshot(os.path.join(folder, shot))
    s.press(dialog, "Return")


def show_report(s, path):
    """The report window, enlarged, on the picture; then closed."""
    report = s.window("^Raport zbiorczy")
    e2e.xdotool("windowsize", "--sync", report, 1000, 700)
    e2e.settle(e2e.window_rect(report))
    s.screenshot(path)
    s.press(report, "Escape")
    e2e.wait_gone("^Raport zbiorczy")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-report-shots"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()

    def steps(main):
        # "Dane pojazdów": the fourth item.
        dialog = open_report(s, ["Down"] * 4 + ["Return"])
        choose_all_vehicles(s, dialog, folder, "dialog.png")
        s.server.wait_for_request("GET_REPORT")
        show_report(s, os.path.join(folder, "vehicles.png"))
        # "Dzienne przebiegi" > "Pelny": the third item, its second entry.
        dialog = open_report(s, ["Down", "Down", "Down"], ["Down", "Return"])
        choose_all_vehicles(s, dialog, folder)
        s.server.wait_for_request("GET_REPORT", count=2)
        show_report(s, os.path.join(folder, "days.png"))

    s.run_steps(folder, steps)


if __name__ == "__main__":
    main()
