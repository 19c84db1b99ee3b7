"""The notice that the settings cannot be saved, with the real OrvelClient
under a real window manager (openbox) on the X server of the run.

The client's settings file cannot be written (its folder read-only, or a
symbolic link at its name). The client signs in all the same, and the box
"Błąd — OrvelClient" that tells it stands above the maximised main window
(_NET_CLIENT_LIST_STACKING) and is the active window (_NET_ACTIVE_WINDOW),
so that Return answers it. The password goes through the secret store's
client as it does for a user (no store answers here: no message bus is
reachable), which runs the program's events in the middle of the main
window's showing, before the window manager has it.

The box comes once the first sign-in is over (its answer read and the
company's lists loaded, whose waits would leave a box shown before them
without the keyboard), or at once where no server answers. The failure is
told once the user has closed the box: closed, the close of the main
window says nothing more; left open, the close tells it again in a box
that waits, and the program ends once that has been answered.

Run under xvfb-run -a -s "-screen 0 800x600x24" (or another size); the
test starts the window manager itself and fails without one.
"""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import e2e_support as e2e

MAIN = "OrvelClient"
NOTICE = "Błąd — OrvelClient"
ANSWER = "Login — OrvelClient"


def root_windows(prop):
    """The window ids of a property of the root window (a list)."""
    out = subprocess.run(["xprop", "-root", prop], capture_output=True, text=True, timeout=e2e.WAIT).stdout
    if "#" not in out:
        return []
    return [int(w.strip(), 16) for w in out.split("#", 1)[1].split(",") if w.strip()]


def title(window):
    """The window's title as the window manager shows it (_NET_WM_NAME)."""
    out = subprocess.run(["xprop", "-id", str(window), "-notype", "_NET_WM_NAME"], capture_output=True,
                         text=True, timeout=e2e.WAIT).stdout
    if "=" not in out:
        return None
    value = out.split("=", 1)[1].strip()
    return value[1:-1] if value.startswith('"') else None


def titled(session, name):
    """The client's shown windows of that title, as ints."""
    return [int(w) for w in session.client_windows() if title(w) == name]


def window(session, name, timeout=e2e.WAIT):
    return e2e.wait_for(lambda: (titled(session, name) or [None])[-1], timeout, what="window %r" % name)


def gone(session, name, timeout=e2e.WAIT):
    e2e.wait_for(lambda: not titled(session, name), timeout, what="window %r to go" % name)


def stacking():
    """The window manager's clients, lowest first."""
    return root_windows("_NET_CLIENT_LIST_STACKING")


def active():
    ids = root_windows("_NET_ACTIVE_WINDOW")
    return ids[0] if ids else 0


def managing():
    return bool(root_windows("_NET_SUPPORTING_WM_CHECK"))


class WindowManager:
    def __init__(self, home):
        if not shutil.which("openbox"):
            raise e2e.E2EError("openbox is missing (scripts/install-deps.sh installs it)")
        # Its log and cache in the sandbox's home, not the user's.
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.process = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, env=env)
        e2e.wait_for(managing, what="the window manager")

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)


def read_only_folder(session):
    os.chmod(session.registry, 0o555)
    return lambda: os.chmod(session.registry, 0o755)


def link_at_the_name(session):
    hive = os.path.join(session.registry, "user.reg")
    elsewhere = os.path.join(session.dir, "elsewhere.reg")
    os.rename(hive, elsewhere)
    os.symlink(elsewhere, hive)

    def undo():
        os.remove(hive)
        os.rename(elsewhere, hive)
    return undo


class SettingsNoticeUnderAWindowManager(unittest.TestCase):
    def setUp(self):
        self.session = e2e.Session()
        self.addCleanup(self.session.remove)
        self.addCleanup(self.session.close)
        self.wm = WindowManager(self.session.home)
        self.addCleanup(self.wm.stop)

    def start_client(self, lock, server=True):
        """Starts server and client on settings that cannot be written;
        without server, the settings name a port where none listens."""
        s = self.session
        if server:
            port = s.start_server()
        else:
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                port = probe.getsockname()[1]
        e2e.write_user_hive(s.registry, {
            "OrvelServerAddress": "127.0.0.1",
            "OrvelServerPort": port,
            "OrvelCompany": "demo",
            "OrvelUser": "dispatcher",
            "OrvelPassword": "demo",
        })
        self.addCleanup(lock(s))
        env = dict(os.environ)
        env.update({
            "ORVEL_REGISTRY_DIR": s.registry,
            "HOME": s.home,
            "XDG_CONFIG_HOME": os.path.join(s.home, ".config"),
            "XDG_DATA_HOME": os.path.join(s.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(s.home, ".cache"),
            "XDG_RUNTIME_DIR": s.home,
            # The secret store's client runs, and finds no bus: nothing of
            # the run reaches a store of the user's.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(s.dir, "no-bus"),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "pl_PL.UTF-8",
        })
        env.pop("ORVEL_NO_KEYCHAIN", None)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        s.client_log = open(os.path.join(s.dir, "client.log"), "w")
        s.client = subprocess.Popen([e2e.CLIENT], cwd=e2e.CLIENT_DIR, env=env, stdout=s.client_log,
                                    stderr=subprocess.STDOUT, start_new_session=True)

    def signed_in_with_the_notice(self, server=True):
        """Signs in as the user does (Return on the login, Escape on its
        answer); the main window and the notice, once both are up. Without
        a server there is no answer: the notice comes all the same."""
        s = self.session
        s.press(s.window("^Logowanie"), "Return")
        if server:
            answer = window(s, ANSWER)
            e2e.xdotool("windowactivate", "--sync", answer)
            e2e.xdotool("key", "Escape")
            gone(s, ANSWER)
        main = window(s, MAIN)
        notice = window(s, NOTICE)
        if server:
            s.server.wait_for_request("GET_GROUPS")
        # Where the window manager has them once the sign-in is over.
        e2e.wait_for(lambda: main in stacking() and notice in stacking(), what="both windows managed")
        time.sleep(1.0)
        return main, notice

    def findings(self, main, notice):
        found = []
        order = stacking()
        if order.index(notice) < order.index(main):
            found.append("the notice under the main window (stacking %s)" % [hex(w) for w in order])
        try:
            e2e.wait_for(lambda: active() == notice, timeout=3, what="the notice active")
        except e2e.E2EError:
            found.append("the active window is %s, not the notice %s (main window %s)"
                         % (hex(active()), hex(notice), hex(main)))
        return found

    def close_main_window(self, main):
        e2e.xdotool("windowactivate", "--sync", main)
        e2e.xdotool("key", "alt+F4")

    def run_case(self, lock, close_the_notice, server=True):
        s = self.session
        self.start_client(lock, server)
        try:
            main, notice = self.signed_in_with_the_notice(server)
            self.assertEqual(self.findings(main, notice), [])
            if close_the_notice:
                # Return, typed wherever the keyboard is, answers the box.
                e2e.xdotool("key", "Return")
                gone(s, NOTICE, timeout=5)
                self.assertTrue(s.client_running())
                self.close_main_window(main)
                # Told once: the close shows nothing more and ends.
                deadline = time.monotonic() + e2e.WAIT
                while s.client_running() and time.monotonic() < deadline:
                    if s.client_running():
                        self.assertEqual(titled(s, NOTICE), [], "the failure told again at the close")
                    time.sleep(0.1)
                self.assertFalse(s.client_running(), "the client did not end")
            else:
                # Not read: the close tells it in a box that waits.
                self.close_main_window(main)
                waits = e2e.wait_for(lambda: next((w for w in titled(s, NOTICE) if w != notice), None),
                                     what="the box that waits")
                time.sleep(0.5)
                self.assertTrue(s.client_running(), "the client ended before the box was answered")
                s.press(waits, "Return")
                e2e.wait_for(lambda: not s.client_running(), what="the client to end")
            self.assertEqual(s.client.returncode, 0)
        except Exception:
            print("client output:\n" + s.client_output())
            print("stacking %s, active %s, focus %s" % ([hex(w) for w in stacking()], hex(active()),
                                                       e2e.xdotool("getwindowfocus")))
            s.screenshot(os.path.join(tempfile.gettempdir(), "settings-notice-failure.png"))
            raise

    def test_read_only_folder_notice_closed(self):
        self.run_case(read_only_folder, close_the_notice=True)

    def test_read_only_folder_notice_left_open(self):
        self.run_case(read_only_folder, close_the_notice=False)

    def test_link_at_the_name_notice_closed(self):
        self.run_case(link_at_the_name, close_the_notice=True)

    def test_link_at_the_name_notice_left_open(self):
        self.run_case(link_at_the_name, close_the_notice=False)

    def test_read_only_folder_server_unreachable(self):
        self.run_case(read_only_folder, close_the_notice=True, server=False)


if __name__ == "__main__":
    unittest.main()
