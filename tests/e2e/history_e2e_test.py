"""A history window of the real OrvelClient against the fake server.

From the main window: the first object of the table, "Historia obiektu"
(Ctrl+H), the last 7 days in the object-and-period chooser; the window
opens on the downloaded records, a replay runs while the program keeps
answering (the window can be paused and closed), and closing it takes it
off the Window menu. Run under xvfb-run -a.
"""

import time
import unittest

import e2e_support as e2e
from history_screenshots import open_history_window


class HistoryWindow(unittest.TestCase):
    def setUp(self):
        self.session = e2e.Session()
        self.addCleanup(self.session.remove)
        self.addCleanup(self.session.close)

    def test_chooser_download_replay_and_close(self):
        s = self.session
        try:
            history = open_history_window(s)
            recdata = s.server.requests("RECDATA")[-1]["body"]
            # Seven days up to this time tomorrow, asked from midnight.
            self.assertRegex(recdata, r"<FROM>\d{4}/\d\d/\d\d 00:00:00</FROM>")
            self.assertEqual(len(s.server.requests("TRACKDATA")), 1)

            s.press(history, "ctrl+r")
            time.sleep(1.5)  # how long the replay runs, not a wait for the program
            s.press(history, "ctrl+p")
            self.assertTrue(s.client_running())

            # "Plik" > "Koniec", the menu's last item.
            e2e.xdotool("windowfocus", "--sync", history)
            s.opens(lambda: e2e.click(20, 8), "the Plik menu")
            e2e.xdotool("key", "Up", "Return")
            e2e.wait_gone("^Historia - ")
            self.assertTrue(s.client_running())
        except Exception:
            print("client output:\n" + s.client_output())
            raise


if __name__ == "__main__":
    unittest.main()
