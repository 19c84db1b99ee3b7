"""Screenshots of the real OrvelClient's notices under a real window manager
(openbox), for a look:

    python3 tests/e2e/notice_screenshots.py [FOLDER]

Starts its own virtual X servers (Xvfb) and writes into FOLDER (default
/tmp/orvel-shots):
  settings-notice-800x600.png, settings-notice-1024x768.png
      the whole screen once the client has signed in with its settings'
      folder read-only: the box that tells it above the maximised main
      window;
  pushpin-failure-longpath-800x600.png
      the box, framed, that the close shows when the push-pins cannot be
      saved: the push-pin file in a folder named by one word of 156
      characters that cannot be written, a push-pin added on the map.
Each picture is taken by window id (xwd -id, the screen's with import -window
root) and turned into PNG (convert).
Run as the super-user, the client runs as "nobody", for whom a read-only
folder is one. ORVEL_BUILD_DIR names the build.
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

import e2e_support as e2e

LONG_NAME = ("dyspozytor" * 16)[:156]


class Screen:
    """A virtual X server of that size with openbox on it, DISPLAY set."""

    def __init__(self, size, home):
        self.display = ":%d" % (90 + os.getpid() % 100)
        self.x = subprocess.Popen(["Xvfb", self.display, "-screen", "0", size + "x24", "-ac", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DISPLAY"] = self.display
        e2e.wait_for(lambda: subprocess.run(["xwininfo", "-root"], capture_output=True).returncode == 0,
                     what="the X server")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, HOME=home),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        e2e.wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                           capture_output=True, text=True).stdout,
                     what="the window manager")

    def close(self):
        for p in (self.wm, self.x):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()


def shoot(window, path, frame=False):
    """The window's pixels (with the window manager's frame) as PNG. The
    screen and a frame are taken window by window (import): a window of
    another depth than theirs (the program's, 32 bits) reads back black
    from them."""
    if frame or window == root_window():
        subprocess.run(["import", "-window", str(frame_of(window) if frame else "root"), path], check=True,
                       timeout=e2e.WAIT)
        return
    xwd = path + ".xwd"
    subprocess.run(["xwd", "-silent", "-id", str(window), "-out", xwd], check=True, timeout=e2e.WAIT)
    subprocess.run(["convert", xwd, path], check=True, timeout=e2e.WAIT)
    os.remove(xwd)


def title(window):
    """The window's title as the window manager shows it (_NET_WM_NAME)."""
    out = subprocess.run(["xprop", "-id", str(window), "-notype", "_NET_WM_NAME"], capture_output=True,
                         text=True, timeout=e2e.WAIT).stdout
    value = out.split("=", 1)[1].strip() if "=" in out else ""
    return value[1:-1] if value.startswith('"') else None


def frame_of(window):
    """The window manager's frame round the window: its ancestor that is a
    child of the root."""
    root = root_window()
    while True:
        out = subprocess.run(["xwininfo", "-id", str(window), "-tree"], capture_output=True, text=True).stdout
        parent = int(out.split("Parent window id:", 1)[1].split()[0], 16)
        if parent == root:
            return window
        window = parent


def root_window():
    out = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    return int(out.split("Window id:", 1)[1].split()[0], 16)


class Client:
    """A sandbox owned by the user the client runs as, the fake server and
    the client."""

    def __init__(self, values=None):
        self.base = tempfile.mkdtemp(prefix="orvel-shots-")
        os.chmod(self.base, 0o755)
        self.user = pwd.getpwnam("nobody") if os.geteuid() == 0 else None
        self.home = self.folder("home", 0o700)
        self.registry = self.folder("registry")
        self.server = e2e.FakeServer(os.path.join(self.base, "requests.log"), ("--push-interval", "0"))
        self.values = values or {}
        self.process = None

    def folder(self, name, mode=0o755):
        path = os.path.join(self.base, name)
        os.makedirs(path, mode)
        if self.user:
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
        return path

    def start(self):
        port = self.server.start()
        e2e.write_user_hive(self.registry, dict({
            "OrvelServerAddress": "127.0.0.1", "OrvelServerPort": port, "OrvelCompany": "demo",
            "OrvelUser": "dispatcher", "OrvelPassword": "demo"}, **self.values))
        hive = os.path.join(self.registry, "user.reg")
        if self.user:
            os.chown(hive, self.user.pw_uid, self.user.pw_gid)
        # The secret store's client runs as a user's does, and finds no bus.
        env = dict(os.environ, ORVEL_REGISTRY_DIR=self.registry, HOME=self.home, XDG_RUNTIME_DIR=self.home,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.base, "no-bus"),
                   QT_QPA_PLATFORM="xcb", LANG="pl_PL.UTF-8")
        env.pop("QT_QPA_PLATFORMTHEME", None)
        env.pop("ORVEL_NO_KEYCHAIN", None)
        run = [e2e.CLIENT]
        if self.user:
            run = ["setpriv", "--reuid=%d" % self.user.pw_uid, "--regid=%d" % self.user.pw_gid,
                   "--clear-groups"] + run
        self.log = open(os.path.join(self.base, "client.log"), "w")
        self.process = subprocess.Popen(run, cwd=e2e.CLIENT_DIR, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def windows(self, name):
        """The client's shown windows of that title, as ints."""
        try:
            ids = e2e.xdotool("search", "--onlyvisible", "--pid", self.process.pid, timeout=5)
        except e2e.E2EError:
            return []
        return [int(w) for w in ids if title(w) == name]

    def window(self, name, besides=()):
        return e2e.wait_for(lambda: next((w for w in reversed(self.windows(name)) if w not in besides), None),
                            what="window %r" % name)

    def sign_in(self):
        login = self.window("Logowanie — OrvelClient")
        e2e.xdotool("windowactivate", "--sync", login)
        e2e.xdotool("key", "Return")
        answer = self.window("Login — OrvelClient")
        e2e.xdotool("windowactivate", "--sync", answer)
        e2e.xdotool("key", "Escape")
        self.server.wait_for_request("GET_GROUPS")
        return self.window("OrvelClient")

    def close(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.server.stop()
        for root, dirs, _ in os.walk(self.base):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.base, ignore_errors=True)


def settings_notice(folder, size):
    client = Client()
    screen = Screen(size, client.home)
    try:
        os.chmod(client.registry, 0o555)
        client.start()
        client.sign_in()
        client.window("Błąd — OrvelClient")
        time.sleep(1.5)
        shoot(root_window(), os.path.join(folder, "settings-notice-%s.png" % size))
    finally:
        client.close()
        screen.close()


def pushpin_failure(folder):
    client = Client()
    pins = client.folder(LONG_NAME)
    client.values = {"PushpinFile": os.path.join(pins, "pushpins.xml")}
    screen = Screen("800x600", client.home)
    try:
        client.start()
        main = client.sign_in()
        time.sleep(1.5)
        # "Obiekt użytkownika" from the map's menu, as the user adds a point.
        e2e.xdotool("mousemove", "600", "400")
        e2e.xdotool("click", "3")
        time.sleep(1)
        e2e.xdotool("mousemove", "680", "498")
        e2e.xdotool("click", "1")
        form = client.window("Obiekt użytkownika — OrvelClient")
        e2e.xdotool("windowactivate", "--sync", form)
        e2e.xdotool("type", "Baza")
        e2e.xdotool("key", "Return")
        time.sleep(1)
        # The folder cannot be written any more; the window closes.
        os.chmod(pins, 0o555)
        e2e.xdotool("windowactivate", "--sync", main)
        e2e.xdotool("key", "alt+F4")
        # "Zapisać?" and then the failure, both boxes without a caption of
        # their own: the program's name.
        question = client.window("OrvelClient", besides=(main,))
        e2e.xdotool("windowactivate", "--sync", question)
        e2e.xdotool("key", "Return")
        failure = client.window("OrvelClient", besides=(main, question))
        time.sleep(1.5)
        shoot(int(failure), os.path.join(folder, "pushpin-failure-longpath-800x600.png"), frame=True)
    finally:
        client.close()
        screen.close()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/tmp/orvel-shots"
    os.makedirs(folder, exist_ok=True)
    for size in ("800x600", "1024x768"):
        settings_notice(folder, size)
    pushpin_failure(folder)


if __name__ == "__main__":
    main()
