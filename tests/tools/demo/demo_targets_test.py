"""`make run` builds only what the demonstration runs: the targets its build
step names make every file the programs open at start, and none of the tests
or benchmarks.

The programs run for real (under the X server of the caller, xvfb-run),
traced with strace until their first window shows, on the demo's settings
in a registry folder and a home of their own; what they open inside the
build folder is checked against the build graph of the test's build
(ORVEL_BINARY_DIR) and the targets `make -n run` builds there."""

import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

SOURCE = os.path.abspath(os.environ.get("ORVEL_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
BINARY = os.path.abspath(os.environ.get("ORVEL_BINARY_DIR") or os.path.join(SOURCE, "build"))
WAIT = 90.0

# Copied next to the programs when the build is configured (no build step
# makes them): the branding file and the report stylesheets.
CONFIGURED = re.compile(r"^(client|config)/config\.bin$|^client/Reports/(pl|en)/[^/]+$")

# The programs, the window that shows each has started, and files each must
# have opened (so that the check below has something to check).
PROGRAMS = [
    ("client", "OrvelClient", "^Logowanie", ["client/OrvelClient", "client/config.bin",
                                             "client/maps/warszawa.map", "client/maps/warszawa.LYR"]),
    ("config", "OrvelConfig", "^OrvelConfig$", ["config/OrvelConfig", "client/config.bin"]),
]


def run_targets():
    """The targets the build step of `make run` names ("all" when none)."""
    done = subprocess.run(["make", "-n", "-C", SOURCE, "run", "BUILD_DIR=" + BINARY],
                          capture_output=True, text=True, timeout=60, check=True)
    for line in done.stdout.splitlines():
        words = shlex.split(line)
        if words[:2] == ["cmake", "--build"]:
            targets = []
            for word in words[words.index("--target") + 1:] if "--target" in words else []:
                if word.startswith("-"):
                    break
                targets.append(word)
            return targets or ["all"]
    raise AssertionError("make -n run names no build:\n" + done.stdout)


def relative(path):
    path = os.path.normpath(path)
    return os.path.relpath(path, BINARY) if os.path.isabs(path) else path


def ninja(*args):
    return subprocess.run(["ninja", "-C", BINARY, *args], capture_output=True, text=True,
                          timeout=120, check=True).stdout


def graph_files(targets):
    """Every file in the build graph of the targets."""
    labels = re.findall(r'label="([^"]*)"', ninja("-t", "graph", *targets))
    return {relative(label) for label in labels}


def build_outputs():
    """Every file some build step makes, with the rule that makes it."""
    outputs = {}
    for line in ninja("-t", "targets", "all").splitlines():
        name, _, rule = line.rpartition(": ")
        outputs[relative(name)] = rule
    return outputs


def opened_files(trace_prefix, cwd):
    """Regular files inside the build folder the traced processes opened or ran."""
    call = re.compile(r'^(?:openat\(AT_FDCWD, |execve\()"((?:[^"\\]|\\.)*)".* = (\d+)')
    files = set()
    for trace in glob.glob(trace_prefix + ".*"):
        with open(trace, errors="replace") as f:
            for line in f:
                m = call.match(line)
                if not m:
                    continue
                path = os.path.realpath(os.path.join(cwd, m.group(1)))
                if path.startswith(os.path.realpath(BINARY) + os.sep) and os.path.isfile(path):
                    files.add(os.path.relpath(path, os.path.realpath(BINARY)))
    return files


def window_shown(title):
    done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                          capture_output=True, text=True, timeout=10)
    return done.returncode == 0 and done.stdout.strip() != ""


class DemoTargetsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(BINARY, "build.ninja")):
            raise AssertionError("no Ninja build in %s (ORVEL_BINARY_DIR)" % BINARY)
        cls.targets = run_targets()
        cls.graph = graph_files(cls.targets)
        cls.outputs = build_outputs()

    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="orvel-demo-targets-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.registry = os.path.join(self.scratch, "registry")
        subprocess.run(["python3", os.path.join(SOURCE, "scripts", "demo-settings.py"), self.registry,
                        "--server-port", "9", "--nav-port", "9", "--translation-port", "9",
                        "--install-dir", os.path.join(BINARY, "client")], check=True, timeout=30)

    def run_traced(self, folder, program, title):
        home = os.path.join(self.scratch, "home-" + program)
        os.makedirs(home)
        env = dict(os.environ, ORVEL_REGISTRY_DIR=self.registry, ORVEL_NO_KEYCHAIN="1", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        env.pop("QT_QPA_PLATFORM", None)
        cwd = os.path.join(BINARY, folder)
        prefix = os.path.join(self.scratch, program + ".trace")
        tracer = subprocess.Popen(["strace", "-f", "-ff", "-qq", "-e", "trace=openat,execve", "-o", prefix,
                                   "./" + program], cwd=cwd, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + WAIT
            while not window_shown(title):
                self.assertIsNone(tracer.poll(), "%s ended before its window showed" % program)
                self.assertLess(time.monotonic(), deadline, "no %s window after %.0f s" % (program, WAIT))
                time.sleep(0.2)
        finally:
            # The traced program is strace's child; ending it ends strace.
            try:
                with open("/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)) as f:
                    children = [int(p) for p in f.read().split()]
            except OSError:
                children = []
            for pid in children:
                os.kill(pid, signal.SIGTERM)
            try:
                tracer.wait(timeout=30)
            except subprocess.TimeoutExpired:
                for pid in children:
                    os.kill(pid, signal.SIGKILL)
                tracer.wait(timeout=30)
        return opened_files(prefix, cwd)

    def test_run_targets_make_what_the_programs_open(self):
        for folder, program, title, expected in PROGRAMS:
            with self.subTest(program=program):
                opened = self.run_traced(folder, program, title)
                self.assertLessEqual(set(expected), opened)
                missing = sorted(f for f in opened if f not in self.graph and not
                                 (f not in self.outputs and CONFIGURED.match(f)))
                self.assertEqual(missing, [], "opened by %s, not made by `make run` (targets %s)"
                                 % (program, " ".join(self.targets)))

    def test_run_targets_build_no_tests_or_benchmarks(self):
        built = sorted(f for f in self.graph if re.match(r"^(tests|bench)/", f)
                       and self.outputs.get(f, "").startswith("CXX_EXECUTABLE_LINKER"))
        self.assertEqual(len(built), 0, "`make run` (targets %s) builds %d test and benchmark programs: %s ..."
                         % (" ".join(self.targets), len(built), " ".join(built[:3])))


if __name__ == "__main__":
    unittest.main()
