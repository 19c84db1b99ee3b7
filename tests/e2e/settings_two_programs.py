"""The real OrvelConfig saving its settings while another settings program
saves in a loop, both on a disk whose flush is slow.

The other program is the settings form of the config tests in a process of
its own (SharedSettingsChild.Saves): it opens the form again and again,
changes the alarm sound's file and saves, and counts its saves it finds
lost or refused. Meanwhile OrvelConfig is started round after round, with
its fsync slowed by the preload liborvel_slowflush.so; each round the
server's address is typed into its form and saved with the keyboard, and
the program ends. After each round the hive holds that address; at the end
the other program lost nothing and had nothing refused, and the hive holds
what each saved last.

Run under xvfb-run -a.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import e2e_support as e2e

CONFIG = os.path.join(e2e.BUILD_DIR, "config", "OrvelConfig")
CONFIG_TESTS = os.path.join(e2e.BUILD_DIR, "tests", "config", "config_tests")
SLOW_FLUSH = os.path.join(e2e.BUILD_DIR, "tests", "support", "liborvel_slowflush.so")
ROUNDS = 8
OTHER_ROUNDS = 100000  # stopped once the real program's rounds are over


def stored(registry, name):
    """The text value name of the client key in the user's hive, as the
    file holds it; None when it is not there."""
    path = os.path.join(registry, "user.reg")
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    key = None
    for line in text.splitlines():
        if line.startswith("["):
            key = line[1:-1].lower()
        elif key == e2e.CLIENT_KEY.lower():
            m = re.match(r'"%s"="(.*)"$' % re.escape(name), line, re.IGNORECASE)
            if m:
                return m.group(1)
    return None


class RealSettingsProgramBesideAnother(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            raise e2e.E2EError("no X server: run under xvfb-run -a")
        for path in (CONFIG, CONFIG_TESTS, SLOW_FLUSH):
            if not os.access(path, os.R_OK):
                raise e2e.E2EError("not built: %s" % path)
        self.dir = tempfile.mkdtemp(prefix="orvel-settings-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.registry = os.path.join(self.dir, "registry")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.registry)
        os.makedirs(self.home, mode=0o700)
        e2e.write_user_hive(self.registry, {"OrvelServerAddress": "start.firma.pl", "OrvelServerPort": 9100})
        self.env = e2e.program_env(self.registry, self.home)
        self.stop = os.path.join(self.dir, "stop")

    def start_other(self):
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "ORVEL_TEST_SETTINGS_PROGRAM": "B",
            "ORVEL_TEST_SETTINGS_ROUNDS": str(OTHER_ROUNDS),
            "ORVEL_TEST_SHARED_HIVE": self.registry,
            "ORVEL_TEST_SETTINGS_STOP": self.stop,
        })
        other = subprocess.Popen([CONFIG_TESTS, "--gtest_filter=SharedSettingsChild.Saves"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 start_new_session=True)
        self.addCleanup(self.end, other)
        return other

    def end(self, process):
        if process.poll() is None:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        process.wait(timeout=10)

    def save_once(self, address):
        """Starts OrvelConfig on a slow disk, types address into the
        server's address and saves with the keyboard; waits for its end."""
        env = dict(self.env)
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "LD_PRELOAD": SLOW_FLUSH,
            "ORVEL_TEST_SLOW_FLUSH_MS": "300",
        })
        log = open(os.path.join(self.dir, "config.log"), "a")
        self.addCleanup(log.close)
        # From its own folder, where its configuration lies.
        program = subprocess.Popen([CONFIG], cwd=os.path.dirname(CONFIG), env=env, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(self.end, program)
        def shown():
            if program.poll() is not None:
                raise e2e.E2EError("OrvelConfig ended before its window showed (round %s)" % address)
            try:
                return e2e.xdotool("search", "--onlyvisible", "--pid", program.pid, timeout=5)
            except e2e.E2EError:
                return None
        window = e2e.wait_for(shown, what="the settings window")[-1]
        e2e.xdotool("windowfocus", "--sync", window)
        # The page's tabs have the focus first; the address is next, then
        # the port, the default-server box and Save (the other pages'
        # boxes are hidden).
        e2e.xdotool("key", "--clearmodifiers", "Tab", "ctrl+a")
        e2e.xdotool("type", "--delay", "20", address)
        e2e.xdotool("key", "--clearmodifiers", "Tab", "Tab", "Tab", "space")
        try:
            program.wait(timeout=e2e.WAIT)
        except subprocess.TimeoutExpired:
            raise e2e.E2EError("OrvelConfig did not end after Save (round %s)" % address)

    def test_nothing_either_saved_is_lost(self):
        other = self.start_other()
        # The other program under way before the first round.
        e2e.wait_for(lambda: stored(self.registry, "RaiseAlarmSound"), what="the other program's first save")
        kept = []
        for round in range(1, ROUNDS + 1):
            address = "real%d.firma.pl" % round
            self.save_once(address)
            kept.append(stored(self.registry, "OrvelServerAddress") == address)
            self.assertIsNone(other.poll(), "the other program ended before the rounds did")
        # The other program stops at its next round and tells its count.
        open(self.stop, "w").close()
        try:
            out, _ = other.communicate(timeout=e2e.WAIT)
        except subprocess.TimeoutExpired:
            raise e2e.E2EError("the other program did not stop")
        m = re.search(r"lost (\d+) refused (\d+) prompts (\d+) rounds (\d+)", out)
        self.assertTrue(m, out[-2000:])
        print("OrvelConfig: %d of %d saves kept; the other program: %s" % (kept.count(True), ROUNDS, m.group(0)))
        self.assertEqual(kept.count(False), 0,
                         "%d of %d saves of OrvelConfig lost: %s" % (kept.count(False), ROUNDS, kept))
        self.assertEqual(int(m.group(1)), 0, "the other program found its own saves lost")
        self.assertEqual(int(m.group(2)), 0, "the other program had saves refused")
        self.assertEqual(int(m.group(3)), 0, "the other program was shown a box")
        self.assertGreater(int(m.group(4)), ROUNDS, "the other program saved too seldom to meet the rounds")
        self.assertEqual(stored(self.registry, "OrvelServerAddress"), "real%d.firma.pl" % ROUNDS)
        self.assertEqual(stored(self.registry, "RaiseAlarmSound"), "/snd/b%s.wav" % m.group(4))


if __name__ == "__main__":
    unittest.main()
