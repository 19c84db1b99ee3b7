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
import time

import e2e_support as e2e

# Window-relative points of the designed layout (the window at 0,0).
HEADER_BOTTOM = 69          # lower edge of the table's header row
ROW_HEIGHT = 17
TABLE_X = 100               # inside the name column
HELP_MENU = (163, 8)        # "Pomoc" in the menu bar
FIRST_ITEM_OFFSET = (30, 12)


def row_point(row):
    return TABLE_X, HEADER_BOTTOM + ROW_HEIGHT * (row - 1) + ROW_HEIGHT // 2


def click(x, y, button=1):
    e2e.xdotool("mousemove", "--sync", x, y)
    time.sleep(0.2)
    e2e.xdotool("click", button)
    time.sleep(0.6)


def close_server_page(s):
    """The server's page ("Uwaga") comes on the fifth push: closed if open."""
    for window in e2e.find_windows("^Uwaga"):
        s.press(window, "Escape")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session(server_options=("--push-interval", "0.5"))
    try:
        port = s.start_server()
        s.start_client(port)
        s.press(s.window("^Logowanie"), "Return")
        s.press(s.window("^Login"), "Escape")
        s.server.wait_for_request("GET_GROUPS")
        main = s.window("^OrvelClient$")
        e2e.xdotool("windowmove", "--sync", main, 0, 0)
        e2e.xdotool("windowsize", "--sync", main, 1280, 1000)
        time.sleep(1.5)  # the first signed-in tick opens the table
        s.press(main, "ctrl+o")
        s.server.wait_for_request("SUBSCRIBE")
        # Live records for a few pushes; the server's page goes away.
        e2e.wait_for(lambda: e2e.find_windows("^Uwaga"),
                     timeout=10, what="the server's page")
        close_server_page(s)
        time.sleep(1.5)
        s.screenshot(os.path.join(folder, "main.png"))

        # The row menu of the first row with its commands submenu open.
        x, y = row_point(1)
        click(x, y, 3)
        for key in ("Up", "Right"):  # up wraps round to "Polecenia", the last item
            e2e.xdotool("key", key)
            time.sleep(0.6)
        s.screenshot(os.path.join(folder, "rowmenu.png"))
        e2e.xdotool("key", "Escape", "Escape")
        time.sleep(0.4)

        # The alarm list of the bus: first row when sorted by name.
        click(x, y, 3)
        for key in ("Down", "Down", "Return"):  # "Alarmy", the second item
            e2e.xdotool("key", key)
            time.sleep(0.3)
        alarms = s.window("^Alarmy")
        time.sleep(0.6)
        s.screenshot(os.path.join(folder, "alarms.png"))
        s.press(alarms, "Escape")

        # The about box from the Help menu.
        click(*HELP_MENU)
        click(HELP_MENU[0] + FIRST_ITEM_OFFSET[0], HELP_MENU[1] + FIRST_ITEM_OFFSET[1] + 8)
        time.sleep(1.0)
        s.screenshot(os.path.join(folder, "about.png"))
    except Exception:
        print("client output:\n" + s.client_output())
        s.screenshot(os.path.join(folder, "failure.png"))
        raise
    finally:
        s.close()
        s.remove()


if __name__ == "__main__":
    main()
