"""Helpers for driving the real OrvelClient under an X server.

The X server is the caller's (xvfb-run sets DISPLAY); the fake monitoring
server, a sandbox registry and the client are started here, and everything
started is ended by `Session.close`. Every wait is bounded.
"""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

SOURCE_DIR = os.environ.get(
    "ORVEL_SOURCE_DIR",
    os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BUILD_DIR = os.environ.get("ORVEL_BUILD_DIR", os.path.join(SOURCE_DIR, "build"))
FAKE_SERVER = os.path.join(SOURCE_DIR, "tools", "fake_server", "fake_server.py")
CLIENT_DIR = os.path.join(BUILD_DIR, "client")
CLIENT = os.path.join(CLIENT_DIR, "OrvelClient")

CLIENT_KEY = r"SOFTWARE\Dalvostrem\OrvelClient"
WAIT = 30.0  # the longest any single step may take, seconds

# Points of the main window's designed layout, with the window placed at the
# screen's top-left corner (as Session.sign_in places it), so that window
# and screen points are the same.
HEADER_BOTTOM = 69          # lower edge of the table's header row
ROW_HEIGHT = 17
TABLE_X = 100               # inside the name column
TABLE_WIDTH = 330           # the table panel's width, less its frame
TABLE_HEADER = (4, 50, TABLE_WIDTH, 14)  # x, y, width, height: the header's captions


class E2EError(Exception):
    pass


def wait_for(predicate, timeout=WAIT, interval=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise E2EError("timed out after %.0f s waiting for %s" % (timeout, what))


def row_point(row):
    """A point inside the name cell of the table's row (1 is the first)."""
    return TABLE_X, HEADER_BOTTOM + ROW_HEIGHT * (row - 1) + ROW_HEIGHT // 2


def row_rect(row):
    """The table's row (1 is the first) as x, y, width, height."""
    return 4, HEADER_BOTTOM + ROW_HEIGHT * (row - 1) + 2, TABLE_WIDTH, ROW_HEIGHT - 4


def reg_text(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def write_user_hive(folder, values):
    """Writes user.reg with the client key holding values (str or int)."""
    lines = ["; Orvel registry hive", "[%s]" % CLIENT_KEY]
    for name, value in values.items():
        if isinstance(value, int):
            lines.append("%s=dword:%08x" % (reg_text(name), value))
        else:
            lines.append("%s=%s" % (reg_text(name), reg_text(value)))
    path = os.path.join(folder, "user.reg")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.chmod(path, 0o600)


def program_env(registry, home, **more):
    """The environment of a program run by a test: its hives in `registry`,
    its home and every XDG folder under `home`, no keychain, Polish, and no
    platform theme of the desktop running the tests."""
    env = dict(os.environ)
    env.update({
        "ORVEL_REGISTRY_DIR": registry,
        "ORVEL_NO_KEYCHAIN": "1",
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": home,
        "LANG": "pl_PL.UTF-8",
    }, **more)
    env.pop("QT_QPA_PLATFORMTHEME", None)
    return env


def xdotool(*args, timeout=WAIT):
    """Runs xdotool; its output lines. Fails the step on error or time-out."""
    try:
        done = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise E2EError("xdotool %s: no answer in %.0f s" % (" ".join(map(str, args)), timeout))
    if done.returncode != 0:
        raise E2EError("xdotool %s failed: %s" % (" ".join(map(str, args)), done.stderr.strip()))
    return [line for line in done.stdout.splitlines() if line.strip()]


def find_windows(name):
    """Ids of the visible windows whose title matches name; none: empty."""
    try:
        return xdotool("search", "--onlyvisible", "--name", name, timeout=5)
    except E2EError:
        return []


def click(x, y, button=1):
    """Moves the pointer to a screen point and clicks there."""
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", button)


def grab(x, y, width, height):
    """The screen's pixels in a rectangle, as raw RGB bytes."""
    try:
        done = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                               "-depth", "8", "rgb:-"], capture_output=True, timeout=WAIT)
    except subprocess.TimeoutExpired:
        raise E2EError("import: no picture in %.0f s" % WAIT)
    if done.returncode != 0:
        raise E2EError("import failed: %s" % done.stderr.decode(errors="replace").strip())
    return done.stdout


def colour_count(picture):
    return len({picture[i:i + 3] for i in range(0, len(picture), 3)})


def wait_drawn(rect, what, timeout=WAIT):
    """Waits until something is drawn in rect (x, y, width, height): more
    than the two colours of an empty panel and its frame."""
    return wait_for(lambda: colour_count(grab(*rect)) > 2, timeout, interval=0.1, what=what)


def settle(rect, quiet=0.6, timeout=5.0):
    """Waits until the picture in rect stays the same for quiet seconds: the
    program has drawn what it was asked to. Live records may keep a picture
    changing; it is then taken as it is after timeout. The picture."""
    deadline = time.monotonic() + timeout
    last = grab(*rect)
    still_since = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = grab(*rect)
        if now != last:
            last, still_since = now, time.monotonic()
        elif time.monotonic() - still_since >= quiet:
            break
    return last


def redraws(action, rect, what, timeout=WAIT):
    """Does action and waits until the picture in rect has changed and then
    settled; action's value."""
    before = grab(*rect)
    value = action()
    wait_for(lambda: grab(*rect) != before, timeout, interval=0.1, what=what)
    settle(rect)
    return value


def window_rect(window):
    """The window's x, y, width and height on the screen."""
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window))
    return int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def wait_gone(name, timeout=WAIT):
    """Waits until no visible window's title matches name."""
    wait_for(lambda: not find_windows(name), timeout, what="window %r to close" % name)


class FakeServer:
    """The fake monitoring server as a child process, logging to one file."""

    def __init__(self, log_path, options=()):
        self.log_path = log_path
        self.options = list(options)
        self.process = None
        self.port = 0

    def start(self, port=0):
        self.process = subprocess.Popen(
            ["python3", FAKE_SERVER, "--port", str(port), "--log", self.log_path] + self.options,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        deadline = time.monotonic() + WAIT
        line = ""
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if line.startswith("LISTENING "):
                self.port = int(line.split()[1])
                return self.port
            if not line and self.process.poll() is not None:
                break
        self.stop()
        raise E2EError("fake server did not start (last line %r)" % line)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        if self.process and self.process.stdout:
            self.process.stdout.close()
        self.process = None

    def requests(self, name=None):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            lines = [json.loads(l) for l in f if l.strip()]
        return [l for l in lines if name is None or l["name"] == name]

    def wait_for_request(self, name, count=1, timeout=WAIT):
        return wait_for(lambda: len(self.requests(name)) >= count and self.requests(name),
                        timeout, what="%d %s request(s)" % (count, name))

    def press_until_request(self, press, name, timeout=WAIT, retry=5.0):
        """Presses (a callable) until the server sees a request called name;
        a key pressed before the client is ready for it is lost, so it is
        pressed again while none has come. Returns the requests."""
        deadline = time.monotonic() + timeout
        while True:
            press()
            try:
                return self.wait_for_request(name, timeout=min(retry, max(0.1, deadline - time.monotonic())))
            except E2EError:
                if time.monotonic() >= deadline:
                    raise


class Session:
    """A sandbox (registry, home), the fake server and the client."""

    def __init__(self, server_options=("--push-interval", "0")):
        if not os.environ.get("DISPLAY"):
            raise E2EError("no X server: run under xvfb-run -a")
        for tool in ("xdotool",):
            if not shutil.which(tool):
                raise E2EError("%s is missing (scripts/install-deps.sh installs it)" % tool)
        if not os.access(CLIENT, os.X_OK):
            raise E2EError("client not built: %s" % CLIENT)
        self.dir = tempfile.mkdtemp(prefix="orvel-e2e-")
        self.registry = os.path.join(self.dir, "registry")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.registry)
        os.makedirs(self.home, mode=0o700)
        self.server = FakeServer(os.path.join(self.dir, "requests.log"), server_options)
        self.client = None
        self.client_log = None

    def start_server(self, port=0):
        return self.server.start(port)

    def start_client(self, port, extra_hives=None, extra_values=None):
        """extra_hives: {file name: text} appended to the sandbox's hives
        (for example more keys in user.reg, or machine.reg); extra_values:
        more values of the client key."""
        write_user_hive(self.registry, dict({
            "OrvelServerAddress": "127.0.0.1",
            "OrvelServerPort": port,
            "OrvelCompany": "demo",
            "OrvelUser": "dispatcher",
            "OrvelPassword": "demo",
            # The table panel at its design width, where the points above
            # (and the scripts' tab positions) were taken.
            "ObjPanelWidth": 358,
        }, **(extra_values or {})))
        for name, text in (extra_hives or {}).items():
            with open(os.path.join(self.registry, name), "a", encoding="utf-8") as f:
                f.write(text)
        env = program_env(self.registry, self.home, QT_QPA_PLATFORM="xcb")
        self.client_log = open(os.path.join(self.dir, "client.log"), "w")
        self.client = subprocess.Popen([CLIENT], cwd=CLIENT_DIR, env=env,
                                       stdout=self.client_log, stderr=subprocess.STDOUT,
                                       start_new_session=True)

    def client_running(self):
        return self.client is not None and self.client.poll() is None

    def window(self, name):
        """The id of the client's visible window whose title matches name."""
        def find():
            if not self.client_running():
                raise E2EError("client ended (code %s)" % self.client.returncode)
            ids = find_windows(name)
            return ids[-1] if ids else None
        return wait_for(find, what="window %r" % name)

    def client_windows(self):
        """Ids of the client's visible windows, its menus included."""
        if not self.client_running():
            raise E2EError("client ended (code %s)" % self.client.returncode)
        try:
            return xdotool("search", "--onlyvisible", "--pid", self.client.pid, timeout=5)
        except E2EError:
            return []

    def opens(self, action, what="a menu"):
        """Does action (a click or a key that opens a menu or a window) and
        waits until the client shows a window it did not show before; its id.
        Keys typed before a menu is shown would go to the window below it."""
        before = set(self.client_windows())
        action()
        return wait_for(lambda: next((w for w in self.client_windows() if w not in before), None),
                        what=what)

    def sign_in(self, width=1280, height=1000, extra_hives=None, extra_values=None, fleet=False):
        """Starts server and client, accepts the login dialog (it comes
        filled from the settings), closes the login answer, and gives the
        main window placed at the screen's top-left corner with the work
        area open; with fleet, the whole fleet is in the table."""
        port = self.start_server()
        self.start_client(port, extra_hives, extra_values)
        self.press(self.window("^Logowanie"), "Return")
        self.press(self.window("^Login"), "Escape")
        self.server.wait_for_request("GET_GROUPS")
        main = self.window("^OrvelClient$")
        xdotool("windowmove", "--sync", main, 0, 0)
        xdotool("windowsize", "--sync", main, width, height)
        # The first signed-in tick of the client shows the work area; until
        # then the table's header is not drawn.
        wait_drawn(TABLE_HEADER, "the work area")
        if fleet:
            self.add_fleet(main)
        return main

    def add_fleet(self, main):
        """"Dodaj wszystkie obiekty" (Ctrl+O): the whole fleet into the
        table and subscribed at the server; returns once its first row is
        drawn."""
        self.server.press_until_request(lambda: self.press(main, "ctrl+o"), "SUBSCRIBE")
        wait_drawn(row_rect(1), "the fleet in the table")

    def close_server_page(self, timeout=10):
        """Waits for the server's page ("Uwaga", on the fifth push of live
        records) and closes it."""
        wait_for(lambda: find_windows("^Uwaga"), timeout, what="the server's page")
        for window in find_windows("^Uwaga"):
            self.press(window, "Escape")
        wait_gone("^Uwaga")

    def run_steps(self, folder, steps, width=1280, height=1000, extra_hives=None, extra_values=None,
                  fleet=False):
        """Runs steps(main window) on a client signed in as sign_in does, as
        run does."""
        self.run(folder, lambda: steps(self.sign_in(width, height, extra_hives, extra_values, fleet)))

    def run(self, folder, steps):
        """Runs steps(); on a failure shows the client's output and leaves
        failure.png in folder. Ends client and server and removes the
        sandbox."""
        try:
            steps()
        except Exception:
            print("client output:\n" + self.client_output())
            self.screenshot(os.path.join(folder, "failure.png"))
            raise
        finally:
            self.close()
            self.remove()

    def press(self, window, keys):
        """Gives the window the input focus and types the keys."""
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--clearmodifiers", keys)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], check=True, timeout=WAIT)

    def close(self):
        if self.client is not None:
            if self.client.poll() is None:
                try:
                    os.killpg(self.client.pid, signal.SIGTERM)
                    self.client.wait(timeout=10)
                except (subprocess.TimeoutExpired, ProcessLookupError):
                    try:
                        os.killpg(self.client.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    self.client.wait(timeout=10)
            self.client = None
        if self.client_log:
            self.client_log.close()
            self.client_log = None
        self.server.stop()

    def client_output(self):
        path = os.path.join(self.dir, "client.log")
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            return f.read()[-4000:]

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)
