"""Tests of the demonstration's start script (scripts/run-client.sh) with its
real servers: the script runs in a scratch checkout whose scripts and tools
are the real ones and whose programs are small stand-ins, on free loopback
ports and a registry folder of its own.

The stand-in client finds the servers the script started (its sibling
processes), ends those a case names and waits until the script has reaped
them, then ends as the case says. The stand-in OrvelConfig fetches the
translation list and a file with the settings the script wrote."""

import concurrent.futures
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

SOURCE = os.path.abspath(os.environ.get("ORVEL_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
SERVERS = ("fake_server", "nav_server", "translation_server")

STAND_IN = r'''#!/usr/bin/env python3
import json, os, resource, signal, sys, time
parent = os.getppid()
def siblings():
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                cmdline = f.read()
        except (OSError, ValueError, IndexError):
            continue
        for name in ("fake_server", "nav_server", "translation_server"):
            if ppid == parent and ("/%s.py" % name).encode() in cmdline:
                found[name] = int(entry)
    return found
# A server started just before this program may not run its own code yet.
expected = set(filter(None, os.environ.get("DEMO_TEST_EXPECT", "").split(",")))
deadline = time.monotonic() + 10
servers = siblings()
while not expected <= set(servers) and time.monotonic() < deadline:
    time.sleep(0.05)
    servers = siblings()
with open(os.environ["DEMO_TEST_PIDS"], "w") as f:
    json.dump(servers, f)
for name in filter(None, os.environ.get("DEMO_TEST_END", "").split(",")):
    os.kill(servers[name], signal.SIGKILL)
    # Gone from /proc once the script's shell has reaped it.
    deadline = time.monotonic() + 10
    while os.path.exists("/proc/%d" % servers[name]) and time.monotonic() < deadline:
        time.sleep(0.02)
end = os.environ.get("DEMO_TEST_STATUS", "0")
if end == "abort":
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    os.abort()
sys.exit(int(end))
'''


def free_ports(count):
    socks = [socket.socket() for _ in range(count)]
    try:
        for s in socks:
            s.bind(("127.0.0.1", 0))
        return [s.getsockname()[1] for s in socks]
    finally:
        for s in socks:
            s.close()


def running(pid):
    """True while the process exists and is not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Checkout:
    """A scratch checkout: the real scripts and tools, stand-in programs."""

    def __init__(self, program_body=STAND_IN):
        self.root = tempfile.mkdtemp(prefix="orvel-demo-test-")
        for folder in ("scripts", "tools"):
            os.symlink(os.path.join(SOURCE, folder), os.path.join(self.root, folder))
        for sub, name in (("client", "OrvelClient"), ("config", "OrvelConfig")):
            os.makedirs(os.path.join(self.root, "build", sub))
            path = os.path.join(self.root, "build", sub, name)
            with open(path, "w") as f:
                f.write(program_body)
            os.chmod(path, 0o755)

    def run(self, *options, env=None, timeout=60):
        port, nav, trs = free_ports(3)
        pids = os.path.join(self.root, "pids-%d.json" % port)
        full_env = dict(os.environ, NAV_PORT=str(nav), TRS_PORT=str(trs), DEMO_TEST_PIDS=pids,
                        ORVEL_REGISTRY_DIR=os.path.join(self.root, "registry-%d" % port))
        full_env.update(env or {})
        # Output to a file, not a pipe: a server left running would hold a
        # pipe open after the script has ended.
        with tempfile.TemporaryFile("w+") as output:
            done = subprocess.run(["bash", os.path.join(self.root, "scripts", "run-client.sh"), *options,
                                   "build", str(port)],
                                  env=full_env, stdout=output, stderr=subprocess.STDOUT, timeout=timeout)
            output.seek(0)
            done.stderr = output.read()
        started = {}
        if os.path.exists(pids):
            with open(pids) as f:
                started = json.load(f)
        return done, started, full_env

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def wait_gone(pids, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and any(running(p) for p in pids):
        time.sleep(0.05)
    return [p for p in pids if running(p)]


class ExitTest(unittest.TestCase):
    def setUp(self):
        self.checkout = Checkout()
        self.addCleanup(self.checkout.close)

    def test_servers_stop_and_status_is_the_programs(self):
        # Every combination of servers already ended before the program ends,
        # with a clean exit, an error status and a crash (SIGABRT: 128 + 6).
        cases = []
        for mode, servers in (("", ("fake_server", "nav_server")), ("--config", ("translation_server",))):
            ended_sets = [()] + [(s,) for s in servers] + ([servers] if len(servers) > 1 else [])
            for ended in ended_sets:
                for status, expected in (("0", 0), ("3", 3), ("abort", 128 + signal.SIGABRT)):
                    cases.append((mode, servers, ended, status, expected))

        def run(case):
            mode, servers, ended, status, expected = case
            options = [mode] if mode else []
            done, started, _ = self.checkout.run(
                *options, env={"DEMO_TEST_EXPECT": ",".join(servers), "DEMO_TEST_END": ",".join(ended),
                               "DEMO_TEST_STATUS": status})
            left = wait_gone(list(started.values()))
            for pid in left:  # what a failing script left behind
                os.kill(pid, signal.SIGTERM)
            return case, done, started, left

        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(run, cases))
        for (mode, servers, ended, status, expected), done, started, left in results:
            with self.subTest(mode=mode or "client", ended=ended, program=status):
                self.assertEqual(sorted(started), sorted(servers), done.stderr)
                self.assertEqual({"servers left running": left, "exit status": done.returncode},
                                 {"servers left running": [], "exit status": expected}, done.stderr)

    def test_servers_of_others_are_left_running(self):
        # Something listens on the ports already: nothing is started, and
        # that listener is not touched when the program ends.
        nav, = free_ports(1)
        listener = subprocess.Popen(["python3", os.path.join(SOURCE, "tools", "nav_server", "nav_server.py"),
                                     "--port", str(nav)], stdout=subprocess.PIPE, text=True)
        self.addCleanup(listener.stdout.close)
        self.addCleanup(listener.wait)
        self.addCleanup(listener.terminate)
        self.assertIn("listening", listener.stdout.readline())
        done, started, _ = self.checkout.run(env={"NAV_PORT": str(nav), "DEMO_TEST_EXPECT": "fake_server"})
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("nav_server", started)
        self.assertIsNone(listener.poll())


FETCH = r'''#!/usr/bin/env python3
import base64, json, os, sys, time, urllib.error, urllib.request
values = {}
path = os.path.join(os.environ["ORVEL_REGISTRY_DIR"], "user.reg")
for line in open(path, encoding="utf-8").read().splitlines():
    if line.startswith('"') and '"=' in line:
        name, value = line[1:].split('"=', 1)
        values[name] = value[1:-1] if value.startswith('"') else value
auth = base64.b64encode(("%s:%s" % (values["TranslationUser"], values["TranslationPassword"])).encode()).decode()
base = "http://%s/download/trs/orvelclient-5.09.061" % values["TranslationServer"]
def get(address):
    request = urllib.request.Request(address, headers={"Authorization": "Basic " + auth})
    deadline = time.monotonic() + 10
    while True:  # the server was started just before this program
        try:
            with urllib.request.urlopen(request, timeout=10) as answer:
                return answer.read()
        except urllib.error.URLError as e:
            if not isinstance(e.reason, ConnectionRefusedError) or time.monotonic() > deadline:
                raise
            time.sleep(0.05)
names = [n.strip() for n in get(base).decode().split(";") if n.strip()]
files = {n: len(get(base + "/" + urllib.request.quote(n, safe=""))) for n in names}
with open(os.environ["DEMO_TEST_PIDS"] + ".fetched", "w") as f:
    json.dump({"files": files, "InstallDir": values["InstallDir"], "cwd": os.getcwd()}, f)
'''


class TranslationDemoTest(unittest.TestCase):
    def test_config_demo_downloads_from_the_stand_in(self):
        # OrvelConfig's download reads TranslationServer, TranslationUser and
        # TranslationPassword; with the settings the script writes, the
        # server it starts answers the list and its files.
        checkout = Checkout(FETCH)
        self.addCleanup(checkout.close)
        done, _, env = checkout.run("--config")
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(env["DEMO_TEST_PIDS"] + ".fetched") as f:
            fetched = json.load(f)
        self.assertEqual(fetched["files"], {"lang\\orvelclient_en.trs": os.path.getsize(
            os.path.join(SOURCE, "tools", "translation_server", "demo", "lang", "orvelclient_en.trs"))})
        self.assertEqual(fetched["InstallDir"], os.path.join(checkout.root, "build", "client"))
        self.assertEqual(os.path.realpath(fetched["cwd"]), os.path.realpath(os.path.join(checkout.root, "build", "config")))
        hive = os.path.join(env["ORVEL_REGISTRY_DIR"], "user.reg")
        self.assertEqual(os.stat(hive).st_mode & 0o777, 0o600)


if __name__ == "__main__":
    unittest.main()
