"""Screenshots of the running client against the fake server, for a look.

    xvfb-run -a -s "-screen 0 1280x1024x24" python3 tests/e2e/take_screenshots.py [FOLDER]

Writes into FOLDER (default /tmp/orvel-shots): main.png (the table with the
fleet), rowmenu.png (the row menu with its commands), alarms.png (the bus's
alarm list), about.png (the about box). ORVEL_BUILD_DIR names the build.
Positions are those of the designed layout with the window placed at the
screen's top-left corner and stretched over the screen, as a window manager
would show it maximized.
"""

import os
import sys

import e2e_support as e2e

HELP_MENU = (199, 8)        # "Pomoc" in the menu bar
FIRST_ITEM_OFFSET = (30, 12)
# The main window below its tool bar, whose clock changes every second.
BODY = (0, 45, 1280, 955)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session(server_options=("--push-interval", "0.5"))

    def steps(main_window):
        # Live records for a few pushes; the server's page goes away.
        s.close_server_page()
        # The table and the markers change on every push: the picture is
        # taken once what the page covered is drawn again.
        e2e.settle(BODY, timeout=2)
        s.screenshot(os.path.join(folder, "main.png"))

        # The row menu of the first row with its commands submenu open.
        x, y = e2e.row_point(1)
        s.opens(lambda: e2e.click(x, y, 3), "the row menu")
        # Up wraps round to "Polecenia", the last item; Right opens it.
        submenu = s.opens(lambda: e2e.xdotool("key", "Up", "Right"), "the commands submenu")
        e2e.settle(e2e.window_rect(submenu))
        s.screenshot(os.path.join(folder, "rowmenu.png"))
        e2e.xdotool("key", "Escape", "Escape")
        e2e.wait_for(lambda: s.client_windows() == [main_window], what="the menus to close")

        # The alarm list of the bus: first row when sorted by name.
        s.opens(lambda: e2e.click(x, y, 3), "the row menu")
        e2e.xdotool("key", "Down", "Down", "Return")  # "Alarmy", the second item
        alarms = s.window("^Alarmy")
        e2e.settle(e2e.window_rect(alarms))
        s.screenshot(os.path.join(folder, "alarms.png"))
        s.press(alarms, "Escape")
        e2e.wait_gone("^Alarmy")

        # The about box from the Help menu.
        s.opens(lambda: e2e.click(*HELP_MENU), "the Help menu")
        about = s.opens(lambda: e2e.click(HELP_MENU[0] + FIRST_ITEM_OFFSET[0],
                                          HELP_MENU[1] + FIRST_ITEM_OFFSET[1] + 8), "the about box")
        e2e.settle(e2e.window_rect(about))
        s.screenshot(os.path.join(folder, "about.png"))

    s.run_steps(folder, steps, fleet=True)


if __name__ == "__main__":
    main()
