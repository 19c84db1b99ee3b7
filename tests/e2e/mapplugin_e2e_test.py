"""The demo map plug-in in the running client.

With the demo plug-in enabled in the registry the map page has a second tab;
choosing it starts the plug-in, which attaches and receives the vehicle
markers (a marker list record, code 24, or single markers, code 16). When the
client ends, the plug-in ends too. Run under xvfb-run -a.
"""

import os
import time
import unittest

import e2e_support as e2e

DEMO = os.path.join(e2e.BUILD_DIR, "tools", "map_plugin_demo", "orvel_map_plugin_demo")
DEMO_TAB = (448, 59)  # the second tab, with the main window at 0,0 and 1280 x 1000


def hives():
    user = "[%s\\Plugin\\Map\\1\\Demo]\n\"Enabled\"=dword:00000001\n" % e2e.CLIENT_KEY
    machine = ("; Orvel registry hive\n[SOFTWARE\\Dalvostrem\\Plugin\\Map\\1\\Demo]\n"
               "\"Name\"=\"Demo\"\n\"ExeName\"=%s\n" % e2e.reg_text(DEMO))
    return {"user.reg": user, "machine.reg": machine}


def marker_records(log):
    """The marker records (a list, code 24, or one marker, code 16) the demo
    plug-in logged, each split into its fields."""
    if not os.path.exists(log):
        return []
    with open(log) as f:
        records = [line.split() for line in f if line.strip()]
    return [r for r in records if len(r) > 2 and r[0] == "74" and r[2] in ("16", "24")]


class MapPluginInTheClient(unittest.TestCase):
    def setUp(self):
        self.session = e2e.Session()
        self.addCleanup(self.session.remove)
        self.addCleanup(self.session.close)
        self.log = os.path.join(self.session.dir, "plugin.log")
        os.environ["ORVEL_MAP_PLUGIN_LOG"] = self.log
        self.addCleanup(os.environ.pop, "ORVEL_MAP_PLUGIN_LOG", None)

    def records(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split() for line in f if line.strip()]

    def test_plugin_tab_gets_the_markers(self):
        s = self.session
        try:
            s.sign_in(extra_hives=hives(), fleet=True)
        except Exception:
            print("client output:\n" + s.client_output())
            raise
        # Nothing shows when a plug-in started without its tab; a second
        # gives one that did the time to log.
        time.sleep(1.0)
        self.assertEqual(self.records(), [], "the plug-in starts only with its tab")

        e2e.click(*DEMO_TAB)
        markers = e2e.wait_for(lambda: marker_records(self.log), what="marker records at the plug-in")
        self.assertTrue(markers)
        # Marker records hold the object ids of the fleet.
        ids = set()
        for r in markers:
            data = bytes.fromhex(r[3]) if len(r) > 3 else b""
            if r[2] == "24":
                ids.update(int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data), 780))
            else:
                ids.add(int.from_bytes(data[264:268], "little"))
        self.assertTrue(ids & {101, 102, 103, 104, 105, 106, 107}, ids)


if __name__ == "__main__":
    unittest.main()
