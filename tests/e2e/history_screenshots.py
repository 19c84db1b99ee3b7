"""Screenshots of a history window of the running client, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/history_screenshots.py [FOLDER]

Signs in against the fake server, selects the first object of the table,
opens its history for the last 7 days through the object-and-period chooser
and writes into FOLDER (default /tmp/orvel-history): chooser.png (the
chooser), history.png (the history window on the downloaded records),
row.png (after ten steps down the record grid), replay.png (after a few
replay steps). ORVEL_BUILD_DIR names the build.
"""

import os
import sys
import time

import e2e_support as e2e

HISTORY = (0, 0, 1600, 1000)  # the history window, as placed below


def open_history_window(s, shots=None):
    """Signs in, shows the fleet, selects the first row and opens its
    history for the last 7 days; returns the history window's id."""
    main = s.sign_in(fleet=True)
    # Events reach the client in order: the click selects the row before
    # Ctrl+H comes.
    e2e.click(*e2e.row_point(1))

    # The chooser: the last-days tab (Ctrl+Tab from the one-day tab), OK.
    s.press(main, "ctrl+h")
    chooser = s.window("^Otw")
    e2e.redraws(lambda: s.press(chooser, "ctrl+Tab"), e2e.window_rect(chooser), "the last-days tab")
    if shots:
        s.screenshot(os.path.join(shots, "chooser.png"))
    s.press(chooser, "Return")
    s.server.wait_for_request("TRACKDATA")
    history = s.window("^Historia - ")
    # As a window manager would show it maximised.
    e2e.xdotool("windowmove", "--sync", history, 0, 0)
    e2e.xdotool("windowsize", "--sync", history, *HISTORY[2:])
    e2e.settle(HISTORY)
    return history


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-history"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()

    def steps():
        history = open_history_window(s, folder)
        s.screenshot(os.path.join(folder, "history.png"))

        # Ten rows down in the record grid.
        e2e.xdotool("windowfocus", "--sync", history)
        e2e.redraws(lambda: e2e.xdotool("key", *(["Down"] * 10)), HISTORY, "the grid moved")
        s.screenshot(os.path.join(folder, "row.png"))

        # Replay for a moment, then pause.
        s.press(history, "ctrl+r")
        time.sleep(3.0)  # how long the replay runs, not a wait for the program
        s.press(history, "ctrl+p")
        e2e.settle(HISTORY)
        s.screenshot(os.path.join(folder, "replay.png"))

    s.run(folder, steps)


if __name__ == "__main__":
    main()
