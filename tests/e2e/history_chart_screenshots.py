"""Screenshots of every chart page of a history window, for a look.

    xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/history_chart_screenshots.py [FOLDER]

Opens the history of the fake server's first object for the last 7 days
(as history_screenshots.py does), hides the map so that the charts fill the
right side, and writes chart<N>.png for each chart page shown (the pages
are clicked on their tabs from left to right), then before_drag.png with
the speed chart shown again. ORVEL_BUILD_DIR names the build.
"""

import os
import sys

import e2e_support as e2e
from history_screenshots import HISTORY, open_history_window

# Tool bar button that shows and hides the map; the chart tabs' centres
# (a 1600 x 1000 window at the screen's top left corner).
MAP_BUTTON = (464, 32)
TAB_Y = 214
TAB_X = [342, 423, 495, 577, 655, 729, 834, 934]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-charts"
    os.makedirs(folder, exist_ok=True)
    s = e2e.Session()

    def steps():
        open_history_window(s)
        e2e.redraws(lambda: e2e.click(*MAP_BUTTON), HISTORY, "the map hidden")
        for n, x in enumerate(TAB_X):
            if n == 0:
                # The first page is the one shown: its click changes nothing.
                e2e.click(x, TAB_Y)
                e2e.settle(HISTORY)
            else:
                e2e.redraws(lambda: e2e.click(x, TAB_Y), HISTORY, "chart page %d" % n)
            s.screenshot(os.path.join(folder, "chart%d.png" % n))
        # Back to the speed chart.
        e2e.redraws(lambda: e2e.click(TAB_X[0], TAB_Y), HISTORY, "the speed chart")
        s.screenshot(os.path.join(folder, "before_drag.png"))

    s.run(folder, steps)


if __name__ == "__main__":
    main()
